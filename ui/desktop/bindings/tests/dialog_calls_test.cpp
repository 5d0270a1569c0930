// Alerts as the desktop module's stubs make and call them: the alert type
// arrives as the host constant of its name, null texts are empty ones, and a
// guest hidden handler hears the alert close, with a copy of its event.

#include <gtest/gtest.h>

#include <QMessageBox>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/bindings/dialog_calls.hpp"
#include "ui/desktop/bindings/stage_calls.hpp"
#include "ui/toolkit/events.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

using core::execution::HostValue;

// Adapts a lambda to the guest handler interface, so a test can pass its own code wherever the
// stubs take an event handler.
class Handler final : public binding::HostEventHandler {
 public:
  explicit Handler(std::function<void(const HostValue&)> body) : body_(std::move(body)) {}
  void handle(const HostValue& event) override { body_(event); }

 private:
  std::function<void(const HostValue&)> body_;
};

using DialogCallsTest = ui::toolkit::testing::OffscreenToolkit;

// The name must be that of an existing constant, since it is looked up in the host class rather
// than mapped to the toolkit's enum here.
HostValue alertType(const char* name) { return HostValue(AlertTypeConstants::javaClass()->enumConstant(name)); }

TEST_F(DialogCallsTest, TheTypeConstantChoosesTheAlertAndNullIsRefused) {
  const std::vector<std::pair<const char*, toolkit::AlertType>> cases = {
      {"CONFIRMATION", toolkit::AlertType::CONFIRMATION}, {"ERROR", toolkit::AlertType::ERROR},
      {"INFORMATION", toolkit::AlertType::INFORMATION},   {"NONE", toolkit::AlertType::NONE},
      {"WARNING", toolkit::AlertType::WARNING},
  };
  onUi([&] {
    for (const auto& [name, type] : cases) {
      EXPECT_EQ(AlertCalls::create(alertType(name))->getAlertType(), type) << name;
    }
    // A default HostValue is the host null. failureOf hands back what create raised, and the
    // ASSERT leaves the lambda before an absent failure could be dereferenced.
    const core::FailurePtr failure = core::failureOf([] { AlertCalls::create(HostValue()); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->toString(), "java.lang.NullPointerException");
  });
}

TEST_F(DialogCallsTest, AnErrorAlertShowsItsTextsAndTellsItsHandlerWhenClosed) {
  // Declared outside the UI task because the handler holds it by reference and the test reads it
  // after onUi.
  std::vector<std::string> heard;
  onUi([&] {
    auto owner = StageCalls::create();
    std::shared_ptr<toolkit::Alert> alert = AlertCalls::create(alertType("ERROR"));
    DialogCalls::initOwner(*alert, owner);
    // The null title only has to be accepted; the next call replaces it with the one checked
    // below.
    DialogCalls::setTitle(*alert, nullptr);
    const std::string title = "操作失败";
    DialogCalls::setTitle(*alert, &title);
    DialogCalls::setHeaderText(*alert, nullptr);
    const std::string message = "the save failed";
    DialogCalls::setContentText(*alert, &message);
    // The cast yields null for any other kind of event, which is recorded as text and so fails the
    // final comparison instead of crashing here.
    DialogCalls::setOnHidden(*alert, std::make_shared<Handler>([&](const HostValue& event) {
      auto hidden = std::dynamic_pointer_cast<toolkit::DialogEvent>(event.object());
      heard.push_back(hidden ? hidden->eventType() : "not a dialog event");
    }));
    // show must return while the alert is still open, as the checks and the close follow in the
    // same UI task.
    DialogCalls::show(*alert);
    EXPECT_TRUE(alert->isShowing());
    EXPECT_EQ(alert->widget()->windowTitle().toStdString(), title);
    EXPECT_EQ(alert->widget()->text().toStdString(), message) << "no header: the content is the main text";
    DialogCalls::close(*alert);
    EXPECT_FALSE(alert->isShowing());
    // A null handler takes the earlier one off, so the second show and close add nothing: two
    // closes, one entry in heard.
    DialogCalls::setOnHidden(*alert, nullptr);
    DialogCalls::show(*alert);
    DialogCalls::close(*alert);
  });
  EXPECT_EQ(heard, (std::vector<std::string>{"DIALOG_HIDDEN"}));
}

}  // namespace
}  // namespace vesk::ui::desktop::bindings
