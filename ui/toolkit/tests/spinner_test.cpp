// The spinner and the text filter under it: a filter that refuses typed and
// written texts whole, the arrows and the Up and Down keys committing the
// editor before they step, and a commit that fails inside a step changing
// nothing.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>

#include <memory>
#include <stdexcept>
#include <string>

#include "ui/toolkit/spinner.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::toolkit {
namespace {

using SpinnerTest = testing::OffscreenToolkit;

// Whole numbers stepping by one; a text that is no number fails to convert.
class CountingFactory final : public SpinnerValueFactory<int> {
 public:
  CountingFactory() : SpinnerValueFactory<int>(0) {
    setConverter({[](const int& value) { return std::to_string(value); },
                  [](const std::string& text) {
                    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) {
                      throw core::InvalidArgumentFailure("not a number: " + text);
                    }
                    return std::stoi(text);
                  }});
  }
  void increment(int steps) override { setValue(getValue() + steps); }
  void decrement(int steps) override { setValue(getValue() - steps); }
};

QLineEdit& spinnerLine(Spinner<int>& spinner) { return *static_cast<QLineEdit*>(spinner.getEditor()->widget()); }

void spinnerArrow(Spinner<int>& spinner, const char* name) { spinner.widget()->findChild<QToolButton*>(name)->click(); }

TEST_F(SpinnerTest, AFilterRefusesTypedAndWrittenTextsWhole) {
  onUi([] {
    auto field = TextField::create();
    field->setTextFilter([](const std::string& text) { return text.find('x') == std::string::npos; });
    auto& line = *static_cast<QLineEdit*>(field->widget());
    testing::type(line, "axb");
    EXPECT_EQ(field->getText(), "ab");
    field->setText("box");
    EXPECT_EQ(field->getText(), "ab");
    field->setText("bo");
    EXPECT_EQ(field->getText(), "bo");
    field->setTextFilter({});
    field->setText("box");
    EXPECT_EQ(field->getText(), "box");
  });
}

TEST_F(SpinnerTest, StepsCommitTheEditorFirstAndAFailedCommitChangesNothing) {
  onUi([] {
    auto spinner = Spinner<int>::create();
    spinner->setValueFactory(std::make_shared<CountingFactory>());
    EXPECT_EQ(spinner->getEditor()->getText(), "0");
    struct Case {
      std::string typed;
      const char* arrow;  // or a key
      int key;
      int value;
      std::string shown;
    };
    const std::vector<Case> cases{
        {"41", "increment-arrow-button", 0, 42, "42"},
        {"10", "decrement-arrow-button", 0, 9, "9"},
        {"5", nullptr, Qt::Key_Up, 6, "6"},
        {"5", nullptr, Qt::Key_Down, 4, "4"},
        {"five", "increment-arrow-button", 0, 4, "five"},  // the commit fails: no step
    };
    for (const auto& c : cases) {
      spinner->getEditor()->setText(c.typed);
      if (c.arrow != nullptr) {
        spinnerArrow(*spinner, c.arrow);
      } else {
        testing::key(spinnerLine(*spinner), c.key);
      }
      EXPECT_EQ(spinner->getValue(), c.value) << c.typed;
      EXPECT_EQ(spinner->getEditor()->getText(), c.shown) << c.typed;
    }
    EXPECT_THROW(spinner->commitValue(), core::InvalidArgumentFailure);
    spinner->cancelEdit();
    EXPECT_EQ(spinner->getEditor()->getText(), "4");
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
