// Value and selection links over real controls: the guest's writes are not
// echoed, the user's edits reach the last callback, unbinding and closing
// stop the reports.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using LinkTest = ui::toolkit::testing::OffscreenToolkit;
using core::execution::HostValue;

// A consumer that keeps what it receives, as texts.
class Heard final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { values.push_back(value.toString()); }
  std::vector<std::string> values;
};

TEST_F(LinkTest, ATextLinkReportsTheUsersEditsAndNotItsOwnWrites) {
  onUi([] {
    auto field = ui::toolkit::TextField::create();
    auto link = ValueLink::text(field);
    auto heard = std::make_shared<Heard>();
    int writes = 0;
    // Counts each change of the field's text, whoever makes it, so that a needless write by the
    // link shows up.
    field->textProperty().addListener(ui::toolkit::InvalidationListener::of([&](auto&) { ++writes; }));

    link->update(HostValue("a"), heard);
    // The field already holds "a", so this second update must write nothing. A rewrite could
    // disturb the user's cursor or selection.
    link->update(HostValue("a"), heard);
    EXPECT_EQ(field->getText(), "a");
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(heard->values.empty());

    field->setText("ab");  // the user's edit
    EXPECT_EQ(heard->values, std::vector<std::string>{"ab"});
    link->update(HostValue("ab"), heard);  // the guest writes it back
    // The two writes are the first "a" and the user's "ab". Writing "ab" back adds neither a write
    // nor a report, which is what keeps guest and control from answering each other endlessly.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(heard->values.size(), 1U);

    // Unbinding is not final: edits go unreported until the next update, which binds the link
    // again.
    link->unbind();
    field->setText("abc");
    EXPECT_EQ(heard->values.size(), 1U);
    auto later = std::make_shared<Heard>();
    // The field already reads "abc", so this update only installs the new callback, and the next
    // edit goes to it.
    link->update(HostValue("abc"), later);
    field->setText("abcd");
    EXPECT_EQ(later->values, std::vector<std::string>{"abcd"});
    EXPECT_EQ(link->node(), field);
  });
}

TEST_F(LinkTest, AClosedLinkRefusesUseAndReleasesOnce) {
  onUi([] {
    auto box = ui::toolkit::CheckBox::create();
    int released = 0;
    auto property = ui::toolkit::sharedObservable(box, box->selectedProperty());
    // The callbacks below capture this raw pointer. It stays valid because `property` is declared
    // before the link and so outlives it.
    auto* held = property.get();
    auto link = SelectionLink::create(
        box, property, [held] { return HostValue(held->get()); },
        [held](const HostValue& value) { held->set(value == HostValue(true)); }, [&] { ++released; });
    auto heard = std::make_shared<Heard>();
    link->update(HostValue(true), heard);
    EXPECT_TRUE(box->isSelected());
    // A missing callback is refused even while the link is open.
    EXPECT_THROW(link->update(HostValue(false), nullptr), core::NullPointerFailure);

    link->close();
    // The second close does nothing, so the release callback has run once.
    link->close();
    EXPECT_EQ(released, 1);
    box->setSelected(false);
    EXPECT_TRUE(heard->values.empty());
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { link->update(HostValue(true), heard); }, [&] { link->unbind(); }}) {
      try {
        call();
        ADD_FAILURE() << "a closed link was used";
      } catch (const core::IllegalStateFailure& failure) {
        EXPECT_EQ(failure.messageText(), "Selection link is closed");
      }
    }
  });
}

TEST_F(LinkTest, AFailingSetterKeepsTheNewCallbackAndStopsSynchronizing) {
  onUi([] {
    auto box = ui::toolkit::CheckBox::create();
    auto property = ui::toolkit::sharedObservable(box, box->selectedProperty());
    auto* held = property.get();
    bool fail = true;
    // This setter changes the property first and throws afterwards, so the box is already selected
    // when the failure reaches the caller.
    auto link = SelectionLink::create(
        box, property, [held] { return HostValue(held->get()); },
        [&, held](const HostValue& value) {
          held->set(value == HostValue(true));
          if (fail) throw core::InvalidArgumentFailure("refused");
        });
    auto heard = std::make_shared<Heard>();
    EXPECT_THROW(link->update(HostValue(true), heard), core::InvalidArgumentFailure);
    box->setSelected(false);
    // The link's own write of true was not reported, but the edit after the failure is. This needs
    // two things: the callback was kept although the update threw, and the state that silences the
    // link's own writes was ended on the way out. Were it left on, the list would be empty.
    EXPECT_EQ(heard->values, std::vector<std::string>{"false"});
  });
}

TEST_F(LinkTest, ALinkLetGoOnAnotherThreadLeavesItsControlOnTheUiThread) {
  std::shared_ptr<ui::toolkit::TextField> field;
  std::shared_ptr<ValueLink> link;
  auto heard = std::make_shared<Heard>();
  onUi([&] {
    field = ui::toolkit::TextField::create();
    link = ValueLink::text(field);
    link->update(HostValue("a"), heard);
  });
  // This drops the last reference on the test's thread, while the control it listens to belongs to
  // the UI thread.
  link.reset();  // never closed, let go here
  // An empty trip serves as a barrier: the edit below must not run before the link's end has been
  // handled.
  onUi([&] {});  // the UI thread has ended it
  onUi([&] {
    field->setText("typed after");
    EXPECT_TRUE(heard->values.empty());
    // The control is let go on its own thread too, not at the end of the test body.
    field.reset();
  });
}

TEST_F(LinkTest, LinksAreForTheUiThread) {
  std::shared_ptr<ui::toolkit::TextField> field;
  std::shared_ptr<ValueLink> link;
  onUi([&] {
    field = ui::toolkit::TextField::create();
    link = ValueLink::text(field);
  });
  // Creating a link is covered as well as using one.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { link->update(HostValue("x"), std::make_shared<Heard>()); }, [&] { link->unbind(); },
           [&] { link->close(); }, [&] { ValueLink::text(field); }}) {
    try {
      call();
      ADD_FAILURE() << "a link call passed off the UI thread";
    } catch (const core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.messageText(), "JavaFX application thread required");
    }
  }
  // The refused close left the link open, so it is closed here, and both objects are released on
  // the UI thread.
  onUi([&] {
    link->close();
    link.reset();
    field.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
