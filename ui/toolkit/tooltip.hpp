#pragma once
// A tool tip: a text a control shows while the pointer rests on it
// (Control::setTooltip). Its text is a property; the control shows each of
// its changes at once. A tool tip may serve several controls. UI thread only.

#include <memory>
#include <string>

#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::toolkit {

class Tooltip final : public core::execution::HostObject, public std::enable_shared_from_this<Tooltip> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().tooltip; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Tooltip> create(const std::string& text = {});
  explicit Tooltip(const std::string& text) : text_(text) {}

  const std::string& getText() const noexcept { return text_.get(); }
  void setText(const std::string& text) { text_.set(text); }
  StringProperty& textProperty() noexcept { return text_; }
  std::shared_ptr<StringProperty> textHandle() { return sharedObservable(shared_from_this(), text_); }

 private:
  StringProperty text_;
};

}  // namespace vesk::ui::toolkit
