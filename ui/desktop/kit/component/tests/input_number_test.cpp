// The number input as the user and its link drive it: the editor's filter
// under typing and setText, commits by Enter and by leaving the editor with
// their invalid mark, rounding to the scale, steps that commit first and
// clamp to the bounds, the link's single reports, and the failures.

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLineEdit>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/input_number.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using InputNumberTest = toolkit::testing::OffscreenToolkit;
using core::execution::HostBigDecimal;
using core::execution::HostValue;

Decimal numberOf(const std::string& text) { return std::make_shared<HostBigDecimal>(text); }

// The cast is unchecked, so these tests rely on the editor's widget being a QLineEdit.
QLineEdit& numberLine(InputNumber& input) { return *static_cast<QLineEdit*>(input.getEditor()->widget()); }

// Replaces the editor's text as a user would: select all, then type.
void retypeNumber(InputNumber& input, const QString& text) {
  // With the whole text selected one Backspace empties the line, and on an empty line it changes
  // nothing, so the helper works from any earlier draft. The new text then arrives by typing,
  // which is what lets the filter judge it character by character.
  numberLine(input).selectAll();
  toolkit::testing::key(numberLine(input), Qt::Key_Backspace);
  toolkit::testing::type(numberLine(input), text);
}

void enterNumber(InputNumber& input) { toolkit::testing::key(numberLine(input), Qt::Key_Return, "\r"); }

// Both focus events are sent straight to the line, so no window has to be active. sendEvent
// returns only after delivery, which lets a caller check the result of leaving on its next line.
void leaveNumber(InputNumber& input) {
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&numberLine(input), &in);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&numberLine(input), &out);
}

// The button is found by its object name. findChild gives null for an unknown name, so renaming
// the button breaks every step test here.
void stepNumberUp(InputNumber& input) { input.widget()->findChild<QToolButton*>("increment-arrow-button")->click(); }

std::string shownNumber(InputNumber& input) { return input.getEditor()->getText(); }
std::string numberValueText(InputNumber& input) { return input.getValue()->toPlainString(); }
bool markedInvalid(InputNumber& input) { return input.hasPseudoClass("invalid"); }

class NumbersHeard final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { values.push_back(value.toString()); }
  std::vector<std::string> values;
};

// Only the named failure type is caught, so a body that throws another type still fails its test.
// A body that returns normally gives "(none)", which matches none of the expected messages.
template <class Failure>
std::string numberFailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(none)";
}

TEST_F(InputNumberTest, TheEditorTakesOnlyNumberDrafts) {
  onUi([] {
    auto input = InputNumber::create();
    struct Case {
      QString typed;
      std::string shown;
    };
    // Typing drops just the character that would spoil the draft and keeps the rest: in "1.2.3"
    // the second point is refused and the 3 still lands, giving "1.23". Unfinished drafts such as
    // "." and "-.5" have to pass, or a user could not type on from them.
    const std::vector<Case> cases{
        {"1e5", "15"}, {"1 2", "12"}, {"1.2.3", "1.23"}, {"1-2", "12"}, {"--1", "-1"}, {"-.5", "-.5"}, {".", "."},
    };
    for (const auto& c : cases) {
      retypeNumber(*input, c.typed);
      EXPECT_EQ(shownNumber(*input), c.shown) << c.typed.toStdString();
    }
    // setText is judged as a whole, unlike typing: "1e5" typed becomes "15", but set in one go it
    // is refused and the "7" stays.
    input->getEditor()->setText("7");
    for (const std::string refused : {"1e5", "1 ", "1.2.", "1-"}) {
      input->getEditor()->setText(refused);
      EXPECT_EQ(shownNumber(*input), "7") << refused;
    }
    // Nothing above was committed, so the value is still the initial 0 whatever the editor shows.
    EXPECT_EQ(numberValueText(*input), "0");
  });
}

TEST_F(InputNumberTest, CommitsShowTheValueOrMarkTheDraftInvalidUntilTheTextChanges) {
  onUi([] {
    auto input = InputNumber::create();
    struct Case {
      QString typed;
      std::string shown;  // after Enter
      std::string value;
      bool invalid;
    };
    // The rows share one input and their order matters: ".5" commits 0.5, and each refused row
    // after it must leave that value alone. The last row is a 1 with 101 zeros, too long to be
    // accepted as a value, yet its draft stays on view.
    const std::vector<Case> cases{
        {"1.", "1", "1", false}, {".5", "0.5", "0.5", false},
        {"", "", "0.5", true},   {"-", "-", "0.5", true},
        {".", ".", "0.5", true}, {QString("1") + QString(101, '0'), "1" + std::string(101, '0'), "0.5", true},
    };
    for (const auto& c : cases) {
      retypeNumber(*input, c.typed);
      enterNumber(*input);
      EXPECT_EQ(shownNumber(*input), c.shown) << c.typed.toStdString();
      EXPECT_EQ(numberValueText(*input), c.value) << c.typed.toStdString();
      EXPECT_EQ(markedInvalid(*input), c.invalid) << c.typed.toStdString();
      EXPECT_EQ(input->isDraftValid(), !c.invalid);
    }
    // One more character is enough to take the mark away. No commit is involved, and the draft is
    // not checked again until the next one.
    toolkit::testing::type(numberLine(*input), "0");
    EXPECT_FALSE(markedInvalid(*input));
    // Enter and leaving treat a bad draft differently. Enter keeps "-" on view and marks it, while
    // leaving drops it, shows the last value 0.5 again and clears the mark.
    retypeNumber(*input, "-");
    enterNumber(*input);
    EXPECT_TRUE(markedInvalid(*input));
    leaveNumber(*input);
    EXPECT_EQ(shownNumber(*input), "0.5");
    EXPECT_FALSE(markedInvalid(*input));
  });
}

TEST_F(InputNumberTest, TheScaleRoundsHalfAwayFromZero) {
  onUi([] {
    auto input = InputNumber::create();
    input->setScale(2);
    EXPECT_EQ(shownNumber(*input), "0.00");
    // Both are exact ties at two places. They hold only because the text is read as a decimal: as
    // a binary double 1.005 lies slightly below the tie and would round to 1.00.
    const std::vector<std::pair<QString, std::string>> commits{{"1.005", "1.01"}, {"-0.005", "-0.01"}};
    for (const auto& [typed, shown] : commits) {
      retypeNumber(*input, typed);
      enterNumber(*input);
      EXPECT_EQ(shownNumber(*input), shown);
    }
    // Here the value is set first, so setScale itself does the rounding. The pair tells this mode
    // from its neighbours: half-even would give 2 and -2, and rounding ties upwards would turn
    // -2.5 into -2.
    for (const auto& [start, rounded] :
         std::vector<std::pair<std::string, std::string>>{{"2.5", "3"}, {"-2.5", "-3"}}) {
      auto whole = InputNumber::create();
      whole->setValue(numberOf(start));
      whole->setScale(0);
      EXPECT_EQ(shownNumber(*whole), rounded);
    }
  });
}

TEST_F(InputNumberTest, TheLinkReportsCommitsAndStepsOnlyAndKeepsTheGuestsOwnValue) {
  onUi([] {
    auto input = InputNumber::create();
    auto link = InputAdapter::numberValue(input);
    auto heard = std::make_shared<NumbersHeard>();
    link->update(HostValue(core::execution::HostObjectPtr(numberOf("0"))), heard);
    retypeNumber(*input, "12");
    EXPECT_TRUE(heard->values.empty());
    enterNumber(*input);
    EXPECT_EQ(heard->values, std::vector<std::string>{"12"});
    // The 41 is still a draft when the button is clicked. The step commits it first and then adds
    // 1, so 42 comes out rather than the old 12 plus 1.
    retypeNumber(*input, "41");
    stepNumberUp(*input);
    EXPECT_EQ(numberValueText(*input), "42");
    EXPECT_EQ(heard->values.back(), "42");
    // An empty draft cannot be committed, so the step is given up altogether: no report, and the
    // value stays 42.
    const std::size_t before = heard->values.size();
    retypeNumber(*input, "");
    stepNumberUp(*input);
    EXPECT_EQ(heard->values.size(), before);
    EXPECT_EQ(numberValueText(*input), "42");

    auto scaled = InputNumber::create();
    scaled->setScale(2);
    auto scaledLink = InputAdapter::numberValue(scaled);
    auto scaledHeard = std::make_shared<NumbersHeard>();
    // The same value is pushed twice, as a guest that refreshes would do. Showing it as "2.50" and
    // pressing Enter on that unchanged text must not report a number back in place of the guest's
    // own 2.5.
    for (int refresh = 0; refresh < 2; ++refresh) {
      scaledLink->update(HostValue(core::execution::HostObjectPtr(numberOf("2.5"))), scaledHeard);
    }
    EXPECT_EQ(shownNumber(*scaled), "2.50");
    enterNumber(*scaled);
    EXPECT_TRUE(scaledHeard->values.empty());
    link->close();
    scaledLink->close();
  });
}

TEST_F(InputNumberTest, StepsClampToTheBoundsThemselves) {
  onUi([] {
    // The arguments are minimum, maximum, initial value and step.
    auto input = InputNumber::create(numberOf("0"), numberOf("10.005"), numberOf("0"), numberOf("1"));
    input->setScale(2);
    stepNumberUp(*input);
    EXPECT_EQ(shownNumber(*input), "1.00");
    // 9.50 plus 1 is 10.50, over the maximum, so the step lands on the bound itself. It is shown
    // with its three places despite the scale of 2, since rounding it to 10.01 would leave the
    // range.
    input->setValue(numberOf("9.50"));
    stepNumberUp(*input);
    EXPECT_EQ(shownNumber(*input), "10.005");
  });
}

TEST_F(InputNumberTest, MisuseFailsWithItsMessage) {
  onUi([] {
    using Invalid = core::InvalidArgumentFailure;
    auto input = InputNumber::create();
    EXPECT_EQ(numberFailureOf<Invalid>([&] { input->setScale(-1); }), "Scale must be nonnegative");
    // At scale 0 the value 0.5 would round to 1, above the maximum of 0.9. The refusal must come
    // before anything is stored, so the scale still reads -1, the state of an input without a
    // scale, which setScale itself does not accept.
    auto narrow = InputNumber::create(numberOf("0.5"), numberOf("0.9"), numberOf("0.5"), numberOf("0.1"));
    EXPECT_EQ(numberFailureOf<Invalid>([&] { narrow->setScale(0); }), "Rounded value outside bounds");
    EXPECT_EQ(narrow->getScale(), -1);
    EXPECT_EQ(numberFailureOf<Invalid>([&] { narrow->setValue(numberOf("1")); }), "Value outside bounds");
    EXPECT_EQ(numberValueText(*narrow), "0.5");
    const std::string bad = "Invalid numeric bounds, initial value, or step";
    EXPECT_EQ(numberFailureOf<Invalid>(
                  [] { InputNumber::create(numberOf("1"), numberOf("0"), numberOf("0"), numberOf("1")); }),
              bad);
    EXPECT_EQ(numberFailureOf<Invalid>(
                  [] { InputNumber::create(numberOf("0"), numberOf("1"), numberOf("0"), numberOf("0")); }),
              bad);
    // The quotient is infinity, which no decimal can hold, so the overload for doubles has to
    // refuse it with the same message.
    EXPECT_EQ(numberFailureOf<Invalid>([] { InputNumber::create(0.0, 1.0 / 0.0, 0.0, 1.0); }), bad);
    EXPECT_THROW(input->setValue(Decimal()), core::NullPointerFailure);
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
