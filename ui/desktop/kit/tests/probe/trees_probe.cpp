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
  // The rows selected, in row order.
  std::vector<core::execution::HostValue> rows;
  for (const auto& value : toChosen ? transfer.getAvailableItems() : transfer.getSelectedItems()) {
    if (std::find(picked.begin(), picked.end(), value) != picked.end()) rows.push_back(value);
  }
  if (toChosen) {
    transfer.moveToChosen(rows);
  } else {
    transfer.moveToAvailable(rows);
  }
}

std::string TreesProbe::uploadRows(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto& upload = treesProbeControl<Upload>(node, "an upload list");
  std::string text;
  for (const auto& item : upload.getItems()) text += (text.empty() ? "" : "|") + item->toString();
  return text;
}

}  // namespace vesk::ui::desktop::kit::testing
