// The display adapter's share for the lists: items replaced in one step
// with the selection kept, and the selected-item link.

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

// Replaces a list view's items while carrying the selection over by value, and offers that
// selection as a link that can be read and written. Both operations need the UI thread and fail on
// null arguments.
void DisplayAdapter::items(const std::shared_ptr<toolkit::ListView>& list,
                           const std::shared_ptr<core::execution::HostList>& items) {
  Util::requireFxThread();
  if (!list || !items) throw core::NullPointerFailure();
  // Read before the replacement, because afterwards the list's own selection may no longer be this
  // item.
  const core::execution::HostValue remembered = list->getSelectedItem();
  std::vector<core::execution::HostValue> now;
  now.reserve(static_cast<std::size_t>(items->size()));
  for (std::int32_t i = 0; i < items->size(); ++i) now.push_back(items->get(i));
  // With b selected, new items [a, b] select b again and [a, c] select nothing here. A null means
  // no selection, so it must not match a null item.
  const bool holds = !remembered.isNull() && std::find(now.begin(), now.end(), remembered) != now.end();
  list->getItems()->setAll(std::move(now));
  if (holds) list->select(remembered);
}

std::shared_ptr<SelectionLink> DisplayAdapter::selected(const std::shared_ptr<toolkit::ListView>& list) {
  Util::requireFxThread();
  if (!list) throw core::NullPointerFailure();
  toolkit::ListView* held = list.get();
  // This pointer addresses the property but shares ownership of the whole list, so holding it
  // keeps the list alive.
  std::shared_ptr<toolkit::Property<core::execution::HostValue>> property(list, &list->selectedItemProperty());
  return SelectionLink::create(
      list, property, [held] { return held->getSelectedItem(); },
      [held](const core::execution::HostValue& value) {
        if (value.isNull()) {
          held->clearSelection();
        } else {
          held->select(value);
        }
      });
}

}  // namespace vesk::ui::desktop::kit
