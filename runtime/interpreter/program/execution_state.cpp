/*
 * Runs guest code's services for one run: default answers for value creation, the typed contexts
 * of a call tree, and the state passed as frame argument 0. Context bindings are links in the
 * stack frames of `with` calls, reached through a thread-local table that maps an owner to its
 * innermost link. The execution state forwards host failures, calls and field writes to the value
 * factory, passing itself along. It also remembers class values and field lists in tables with a
 * size limit, so a miss means the caller has to make the value. Closing ends the resources before
 * the callback scheduler.
 */
#include "runtime/interpreter/program/execution_state.hpp"

#include <functional>

#include "runtime/core/base/hashing.hpp"
#include "runtime/values/model/contents.hpp"

namespace vesk::interpreter {

// ---------------------------------------------------------------------------
// The value factory's optional operations

std::size_t GuestValueFactory::Key::hash() const noexcept {
  // Mixes the same four fields that the defaulted equality compares, so equal keys hash equally. A
  // field added to Key takes part in equality by itself, but reaches the hash only if it is mixed
  // in here too.
  std::size_t seed = core::hashOf(module);
  seed = core::hashMix(seed, std::hash<std::int32_t>{}(version));
  seed = core::hashMix(seed, core::hashOf(packageName));
  return core::hashMix(seed, core::hashOf(name));
}

std::string GuestValueFactory::Key::toString() const {
  return "Key[module=" + module + ", version=" + std::to_string(version) + ", packageName=" + packageName +
         ", name=" + name + "]";
}

namespace {
// Never returning is what lets the value-returning bodies below go without a return statement. For
// "bytes" the message reads "this value factory has no bytes operation".
[[noreturn]] void unsupported(const char* operation) {
  throw core::UnsupportedOperationFailure("this value factory has no " + std::string(operation) + " operation");
}
}  // namespace

Value GuestValueFactory::allocate(const CoreTypePtr&) const { unsupported("allocate"); }
Value GuestValueFactory::construct(const ExecutionState&, const CoreTypePtr&, std::span<const Value>) const {
  unsupported("construct");
}
// Both construct overloads report the same name, as do the two enumValue bodies below, so the
// message alone does not tell which overload was asked.
Value GuestValueFactory::construct(const ExecutionState&, const Key&, std::span<const Value>) const {
  unsupported("construct");
}
Value GuestValueFactory::constructReleasing(const ExecutionState& state, const CoreTypePtr& type,
                                            std::span<Value> arguments) const {
  // The call is virtual, so a factory that overrides only construct gets this operation as well.
  // Without such an override the failure names "construct", not "constructReleasing". The
  // arguments pass as a read-only view, so this default leaves them as they were.
  return construct(state, type, std::span<const Value>(arguments.data(), arguments.size()));
}
Value GuestValueFactory::enumValue(const CoreTypePtr&, std::string_view, std::span<const Value>) const {
  unsupported("enumValue");
}
Value GuestValueFactory::enumValue(const Key&, std::string_view) const { unsupported("enumValue"); }
Value GuestValueFactory::opaque(const CoreTypePtr&, values::HostObject, std::string) const { unsupported("opaque"); }
Value GuestValueFactory::bytes(const ExecutionState&, std::shared_ptr<values::ByteSequence>) const {
  unsupported("bytes");
}
Value GuestValueFactory::borrowedOpaque(const CoreTypePtr&, values::HostObject, std::string, const Value&) const {
  unsupported("borrowedOpaque");
}
Value GuestValueFactory::resource(const ExecutionState&, const CoreTypePtr&, const HostResourcePtr&,
                                  std::string) const {
  unsupported("resource");
}
Value GuestValueFactory::borrowedResource(const ExecutionState&, const CoreTypePtr&, const HostResourcePtr&,
                                          std::string, const Value&) const {
  unsupported("borrowedResource");
}
Value GuestValueFactory::providers(const ExecutionState&, const Value&, const CoreTypePtr&) const {
  unsupported("providers");
}
core::execution::JarBindingEnumValue GuestValueFactory::javaEnumArgument(const Value&) const {
  unsupported("javaEnumArgument");
}
Value GuestValueFactory::javaExceptionValue(const ExecutionState&, const core::Failure&) const {
  unsupported("javaExceptionValue");
}
VeskThrownException GuestValueFactory::javaException(const ExecutionState&, const core::Failure&,
                                                     const RuntimeLocation*) const {
  unsupported("javaException");
}
VeskThrownException GuestValueFactory::httpException(const ExecutionState&,
                                                     const core::execution::PlatformHttpException&,
                                                     const RuntimeLocation*) const {
  unsupported("httpException");
}
VeskThrownException GuestValueFactory::webSocketException(const ExecutionState&,
                                                          const core::execution::PlatformWebSocketException&,
                                                          const RuntimeLocation*) const {
  unsupported("webSocketException");
}
VeskThrownException GuestValueFactory::timeException(const ExecutionState&,
                                                     const core::execution::PlatformTimeException&,
                                                     const RuntimeLocation*) const {
  unsupported("timeException");
}
VeskThrownException GuestValueFactory::jsonException(const ExecutionState&, const DataFailure&,
                                                     const RuntimeLocation*) const {
  unsupported("jsonException");
}
VeskThrownException GuestValueFactory::xmlException(const ExecutionState&, const DataFailure&,
                                                    const RuntimeLocation*) const {
  unsupported("xmlException");
}
VeskThrownException GuestValueFactory::yamlException(const ExecutionState&, const DataFailure&,
                                                     const RuntimeLocation*) const {
  unsupported("yamlException");
}

// ---------------------------------------------------------------------------
// Typed contexts

namespace {
// The innermost binding link of every holder in the running call tree of
// this thread.
struct ScopedBindings {
  // Each pair is an ExecutionContexts and its innermost Link, held as untyped pointers because
  // Link is private to that class. An owner has at most one pair, and only while a binding of it
  // is active on this thread.
  std::vector<std::pair<const void*, const void*>> entries;
};
// Being thread-local, the table needs no lock, and a binding made on one thread is not found by a
// lookup on another.
ScopedBindings& scoped() noexcept {
  thread_local ScopedBindings bindings;
  return bindings;
}
}  // namespace

const ExecutionContexts::Link* ExecutionContexts::current() const noexcept {
  for (const auto& [owner, link] : scoped().entries) {
    if (owner == this) return static_cast<const Link*>(link);
  }
  return nullptr;
}

Value ApplicationCounterparts::fromHost(const core::execution::HostValue&,
                                        const core::execution::ClassRegistryPtr&) const {
  return Value();
}

std::optional<core::execution::HostValue> ApplicationCounterparts::toHost(
    const Value&, const core::execution::ClassRegistryPtr&) const {
  return std::nullopt;
}

// Made on first use and shared by all callers. The class has no data members, so runs on different
// threads have nothing to disturb in it.
const ApplicationCounterparts& ApplicationCounterparts::none() {
  static const ApplicationCounterparts instance;
  return instance;
}

Value ExecutionContexts::get(const CoreTypePtr& type) const {
  if (!type) throw core::NullPointerFailure("type");
  // Walks from the innermost link outwards. With A bound to 1, then B to 2, then A to 3, asking
  // for A gives 3 at the first link, and asking for B steps over that link to 2. The pointer test
  // comes first to spare the comparison of whole types when both sides share one type object.
  for (const Link* link = current(); link; link = link->outer) {
    if (link->type == type || *link->type == *type) return link->value;
  }
  return Value::null();
}

// The link keeps references to the type and value of the `with` call, which
// outlive the binding.
ExecutionContexts::Binding::Binding(const ExecutionContexts& owner, const CoreTypePtr& type, const Value& value)
    : owner_(&owner), link_{type, value, owner.current()} {
  // Checked before the table is touched: a constructor that throws gets no destructor call, so a
  // link registered earlier would stay in the table after its frame is gone. The former innermost
  // link was already read into `outer` by the initializer list.
  if (!type) throw core::NullPointerFailure("type");
  auto& entries = scoped().entries;
  for (auto& entry : entries) {
    if (entry.first == owner_) {
      entry.second = &link_;
      return;
    }
  }
  // Reached for the owner's first active binding on this thread, where `outer` is null.
  entries.emplace_back(owner_, &link_);
}

// Puts back the link that was innermost before this binding. It does not check that its own link
// is the current one, so bindings must end in the reverse order of their making; `with` ensures
// this by holding the binding as a local.
ExecutionContexts::Binding::~Binding() {
  auto& entries = scoped().entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first != owner_) continue;
    if (link_.outer) {
      it->second = link_.outer;
    } else {
      // The outermost binding removes the pair entirely. A leftover pair would point to a dead
      // link, and a later ExecutionContexts at the same address would find it.
      entries.erase(it);
    }
    return;
  }
}

// ---------------------------------------------------------------------------
// State

ExecutionState::ExecutionState(std::shared_ptr<const core::execution::ExecutionContext> context,
                               const values::AnnotationRuntime* annotations,
                               std::shared_ptr<const GuestValueFactory> values,
                               std::shared_ptr<ResourceScope> resources,
                               std::shared_ptr<GuestCallbackScheduler> callbacks,
                               std::shared_ptr<ExecutionContexts> contexts, std::shared_ptr<ApplicationLogSession> logs,
                               ProgramServices services)
    : context_(std::move(context)),
      annotations_(annotations),
      values_(std::move(values)),
      resources_(std::move(resources)),
      callbacks_(std::move(callbacks)),
      contexts_(std::move(contexts)),
      logs_(std::move(logs)),
      services_(services) {
  // The factory is used without a null check by the forwarding methods below, while the scheduler
  // and the resource scope are tested at each use and may be null.
  if (!values_) throw core::NullPointerFailure("values");
}

void ExecutionState::close(core::Failure* primary) const {
  try {
    if (resources_) resources_->close();
  } catch (const ResourceCloseException& failure) {
    // With no primary failure, this one becomes the run's result, so the scheduler is closed
    // before it is rethrown.
    if (primary == nullptr) {
      if (callbacks_) callbacks_->close();
      throw;
    }
    // The clone is needed because the caught object may end with this handler. Control then falls
    // through to the scheduler's close at the end, and the caller goes on with its primary
    // failure.
    primary->addSuppressed(failure.clone());
  } catch (...) {
    // A failure of another kind leaves even when there is a primary one, and is not attached to
    // it.
    if (callbacks_) callbacks_->close();
    throw;
  }
  if (callbacks_) callbacks_->close();
}

void ExecutionState::runCallbacksUntil(const std::function<bool()>& condition) const {
  if (!callbacks_) throw core::IllegalStateFailure("Vesk execution has no callback scheduler");
  callbacks_->runUntil(condition);
}

void ExecutionState::throwAsGuest(const core::Failure& failure, const RuntimeLocation* node) const {
  values_->throwAsGuest(*this, failure, node);
  // A factory that returns breaks its contract; the failure must not be lost.
  failure.raise();
  __builtin_unreachable();  // raise always throws
}

Value ExecutionState::invokeHost(const values::HostObject& receiver, const Value& plainReceiver,
                                 const std::string& member, std::span<const Value> arguments,
                                 const CoreTypePtr& receiverType, std::span<const CoreTypePtr> typeArguments) const {
  return values_->invokeHost(*this, receiver, plainReceiver, member, arguments, receiverType, typeArguments);
}

void ExecutionState::writeHostField(const values::HostObject& instance, const std::string& field,
                                    const Value& value) const {
  values_->writeHostField(*this, instance, field, value);
}

const ExecutionState& ExecutionContextAccess::state(std::span<const FrameArgument> arguments) {
  if (!arguments.empty()) {
    // Three cases fall through to the failure below: argument 0 holds another kind of value, it
    // holds a null services pointer, or its services answer null for the program run.
    if (const auto* held = std::get_if<const values::RunServices*>(&arguments[0])) {
      if (const ExecutionState* state = *held ? (*held)->programRun() : nullptr) return *state;
    }
  }
  throw core::IllegalStateFailure("execution state argument is absent");
}

const Value* ExecutionState::findClassLiteral(const void* site, const core::ir::CoreType* reflected) const {
  const ClassLiteralSite key{site, reflected};
  // Two ways per set: two sites whose addresses share a set, met in turn
  // (say the class literals of two generic functions called one from the
  // other), both stay known. The first way was asked in place already.
  KnownClassLiteral* ways = &knownClassLiterals_[knownSet(site) * 2];
  // A set is two neighbouring slots. For a site at address 0x1230, shifting by 4 gives 291, and
  // 291 modulo 8 is set 3, so slots 6 and 7. A hit in the second slot is swapped to the front,
  // where the inline check finds it next time.
  if (ways[1].key == key) {
    std::swap(ways[0], ways[1]);
    return ways[0].value;
  }
  // A miss leaves both ways as they are and answers nullptr, upon which the caller can make the
  // value and remember it.
  auto found = classLiterals_.find(key);
  if (found == classLiterals_.end()) return nullptr;
  // The way met last stays first; the other one makes room.
  ways[1] = ways[0];
  // Keeping a pointer into the table works because an unordered_map does not move its elements
  // when it grows. Erasing an entry would leave this pointer dangling.
  ways[0] = KnownClassLiteral{key, &found->second};
  return &found->second;
}

void ExecutionState::rememberClassLiteral(const void* site, const core::ir::CoreType* reflected,
                                          const Value& value) const {
  // Once 4096 entries are held, new pairs are dropped and their lookups keep answering nullptr;
  // earlier entries stay. For a pair already present, try_emplace keeps the first value, so
  // pointers handed out before still see the same one. The two ways are filled by the next lookup,
  // not here.
  if (classLiterals_.size() < kRememberedClassLiterals) classLiterals_.try_emplace({site, reflected}, value);
}

const Value* ExecutionState::reflectedFields(const void* source, const core::ir::CoreType* reflected,
                                             const core::ir::CoreType* listType) const {
  // The key compares addresses, not type structure: equal types held in two objects have separate
  // entries, and a null list type is a key of its own.
  auto found = reflectedFields_.find(ReflectedFieldsKey{source, reflected, listType});
  return found == reflectedFields_.end() ? nullptr : &found->second.list;
}

void ExecutionState::rememberReflectedFields(const void* source, const CoreTypePtr& reflected,
                                             const core::ir::CoreType* listType, const Value& list) const {
  // The same policy as for class literals, with room for 1024 lists: the first list for a key
  // stays, and beyond the limit a list is simply not remembered.
  if (reflectedFields_.size() < kRememberedFieldLists)
    reflectedFields_.try_emplace({source, reflected.get(), listType}, ReflectedFieldList{list, reflected});
}

}  // namespace vesk::interpreter
