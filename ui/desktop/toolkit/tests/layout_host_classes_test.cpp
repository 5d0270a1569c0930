// The layout pane's host classes: they resolve by binary name beside the
// toolkit's, the pane is a toolkit Pane to the class test, and each
// enumeration's constants stand for the C++ values in both directions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "ui/desktop/toolkit/layout_host_classes.hpp"
#include "ui/desktop/toolkit/layout_pane_node.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::desktop::toolkit {
namespace {

using core::execution::ClassRegistry;
using core::execution::HostClass;
using core::execution::HostValue;

// Takes each value to its host constant and back, expecting the same value, and collects the
// constants' names in the order given. The values must convert to host objects, since the held
// pointer is dereferenced without a test.
template <class E>
std::vector<std::string> namesOf(const std::vector<E>& values) {
  std::vector<std::string> names;
  for (E value : values) {
    const HostValue constant = LayoutEnum<E>::constant(value);
    EXPECT_EQ(LayoutEnum<E>::valueOf(constant), value);
    names.push_back(constant.getIf<core::execution::HostObjectPtr>()->get()->toString());
  }
  return names;
}

// Both sets of classes go into one registry, so the lookups by name run with the toolkit's own
// classes present.
TEST(LayoutHostClassesTest, ResolveBesideTheToolkitsAndMapEveryConstantBothWays) {
  ClassRegistry::Builder builder;
  ui::toolkit::HostClasses::get().addTo(builder);
  LayoutHostClasses::get().addTo(builder);
  const auto registry = builder.build();
  const std::string package = "dev.vesklanguage.ui.desktop.";
  for (const char* name : {"LayoutMode", "MainAlignment", "CrossAlignment", "DimensionMode", "DockArea"}) {
    // This has to be an ASSERT, because the next line dereferences the class that was found.
    ASSERT_NE(registry->find(package + name), nullptr) << name;
    EXPECT_EQ(registry->find(package + name)->kind(), HostClass::Kind::Enum) << name;
  }
  const auto pane = registry->find(package + "LayoutPane");
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane, LayoutPaneNode::javaClass());
  // The question is put to the base class: a variable of the toolkit's Pane class must accept a
  // LayoutPane, not the other way round.
  EXPECT_TRUE(ui::toolkit::HostClasses::get().pane->isAssignableFrom(*pane));
  EXPECT_TRUE(ui::toolkit::HostClasses::get().node->isAssignableFrom(*pane));

  using V = std::vector<std::string>;
  // The modes come from the kLayoutModes array, so a mode added there shows up as a longer list of
  // names. The enumerations below are spelled out by hand and need a new constant added here as
  // well.
  EXPECT_EQ(namesOf<LayoutMode>({kLayoutModes.begin(), kLayoutModes.end()}),
            (V{"FLEX", "GRID", "BOX", "STACK", "DOCK", "MASONRY"}));
  EXPECT_EQ(
      namesOf<MainAlignment>({MainAlignment::START, MainAlignment::CENTER, MainAlignment::END,
                              MainAlignment::SPACE_BETWEEN, MainAlignment::SPACE_AROUND, MainAlignment::SPACE_EVENLY}),
      (V{"START", "CENTER", "END", "SPACE_BETWEEN", "SPACE_AROUND", "SPACE_EVENLY"}));
  EXPECT_EQ(namesOf<CrossAlignment>(
                {CrossAlignment::START, CrossAlignment::CENTER, CrossAlignment::END, CrossAlignment::STRETCH}),
            (V{"START", "CENTER", "END", "STRETCH"}));
  EXPECT_EQ(namesOf<DimensionMode>({DimensionMode::CONTENT, DimensionMode::FIXED, DimensionMode::FILL}),
            (V{"CONTENT", "FIXED", "FILL"}));
  EXPECT_EQ(namesOf<DockArea>({DockArea::TOP, DockArea::BOTTOM, DockArea::LEFT, DockArea::RIGHT, DockArea::CENTER}),
            (V{"TOP", "BOTTOM", "LEFT", "RIGHT", "CENTER"}));
}

// Three wrong inputs are tried: null, a constant of another enumeration, and a plain string that
// spells a constant's name. CENTER exists in both CrossAlignment and DockArea, so a match by name
// alone would wrongly succeed.
TEST(LayoutHostClassesTest, AValueOfAnotherClassOrNullIsNoConstant) {
  EXPECT_THROW(LayoutEnum<DockArea>::valueOf(HostValue()), core::NullPointerFailure);
  try {
    LayoutEnum<DockArea>::valueOf(LayoutEnum<CrossAlignment>::constant(CrossAlignment::CENTER));
    // Reached only when valueOf returns normally. The try block is used instead of EXPECT_THROW
    // because the message is compared too.
    ADD_FAILURE() << "a constant of another enumeration was taken";
  } catch (const core::ClassCastFailure& failure) {
    EXPECT_EQ(failure.messageText(),
              "class dev.vesklanguage.ui.desktop.CrossAlignment cannot be cast to class "
              "dev.vesklanguage.ui.desktop.DockArea");
  }
  EXPECT_THROW(LayoutEnum<LayoutMode>::valueOf(HostValue(std::string("FLEX"))), core::ClassCastFailure);
}

TEST(LayoutHostClassesTest, ALayoutPaneAnswersItsOwnClass) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The pane is made, checked and released inside the action on the platform's thread. runAndWait
  // returns only after that, so no node outlives the exit below.
  ui::toolkit::Platform platform;
  platform.startup([] {});
  platform.runAndWait([] {
    const std::shared_ptr<core::execution::HostObject> pane = LayoutPaneNode::create(LayoutMode::GRID);
    EXPECT_EQ(pane->hostClass(), LayoutHostClasses::get().layoutPane);
  });
  platform.exit();
  platform.awaitTermination();
}

}  // namespace
}  // namespace vesk::ui::desktop::toolkit
