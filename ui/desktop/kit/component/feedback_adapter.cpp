/*
 * Converts host-call arguments into what the status controls take, then forwards them. Factories
 * and setters share textOf and nodesOf, so null is handled alike on both routes: a null text turns
 * into an empty string, while a null list throws.
 */
#include "ui/desktop/kit/component/feedback_adapter.hpp"

#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

namespace {

std::string textOf(const std::string* text) { return text == nullptr ? std::string() : *text; }

std::vector<std::shared_ptr<toolkit::Node>> nodesOf(const std::shared_ptr<core::execution::HostList>& list) {
  // The list is dereferenced on the next line, so null has to be stopped here.
  if (!list) throw core::NullPointerFailure();
  return Util::nodesOf(*list);
}

}  // namespace

const core::execution::HostClassPtr& FeedbackAdapter::javaClass() { return KitHostClasses::get().feedbackAdapter; }

std::shared_ptr<Alert> FeedbackAdapter::alert(const std::string* title) {
  return Alert::create(textOf(title), toolkit::StackPane::create());
}

std::shared_ptr<Result> FeedbackAdapter::result(const std::string* title, const std::string* description) {
  return Result::create(textOf(title), textOf(description));
}

std::shared_ptr<Spin> FeedbackAdapter::spin() { return Spin::create(toolkit::StackPane::create()); }

void FeedbackAdapter::actions(const std::shared_ptr<Result>& result,
                              const std::shared_ptr<core::execution::HostList>& actions) {
  // Checked before the list, so a null result fails first when both are null. nodesOf finishes
  // before setActions is entered, so a bad list leaves the result's current actions alone.
  if (!result) throw core::NullPointerFailure();
  result->setActions(nodesOf(actions));
}

std::shared_ptr<Alert> AlertCalls::create(const std::string* title, std::shared_ptr<toolkit::Node> content) {
  return Alert::create(textOf(title), std::move(content));
}

void AlertCalls::setTitle(Alert& self, const std::string* title) { self.setTitle(textOf(title)); }

// Same conversion as FeedbackAdapter::actions; self is a reference, so only the list needs a null
// check.
void ResultCalls::setActions(Result& self, const std::shared_ptr<core::execution::HostList>& actions) {
  self.setActions(nodesOf(actions));
}

void ResultCalls::setDescription(Result& self, const std::string* description) {
  self.setDescription(textOf(description));
}

void ResultCalls::setTitle(Result& self, const std::string* title) { self.setTitle(textOf(title)); }

}  // namespace vesk::ui::desktop::kit
