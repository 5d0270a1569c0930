// Properties and their listeners: when they are told, in which order, and
// what adding, taking out and failing listeners do meanwhile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/events.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::toolkit {
namespace {

TEST(PropertyTest, OnlyARealChangeTellsTheListenersOnceEachInOrder) {
  StringProperty text("a");
  std::vector<std::string> told;
  // The listener reads the value back from its source. Seeing "b" there shows that the property
  // stores the new value before it tells anyone.
  auto first = InvalidationListener::of(
      [&](Observable& source) { told.push_back("first:" + static_cast<StringProperty&>(source).get()); });
  text.addListener(first);
  text.addListener(InvalidationListener::of([&](Observable&) { told.emplace_back("second"); }));
  text.set("a");
  EXPECT_TRUE(told.empty());
  text.set("b");
  EXPECT_EQ(told, (std::vector<std::string>{"first:b", "second"}));

  told.clear();
  text.addListener(first);  // a second registration of the same listener
  text.set("c");
  EXPECT_EQ(told, (std::vector<std::string>{"first:c", "second", "first:c"}));
  told.clear();
  // Removes one registration, the earliest. The later one keeps its place, so "second" is now told
  // before "first".
  text.removeListener(first);
  text.set("d");
  EXPECT_EQ(told, (std::vector<std::string>{"second", "first:d"}));
  told.clear();
  text.removeListener(first);
  text.removeListener(first);  // none left: nothing happens
  text.set("e");
  EXPECT_EQ(told, (std::vector<std::string>{"second"}));

  BooleanProperty selected;
  int flips = 0;
  selected.addListener(InvalidationListener::of([&](Observable&) { ++flips; }));
  // A new BooleanProperty starts at false, so this call changes nothing; of the three calls only
  // the first set(true) counts.
  selected.set(false);
  selected.set(true);
  selected.set(true);
  EXPECT_EQ(flips, 1);
}

TEST(PropertyTest, ListenersChangedOrFailingDuringANotification) {
  StringProperty text;
  std::vector<std::string> told;
  // Declared empty ahead of remover, whose lambda captures it by reference and reads it only when
  // called. By then it has been assigned.
  std::shared_ptr<InvalidationListener> later;
  auto added = InvalidationListener::of([&](Observable&) { told.emplace_back("added"); });
  auto remover = InvalidationListener::of([&](Observable& source) {
    told.emplace_back("remover");
    source.removeListener(later);
    source.addListener(added);
  });
  later = InvalidationListener::of([&](Observable&) { told.emplace_back("later"); });
  text.addListener(remover);
  text.addListener(InvalidationListener::of([&](Observable&) {
    told.emplace_back("failing");
    throw core::IllegalStateFailure("listener fault");
  }));
  // Registered behind remover and the failing listener, so it is still waiting when remover takes
  // it out during the same notification.
  text.addListener(later);

  ::testing::internal::CaptureStderr();
  text.set("x");
  const std::string logged = ::testing::internal::GetCapturedStderr();
  // The one taken out is skipped, the one added waits for the next change,
  // and a failure stops nobody.
  EXPECT_EQ(told, (std::vector<std::string>{"remover", "failing"}));
  // The exception does not reach the caller of set; its message is found on the error stream,
  // which is why the stream is captured around that call.
  EXPECT_NE(logged.find("listener fault"), std::string::npos) << logged;
  told.clear();
  // Left in place, remover would register added a second time. The failing listener stays
  // registered although it threw, and added now has its turn behind it.
  text.removeListener(remover);
  text.set("y");
  EXPECT_EQ(told, (std::vector<std::string>{"failing", "added"}));

  // A null listener is refused on registration, not when the next change would call it.
  EXPECT_THROW(text.addListener(nullptr), core::NullPointerFailure);
}

TEST(PropertyTest, AListenerThatDestroysItsPropertyEndsTheNotification) {
  auto text = std::make_unique<StringProperty>();
  int told = 0;
  // Resetting the owning pointer destroys the property while its set is still on the stack. The
  // second listener must then not be told, and the counter lives outside the property so that it
  // can still be read.
  text->addListener(InvalidationListener::of([&](Observable&) {
    ++told;
    text.reset();
  }));
  text->addListener(InvalidationListener::of([&](Observable&) { ++told; }));
  text->set("gone");
  EXPECT_EQ(told, 1);
}

TEST(EventTest, ConsumingMarksTheEventForItsSource) {
  WindowEvent request(WindowEvent::kCloseRequest);
  // The handler takes the event by reference, so consuming it marks the very object that the
  // sender inspects afterwards. A copy would lose the mark.
  EventHandler<WindowEvent> keepOpen = [](WindowEvent& event) { event.consume(); };
  EXPECT_FALSE(request.isConsumed());
  keepOpen(request);
  EXPECT_TRUE(request.isConsumed());
  EXPECT_EQ(request.eventType(), "WINDOW_CLOSE_REQUEST");
  EXPECT_EQ(ActionEvent().eventType(), "ACTION");
  EXPECT_EQ(DialogEvent(DialogEvent::kHidden).eventType(), "DIALOG_HIDDEN");
}

}  // namespace
}  // namespace vesk::ui::toolkit
