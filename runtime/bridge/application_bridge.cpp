/*
 * Routes calls between Java shells of guest classes and the handler that runs the guest code. A
 * handler is installed for one or more class registries, here called loaders; each entry point
 * then looks it up, by loader or by the class at hand, and calls it with the registry's lock
 * released. The registry and the registrations refer to loaders and handlers weakly, so whoever
 * installs a handler must keep it alive. The first part deals with the state a shell carries:
 * either the guest object that owns it or some other value. Handles made from a shell keep that
 * guest object alive.
 */
#include "runtime/bridge/application_bridge.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::bridge {

namespace {

// What a handle holds besides the shell's address: a count of the guest
// object that owns the shell. It is the handle's deleter, so that the
// collector's view of shells (anchoredObject) finds it; the shell itself
// belongs to the guest object, so the last handle lets go of the count only.
struct GuestAnchor {
  values::Ref<values::ObjectValue> object;
  // Resets the count by hand because the deleter lives in the control block, and that can outlast
  // the last handle while weak pointers remain. Without the reset such a weak pointer would keep
  // the guest object counted.
  void operator()(HostObject*) noexcept { object.reset(); }
};

struct Entry {
  // Used for comparison only and never followed. An address can be taken again by a new loader
  // once the old one is gone, so a match counts only together with the weak pointer below.
  const core::execution::ClassRegistry* key;
  std::weak_ptr<const core::execution::ClassRegistry> loader;
  std::weak_ptr<JavaApplicationBridge::Handler> handler;
};

// The process's one registry of installed handlers.
struct Registry {
  std::mutex lock;
  std::vector<Entry> entries;
  // Bumped under the lock by every change of the entries, so that an answer
  // remembered outside the lock is known to be out of date.
  std::atomic<std::uint64_t> generation{1};

  static Registry& instance() {
    static Registry registry;
    return registry;
  }

  // The live entry of `key` (its loader alive), or nullptr. Lock held.
  Entry* find(const core::execution::ClassRegistry* key) {
    for (Entry& entry : entries) {
      // Says nothing about the handler, which may be gone although the loader lives. Callers have
      // to lock or test it themselves.
      if (entry.key == key && !entry.loader.expired()) return &entry;
    }
    return nullptr;
  }
  // Drops the entries whose loader is gone. Lock held.
  void prune() {
    // Goes by the loader alone. An entry with a live loader and a dead handler stays, and
    // install() fills it again.
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const Entry& entry) { return entry.loader.expired(); }),
        entries.end());
  }
};

[[noreturn]] void notInstalled() {
  throw core::IllegalStateFailure(std::string("Vesk Java application bridge is not installed"));
}

bool sameHandler(const std::weak_ptr<JavaApplicationBridge::Handler>& a,
                 const std::weak_ptr<JavaApplicationBridge::Handler>& b) noexcept {
  // Neither ordered before the other means the same control block. This still works once the
  // handler is gone, when lock() would give null for both, and a reused address cannot fool it.
  return !a.owner_before(b) && !b.owner_before(a);
}

bool sameOwner(const std::weak_ptr<const core::execution::HostClass>& a, const HostClassPtr& b) noexcept {
  return !a.owner_before(b) && !b.owner_before(a);
}

// The last answer of handlerOfClass on this thread, held weakly like the
// registry's entries: it stands while the registry has not changed since,
// and its class, loader and handler are still alive (a loader's classes
// never change), which is what the search would find again.
struct ClassHandlerMemo {
  // The registry counts from 1, so a fresh memo at 0 never matches and the first call on each
  // thread does the full search.
  std::uint64_t generation = 0;
  std::weak_ptr<const core::execution::HostClass> type;
  std::weak_ptr<const core::execution::ClassRegistry> loader;
  std::weak_ptr<JavaApplicationBridge::Handler> handler;
};

// The handler of the installed loader that holds the very class `type`.
std::shared_ptr<JavaApplicationBridge::Handler> handlerOfClass(const HostClassPtr& type) {
  if (!type) throw core::NullPointerFailure();
  Registry& registry = Registry::instance();
  thread_local ClassHandlerMemo memo;
  // The acquire load pairs with the release increments in install() and close(). The memo belongs
  // to this thread, so a hit takes no lock; a change of any entry, even for an unrelated loader,
  // costs each thread one new search.
  if (memo.generation == registry.generation.load(std::memory_order_acquire) && sameOwner(memo.type, type) &&
      !memo.loader.expired()) {
    // If the handler is gone the memo is no use, and control falls through to the search.
    if (std::shared_ptr<JavaApplicationBridge::Handler> handler = memo.handler.lock()) return handler;
  }
  std::lock_guard<std::mutex> guard(registry.lock);
  for (const Entry& entry : registry.entries) {
    std::shared_ptr<const core::execution::ClassRegistry> loader = entry.loader.lock();
    // Looks the class up by name but then compares pointers. Two loaders may each hold a class of
    // the same name, and only the one with this very class may answer.
    if (!loader || loader->find(type->binaryName()) != type) continue;
    // A dead handler does not end the search, as another loader may hold the same class with a
    // live one.
    if (std::shared_ptr<JavaApplicationBridge::Handler> handler = entry.handler.lock()) {
      // Relaxed is enough here: the counter changes only under the lock, which this thread holds,
      // so the number fits the entries just searched.
      memo = ClassHandlerMemo{registry.generation.load(std::memory_order_relaxed), type, loader, handler};
      return handler;
    }
  }
  notInstalled();
}

class LoaderRegistration final : public JavaApplicationBridge::Registration {
 public:
  LoaderRegistration(const ClassRegistryPtr& loader, const std::shared_ptr<JavaApplicationBridge::Handler>& handler)
      : key_(loader.get()), loader_(loader), handler_(handler) {}
  // Destroying a registration does not take its entry out. The entry stays until close() is called
  // or a later install() finds the loader gone.
  ~LoaderRegistration() override = default;

  void close() override {
    Registry& registry = Registry::instance();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = std::find_if(registry.entries.begin(), registry.entries.end(), [&](const Entry& entry) {
      // The address alone could belong to a newer loader, so the control block has to match as
      // well.
      return entry.key == key_ && !entry.loader.owner_before(loader_) && !loader_.owner_before(entry.loader);
    });
    // The loader may have been given another handler since. If handler A died and B was installed
    // in its place, closing A's registration finds the entry but must leave B in it.
    if (found != registry.entries.end() && sameHandler(found->handler, handler_)) {
      registry.entries.erase(found);
      // Needed so that threads that remember this handler search again instead of using it after
      // the close.
      registry.generation.fetch_add(1, std::memory_order_release);
    }
  }

 private:
  const core::execution::ClassRegistry* key_;
  std::weak_ptr<const core::execution::ClassRegistry> loader_;
  std::weak_ptr<JavaApplicationBridge::Handler> handler_;
};

class CompositeRegistration final : public JavaApplicationBridge::Registration {
 public:
  explicit CompositeRegistration(std::vector<std::unique_ptr<JavaApplicationBridge::Registration>> parts)
      : parts_(std::move(parts)) {}
  void close() override { closeAll(parts_); }

  // Static because install() also needs it to undo a partial installation, before any composite
  // exists. Parts are closed in reverse, the newest first.
  static void closeAll(std::vector<std::unique_ptr<JavaApplicationBridge::Registration>>& parts) {
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) (*part)->close();
  }

 private:
  std::vector<std::unique_ptr<JavaApplicationBridge::Registration>> parts_;
};

}  // namespace

// ---- JavaApplicationObject and its state

values::Value JavaApplicationObject::readState() const {
  // Wraps the owner in a counted reference for the caller, who can then keep the value beyond the
  // shell's next change of state.
  if (owner_) return values::Value(values::Ref<values::ObjectValue>(owner_));
  return state_;
}

void JavaApplicationObject::writeState(values::Value value) {
  mirrored_.forget();
  auto* object = value.as<values::ObjectValue>();
  // True when the value is the guest object whose host is this shell. It goes to owner_ and not to
  // state_, because the guest object holds the shell and a counted value here would make the two
  // keep each other alive. A value that is no object leaves `object` null and takes the other
  // branch.
  if (object && object->host().get() == static_cast<const HostObject*>(this)) {
    owner_ = object;
    state_ = values::Value();
  } else {
    // Exactly one of the two fields is in use after a write. A stale owner_ would win in
    // readState() and hide the new value.
    owner_ = nullptr;
    state_ = std::move(value);
  }
}

const JavaApplicationObject::Field* JavaApplicationObject::publicField(std::string_view name) const noexcept {
  for (const Field& field : publicFields()) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::ptrdiff_t JavaApplicationObject::publicFieldIndex(std::string_view name) const noexcept {
  const std::span<const Field> fields = publicFields();
  for (std::size_t index = 0; index < fields.size(); ++index) {
    if (fields[index].name == name) return static_cast<std::ptrdiff_t>(index);
  }
  return -1;
}

// The index is not checked. It must come from publicFieldIndex() of the same object, and its -1
// for an unknown name has to be ruled out first, as it would turn into a huge index.
HostValue JavaApplicationObject::publicFieldValue(std::size_t index) const { return publicFields()[index].get(*this); }

void JavaApplicationObject::setPublicFieldValue(std::size_t index, const HostValue& value) {
  publicFields()[index].set(*this, value);
}

bool JavaApplicationObject::publicFieldHolds(std::size_t index, const HostValue& value) const {
  const HostValue held = publicFieldValue(index);
  // Has to come first: the line below takes an object pointer out of both values, which needs both
  // to be objects.
  if (held.isObject() != value.isObject()) return false;
  // Objects are compared by address, not by owner, so a shell and a handle made from it count as
  // the same. Other values are compared by content.
  return value.isObject() ? held.getIf<HostObjectPtr>()->get() == value.getIf<HostObjectPtr>()->get() : held == value;
}

std::size_t ShellMember::nextNumber() noexcept {
  static std::atomic<std::size_t> last{0};
  // fetch_add gives the value before the increment, so the first caller gets 1 and the next 2, and
  // 0 is not handed out. Relaxed order will do, since the numbers only have to differ.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

JavaApplicationObject* JavaApplicationState::of(const HostObject& object) noexcept {
  // Gives null for an object that is not a shell; get() and set() turn that into a failure,
  // handle() into an unchanged result. The const_cast lets get() take a const object.
  return dynamic_cast<JavaApplicationObject*>(const_cast<HostObject*>(&object));
}

values::Value JavaApplicationState::get(const HostObject& object) {
  JavaApplicationObject* carrier = of(object);
  if (!carrier) throw core::IllegalStateFailure("Missing application state: " + object.hostClassName());
  return carrier->readState();
}

void JavaApplicationState::set(HostObject& object, const values::Value& value) {
  JavaApplicationObject* carrier = of(object);
  if (!carrier) throw core::IllegalStateFailure("Missing application state: " + object.hostClassName());
  carrier->writeState(value);
}

HostObjectPtr JavaApplicationState::handle(const HostObjectPtr& object) {
  if (!object) return object;
  JavaApplicationObject* carrier = of(*object);
  // An object that is no shell, or a shell not owned by a guest object, is handed back as it came,
  // so there is nothing for anchoredObject() to find in it.
  if (!carrier || !carrier->owner_) return object;
  // Same address, but a control block of its own: the handle's count is separate from that of
  // `object`. The shell stays alive because the guest object that holds it is counted in the
  // deleter.
  return HostObjectPtr(object.get(), GuestAnchor{values::Ref<values::ObjectValue>(carrier->owner_)});
}

values::ObjectValue* JavaApplicationState::anchoredObject(const HostObjectPtr& handle) noexcept {
  // Null for a pointer made in any other way than by handle() above. The object returned is not
  // counted for the caller, so it may be used only while the handle lives.
  const GuestAnchor* anchor = std::get_deleter<GuestAnchor>(handle);
  return anchor ? anchor->object.get() : nullptr;
}

// ---- The registry

std::shared_ptr<JavaApplicationBridge::Handler> JavaApplicationBridge::handler(const ClassRegistryPtr& loader) {
  if (!loader) throw core::NullPointerFailure(std::string("loader"));
  Registry& registry = Registry::instance();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (Entry* entry = registry.find(loader.get())) {
    // Locking the weak pointer gives the caller a share in the handler, so it survives the call
    // even if it is uninstalled meanwhile.
    if (std::shared_ptr<Handler> handler = entry->handler.lock()) return handler;
  }
  notInstalled();
}

std::shared_ptr<JavaApplicationBridge::Handler> JavaApplicationBridge::findHandler(const ClassRegistryPtr& loader) {
  if (!loader) return nullptr;
  Registry& registry = Registry::instance();
  std::lock_guard<std::mutex> guard(registry.lock);
  Entry* entry = registry.find(loader.get());
  // Answers null for a missing loader, a missing entry and a dead handler alike, where handler()
  // throws.
  return entry ? entry->handler.lock() : nullptr;
}

std::unique_ptr<JavaApplicationBridge::Registration> JavaApplicationBridge::install(
    const ClassRegistryPtr& loader, const std::shared_ptr<Handler>& handler) {
  if (!loader) throw core::NullPointerFailure(std::string("loader"));
  if (!handler) throw core::NullPointerFailure(std::string("handler"));
  Registry& registry = Registry::instance();
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.prune();
    // Stands before the check below because prune() may already have removed entries. A refused
    // installation therefore also makes threads search again, which costs time but changes no
    // answer.
    registry.generation.fetch_add(1, std::memory_order_release);
    Entry* entry = registry.find(loader.get());
    // Only a live handler blocks the installation. An entry left by a dead one is taken over, so a
    // loader never has two entries.
    if (entry && !entry->handler.expired()) {
      throw core::IllegalStateFailure(std::string("Vesk Java application bridge is already installed"));
    }
    if (entry) {
      entry->handler = handler;
    } else {
      registry.entries.push_back(Entry{loader.get(), loader, handler});
    }
  }
  return std::make_unique<LoaderRegistration>(loader, handler);
}

std::unique_ptr<JavaApplicationBridge::Registration> JavaApplicationBridge::install(
    const std::vector<ClassRegistryPtr>& loaders, const std::shared_ptr<Handler>& handler) {
  std::vector<const core::execution::ClassRegistry*> seen;
  std::vector<std::unique_ptr<Registration>> parts;
  try {
    for (const ClassRegistryPtr& loader : loaders) {
      // A loader listed twice would otherwise be refused because of its own first installation.
      // For the loaders A, B, A two registrations are made.
      if (std::find(seen.begin(), seen.end(), loader.get()) != seen.end()) continue;
      parts.push_back(install(loader, handler));
      seen.push_back(loader.get());
    }
  } catch (...) {
    // Makes the installation all or nothing. If A succeeds and B already has a handler, A is
    // closed again before the failure goes on to the caller.
    CompositeRegistration::closeAll(parts);
    throw;
  }
  return std::make_unique<CompositeRegistration>(std::move(parts));
}

// ---- Entry points

HostObjectPtr JavaApplicationBridge::allocate(const HostClassPtr& type, const HostObjectPtr& shell,
                                              std::string_view typeIdentity) {
  // The lookup comes first, so a null type or a missing handler is reported ahead of a null shell.
  // The local pointer keeps the handler alive through the call, and the lock is already released,
  // so the handler may enter the bridge again.
  std::shared_ptr<Handler> target = handlerOfClass(type);
  if (!shell) throw core::NullPointerFailure();
  return target->allocate(std::string(typeIdentity), shell);
}

HostObjectPtr JavaApplicationBridge::construct(const HostClassPtr& type, const HostObjectPtr& shell,
                                               std::string_view constructorIdentity,
                                               std::span<const HostValue> arguments) {
  std::shared_ptr<Handler> target = handlerOfClass(type);
  if (!shell) throw core::NullPointerFailure();
  // The arguments are copied out of the span, so the handler gets a list of its own that does not
  // depend on the caller's storage.
  return target->construct(std::string(constructorIdentity), std::vector<HostValue>(arguments.begin(), arguments.end()),
                           shell);
}

HostValue JavaApplicationBridge::invoke(const HostClassPtr& type, JavaApplicationObject* receiver,
                                        const ShellMember& member, std::span<const HostValue> arguments) {
  std::shared_ptr<Handler> target = handlerOfClass(type);
  // The receiver is passed on even when null, and the member goes through with its number, without
  // building a string.
  return target->invoke(member, receiver, arguments);
}

HostValue JavaApplicationBridge::invoke(const HostClassPtr& type, HostObject* receiver, std::string_view memberIdentity,
                                        std::span<const HostValue> arguments) {
  std::shared_ptr<Handler> target = handlerOfClass(type);
  // Keeps two cases apart: no receiver at all, which is passed on as null, and a receiver that is
  // not a shell, which is refused below.
  JavaApplicationObject* shell = receiver ? JavaApplicationState::of(*receiver) : nullptr;
  // A receiver that is no shell has no state to find.
  if (receiver && !shell) throw core::IllegalStateFailure("Missing application state: " + receiver->hostClassName());
  return target->invoke(ShellMember::unnumbered(memberIdentity), shell, arguments);
}

values::Value JavaApplicationBridge::invokeHost(const ClassRegistryPtr& loader, const HostObjectPtr& receiver,
                                                std::string_view memberIdentity,
                                                std::span<const values::Value> arguments,
                                                const core::ir::CoreTypePtr& receiverType,
                                                std::span<const core::ir::CoreTypePtr> typeArguments) {
  // Checked before the loader, so when both are null the failure names the receiver.
  if (!receiver) throw core::NullPointerFailure(std::string("receiver"));
  std::shared_ptr<Handler> target = handler(loader);
  return target->invokeHost(std::string(memberIdentity), receiver,
                            std::vector<values::Value>(arguments.begin(), arguments.end()), receiverType,
                            std::vector<core::ir::CoreTypePtr>(typeArguments.begin(), typeArguments.end()));
}

HostValue JavaApplicationBridge::toJava(const ClassRegistryPtr& loader, const values::Value& value) {
  return handler(loader)->toJava(value);
}

values::Value JavaApplicationBridge::fromJava(const ClassRegistryPtr& loader, const HostValue& value) {
  // A Java null is refused here, while toJava() leaves every value to the handler.
  if (value.isNull()) throw core::NullPointerFailure(std::string("value"));
  return handler(loader)->fromJava(value);
}

void JavaApplicationBridge::writeField(const ClassRegistryPtr& loader, const HostObjectPtr& receiver,
                                       std::string_view fieldName, const values::Value& value) {
  if (!receiver) throw core::NullPointerFailure(std::string("receiver"));
  // Neither the name nor the value is checked here. An unknown field is for the handler to deal
  // with.
  handler(loader)->writeField(receiver, std::string(fieldName), value);
}

}  // namespace vesk::bridge
