#pragma once
// dev.vesklanguage.ui.component.Tour: a walk through a fixed list of steps,
// each pointing at a target node with a title and a description. The current
// step's explanation opens as a popover below its target, with the buttons
// "Previous" (disabled on the first step), "Next" ("Finish" on the last) and
// "Close"; the target carries the pseudo class "tour-target" meanwhile.
//
// The tour is active while its index is 0 or more. Every way the user leaves
// it ("Finish", "Close", a click outside the step's popover, Escape, the
// target leaving its scene) ends it with one report to the hidden callback;
// moving between steps reports nothing. goTo and clear (and so start, next,
// previous and close) are for the UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_platform_types.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/popover.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

class Tour final : public interpreter::HostResource,
                   public ui::toolkit::UiOwned,
                   public std::enable_shared_from_this<Tour> {
 public:
  // One step: equal by its three components.
  class Step final : public core::execution::HostRecord {
   public:
    static const core::execution::HostClassPtr& javaClass();
    core::execution::HostClassPtr hostClass() const override { return javaClass(); }

    // Any null component fails with a message-less NullPointerFailure.
    static std::shared_ptr<Step> create(std::shared_ptr<ui::toolkit::Node> target, const std::string* title,
                                        const std::string* description);
    Step(std::shared_ptr<ui::toolkit::Node> target, std::string title, std::string description)
        : target_(std::move(target)), title_(std::move(title)), description_(std::move(description)) {}

    const std::shared_ptr<ui::toolkit::Node>& target() const noexcept { return target_; }
    const std::string& title() const noexcept { return title_; }
    const std::string& description() const noexcept { return description_; }

    bool equals(const core::execution::HostObject& other) const noexcept override;
    std::size_t hashCode() const noexcept override;
    // "Step[target=..., title=..., description=...]".
    std::string toString() const override;

   private:
    std::shared_ptr<ui::toolkit::Node> target_;
    std::string title_;
    std::string description_;
  };

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null step fails with a message-less NullPointerFailure.
  static std::shared_ptr<Tour> create(std::vector<std::shared_ptr<Step>> steps);

  void start();
  void next();
  void previous();
  // A position outside the steps fails as a list's index does, before
  // anything changes; "Popover requires a window" when the step's target is
  // in no scene with a window (the tour stays at that step, highlighted).
  void goTo(std::int32_t position);
  // Ends the tour; with `notify`, reports it when the tour was active.
  void clear(bool notify);
  void close() override { clear(true); }

  std::int32_t getIndex() const noexcept { return index_.get(); }
  const ui::toolkit::Property<std::int32_t>& indexProperty() const noexcept { return index_; }
  const std::vector<std::shared_ptr<Step>>& steps() const noexcept { return steps_; }
  // The current step's popover; none while the tour is inactive.
  const std::shared_ptr<Popover>& popover() const noexcept { return popover_; }

  void setOnHidden(std::function<void()> onHidden) { onHidden_ = std::move(onHidden); }

 private:
  explicit Tour(std::vector<std::shared_ptr<Step>> steps) : steps_(std::move(steps)) {}
  void releaseQt() noexcept override {}

  std::vector<std::shared_ptr<Step>> steps_;
  ui::toolkit::Property<std::int32_t> index_{-1};
  std::shared_ptr<Popover> popover_;
  std::function<void()> onHidden_;
};

}  // namespace vesk::ui::desktop::kit
