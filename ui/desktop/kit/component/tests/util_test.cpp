// The kit's host helpers on the offscreen toolkit: closing a node and a tree
// of nodes, the UI-thread check, inline styles and host lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/configuration_source.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using UtilTest = ui::toolkit::testing::OffscreenToolkit;

// A closeable pane that writes its name into a shared log when closed and
// fails with "<name> failed" when asked to.
class ClosingPane : public ui::toolkit::Pane, public interpreter::HostResource {
 public:
  // A plain make_shared could not reach the protected constructor or attach UiDeleter, so the pane
  // is built with new. The pane keeps a reference to log, so the caller's vector has to outlive
  // it.
  static std::shared_ptr<ClosingPane> create(std::string name, std::vector<std::string>& log, bool fails = false) {
    return std::shared_ptr<ClosingPane>(new ClosingPane(std::move(name), log, fails), ui::toolkit::UiDeleter());
  }
  core::execution::HostClassPtr hostClass() const override { return ui::toolkit::Pane::javaClass(); }
  void close() override {
    log_.push_back(name_);
    // The name is logged before the throw, so a close that fails still shows in the log and can be
    // told from one that was never called.
    if (fails_) throw core::IllegalStateFailure(name_ + " failed");
  }

 protected:
  ClosingPane(std::string name, std::vector<std::string>& log, bool fails)
      : Pane("Pane"), name_(std::move(name)), log_(log), fails_(fails) {}

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool fails_;
};

// A closeable pane standing for a configuration provider, which closes its
// own content.
class ProvidingPane final : public ClosingPane, public ConfigurationSource {
 public:
  // Takes no failure flag: a provider made here closes without failing, since the base is given
  // false.
  static std::shared_ptr<ProvidingPane> create(std::string name, std::vector<std::string>& log) {
    return std::shared_ptr<ProvidingPane>(new ProvidingPane(std::move(name), log), ui::toolkit::UiDeleter());
  }
  ui::toolkit::Property<ComponentConfigPtr>& configProperty() override { return config_; }
  ui::toolkit::Property<std::string>& themeCssProperty() override { return themeCss_; }
  void setConfig(ComponentConfigPtr config) override { config_.set(std::move(config)); }
  void setThemeCss(const std::string& css) override { themeCss_.set(css); }

 private:
  ProvidingPane(std::string name, std::vector<std::string>& log) : ClosingPane(std::move(name), log, false) {}
  ui::toolkit::Property<ComponentConfigPtr> config_;
  ui::toolkit::Property<std::string> themeCss_;
};

// The tree is root with the children middle and c, and middle holds a and b. Depth first with the
// parent last gives a, b, c, root.
TEST_F(UtilTest, ATreeClosesChildrenFirstAndRaisesTheFirstFailureWithTheOthersSuppressed) {
  onUi([] {
    std::vector<std::string> log;
    auto root = ClosingPane::create("root", log);
    // A plain pane is no HostResource, so it leaves no log entry, yet its children must still be
    // reached through it.
    auto middle = ui::toolkit::Pane::create();
    middle->getChildren().add(ClosingPane::create("a", log, true));
    middle->getChildren().add(ClosingPane::create("b", log, true));
    root->getChildren().add(middle);
    root->getChildren().add(ClosingPane::create("c", log));
    try {
      Util::closeTree(root);
      // ADD_FAILURE records the failure without throwing, so the catch below does not mistake it
      // for the expected one.
      ADD_FAILURE() << "closeTree did not fail";
    } catch (const core::RuntimeFailure& failure) {
      // The failure of a comes wrapped, with the original as its cause. The later one of b is
      // wrapped the same way and hangs on the first as suppressed.
      EXPECT_EQ(failure.messageText(), "Component cleanup failed");
      // ASSERT returns from the lambda when it fails, which keeps the next line from reading
      // through a null cause.
      ASSERT_NE(failure.cause(), nullptr);
      EXPECT_EQ(failure.cause()->messageText(), "a failed");
      ASSERT_EQ(failure.suppressed().size(), 1U);
      EXPECT_EQ(failure.suppressed()[0]->messageText(), "Component cleanup failed");
      EXPECT_EQ(failure.suppressed()[0]->cause()->messageText(), "b failed");
    }
    // c and root are closed although a and b failed before them: one failure does not stop the
    // walk.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "root"}));
    // Closing does not take nodes out of the tree, so middle still holds a and b.
    EXPECT_EQ(middle->getChildren().size(), 2U);
  });
}

TEST_F(UtilTest, ATreeLeavesAProvidersContentToTheProvider) {
  onUi([] {
    std::vector<std::string> log;
    auto root = ui::toolkit::Pane::create();
    auto provider = ProvidingPane::create("provider", log);
    // This child is closeable too and would log "inside" if the walk went below the provider. The
    // log checked at the end therefore proves that it stops there.
    provider->getChildren().add(ClosingPane::create("inside", log));
    root->getChildren().add(provider);
    Util::closeTree(root);
    EXPECT_EQ(log, std::vector<std::string>{"provider"});
  });
}

// A closeable pane whose close fails with an error.
class ExhaustedPane final : public ui::toolkit::Pane, public interpreter::HostResource {
 public:
  static std::shared_ptr<ExhaustedPane> create() {
    return std::shared_ptr<ExhaustedPane>(new ExhaustedPane(), ui::toolkit::UiDeleter());
  }
  core::execution::HostClassPtr hostClass() const override { return ui::toolkit::Pane::javaClass(); }
  void close() override { throw core::OutOfMemoryFailure("exhausted"); }

 private:
  ExhaustedPane() : Pane("Pane") {}
};

TEST_F(UtilTest, ANodeThatIsNoResourceOrNullIsLeftAloneAndAnErrorPassesUnchanged) {
  onUi([] {
    // On the UI thread a null node is accepted quietly by both operations.
    Util::closeNode(nullptr);
    Util::closeTree(nullptr);
    Util::closeNode(ui::toolkit::Pane::create());
    // The type is checked, so an error that came back wrapped in another failure would not pass.
    EXPECT_THROW(Util::closeNode(ExhaustedPane::create()), core::OutOfMemoryFailure);
  });
}

TEST_F(UtilTest, TheNodeOperationsRefuseOtherThreads) {
  // The pane stays null on purpose. A null node is ignored on the UI thread, so a failure here
  // shows that the thread is checked before the node.
  auto pane = std::shared_ptr<ui::toolkit::Node>();
  // The calls run in the test body itself, outside onUi, and each has to fail with the same
  // message.
  for (const auto& call : std::vector<std::function<void()>>{
           [] { Util::requireFxThread(); }, [&] { Util::closeNode(pane); }, [&] { Util::closeTree(pane); }}) {
    try {
      call();
      ADD_FAILURE() << "a call off the UI thread passed";
    } catch (const core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.messageText(), "JavaFX application thread required");
    }
  }
  // The counterpart: the same check passes once it runs on the UI thread.
  onUi([] { Util::requireFxThread(); });
}

TEST_F(UtilTest, AStyleReplacesTheInlineStyleAndAListTakesNulls) {
  onUi([] {
    auto pane = ui::toolkit::Pane::create();
    const std::string first = "-fx-padding: 1px;";
    const std::string second = "-vesk-surface-background: red;";
    Util::style(pane, &first);
    Util::style(pane, &second);
    // Only the second text is left, so the first was replaced and not appended to.
    EXPECT_EQ(pane->getStyle(), second);
    // Unlike the closing operations, styling refuses a null node.
    EXPECT_THROW(Util::style(nullptr, &first), core::NullPointerFailure);
  });
  // Called outside onUi, so making a host list must not depend on the UI thread.
  auto items = Util::emptyItems();
  EXPECT_TRUE(items->add(core::execution::HostValue()));
  EXPECT_EQ(items->size(), 1);
  // Each call has to give a list of its own, or items added by one caller would show up for
  // another.
  EXPECT_NE(Util::emptyItems(), items);
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
