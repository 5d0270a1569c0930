// The sheets a parent carries for its subtree.

#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

ObservableList<std::string>& Parent::getStylesheets() {
  requireUiThread();
  // Made on the first call and kept, so later calls return the same list.
  if (!stylesheets_) stylesheets_ = std::make_unique<StylesheetList>([this] { styleChanged(); });
  return stylesheets_->addresses();
}

const std::vector<std::shared_ptr<const css::Stylesheet>>& Parent::stylesheets() const {
  // Static because a reference is returned; reading a parent without a list doesn't create one.
  static const std::vector<std::shared_ptr<const css::Stylesheet>> kNone;
  return stylesheets_ ? stylesheets_->sheets() : kNone;
}

}  // namespace vesk::ui::toolkit
