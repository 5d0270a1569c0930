// The combo box: its value and selected index from code and from the user's
// keys, each told once per real change; the items changing under the value;
// the popup that Qt opens without a nested loop; the editable box's editor
// keeping the user's typing while the items and the selection move.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/combo_box.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using ComboBoxTest = testing::OffscreenToolkit;
using Strings = ComboBox<std::string>;

// Counts what a combo box's properties tell.
struct Heard {
  explicit Heard(Strings& box) {
    box.valueProperty().addListener(InvalidationListener::of([this](Observable&) { ++values; }));
    box.selectedIndexProperty().addListener(InvalidationListener::of([this](Observable&) { ++indexes; }));
  }
  int values = 0;
  int indexes = 0;
};

TEST_F(ComboBoxTest, TheValueAndIndexChangeTogetherAndTellOncePerRealChange) {
  onUi([] {
    auto combo = Strings::create({"Apple", "Grape", "Pear", "Apple"});
    auto* box = static_cast<QComboBox*>(combo->widget());
    EXPECT_EQ(combo->getValue(), std::nullopt);
    EXPECT_EQ(box->currentIndex(), -1);  // not the first item, as Qt would choose
    Heard heard(*combo);

    combo->setValue("Grape");
    combo->setValue("Grape");
    EXPECT_EQ(combo->getSelectedIndex(), 1);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(heard.values, 1);
    EXPECT_EQ(heard.indexes, 1);

    testing::key(*box, Qt::Key_Down);  // the user's choice
    EXPECT_EQ(combo->getValue(), "Pear");
    EXPECT_EQ(combo->getSelectedIndex(), 2);
    EXPECT_EQ(heard.values, 2);
    EXPECT_EQ(heard.indexes, 2);

    // Of two equal items, the chosen one is selected; the value did not change.
    combo->select(3);
    combo->select(0);
    EXPECT_EQ(combo->getSelectedIndex(), 0);
    EXPECT_EQ(heard.values, 3);
    EXPECT_EQ(heard.indexes, 4);
    combo->select(9);  // outside the items
    EXPECT_EQ(combo->getSelectedIndex(), 0);

    combo->clearSelection();
    EXPECT_EQ(combo->getValue(), std::nullopt);
    EXPECT_EQ(box->currentIndex(), -1);
    combo->setValue("Kiwi");  // held, though not offered
    EXPECT_EQ(combo->getValue(), "Kiwi");
    EXPECT_EQ(combo->getSelectedIndex(), -1);
    EXPECT_EQ(heard.values, 5);
    EXPECT_EQ(heard.indexes, 5);
  });
}

TEST_F(ComboBoxTest, TheValueKeepsItsPlaceWhileTheItemsChange) {
  onUi([] {
    auto combo = Strings::create();
    auto* box = static_cast<QComboBox*>(combo->widget());
    combo->getItems().addAll({"Apple", "Grape", "Pear"});
    EXPECT_EQ(box->currentIndex(), -1);
    combo->setValue("Pear");
    Heard heard(*combo);

    combo->getItems().add(0, "Fig");
    EXPECT_EQ(combo->getSelectedIndex(), 3);
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(box->itemText(3).toStdString(), "Pear");
    combo->getItems().set(1, "Lime");
    EXPECT_EQ(box->itemText(1).toStdString(), "Lime");
    EXPECT_EQ(combo->getSelectedIndex(), 3);

    combo->getItems().remove("Pear");
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(combo->getSelectedIndex(), -1);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(combo->getValue(), "Pear");
    combo->getItems().add("Pear");
    EXPECT_EQ(combo->getSelectedIndex(), 3);
    EXPECT_EQ(heard.values, 0);  // the value itself never changed

    // Items of other types show through a converter; numbers have one.
    auto numbers = ComboBox<int>::create({7, 12});
    EXPECT_EQ(static_cast<QComboBox*>(numbers->widget())->itemText(1).toStdString(), "12");
    struct Plain {
      int id;
      bool operator==(const Plain&) const = default;
    };
    auto named = ComboBox<Plain>::create({{4}}, [](const Plain& item) { return "#" + std::to_string(item.id); });
    EXPECT_EQ(static_cast<QComboBox*>(named->widget())->itemText(0).toStdString(), "#4");
    EXPECT_THROW(ComboBox<Plain>::create({{4}}), core::Failure);
  });
}

TEST_F(ComboBoxTest, ThePopupOpensThroughQtAndThePromptShowsWhileNothingIsChosen) {
  onUi([] {
    auto combo = Strings::create({"Apple", "Grape"});
    auto* box = static_cast<QComboBox*>(combo->widget());
    EXPECT_EQ(combo->typeSelector(), "ComboBox");
    EXPECT_EQ(combo->getStyleClass().items(), (std::vector<std::string>{"combo-box-base", "combo-box"}));
    combo->setPromptText("Choose a fruit");
    EXPECT_EQ(box->placeholderText().toStdString(), "Choose a fruit");

    box->show();
    combo->show();  // returns at once: no loop of its own
    EXPECT_TRUE(combo->isShowing());
    combo->hide();
    EXPECT_FALSE(combo->isShowing());
  });
}

TEST_F(ComboBoxTest, AnEditableBoxKeepsTheTypedTextWhileItsItemsAndSelectionMove) {
  onUi([] {
    auto combo = Strings::createEditable({"Apple", "Grape"});
    auto* box = static_cast<QComboBox*>(combo->widget());
    ASSERT_TRUE(combo->isEditable());
    const std::shared_ptr<TextField>& editor = combo->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(box->lineEdit(), editor->widget());  // the box's own line edit
    EXPECT_EQ(box->completer(), nullptr);
    EXPECT_EQ(editor->getParent(), combo);
    EXPECT_EQ(Strings::create()->getEditor(), nullptr);

    std::vector<std::string> texts;
    editor->textProperty().addListener(
        InvalidationListener::of([&](Observable&) { texts.push_back(editor->getText()); }));
    testing::type(*box->lineEdit(), "ap");
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "ap"}));

    // A whole new list in one step, shorter and then longer: the typing and
    // its caret stay, and the editor tells nobody.
    combo->getItems().setAll({"Pineapple"});
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0).toStdString(), "Pineapple");
    combo->getItems().setAll({"Apple", "grape", "Pineapple"});
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(2).toStdString(), "Pineapple");
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(editor->getText(), "ap");
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 2);
    EXPECT_EQ(texts.size(), 2U);

    // The user's choice puts the item's text into the editor, once.
    box->setCurrentIndex(1);
    EXPECT_EQ(combo->getValue(), "grape");
    EXPECT_EQ(editor->getText(), "grape");
    EXPECT_EQ(texts.back(), "grape");
    EXPECT_EQ(texts.size(), 3U);
    // Code's value shows its text too; clearing the choice keeps the text.
    combo->setValue("Apple");
    EXPECT_EQ(editor->getText(), "Apple");
    combo->clearSelection();
    EXPECT_EQ(editor->getText(), "Apple");
    EXPECT_EQ(box->currentIndex(), -1);
  });
}

TEST_F(ComboBoxTest, AnEditorOutlivingItsBoxKeepsWorking) {
  std::shared_ptr<TextField> editor;
  onUi([&] {
    auto combo = Strings::createEditable({"Apple"});
    editor = combo->getEditor();
    static_cast<QComboBox*>(combo->widget())->show();
  });  // the box goes, and Qt deletes its widgets
  onUi([&] {
    EXPECT_EQ(editor->getParent(), nullptr);
    editor->setText("still here");
    EXPECT_EQ(editor->getText(), "still here");
    editor.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
