#include "ui/desktop/kit/tests/probe/trees_probe.hpp"

#include <algorithm>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/transfer.hpp"
#include "ui/desktop/kit/component/upload.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit::testing {
namespace {

template <class C>
C& treesProbeControl(const std::shared_ptr<ui::toolkit::Node>& node, const char* what) {
  Util::requireFxThread();
  auto control = std::dynamic_pointer_cast<C>(Util::requireNode(node));
  if (!control) throw core::InvalidArgumentFailure(std::string("not ") + what);
  return *control;
}

std::string joinedValues(const Transfer::Values& values) {
  std::string text;
  for (const auto& value : values) text += (text.empty() ? "" : ",") + value.toString();
  return text;
}

}  // namespace

const core::execution::HostClassPtr& TreesProbe::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.TreesProbe",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

std::string TreesProbe::transferLists(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto& transfer = treesProbeControl<Transfer>(node, "a transfer");
  return joinedValues(transfer.getAvailableItems()) + "|" + joinedValues(transfer.getSelectedItems());
}

void TreesProbe::transferMove(const std::shared_ptr<ui::toolkit::Node>& node, bool toChosen,
                              const std::string* values) {
  auto& transfer = treesProbeControl<Transfer>(node, "a transfer");
  if (values == nullptr) throw core::NullPointerFailure();
  std::vector<core::execution::HostValue> picked;
  std::size_t start = 0;
  while (start <= values->size() && !values->empty()) {
    const std::size_t comma = values->find(',', start);
    const std::size_t end = comma == std::string::npos ? values->size() : comma;
    picked.emplace_back(values->substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The user picks the rows holding the values, then presses the button.
  const auto& list = toChosen ? transfer.availableList() : transfer.chosenList();
  std::vector<int> rows;
  const auto& items = list->getItems()->items();
  for (std::size_t row = 0; row < items.size(); ++row) {
    if (std::find(picked.begin(), picked.end(), items[row]) != picked.end()) rows.push_back(static_cast<int>(row));
  }
  list->selectIndices(rows);
  (toChosen ? transfer.chooseButton() : transfer.returnButton())->fire();
}

std::string TreesProbe::uploadRows(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto& upload = treesProbeControl<Upload>(node, "an upload list");
  std::string text;
  for (const auto& item : upload.getItems()) text += (text.empty() ? "" : "|") + item.toString();
  return text;
}

}  // namespace vesk::ui::desktop::kit::testing
