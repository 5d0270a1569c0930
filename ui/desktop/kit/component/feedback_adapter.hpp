#pragma once
// dev.vesklanguage.ui.component.FeedbackAdapter: the static factories
// through which the guest kit makes its status controls (each over an empty
// pane until the kit arranges the widget's child into it) and the two
// setters it feeds them with; and the host-call adapters of the status
// controls (the `via` lines of ui/desktop/kit/internal/kit_status.bindings),
// which take texts and nodes in the stubs' forms (null text as empty, a
// null node as an empty pane).

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/affix.hpp"
#include "ui/desktop/kit/component/border_beam.hpp"
#include "ui/desktop/kit/component/status_controls.hpp"
#include "ui/desktop/kit/component/watermark.hpp"

namespace vesk::ui::desktop::kit {

class FeedbackAdapter final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Alert> alert(const std::string* title);
  static std::shared_ptr<Result> result(const std::string* title, const std::string* description);
  static std::shared_ptr<Spin> spin();
  static std::shared_ptr<BorderBeam> borderBeam();
  static std::shared_ptr<Watermark> watermark(const std::string* text);
  // Sets the watermark's text; a null watermark fails with a NullPointerFailure.
  static void watermarkText(const std::shared_ptr<Watermark>& watermark, const std::string* text);
  // Calls the result's setActions with the nodes of the host list; a null
  // result or list fails with a NullPointerFailure.
  static void actions(const std::shared_ptr<Result>& result, const std::shared_ptr<core::execution::HostList>& actions);
  using AffixHost = kit::AffixHost;
  static std::shared_ptr<AffixHost> affix() { return AffixHost::create(); }
};

struct AlertCalls {
  static std::shared_ptr<Alert> create(const std::string* title, std::shared_ptr<ui::toolkit::Node> content);
  static void dismiss(Alert& self) { self.dismiss(); }
  static void setClosable(Alert& self, bool closable) { self.setClosable(closable); }
  static void setContent(Alert& self, std::shared_ptr<ui::toolkit::Node> content) {
    self.setContent(std::move(content));
  }
  static void setTitle(Alert& self, const std::string* title);
};

struct ResultCalls {
  static void setActions(Result& self, const std::shared_ptr<core::execution::HostList>& actions);
  static void setDescription(Result& self, const std::string* description);
  static void setTitle(Result& self, const std::string* title);
};

struct ProgressCalls {
  static std::shared_ptr<Progress> create() { return Progress::create(); }
  static std::shared_ptr<Progress> create(double progress) { return Progress::create(progress); }
  static double getProgress(Progress& self) { return self.getProgress(); }
  static void setFraction(Progress& self, double fraction) { self.setFraction(fraction); }
  static void setProgress(Progress& self, double progress) { self.setProgress(progress); }
  static void setWork(Progress& self, std::int32_t completed, std::int32_t total) { self.setWork(completed, total); }
};

struct SkeletonCalls {
  static std::shared_ptr<Skeleton> create(std::int32_t lines) { return Skeleton::create(lines); }
  static void setLines(Skeleton& self, std::int32_t lines) { self.setLines(lines); }
};

struct SpinCalls {
  static std::shared_ptr<Spin> create(std::shared_ptr<ui::toolkit::Node> content) {
    return Spin::create(std::move(content));
  }
  static bool isSpinning(Spin& self) { return self.isSpinning(); }
  static void setContent(Spin& self, std::shared_ptr<ui::toolkit::Node> content) {
    self.setContent(std::move(content));
  }
  static void setSpinning(Spin& self, bool spinning) { self.setSpinning(spinning); }
};

struct WatermarkCalls {
  static std::shared_ptr<Watermark> create(std::shared_ptr<ui::toolkit::Node> content, const std::string* text);
  static void setContent(Watermark& self, std::shared_ptr<ui::toolkit::Node> content) {
    self.setContent(std::move(content));
  }
};

struct BorderBeamCalls {
  static std::shared_ptr<BorderBeam> create(std::shared_ptr<ui::toolkit::Node> content) {
    return BorderBeam::create(std::move(content));
  }
  static void close(BorderBeam& self) { self.close(); }
  static void setAnimated(BorderBeam& self, bool animated) { self.setAnimated(animated); }
  static void setContent(BorderBeam& self, std::shared_ptr<ui::toolkit::Node> content) {
    self.setContent(std::move(content));
  }
};

struct AffixCalls {
  static std::shared_ptr<Affix> create(const std::shared_ptr<ui::toolkit::ScrollPane>& scrollPane,
                                       std::shared_ptr<ui::toolkit::Node> pinned) {
    return Affix::create(scrollPane, std::move(pinned));
  }
  static void close(Affix& self) { self.close(); }
};

struct AffixHostCalls {
  static void close(AffixHost& self) { self.close(); }
  static void content(AffixHost& self, std::shared_ptr<ui::toolkit::Node> fixed,
                      std::shared_ptr<ui::toolkit::Node> content) {
    self.content(std::move(fixed), std::move(content));
  }
};

}  // namespace vesk::ui::desktop::kit
