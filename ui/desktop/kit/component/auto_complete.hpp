#pragma once
// dev.vesklanguage.ui.component.AutoComplete: an editable combo box of text
// whose popup offers the suggestions that contain the typed text, style
// class "vesk-auto-complete".
//
// - The suggestions are the full list of candidates; the box's items are the
//   ones shown. Every change of the editor's text replaces the items, in one
//   step, by the suggestions whose lower-case form contains the typed text's
//   (ICU's root-locale lower case: full Unicode, no locale's rules), in the
//   suggestions' order; the popup is neither opened nor closed by it, and the
//   value is left alone. An empty text shows every suggestion.
// - `setSuggestions` shows a new full list at once, whatever is typed; the
//   next edit filters again. A list equal to the present one changes
//   nothing, so the guest widget's update on every render keeps the
//   filtered items.
// - Leaving its scene advances the request counter, ends loading and hides
//   the popup; in a scene again it works as before.
// - A provider (a host function from the typed text to a future list of
//   suggestions) is kept for the guest program; the box does not call it.
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/toolkit/combo_box.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::desktop::kit {

class AutoComplete final : public ui::toolkit::ComboBox<std::string> {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<AutoComplete> create();

  ui::toolkit::ObservableList<std::string>& getSuggestions() noexcept { return suggestions_; }
  // The suggestions as host code holds them, sharing the box's ownership.
  std::shared_ptr<ui::toolkit::ObservableList<std::string>> suggestionsHandle();
  void setSuggestions(std::vector<std::string> suggestions);

  bool isLoading() const noexcept { return loading_.get(); }
  ui::toolkit::BooleanProperty& loadingProperty() noexcept { return loading_; }
  std::uint64_t requestCount() const noexcept { return requests_; }

  const std::shared_ptr<binding::HostFunction>& getProvider() const noexcept { return provider_; }
  void setProvider(std::shared_ptr<binding::HostFunction> provider) { provider_ = std::move(provider); }

  // The lower case the filter compares in.
  static std::string folded(const std::string& text);

 private:
  AutoComplete();
  void watchScene();
  void filter(const std::string& typed);
  void sceneChanged(bool inScene);

  ui::toolkit::ObservableList<std::string> suggestions_;
  // The suggestions' folded forms, made once per change of the list.
  std::vector<std::string> folded_;
  ui::toolkit::BooleanProperty loading_{false};
  std::uint64_t requests_ = 0;
  std::shared_ptr<binding::HostFunction> provider_;
};

}  // namespace vesk::ui::desktop::kit
