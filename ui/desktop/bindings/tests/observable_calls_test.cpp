// Guest invalidation listeners on the toolkit's observables: one proxy is
// one toolkit listener while it lives, so a removal finds what was added,
// and a listener hands its function the observable as host code holds it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/bindings/observable_calls.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

using core::execution::HostValue;

class Listener final : public binding::HostInvalidationListener {
 public:
  explicit Listener(std::vector<HostValue>& told) : told_(told) {}
  void invalidated(const HostValue& observable) override { told_.push_back(observable); }

 private:
  std::vector<HostValue>& told_;
};

// A facade that owns an observable, as a node owns its text.
struct Owner {
  toolkit::StringProperty text;
};

TEST(ObservableCalls, TheSameProxyIsTheSameToolkitListenerSoARemovalFindsIt) {
  auto owner = std::make_shared<Owner>();
  const std::shared_ptr<toolkit::StringProperty> text = toolkit::sharedObservable(owner, owner->text);
  std::vector<HostValue> told;
  auto proxy = std::make_shared<Listener>(told);

  ObservableCalls::addListener(*text, proxy);
  ObservableCalls::addListener(*text, proxy);  // twice: told twice
  text->set("a");
  ASSERT_EQ(told.size(), 2U);
  EXPECT_EQ(told[0].object().get(), static_cast<core::execution::HostObject*>(text.get()))
      << "the function gets the observable host code holds";
  ObservableCalls::removeListener(*text, proxy);
  text->set("b");
  EXPECT_EQ(told.size(), 3U) << "one removal takes one registration out";
  ObservableCalls::removeListener(*text, proxy);
  ObservableCalls::removeListener(*text, std::make_shared<Listener>(told));  // never added: nothing
  text->set("c");
  EXPECT_EQ(told.size(), 3U);

  EXPECT_EQ(core::failureOf([&] { ObservableCalls::addListener(*text, nullptr); })->toString(),
            "java.lang.NullPointerException");
  EXPECT_EQ(core::failureOf([&] { ObservableCalls::removeListener(*text, nullptr); })->toString(),
            "java.lang.NullPointerException");
}

TEST(ObservableCalls, AListenerHeldByNoObservableGoesAndLetsItsProxyGo) {
  std::vector<HostValue> told;
  auto proxy = std::make_shared<Listener>(told);
  std::shared_ptr<toolkit::InvalidationListener> first = ObservableCalls::listenerOf(proxy);
  EXPECT_EQ(ObservableCalls::listenerOf(proxy), first);
  const std::weak_ptr<toolkit::InvalidationListener> gone = first;
  first.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(proxy.use_count(), 1) << "only the listener held the proxy";

  // An observable never handed to host code gives its listeners the host null.
  toolkit::StringProperty loose;
  ObservableCalls::addListener(loose, proxy);
  loose.set("x");
  ASSERT_EQ(told.size(), 1U);
  EXPECT_TRUE(told[0].isNull());
}

}  // namespace
}  // namespace vesk::ui::desktop::bindings
