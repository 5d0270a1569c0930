/*
 * Narrows a combo box's items to the suggestions that contain the typed text. Two listeners drive
 * it: a change of the suggestions rebuilds their folded copies, and a change of the editor's text
 * filters through those copies. Both lists must match index by index, because the filter searches
 * one and shows entries of the other.
 */
#include "ui/desktop/kit/component/auto_complete.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& AutoComplete::javaClass() { return KitHostClasses::get().autoComplete; }

std::shared_ptr<AutoComplete> AutoComplete::create() {
  std::shared_ptr<AutoComplete> made(new AutoComplete(), toolkit::UiDeleter());
  made->watchScene();
  return made;
}

AutoComplete::AutoComplete() : ComboBox<std::string>({}, {}, true) {
  getStyleClass().add("vesk-auto-complete");
  suggestions_.addChangeListener([this](const toolkit::ObservableList<std::string>::Change&) {
    folded_.clear();
    folded_.reserve(suggestions_.items().size());
    for (const std::string& suggestion : suggestions_) folded_.push_back(folded(suggestion));
  });
  getEditor()->textProperty().addListener(
      toolkit::InvalidationListener::of([this](toolkit::Observable&) { filter(getEditor()->getText()); }));
}

std::string AutoComplete::folded(const std::string& text) {
  std::string out;
  // The root locale makes the result independent of the user's language: "TITLE" becomes "title",
  // where Turkish rules would give a dotless i and the match would fail.
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::shared_ptr<toolkit::ObservableList<std::string>> AutoComplete::suggestionsHandle() {
  return toolkit::sharedObservable(std::static_pointer_cast<AutoComplete>(shared_from_this()), suggestions_);
}

// The widget pushes its suggestions on every render: an equal list changes
// nothing, so that the items the typing filtered stay.
void AutoComplete::setSuggestions(std::vector<std::string> suggestions) {
  if (suggestions == suggestions_.items()) return;
  suggestions_.setAll(std::move(suggestions));
  getItems().setAll(suggestions_.items());
}

// One scan of the suggestions, one replacement of the items.
void AutoComplete::filter(const std::string& typed) {
  const std::string query = folded(typed);
  std::vector<std::string> shown;
  const std::vector<std::string>& all = suggestions_.items();
  if (query.empty()) {
    shown = all;
  } else {
    for (std::size_t i = 0; i < all.size(); ++i) {
      // With Oslo, Bern and Boston, typing "OS" gives the query "os", which is found in "oslo" and
      // "boston", so Oslo and Boston are shown in their original spelling.
      if (folded_[i].find(query) != std::string::npos) shown.push_back(all[i]);
    }
  }
  getItems().setAll(std::move(shown));
}

void AutoComplete::watchScene() {
  sceneProperty()->addListener(toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [this](toolkit::ReferenceProperty<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>&,
             const std::shared_ptr<toolkit::Scene>& now) { sceneChanged(now != nullptr); }));
}

void AutoComplete::sceneChanged(bool inScene) {
  if (inScene) return;
  // The count only rises, so code that kept an earlier requestCount() can tell that the box has
  // left a scene since.
  ++requests_;
  loading_.set(false);
  hide();
}

}  // namespace vesk::ui::desktop::kit
