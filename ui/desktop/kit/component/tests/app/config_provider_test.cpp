/*
 * Drives a ConfigProvider, the App frame and its overlay host through onUi, and checks style
 * sheets, theme text, content ownership and closing. Theme text published from the test thread
 * waits as a pending publication until a drain queued on the UI thread applies it. HeldUi stops
 * the UI thread to stretch that gap, so a test can decide what happens inside it. The provider
 * fixture makes and closes its provider on the UI thread around each test, while the frame tests
 * build their own nodes.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/app.hpp"
#include "ui/desktop/kit/component/component_config.hpp"
#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/tests/app/app_fixture.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using testing::AppTest;
using testing::messageOf;
using toolkit::Node;
using toolkit::StackPane;

// Registered while globals are initialised, so the toolkit environment is known before the tests
// run. GoogleTest takes ownership of the object, so it is not deleted here.
const auto* const kToolkit = ::testing::AddGlobalTestEnvironment(new testing::ProcessToolkit());

// Holds the UI thread in an action until released, so that work from other
// threads piles up before the next UI turn; `then` runs there once released.
class HeldUi {
 public:
  // Returns only once the UI thread sits inside the action, so it must be built on another thread:
  // on the UI thread it would wait for an action that can't start. The action captures this, so
  // the object has to outlive it; the tests release it and then pass through onUi before it leaves
  // scope.
  explicit HeldUi(std::function<void()> then = nullptr) {
    toolkit::Platform::instance().runLater([this, then = std::move(then)] {
      std::unique_lock lock(mutex_);
      held_ = true;
      changed_.notify_all();
      // Waiting gives up the mutex, which lets the constructor's wait and release() take it. The
      // predicate keeps a spurious wakeup from letting the UI thread go early.
      changed_.wait(lock, [this] { return released_; });
      if (then) then();
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

class ConfigProviderTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    onUi([this] {
      provider = ConfigProvider::create(ContentOwnership::External);
      changes = std::make_shared<int>(0);
      provider->themeCssProperty().addListener(
          toolkit::InvalidationListener::of([count = changes](toolkit::Observable&) { ++*count; }));
    });
  }
  void TearDown() override {
    // Tests that closed the provider themselves pass here too, since a second close does nothing.
    onUi([this] {
      provider->close();
      provider.reset();
    });
    AppTest::TearDown();
  }
  std::vector<std::string> sheets() {
    std::vector<std::string> out;
    onUi([&] { out = provider->getStylesheets().items(); });
    return out;
  }

  std::shared_ptr<ConfigProvider> provider;
  std::shared_ptr<int> changes;  // the theme text's changes, read on the UI thread
};

TEST_F(ConfigProviderTest, ANewProviderCarriesTheKitSheetTheDefaultSheetAndTheFontDeclarations) {
  onUi([&] {
    const std::vector<std::string>& listed = provider->getStylesheets().items();
    // ASSERT_EQ returns from the lambda only, which is enough to guard the indexing below.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], "qrc:/dev/vesklanguage/ui/component/components.css");
    EXPECT_EQ(listed[1], provider->configStylesheet());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(listed[1].rfind("data:text/css;base64,", 0), 0u);
    EXPECT_TRUE(provider->getStyleClass().contains(std::string("vesk-root")));
    EXPECT_EQ(provider->getStyle(), ComponentConfig::defaults()->toCss());
    EXPECT_FALSE(provider->hasPseudoClass("themed"));
    EXPECT_EQ(provider->getConfig(), nullptr);

    // Published on the UI thread, the text is in force when the call returns, with no drain to
    // wait for.
    provider->publishTheme("-vesk-canvas: #FFFFFF;");
    EXPECT_EQ(provider->getThemeCss(), "-vesk-canvas: #FFFFFF;");
    // The theme text goes in front of the configuration's declarations with nothing between them,
    // so it brings its own closing semicolon.
    EXPECT_EQ(provider->getStyle(), "-vesk-canvas: #FFFFFF;" + ComponentConfig::defaults()->toCss());
    EXPECT_TRUE(provider->hasPseudoClass("themed"));
    provider->clearTheme();
    EXPECT_EQ(provider->getStyle(), ComponentConfig::defaults()->toCss());
    EXPECT_FALSE(provider->hasPseudoClass("themed"));
  });
}

TEST_F(ConfigProviderTest, WorkerPublicationsBeforeAUiTurnApplyOnlyTheLastWithOneDrain) {
  HeldUi held;
  // The UI thread is held, so nothing is applied between these calls and each publication replaces
  // the one waiting: after three, only -c is left.
  for (const char* css : {"-a: #111111;", "-b: #222222;", "-c: #333333;"}) provider->publishTheme(css);
  EXPECT_EQ(provider->pendingPublication()->css, "-c: #333333;");
  held.release();
  onUi([] {});  // the drain was queued behind the held action, before this one
  onUi([&] {
    EXPECT_EQ(provider->getThemeCss(), "-c: #333333;");
    EXPECT_EQ(*changes, 1);
    EXPECT_FALSE(provider->pendingPublication().has_value());
  });
}

TEST_F(ConfigProviderTest, APublicationHandedInBeforeASceneChangeAClearOrACloseIsDropped) {
  struct Case {
    const char* what;
    std::function<void(ConfigProvider&)> step;
  };
  std::shared_ptr<toolkit::Scene> scene;
  const std::vector<Case> cases = {
      {"scene change", [&](ConfigProvider& p) { scene = toolkit::Scene::create(p.shared_from_this(), 100, 100); }},
      {"clearTheme", [](ConfigProvider& p) { p.clearTheme(); }},
      {"close", [](ConfigProvider& p) { p.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<ConfigProvider> fresh;
    onUi([&] { fresh = ConfigProvider::create(ContentOwnership::External); });
    // The step runs in the held action after release, while the drain for the text published below
    // is queued behind it. The order is publish, step, drain, so the drain meets a provider that
    // has moved on and must drop the text.
    HeldUi held([&] { c.step(*fresh); });
    fresh->publishTheme("-late: #444444;");
    held.release();
    onUi([] {});
    onUi([&] {
      EXPECT_EQ(fresh->getThemeCss(), "");
      EXPECT_FALSE(fresh->hasPseudoClass("themed"));
      fresh->close();
      scene.reset();
      fresh.reset();
    });
  }
  // And one after close from any thread is dropped at once.
  onUi([&] { provider->close(); });
  provider->publishTheme("-after: #555555;");
  EXPECT_FALSE(provider->pendingPublication().has_value());
}

TEST_F(ConfigProviderTest, TheUserSheetIsListedOnceAndAMissingOneKeepsThePrevious) {
  onUi([&] {
    provider->setStylesheet(std::string("x.css"));
    provider->setStylesheet(std::string("x.css"));
  });
  std::vector<std::string> listed = sheets();
  // Two sheets are there from the start, so listing x.css once gives 3; a repeated entry would
  // give 4.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2], "qrc:/dev/vesklanguage/ui/component/x.css");
  onUi([&] {
    EXPECT_EQ(messageOf([&] { provider->setStylesheet(std::string("missing.css")); }),
              "Stylesheet resource not found: missing.css");
    // A folder is no sheet, the kit's own folder neither.
    for (const std::string folder : {"", "/dev/vesklanguage/ui", "/dev/vesklanguage/ui/component"}) {
      EXPECT_EQ(messageOf([&] { provider->setStylesheet(folder); }), "Stylesheet resource not found: " + folder);
    }
    EXPECT_EQ(provider->getStylesheets().items().back(), "qrc:/dev/vesklanguage/ui/component/x.css");
    // An absolute name is taken from the root of the resource tree.
    provider->setStylesheet(std::string("/dev/vesklanguage/ui/component/x.css"));
    // The absolute name leads to the sheet already listed, so the count stays at 3.
    EXPECT_EQ(provider->getStylesheets().size(), 3);
    provider->setStylesheet(std::nullopt);
    EXPECT_EQ(provider->getStylesheets().size(), 2);
  });
}

TEST_F(ConfigProviderTest, AnEqualConfigKeepsItsSheetAndAnotherRadiusReplacesItAtTheEnd) {
  onUi([&] {
    provider->setStylesheet(std::string("x.css"));
    const std::string before = *provider->configStylesheet();
    provider->setConfig(ComponentConfig::defaults());
    EXPECT_EQ(*provider->configStylesheet(), before);
    EXPECT_EQ(provider->getStylesheets().items()[1], before);

    const ComponentConfigPtr defaults = ComponentConfig::defaults();
    // Only the radius differs from the defaults, so a changed sheet can come from nothing else.
    provider->setConfig(std::make_shared<ComponentConfig>(defaults->fontFamily(), defaults->fontSize(),
                                                          defaults->density(), 0.0, defaults->motionEnabled(),
                                                          defaults->locale()));
    const std::vector<std::string>& listed = provider->getStylesheets().items();
    // The order goes from kit, config, x.css to kit, x.css, new config: the old sheet leaves index
    // 1, x.css moves up from 2, and the new one is appended.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_NE(listed[2], before);
    EXPECT_EQ(listed[2], *provider->configStylesheet());
    EXPECT_EQ(listed[1], "qrc:/dev/vesklanguage/ui/component/x.css");
    EXPECT_EQ(provider->getEffectiveConfig()->radius(), 0.0);
  });
}

TEST_F(ConfigProviderTest, ContentSitsBelowTheLayersAndOwnedContentIsClosedWhenReplaced) {
  onUi([&] {
    auto owned = ConfigProvider::create(ContentOwnership::Owned);
    auto inner = ConfigProvider::create(ContentOwnership::External);
    auto other = StackPane::create();
    owned->setContent(inner);
    owned->setContent(inner);  // the same node changes nothing
    EXPECT_FALSE(inner->isClosed());
    // Owned content is closed on replacement. That inner was created External governs inner's own
    // content, not inner itself.
    owned->setContent(other);
    EXPECT_TRUE(inner->isClosed());
    EXPECT_EQ(owned->getChildren().at(0), other);

    auto kept = ConfigProvider::create(ContentOwnership::External);
    // The fixture's provider is External, so kept is detached but stays open, and the test has to
    // close it.
    provider->setContent(kept);
    provider->setContent(other);
    EXPECT_FALSE(kept->isClosed());
    EXPECT_EQ(kept->getParent(), nullptr);

    provider->close();
    EXPECT_EQ(provider->getContent(), nullptr);
    EXPECT_EQ(messageOf([&] { provider->setContent(kept); }), "Component scope is closed");
    EXPECT_EQ(messageOf([&] { provider->setConfig(nullptr); }), "Component scope is closed");
    EXPECT_EQ(messageOf([&] { provider->clearTheme(); }), "Component scope is closed");
    EXPECT_EQ(messageOf([&] { provider->setContent(nullptr); }), "accepted");
    provider->close();  // a second close does nothing
    owned->close();
    kept->close();
  });
  // The provider is closed and would take null on the UI thread, so the failure shows that the
  // thread is checked even then.
  EXPECT_EQ(messageOf([&] { provider->setContent(nullptr); }), "JavaFX application thread required");
}

// A closeable that records its close, failing when told to.
class Recorded final : public interpreter::HostResource {
 public:
  Recorded(std::vector<std::string>& log, std::string name, bool fails)
      : log_(log), name_(std::move(name)), fails_(fails) {}
  void close() override {
    log_.push_back(name_);
    if (fails_) throw core::IllegalStateFailure(name_ + " failed");
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool fails_;
};

TEST_F(AppTest, AFrameClosesWhatItOwnsLastFirstAndReportsTheFirstFailure) {
  onUi([&] {
    std::vector<std::string> log;
    auto content = StackPane::create();
    auto app = App::create(content, ContentOwnership::External);
    ASSERT_EQ(app->getChildren().size(), 2);
    EXPECT_EQ(app->getChildren().at(0), content);
    EXPECT_EQ(app->getChildren().at(1), app->overlayLayer());
    auto first = std::make_shared<Recorded>(log, "first", true);
    auto second = std::make_shared<Recorded>(log, "second", true);
    auto third = std::make_shared<Recorded>(log, "third", false);
    app->own(first);
    app->own(second);
    app->own(first);  // already there: stays first
    app->own(third);
    // Releasing gives third back without closing it, so its name must not turn up in the log.
    app->release(third);
    int closedActions = 0;
    app->onClose([&] { ++closedActions; });

    // Closing runs backwards over first, second: second fails and becomes the cause, yet first is
    // still closed and its failure is added as suppressed.
    core::FailurePtr failure = core::failureOf([&] { app->close(); });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->messageText(), "Component cleanup failed");
    EXPECT_EQ(failure->cause()->messageText(), "second failed");
    ASSERT_EQ(failure->suppressed().size(), 1u);
    EXPECT_EQ(failure->suppressed()[0]->messageText(), "first failed");
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(app->isClosed());
    // The close action ran although both resources failed, and the second close below doesn't run
    // it again.
    EXPECT_EQ(closedActions, 1);

    app->close();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(closedActions, 1);
    EXPECT_EQ(messageOf([&] { app->own(third); }), "Component root is closed");
    app->release(first);  // also on a closed frame
  });
}

TEST_F(AppTest, TheFrameOfANodeIsFoundAboveItsParent) {
  onUi([&] {
    auto leaf = StackPane::create();
    auto middle = ConfigProvider::create(leaf, ContentOwnership::External);
    auto app = App::create(middle, ContentOwnership::External);
    EXPECT_EQ(App::containing(leaf), app);
    // The search begins at the parent, so a frame doesn't find itself.
    EXPECT_EQ(messageOf([&] { App::containing(app); }), "Node must belong to an App");
    EXPECT_EQ(OverlayHost::nearest(leaf).get(), static_cast<OverlayHost*>(app.get()));
    EXPECT_EQ(messageOf([&] { OverlayHost::nearest(app); }), "Drawer requires an OverlayHost ancestor");

    auto wrapped = OverlayHost::wrap(StackPane::create());
    ASSERT_EQ(wrapped->getChildren().size(), 2);
    EXPECT_EQ(wrapped->getChildren().at(1), wrapped->overlayLayer());
    EXPECT_EQ(OverlayHost::nearest(wrapped->getContent()).get(), static_cast<OverlayHost*>(wrapped.get()));

    // A node the frame still holds after it closed (its content went).
    auto pinned = StackPane::create();
    app->overlayLayer()->getChildren().add(pinned);
    app->close();
    // Closing detached middle, so the way up from leaf ends without a frame; pinned still reaches
    // app and gets the other message, the one for a closed frame.
    EXPECT_EQ(messageOf([&] { App::containing(leaf); }), "Node must belong to an App");
    EXPECT_EQ(messageOf([&] { App::containing(pinned); }), "Component root is closed");
    middle->close();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
