// The generated stubs of a desktop program called directly, as the host
// would call them, under the contract every linked stub keeps
// (runtime/runner/tests/linked_program/stub_contract.hpp). The walk runs on
// the UI thread of the process's one toolkit (offscreen), since its good
// arguments are live toolkit objects; the toolkit's start and exit are
// walked for their refusals only. The test is built once per program, each
// with the program's own tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/binding/linked_calls.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/runner/generated_links.hpp"
#include "runtime/runner/tests/linked_program/stub_contract.hpp"
#include "ui/desktop/toolkit/layout_host_classes.hpp"
#include "ui/desktop/toolkit/layout_pane_node.hpp"
#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/scroll_pane.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/text_input.hpp"

#ifndef VESK_STUB_SUITE
#define VESK_STUB_SUITE DesktopStubs
#endif

namespace vesk::ui::desktop::bindings {
namespace {

namespace toolkit = ui::toolkit;

using binding::JavaType;
using core::execution::HostObjectPtr;
using core::execution::HostValue;

// A property owned by a host object of its own, as a control owns its text.
struct PropertyOwner {
  toolkit::StringProperty text;
};

// A new toolkit object of each class a desktop member names (a concrete one
// for the abstract classes), made on the UI thread.
class DesktopValues final : public runner::contract::StubValues {
 public:
  DesktopValues() {
    using Make = std::function<HostObjectPtr()>;
    const Make stackPane = [] { return HostObjectPtr(toolkit::StackPane::create()); };
    const Make label = [] { return HostObjectPtr(toolkit::Label::create()); };
    const Make textField = [] { return HostObjectPtr(toolkit::TextField::create()); };
    const Make stage = [] { return HostObjectPtr(toolkit::Stage::create(toolkit::Platform::instance())); };
    // The platform module's list calls that the program reaches work on a
    // host list of one item.
    const Make list = [] {
      return HostObjectPtr(std::make_shared<core::execution::HostArrayList>(std::vector<HostValue>{"x"}));
    };
    makers_ = {
        {"java.util.List", list},
        {"java.util.Collection", list},
        {"javafx.scene.Node", stackPane},
        {"javafx.scene.Parent", stackPane},
        {"javafx.scene.layout.Region", stackPane},
        {"javafx.scene.layout.Pane", stackPane},
        {"javafx.scene.layout.StackPane", stackPane},
        {"javafx.scene.layout.HBox", [] { return HostObjectPtr(toolkit::HBox::create()); }},
        {"javafx.scene.layout.VBox", [] { return HostObjectPtr(toolkit::VBox::create()); }},
        {"javafx.scene.control.Control", label},
        {"javafx.scene.control.Labeled", label},
        {"javafx.scene.control.Label", label},
        {"javafx.scene.control.ButtonBase", [] { return HostObjectPtr(toolkit::Button::create()); }},
        {"javafx.scene.control.Button", [] { return HostObjectPtr(toolkit::Button::create()); }},
        {"javafx.scene.control.CheckBox", [] { return HostObjectPtr(toolkit::CheckBox::create()); }},
        {"javafx.scene.control.TextInputControl", textField},
        {"javafx.scene.control.TextField", textField},
        {"javafx.scene.control.PasswordField", [] { return HostObjectPtr(toolkit::PasswordField::create()); }},
        {"javafx.scene.control.TextArea", [] { return HostObjectPtr(toolkit::TextArea::create()); }},
        {"javafx.scene.control.ScrollPane", [] { return HostObjectPtr(toolkit::ScrollPane::create()); }},
        {"dev.vesklanguage.ui.desktop.LayoutPane",
         [] { return HostObjectPtr(desktop::toolkit::LayoutPaneNode::create(LayoutMode::FLEX)); }},
        {"javafx.scene.Scene",
         [] { return HostObjectPtr(toolkit::Scene::create(toolkit::StackPane::create(), 10.0, 10.0)); }},
        {"javafx.stage.Window", stage},
        {"javafx.stage.Stage", stage},
        {"javafx.event.Event", [] { return HostObjectPtr(std::make_shared<toolkit::ActionEvent>()); }},
        {"javafx.geometry.Insets", [] { return HostObjectPtr(std::make_shared<toolkit::HostInsets>(1, 2, 3, 4)); }},
        {"javafx.beans.Observable",
         [] {
           auto owner = std::make_shared<PropertyOwner>();
           return HostObjectPtr(toolkit::sharedObservable(owner, owner->text));
         }},
        {"javafx.collections.ObservableList",
         [] {
           auto node = toolkit::StackPane::create();
           node->getStyleClass().add("b");
           node->getStyleClass().add("a");
           return HostObjectPtr(toolkit::sharedObservable(std::shared_ptr<toolkit::Node>(node), node->getStyleClass()));
         }},
    };
  }

  HostValue good(const binding::JavaTypePtr& type) const override {
    if (type->kind == JavaType::Kind::Primitive) {
      switch (type->primitive) {
        case binding::JavaPrimitive::Boolean: return HostValue(false);
        case binding::JavaPrimitive::Double: return HostValue(1.0);
        default: return HostValue(std::int32_t{1});
      }
    }
    if (type->kind != JavaType::Kind::Reference) return HostValue();
    if (type->binaryName == "java.lang.String" || type->binaryName == "java.lang.Object") return HostValue("ab");
    if (const core::execution::HostClassPtr enumeration = enumerationOf(type->binaryName)) {
      return HostValue(enumeration->enumConstant(enumeration->enumConstantNames().front()));
    }
    const auto found = makers_.find(type->binaryName);
    if (found == makers_.end()) {
      ADD_FAILURE() << "no value of " << type->binaryName;
      return HostValue();
    }
    return HostValue(found->second());
  }

  std::pair<HostValue, std::string> wrong(const binding::JavaTypePtr& type) const override {
    if (type->kind == JavaType::Kind::Reference && type->binaryName == "javafx.geometry.Insets") {
      return {HostValue(HostObjectPtr(toolkit::Label::create())), "javafx.scene.control.Label"};
    }
    return {HostValue(HostObjectPtr(std::make_shared<toolkit::HostInsets>(0, 0, 0, 0))), "javafx.geometry.Insets"};
  }

  // The toolkit lives once per process: the walk neither ends it nor starts it again.
  bool callsMember(const binding::LinkedCallEntry& entry) const override {
    return !(entry.declaration.owner == "javafx.application.Platform" &&
             (entry.declaration.name == "exit" || entry.declaration.name == "startup"));
  }

 private:
  static core::execution::HostClassPtr enumerationOf(const std::string& name) {
    core::execution::HostClassPtr found = toolkit::HostClasses::get().find(name);
    if (!found) {
      for (const auto& each : desktop::toolkit::LayoutHostClasses::get().all()) {
        if (each->binaryName() == name) found = each;
      }
    }
    return found && !found->enumConstantNames().empty() ? found : nullptr;
  }

  std::map<std::string, std::function<HostObjectPtr()>> makers_;
};

TEST(VESK_STUB_SUITE, CheckTheirArgumentsAsTheHostDoes) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  toolkit::Platform& platform = toolkit::Platform::instance();
  platform.startup([] {});
  std::vector<std::string> breaches;
  platform.runAndWait(
      [&] { breaches = runner::contract::contractBreaches(runner::generatedLinkedCalls(), DesktopValues()); });
  platform.exit();
  platform.awaitTermination();
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
}

}  // namespace
}  // namespace vesk::ui::desktop::bindings
