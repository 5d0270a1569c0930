/*
 * Joins guest invalidation listeners to the toolkit's observables. addListener turns a proxy into
 * a ProxyListener through the one table in Listeners, and removeListener looks the same proxy up
 * to find the object to take out. A mutex guards the table, which holds its listeners weakly: the
 * observable holds the listener, the listener holds the proxy, and the table keeps neither alive.
 */
#include "ui/desktop/bindings/observable_calls.hpp"

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

class ProxyListener final : public toolkit::InvalidationListener {
 public:
  explicit ProxyListener(std::shared_ptr<binding::HostInvalidationListener> proxy) : proxy_(std::move(proxy)) {}
  void invalidated(toolkit::Observable& observable) override {
    proxy_->invalidated(core::execution::HostValue(core::execution::HostObjectPtr(observable.handle())));
  }

 private:
  std::shared_ptr<binding::HostInvalidationListener> proxy_;
};

// The toolkit listeners of live proxies, by proxy. A listener lives as long
// as some observable holds it, and the proxy at least as long; an entry whose
// listener has gone is swept once the table has doubled.
class Listeners {
 public:
  static Listeners& instance() {
    static Listeners* const made = new Listeners();  // used by the UI thread, which may outlive statics
    return *made;
  }

  std::shared_ptr<toolkit::InvalidationListener> of(const std::shared_ptr<binding::HostInvalidationListener>& proxy,
                                                    bool make) {
    std::lock_guard lock(mutex_);
    auto found = byProxy_.find(proxy.get());
    if (found != byProxy_.end()) {
      // The key is a bare address, which a later proxy may reuse once the earlier one is gone. A
      // live listener holds its proxy, so a successful lock proves that the entry belongs to this
      // very proxy; an expired entry is replaced below.
      if (std::shared_ptr<ProxyListener> live = found->second.lock()) return live;
    }
    if (!make) return nullptr;
    auto listener = std::make_shared<ProxyListener>(proxy);
    byProxy_[proxy.get()] = listener;
    // The new listener is still held here, so its own entry survives the sweep. The first sweep
    // comes at 64 entries; if 10 survive, the next comes at 2 * 10 + 64 = 84.
    if (byProxy_.size() >= sweepAt_) {
      std::erase_if(byProxy_, [](const auto& entry) { return entry.second.expired(); });
      sweepAt_ = 2 * byProxy_.size() + kFirstSweep;
    }
    return listener;
  }

 private:
  static constexpr std::size_t kFirstSweep = 64;
  std::mutex mutex_;
  std::unordered_map<const binding::HostInvalidationListener*, std::weak_ptr<ProxyListener>> byProxy_;
  std::size_t sweepAt_ = kFirstSweep;
};

}  // namespace

std::shared_ptr<toolkit::InvalidationListener> ObservableCalls::listenerOf(
    const std::shared_ptr<binding::HostInvalidationListener>& proxy) {
  if (!proxy) throw core::NullPointerFailure();
  return Listeners::instance().of(proxy, true);
}

void ObservableCalls::addListener(toolkit::Observable& self,
                                  const std::shared_ptr<binding::HostInvalidationListener>& listener) {
  self.addListener(listenerOf(listener));
}

void ObservableCalls::removeListener(toolkit::Observable& self,
                                     const std::shared_ptr<binding::HostInvalidationListener>& listener) {
  if (!listener) throw core::NullPointerFailure();
  // Looks up without making: a proxy that has no live listener here was not added through
  // addListener or has since been let go, so there is nothing to remove.
  if (std::shared_ptr<toolkit::InvalidationListener> known = Listeners::instance().of(listener, false)) {
    self.removeListener(known);
  }
}

}  // namespace vesk::ui::desktop::bindings
