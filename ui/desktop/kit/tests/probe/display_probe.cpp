/*
 * Writes a node tree as one line of text for checks to compare. Two helpers recurse into each
 * other over a shared stream: one writes a node and its children, the other a named slot of a
 * border pane. Unlike a probe that switches threads itself, the entry point requires its caller to
 * be on the UI thread already.
 */
#include "ui/desktop/kit/tests/probe/display_probe.hpp"

#include <sstream>

#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/border_pane.hpp"
#include "ui/toolkit/grid_pane.hpp"
#include "ui/toolkit/image_view.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/text.hpp"
#include "ui/toolkit/titled_pane.hpp"

namespace vesk::ui::desktop::kit::testing {
namespace {

void describeNode(const ui::toolkit::Node& node, const ui::toolkit::Node* parent, std::ostringstream& out);

// An empty slot is still written, so a pane with only a center reads "top=none center=...
// bottom=none" and a missing part shows up in a comparison.
void describeSlot(const char* name, const std::shared_ptr<ui::toolkit::Node>& slot, const ui::toolkit::Node& pane,
                  std::ostringstream& out) {
  out << " " << name << "=";
  if (slot) {
    describeNode(*slot, &pane, out);
  } else {
    out << "none";
  }
}

// The parent is passed along because a grid cell is known to the grid, not to the node in it.
// Suffixes come in a fixed order, which compared strings depend on.
void describeNode(const ui::toolkit::Node& node, const ui::toolkit::Node* parent, std::ostringstream& out) {
  out << node.typeSelector();
  if (const auto* labeled = dynamic_cast<const ui::toolkit::Labeled*>(&node)) out << " '" << labeled->getText() << "'";
  if (const auto* text = dynamic_cast<const ui::toolkit::Text*>(&node)) out << " '" << text->getText() << "'";
  if (const auto* view = dynamic_cast<const ui::toolkit::ImageView*>(&node)) {
    const QSizeF size = view->displayedSize();
    out << " " << size.width() << "x" << size.height();
  }
  if (!node.isVisible()) out << " hidden";
  // The cast gives null for a null parent, so the root never gets a cell. A child whose cell is
  // the pair 1 and 2 gets " @1,2".
  if (const auto* grid = dynamic_cast<const ui::toolkit::GridPane*>(parent)) {
    if (const auto cell = grid->cellOf(node)) out << " @" << cell->first << "," << cell->second;
  }
  if (const auto* titled = dynamic_cast<const ui::toolkit::TitledPane*>(&node)) {
    out << (titled->isExpanded() ? " expanded " : " collapsed ") << titled->contentShare();
  }
  if (const auto* border = dynamic_cast<const ui::toolkit::BorderPane*>(&node)) {
    out << " {";
    describeSlot("top", border->getTop(), node, out);
    describeSlot("center", border->getCenter(), node, out);
    describeSlot("bottom", border->getBottom(), node, out);
    out << " }";
    // Returning here keeps the general child list from following the slots.
    return;
  }
  const auto children = node.childNodes();
  // A labeled node ends the walk even if it has children; its text stands for them.
  if (children.empty() || dynamic_cast<const ui::toolkit::Labeled*>(&node) != nullptr) return;
  out << " {";
  for (const auto& child : children) {
    out << " ";
    describeNode(*child, &node, out);
  }
  out << " }";
}

}  // namespace

const core::execution::HostClassPtr& DisplayProbe::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.DisplayProbe",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

std::string DisplayProbe::outline(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  std::ostringstream out;
  describeNode(*Util::requireNode(node), nullptr, out);
  return out.str();
}

}  // namespace vesk::ui::desktop::kit::testing
