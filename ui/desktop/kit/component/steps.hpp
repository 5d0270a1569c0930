#pragma once
// dev.vesklanguage.ui.component.Steps: a row of numbered step labels joined
// by arrows ("1. A", "→", "2. Review"), style class "vesk-steps"; each step
// label carries one of "vesk-step-complete" (before the current step),
// "vesk-step-current" and "vesk-step-waiting" (after it). The current step
// counts from 0 and always names a step, or is 0 when there are none;
// taking steps away pulls it back to the last one. UI thread only; the
// control does no thread check of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class Steps final : public ui::toolkit::HBox {
 public:
  using IntegerProperty = ui::toolkit::Property<std::int32_t>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Steps> create(std::vector<std::string> titles = {});

  ui::toolkit::ObservableList<std::string>& getSteps() noexcept { return steps_; }
  std::int32_t getCurrentStep() const noexcept { return currentStep_.get(); }
  // An index outside the steps, or any index while there are none, fails
  // "Index out of range: " and the index, and changes nothing.
  void setCurrentStep(std::int32_t index);
  IntegerProperty& currentStepProperty() noexcept { return currentStep_; }

  // The step labels, without the arrows between them.
  std::vector<std::shared_ptr<ui::toolkit::Label>> stepLabels() const;

 private:
  Steps();
  void wire(std::vector<std::string> titles);
  void store(std::int32_t index);
  void refresh();

  ui::toolkit::ObservableList<std::string> steps_;
  IntegerProperty currentStep_{0};
  std::shared_ptr<ui::toolkit::InvalidationListener> refresher_;
};

// Its host-call adapter (ui/desktop/kit/internal/kit_navigation.bindings).
struct StepsCalls {
  static std::int32_t getCurrentStep(Steps& self) { return self.getCurrentStep(); }
  static void setCurrentStep(Steps& self, std::int32_t index) { self.setCurrentStep(index); }
};

}  // namespace vesk::ui::desktop::kit
