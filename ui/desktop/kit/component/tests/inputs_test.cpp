// The kit's text and check inputs as the guest widgets and the user drive
// them: the auto-complete's containment filter under real typing, its
// suggestions replaced while text is typed, a chosen suggestion reaching the
// value link once, the box leaving its scene; the check box's link and its
// partial mark; the password input's style and the input's Enter action.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/auto_complete.hpp"
#include "ui/desktop/kit/component/checkbox.hpp"
#include "ui/desktop/kit/component/input.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using InputsTest = toolkit::testing::OffscreenToolkit;
using core::execution::HostValue;
using Texts = std::vector<std::string>;

class Heard final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { values.push_back(value.toString()); }
  Texts values;
};

class Count final : public binding::HostRunnable {
 public:
  void run() override { ++runs; }
  int runs = 0;
};

Texts shown(AutoComplete& box) { return box.getItems().items(); }

QLineEdit& lineOf(AutoComplete& box) { return *static_cast<QComboBox*>(box.widget())->lineEdit(); }

TEST_F(InputsTest, TheAutoCompleteShowsTheSuggestionsContainingTheTypedText) {
  onUi([] {
    auto box = AutoComplete::create();
    EXPECT_TRUE(box->isEditable());
    box->setSuggestions({"Apple", "grape", "Pineapple"});
    const Texts all{"Apple", "grape", "Pineapple"};
    EXPECT_EQ(shown(*box), all);

    struct Case {
      std::string typed;
      Texts expected;
    };
    // Containment, not prefixes, in either case; clearing shows every one.
    const std::vector<Case> cases{
        {"AP", all}, {"ple", {"Apple", "Pineapple"}}, {"grap", {"grape"}}, {"x", {}}, {"", all},
    };
    for (const Case& each : cases) {
      QLineEdit& line = lineOf(*box);
      line.clear();
      toolkit::testing::type(line, QString::fromStdString(each.typed));
      EXPECT_EQ(shown(*box), each.expected) << each.typed;
      EXPECT_EQ(box->getEditor()->getText(), each.typed);  // the typing stays
    }
    EXPECT_FALSE(box->isShowing());  // filtering opens no popup
    EXPECT_EQ(box->getValue(), std::nullopt);
  });
}

TEST_F(InputsTest, CaseFoldingIsFullUnicodeWithoutALocalesRules) {
  EXPECT_EQ(AutoComplete::folded("ÄPFEL"), "äpfel");
  EXPECT_EQ(AutoComplete::folded("ΣΟΦΙΑ"), "σοφια");  // final sigma too: the root locale has no context rule
  EXPECT_EQ(AutoComplete::folded("İ"), "i̇");          // dotted capital I: i and a combining dot, not Turkish i
  EXPECT_EQ(AutoComplete::folded("上海 ABC"), "上海 abc");
}

TEST_F(InputsTest, NewSuggestionsShowInFullUntilTheNextEdit) {
  onUi([] {
    auto box = AutoComplete::create();
    box->setSuggestions({"Apple", "grape"});
    toolkit::testing::type(lineOf(*box), "ap");
    EXPECT_EQ(shown(*box), (Texts{"Apple", "grape"}));
    box->setSuggestions({"Pineapple", "Pear", "Kiwi"});
    EXPECT_EQ(shown(*box), (Texts{"Pineapple", "Pear", "Kiwi"}));
    EXPECT_EQ(box->getEditor()->getText(), "ap");
    toolkit::testing::type(lineOf(*box), "p");
    EXPECT_EQ(shown(*box), (Texts{"Pineapple"}));
    // The same list again, as every render of the widget pushes it, keeps
    // the filtered items.
    box->setSuggestions({"Pineapple", "Pear", "Kiwi"});
    EXPECT_EQ(shown(*box), (Texts{"Pineapple"}));
  });
}

TEST_F(InputsTest, AChosenSuggestionReachesTheLinkOnce) {
  onUi([] {
    auto box = AutoComplete::create();
    box->setSuggestions({"Apple", "grape", "Pineapple"});
    auto link = InputAdapter::autoCompleteValue(box);
    auto heard = std::make_shared<Heard>();
    link->update(HostValue(""), heard);
    toolkit::testing::type(lineOf(*box), "pl");
    EXPECT_EQ(heard->values, (Texts{"p", "pl"}));
    ASSERT_EQ(shown(*box), (Texts{"Apple", "Pineapple"}));

    // Qt's own path of a choice in the popup: the item's text goes into the
    // editor, which filters again while Qt is still choosing.
    static_cast<QComboBox*>(box->widget())->setCurrentIndex(1);
    EXPECT_EQ(heard->values, (Texts{"p", "pl", "Pineapple"}));
    EXPECT_EQ(box->getEditor()->getText(), "Pineapple");
    EXPECT_EQ(shown(*box), (Texts{"Pineapple"}));

    // The guest's text replaces the typing and filters, unreported.
    link->update(HostValue("gr"), heard);
    EXPECT_EQ(box->getEditor()->getText(), "gr");
    EXPECT_EQ(shown(*box), (Texts{"grape"}));
    EXPECT_EQ(heard->values.size(), 3U);
    link->close();
  });
}

TEST_F(InputsTest, LeavingTheSceneHidesThePopupAndEndsLoading) {
  onUi([] {
    auto box = AutoComplete::create();
    box->setSuggestions({"Apple", "grape"});
    auto root = toolkit::StackPane::create();
    root->getChildren().add(box);
    auto scene = toolkit::Scene::create(root, 300, 200);
    root->widget()->show();
    box->loadingProperty().set(true);
    box->show();
    ASSERT_TRUE(box->isShowing());

    root->getChildren().remove(box);
    EXPECT_FALSE(box->isShowing());
    EXPECT_FALSE(box->isLoading());
    EXPECT_EQ(box->requestCount(), 1U);

    // Back in a scene it works as before.
    root->getChildren().add(box);
    EXPECT_EQ(box->requestCount(), 1U);
    toolkit::testing::type(lineOf(*box), "gr");
    EXPECT_EQ(shown(*box), (Texts{"grape"}));
  });
}

TEST_F(InputsTest, ACheckboxLinksItsSelectionAndKeepsItsPartialMarkApart) {
  onUi([] {
    auto box = Checkbox::create("记住我");
    auto* shown = static_cast<QCheckBox*>(box->widget());
    EXPECT_EQ(box->getText(), "记住我");
    auto link = InputAdapter::checkboxValue(box);
    auto heard = std::make_shared<Heard>();
    link->update(HostValue(true), heard);
    EXPECT_TRUE(shown->isChecked());
    EXPECT_TRUE(heard->values.empty());  // no echo

    shown->click();  // the user's click
    EXPECT_EQ(heard->values, (Texts{"false"}));

    // The partial mark is shown without reading as a change of the selection.
    box->setIndeterminate(true);
    EXPECT_EQ(shown->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(heard->values.size(), 1U);
    // A click ends it and toggles the selection.
    shown->click();  // the user's click
    EXPECT_FALSE(box->isIndeterminate());
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(shown->checkState(), Qt::Checked);
    EXPECT_EQ(heard->values, (Texts{"false", "true"}));
  });
}

TEST_F(InputsTest, InputsCarryTheKitsClassAndEnterRunsTheSubmitAction) {
  onUi([] {
    auto input = Input::create();
    auto password = Input::password();
    auto multiline = Input::multiline();
    for (const toolkit::Node* node :
         {static_cast<const toolkit::Node*>(input.get()), static_cast<const toolkit::Node*>(password.get()),
          static_cast<const toolkit::Node*>(multiline.get())}) {
      const auto& classes = node->styleClasses();
      EXPECT_NE(std::find(classes.begin(), classes.end(), "vesk-input"), classes.end());
    }
    EXPECT_EQ(password->javaClass(), toolkit::PasswordField::javaClass());
    EXPECT_EQ(static_cast<QLineEdit*>(password->widget())->echoMode(), QLineEdit::Password);

    auto count = std::make_shared<Count>();
    InputAdapter::inputSubmit(input, count);
    auto* line = static_cast<QLineEdit*>(input->widget());
    toolkit::testing::key(*line, Qt::Key_Return);
    toolkit::testing::key(*line, Qt::Key_Return);
    EXPECT_EQ(count->runs, 2);
    InputAdapter::inputSubmit(input, nullptr);
    toolkit::testing::key(*line, Qt::Key_Return);
    EXPECT_EQ(count->runs, 2);
    EXPECT_THROW(InputAdapter::autoCompleteValue(nullptr), core::NullPointerFailure);
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
