// The component environment on a node's property map, configuration
// resolution along the parent chain, the connections that follow it, and
// the theme connection of an overlay's provider.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_locale.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/configuration_source.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using ConfigurationTest = ui::toolkit::testing::OffscreenToolkit;
using ui::toolkit::Pane;

// A pane standing for a configuration provider.
class ProviderPane final : public Pane, public ConfigurationSource {
 public:
  // The constructor is private and make_shared takes no deleter, so the pane is built with a plain
  // new and paired with UiDeleter here, in the one place that makes it.
  static std::shared_ptr<ProviderPane> create() {
    return std::shared_ptr<ProviderPane>(new ProviderPane(), ui::toolkit::UiDeleter());
  }
  // Both getters hand out the property itself, not a copy of its value, so listeners added through
  // them hear what setConfig and setThemeCss write.
  ui::toolkit::Property<ComponentConfigPtr>& configProperty() override { return config_; }
  ui::toolkit::Property<std::string>& themeCssProperty() override { return themeCss_; }
  void setConfig(ComponentConfigPtr config) override { config_.set(std::move(config)); }
  void setThemeCss(const std::string& css) override { themeCss_.set(css); }

 private:
  ProviderPane() : Pane("Pane") {}
  ui::toolkit::Property<ComponentConfigPtr> config_;
  ui::toolkit::Property<std::string> themeCss_;
};

// Font "Serif", size 20.0 and motion true are fixed here, so a test can tell values that came from
// a provider from those set through apply. Only density, radius and language vary.
ComponentConfigPtr configOf(Density density, double radius, const char* language) {
  return std::make_shared<ComponentConfig>("Serif", 20.0, density, radius, true,
                                           std::make_shared<core::execution::HostLocale>(language, ""));
}

// Passes the address of the family, so this helper can never hand on a null family; the null case
// has to call KitEnvironment::apply directly.
void apply(const std::shared_ptr<ui::toolkit::Node>& node, const std::string& family, double size, bool motion) {
  KitEnvironment::apply(node, &family, size, motion);
}

TEST_F(ConfigurationTest, PreferencesAreStoredOnceAndClearedWithOneNotice) {
  onUi([] {
    auto node = Pane::create();
    int notices = 0;
    // Added before the first apply, so the count covers each change of the map. One notice for
    // family, size and motion together shows that they are stored as a single entry.
    node->getProperties().addListener(ui::toolkit::MapChangeListener::of([&](const auto&) { ++notices; }));
    apply(node, "System", 14.0, true);
    apply(node, "System", 14.0, true);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(KitEnvironment::preferencesOf(*node)->toString(),
              "Preferences[fontFamily=System, fontSize=14.0, motionEnabled=true]");
    // Changing one of the three values is enough to replace the stored preferences, which gives
    // the second notice.
    apply(node, "System", 14.0, false);
    EXPECT_EQ(notices, 2);
    KitEnvironment::clear(node);
    // The second clear finds nothing to remove and stays silent: one store, one replacement and
    // one removal make 3.
    KitEnvironment::clear(node);
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(KitEnvironment::preferencesOf(*node), nullptr);
  });
}

TEST_F(ConfigurationTest, PreferencesRefuseBadFontsAndStoreNothing) {
  onUi([] {
    auto node = Pane::create();
    const struct {
      std::string family;
      double size;
      const char* message;
    } cases[] = {
        {"  ", 14.0, "Font family must be a nonempty CSS string"},
        {"A\nB", 14.0, "Font family must be a nonempty CSS string"},
        {"A", 0.0, "Font size must be positive and finite"},
        {"A", -3.0, "Font size must be positive and finite"},
    };
    // The message is compared as well as the type, since the font and size refusals share one
    // failure class. A family of spaces counts as empty, and a line break is refused with the same
    // message.
    for (const auto& each : cases) {
      try {
        apply(node, each.family, each.size, true);
        ADD_FAILURE() << each.family << " passed";
      } catch (const core::InvalidArgumentFailure& failure) {
        EXPECT_EQ(failure.messageText(), each.message);
      }
    }
    // A missing family or node is a null pointer failure, kept apart from the invalid argument
    // failure that bad values give.
    EXPECT_THROW(KitEnvironment::apply(node, nullptr, 14.0, true), core::NullPointerFailure);
    EXPECT_THROW(apply(nullptr, "A", 14.0, true), core::NullPointerFailure);
    // Six calls were refused by now, five of them on this node; an empty map shows that each check
    // ran before anything was written.
    EXPECT_EQ(node->getProperties().size(), 0);
  });
  // An empty pointer is enough here: the thread failure is expected, so the thread has to be
  // checked before the node is.
  auto node = std::shared_ptr<ui::toolkit::Node>();
  try {
    KitEnvironment::clear(node);
    ADD_FAILURE() << "clear passed off the UI thread";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "JavaFX application thread required");
  }
}

TEST_F(ConfigurationTest, ResolutionTakesFontsFromPreferencesAndTheRestFromTheNearestConfiguredProvider) {
  onUi([] {
    auto outer = ProviderPane::create();
    auto inner = ProviderPane::create();
    auto component = Pane::create();
    auto leaf = Pane::create();
    outer->getChildren().add(inner);
    inner->getChildren().add(component);
    component->getChildren().add(leaf);

    // The providers are in the chain but hold no configuration yet, so resolution falls through to
    // the defaults, just as it does with no node to start from.
    EXPECT_TRUE(ConfigurationConnection::resolve(leaf)->equals(*ComponentConfig::defaults()));
    EXPECT_TRUE(ConfigurationConnection::resolve(nullptr)->equals(*ComponentConfig::defaults()));

    // The inner provider is nearer but still unconfigured, so it is passed over and the outer one
    // supplies density, radius and locale.
    outer->setConfig(configOf(Density::Compact, 2.0, "zh"));
    // Set on the leaf's parent, these preferences override the Serif, 20.0 and true of the outer
    // configuration, so motion follows the fonts and not the provider.
    apply(component, "Mono", 12.0, false);
    EXPECT_EQ(ConfigurationConnection::resolve(leaf)->toString(),
              "ComponentConfig[fontFamily=Mono, fontSize=12.0, density=COMPACT, radius=2.0, motionEnabled=false, "
              "locale=zh]");
    inner->setConfig(configOf(Density::Spacious, 0.0, "en"));
    EXPECT_EQ(ConfigurationConnection::resolve(leaf)->density(), Density::Spacious);
    // Without preferences in the chain the font comes from the provider's configuration again, not
    // from the defaults.
    KitEnvironment::clear(component);
    EXPECT_EQ(ConfigurationConnection::resolve(leaf)->fontFamily(), "Serif");
  });
}

TEST_F(ConfigurationTest, AConnectionFollowsTheChainFromItsStartToItsClose) {
  onUi([] {
    auto first = ProviderPane::create();
    auto second = ProviderPane::create();
    auto box = Pane::create();
    auto leaf = Pane::create();
    first->getChildren().add(box);
    box->getChildren().add(leaf);
    // Configured before the connection exists, so that the later move alone brings SPACIOUS into
    // view.
    second->setConfig(configOf(Density::Spacious, 1.0, "en"));

    std::vector<Density> seen;
    // The action resolves anew on each call, so the list records what a reader would find at that
    // moment and not merely that something changed.
    ConfigurationConnection connection(leaf,
                                       [&] { seen.push_back(ConfigurationConnection::resolve(leaf)->density()); });
    // Closing before the start must do no harm: start() still works afterwards. Until then the
    // connection is deaf, so the next change goes unseen.
    connection.close();
    first->setConfig(configOf(Density::Compact, 1.0, "en"));
    EXPECT_TRUE(seen.empty());

    connection.start();
    // The first start runs the action at once and finds the COMPACT set earlier; the second adds
    // neither a call nor an entry.
    connection.start();
    EXPECT_EQ(seen, std::vector<Density>{Density::Compact});

    // Preferences of the chain count, other keys of the same map do not.
    apply(box, "Mono", 12.0, false);
    box->getProperties().put("unrelated", core::execution::HostValue(1));
    // Equal preferences change nothing, so the count stays at 2: one from start() and one from the
    // first apply.
    apply(box, "Mono", 12.0, false);
    EXPECT_EQ(seen.size(), 2U);

    // A move under another provider rewires, and the new provider's
    // configuration is what the change action finds.
    seen.clear();
    // The box is without a provider between these two steps, and the action may run for each, so
    // only the last entry is compared.
    first->getChildren().remove(box);
    second->getChildren().add(box);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), Density::Spacious);
    seen.clear();
    // The old provider has left the chain; a listener still attached to it would show up here.
    first->setConfig(configOf(Density::Standard, 1.0, "en"));
    EXPECT_TRUE(seen.empty());
    second->setConfig(configOf(Density::Compact, 1.0, "en"));
    EXPECT_EQ(seen, std::vector<Density>{Density::Compact});

    connection.close();
    second->setConfig(configOf(Density::Spacious, 1.0, "en"));
    // Preferences on the start node itself are ignored too once the connection is closed, which
    // leaves the single entry from before.
    apply(leaf, "Mono", 13.0, true);
    EXPECT_EQ(seen.size(), 1U);
  });
}

TEST_F(ConfigurationTest, AThemeConnectionGivesItsTargetTheThemesAboveTheAnchorOutermostFirst) {
  onUi([] {
    auto outer = ProviderPane::create();
    auto inner = ProviderPane::create();
    auto anchor = Pane::create();
    outer->getChildren().add(inner);
    inner->getChildren().add(anchor);
    outer->setThemeCss("A");
    inner->setThemeCss("B");
    inner->setConfig(configOf(Density::Compact, 3.0, "zh"));
    auto target = ProviderPane::create();

    ThemeConnection connection(anchor, target);
    connection.connect();
    // Connecting again must not append the themes a second time. Each theme is followed by a
    // semicolon, and the inner one comes last, where CSS lets it win at equal specificity.
    connection.connect();
    EXPECT_EQ(target->themeCssProperty().get(), "A;B;");
    ASSERT_NE(target->configProperty().get(), nullptr);
    EXPECT_EQ(target->configProperty().get()->density(), Density::Compact);

    int changes = 0;
    // Added after connect(), so the first fill is not counted and the change from B to C must
    // arrive as exactly one.
    target->themeCssProperty().addListener(ui::toolkit::InvalidationListener::of([&](auto&) { ++changes; }));
    inner->setThemeCss("C");
    EXPECT_EQ(target->themeCssProperty().get(), "A;C;");
    EXPECT_EQ(changes, 1);
    inner->setConfig(configOf(Density::Spacious, 3.0, "zh"));
    EXPECT_EQ(target->configProperty().get()->density(), Density::Spacious);

    // Closing freezes the target: it keeps the last theme and configuration, which are neither
    // cleared nor updated by later changes above the anchor.
    connection.close();
    inner->setThemeCss("D");
    inner->setConfig(configOf(Density::Standard, 3.0, "zh"));
    EXPECT_EQ(target->themeCssProperty().get(), "A;C;");
    EXPECT_EQ(target->configProperty().get()->density(), Density::Spacious);

    auto alone = Pane::create();
    auto other = ProviderPane::create();
    // No provider stands above this anchor, yet connect() still has to replace what the target
    // held before.
    other->setThemeCss("stale");
    ThemeConnection none(alone, other);
    none.connect();
    EXPECT_EQ(other->themeCssProperty().get(), "");
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
