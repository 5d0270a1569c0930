// The conversions of the application dispatch between guest values and host
// values, and the mirroring of public shell fields. All of it runs on the
// execution lock, inside a request of the dispatch.

#include "runtime/bridge/value_projection.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "runtime/binding/stub_support.hpp"
#include "runtime/bridge/application_dispatch.hpp"
#include "runtime/bridge/bridge_failures.hpp"
#include "runtime/bridge/function_proxies.hpp"
#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/state_access.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::bridge {

namespace {

using core::ir::CoreDefinition;
using core::ir::CoreType;
using core::ir::CoreTypePtr;
using values::Value;

[[noreturn]] void illegalWithCause(std::string message, core::FailurePtr cause) {
  throw core::IllegalStateFailure(std::move(message), std::move(cause));
}

// Whether `type` is a declared type of the builtin std.core.List.
bool isListType(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
  if (!declared) return false;
  const auto* builtin = declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>();
  return builtin && builtin->id().value() == "std.core.List";
}

bool isUserDeclared(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
  return declared && declared->constructor()->as<core::ir::CoreTypeConstructor::User>();
}

HostValue unchanged(const Value& value) { return HostValue(std::make_shared<GuestValueHost>(value)); }

// Whether a public field's host value may be kept as mirrored: a scalar or
// text, or an enum constant (made once, standing for one variant). Any other
// object may have changed inside and is mirrored every time.
bool keepsMirrored(const HostValue& value) {
  const HostObjectPtr* object = value.getIf<HostObjectPtr>();
  return !object || dynamic_cast<const JavaApplicationEnumConstant*>(object->get()) != nullptr;
}

}  // namespace

// ---- ProjectedList

namespace {

// Reads the list it keeps alive; the list never changes.
class ProjectedListIterator final : public core::execution::HostIterator {
 public:
  explicit ProjectedListIterator(std::shared_ptr<const ProjectedList> list) : list_(std::move(list)) {}

  static const core::execution::HostClassPtr& itrClass() {
    static const core::execution::HostClassPtr made = core::execution::HostClass::declare(
        "java.util.ImmutableCollections$ListItr", core::execution::HostClass::Kind::Class,
        core::execution::host_classes::object(), {core::execution::HostIterator::javaClass()});
    return made;
  }
  core::execution::HostClassPtr hostClass() const override { return itrClass(); }

  bool hasNext() override { return cursor_ < list_->elements().size(); }
  HostValue next() override {
    if (cursor_ >= list_->elements().size()) throw core::NoSuchElementFailure();
    return list_->elements()[cursor_++];
  }

 private:
  std::shared_ptr<const ProjectedList> list_;
  std::size_t cursor_ = 0;
};

}  // namespace

const core::execution::HostClassPtr& ProjectedList::listClass() {
  static const core::execution::HostClassPtr unmodifiable = core::execution::HostClass::declare(
      "java.util.ImmutableCollections$ListN", core::execution::HostClass::Kind::Class,
      core::execution::host_classes::object(), {core::execution::HostList::javaClass()});
  return unmodifiable;
}

bool ProjectedList::contains(const HostValue& value) const {
  return std::find(elements_.begin(), elements_.end(), value) != elements_.end();
}

HostValue ProjectedList::get(std::int32_t index) const {
  binding::checkIndex(index, size());
  return elements_[static_cast<std::size_t>(index)];
}

std::shared_ptr<core::execution::HostIterator> ProjectedList::iterator() {
  return std::make_shared<ProjectedListIterator>(shared_from_this());
}

bool ProjectedList::add(const HostValue&) { throw core::UnsupportedOperationFailure(); }
bool ProjectedList::remove(const HostValue&) { throw core::UnsupportedOperationFailure(); }
HostValue ProjectedList::remove(std::int32_t) { throw core::UnsupportedOperationFailure(); }
void ProjectedList::clear() { throw core::UnsupportedOperationFailure(); }
void ProjectedList::set(std::int32_t, const HostValue&) const { throw core::UnsupportedOperationFailure(); }

bool ProjectedList::equals(const HostObject& other) const noexcept {
  const auto* list = dynamic_cast<const ProjectedList*>(&other);
  return list && list->elements_ == elements_;
}

std::size_t ProjectedList::hashCode() const noexcept {
  std::size_t hash = 1;
  for (const HostValue& element : elements_) hash = 31 * hash + element.hash();
  return hash;
}

std::string ProjectedList::toString() const {
  std::string text = "[";
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (i) text += ", ";
    text += elements_[i].toString();
  }
  return text + "]";
}

// ---- Guest value to host value

HostValue JavaApplicationDispatch::javaResult(const Value& value, Crossing& crossing) {
  if (value.isAbsent() || value.isNull()) return HostValue();
  if (std::optional<HostValue> scalar = scalarHostValue(value)) return *scalar;
  if (const auto* list = value.as<values::ListValue>()) {
    std::vector<HostValue> elements;
    const values::ListContents& contents = list->view();
    elements.reserve(contents.size());
    for (const Value& element : contents) elements.push_back(javaResult(element, crossing));
    return HostValue(std::make_shared<ProjectedList>(std::move(elements)));
  }
  if (value.as<values::EnumValue>()) return enumResult(value);
  if (auto* object = value.as<values::ObjectValue>()) {
    HostObjectPtr host = object->host();
    if (!host) {
      const CoreDefinition::Aggregate* aggregate = aggregateOf(*object);
      if (!aggregate) illegal("Vesk application result is not an aggregate");
      if (!links_.types.contains(binaryName(aggregate->nominalType()))) return unchanged(value);
      host = materialize(value);
    }
    if (JavaApplicationObject* shell = JavaApplicationState::of(*host)) synchronizeToHost(*object, *shell, crossing);
    return HostValue(JavaApplicationState::handle(host));
  }
  if (const auto* opaque = value.as<values::OpaqueValue>()) {
    remember(opaque->value(), value);
    return HostValue(opaque->value());
  }
  if (const auto* resource = value.as<values::OpaqueResource>()) {
    remember(resource->host(), value);
    return HostValue(resource->host());
  }
  if (value.as<values::Closure>()) return closureResult(value);
  // Maps, sets and every other guest value cross as themselves.
  return unchanged(value);
}

HostValue JavaApplicationDispatch::enumResult(const Value& value) {
  const auto* enumeration = value.as<values::EnumValue>();
  std::optional<core::ir::CoreDefinitionPtr> definition = program_.program()->structure(enumeration->definition());
  const auto* declared = definition ? (*definition)->as<CoreDefinition::Enum>() : nullptr;
  if (!declared) illegal("Vesk enum result has no enum definition");
  const std::string name = binaryName(declared->nominalType());
  if (!projectedEnums_.contains(name)) return unchanged(value);
  HostClassPtr enumClass = links_.loader ? links_.loader->find(name) : nullptr;
  auto shell = makers_->find(name);
  if (!enumClass || shell == makers_->end() || !shell->second.constant) {
    illegalWithCause("Vesk enum result cannot be materialized",
                     std::make_shared<const binding::ClassNotFoundFailure>(name));
  }
  if (!enumClass->isEnum() || enumClass->enumConstantNames().empty()) illegal("Projected enum type is not a Java enum");
  HostObjectPtr constant = shell->second.constant(enumeration->variantKey());
  if (!constant) illegal("Projected enum constant is absent: " + enumeration->variantKey());
  if (!JavaApplicationState::of(*constant)) {
    throw core::ClassCastFailure(constant->hostClassName() + " cannot be cast to JavaApplicationObject");
  }
  JavaApplicationState::set(*constant, value);
  return HostValue(std::move(constant));
}

// ---- Host value to guest value

Value JavaApplicationDispatch::javaValue(const CoreTypePtr& type, const HostValue& value, Crossing& crossing) {
  if (value.isNull()) {
    if (type && type->isNullable()) return Value::null();
    invalid("Java application value is unexpectedly null");
  }
  const HostObjectPtr object = value.object();
  if (object) {
    if (JavaApplicationObject* shell = JavaApplicationState::of(*object)) {
      Value state = JavaApplicationState::get(*object);
      if (auto* guest = state.as<values::ObjectValue>()) {
        synchronizeFromHost(*shell, *guest, crossing);
        return state;
      }
      if (present(state)) return state;
    } else if (Value known = remembered(*object); present(known)) {
      // A guest function made of this host object serves its own type only.
      const auto* closure = known.as<values::Closure>();
      if (!closure ||
          (type && closure->functionType() && *nonNullable(closure->functionType()) == *nonNullable(type))) {
        return known;
      }
    }
    if (const Value* carried = GuestValueHost::in(value)) return *carried;
  }
  if (isListType(type)) {
    const auto* list = dynamic_cast<const ProjectedList*>(object.get());
    if (!list) invalid("Java application value is not a List");
    const auto& declared = *type->as<CoreType::Declared>();
    const CoreTypePtr element = declared.arguments().empty() ? nullptr : declared.arguments().front();
    values::ListContents elements;
    elements.reserve(list->size());
    for (const HostValue& host : list->elements()) elements.push_back(javaValue(element, host, crossing));
    CoreTypePtr listType = std::make_shared<const CoreType::Declared>(
        declared.constructor(), declared.arguments(), declared.category(), core::ir::CoreNullability::NON_NULL);
    return Value(values::makeRef<values::ListValue>(std::move(listType), std::move(elements)));
  }
  if (object && type && nonNullable(type)->as<CoreType::Function>()) return hostFunction(type, object);
  if (object) {
    const bool referenced = std::dynamic_pointer_cast<interpreter::HostResource>(object) ||
                            dynamic_cast<const core::execution::HostEnumConstant*>(object.get()) ||
                            dynamic_cast<const core::execution::HostClassObject*>(object.get()) || isUserDeclared(type);
    const auto& context = execution_.executionContext();
    if (referenced && context && context->jarBindingRuntime()) {
      core::execution::JarBindingResultPtr result = context->jarBindingRuntime()->referenceResult(value);
      Value guest = jarBindingValue(type, result, programAnnotations(&execution_), &execution_, Value());
      if (guest.heap()) remember(object, guest);
      return guest;
    }
  }
  return scalarValue(type, value);
}

Value JavaApplicationDispatch::fromJavaValue(const HostValue& value, Crossing& crossing) {
  if (const Value* carried = GuestValueHost::in(value)) {
    if (carried->as<values::ObjectValue>() || carried->as<values::EnumValue>() || carried->as<values::Closure>()) {
      return *carried;
    }
  }
  const HostObjectPtr object = value.object();
  JavaApplicationObject* shell = object ? JavaApplicationState::of(*object) : nullptr;
  if (!shell) return object ? remembered(*object) : Value();
  Value state = JavaApplicationState::get(*object);
  if (state.as<values::Closure>() || state.as<values::EnumValue>()) return state;
  if (auto* guest = state.as<values::ObjectValue>()) {
    synchronizeFromHost(*shell, *guest, crossing);
    return state;
  }
  // A constant of an enum shell that no guest value was paired with yet.
  if (const auto* constant = dynamic_cast<const JavaApplicationEnumConstant*>(object.get())) {
    HostClassPtr enumClass = constant->hostClass();
    auto projected = projectedEnums_.find(enumClass->binaryName());
    if (projected != projectedEnums_.end()) {
      Value variant = execution_.values()->enumValue(projected->second.type, constant->name(), {});
      JavaApplicationState::set(*object, variant);
      return variant;
    }
  }
  return Value();
}

// ---- hostObjects

Value JavaApplicationDispatch::remembered(const HostObject& host) {
  auto found = hostObjects_.find(&host);
  if (found == hostObjects_.end()) return Value();
  if (found->second.host.expired()) {
    hostObjects_.erase(found);
    return Value();
  }
  return found->second.value;
}

void JavaApplicationDispatch::remember(const HostObjectPtr& host, const Value& value) {
  if (!host) return;
  hostObjects_.insert_or_assign(host.get(), HostEntry{host, value});
  if (hostObjects_.size() >= sweepAt_) {
    sweepHostObjects();
    sweepAt_ = std::max<std::size_t>(64, 2 * hostObjects_.size());
  }
}

void JavaApplicationDispatch::sweepHostObjects() {
  for (auto entry = hostObjects_.begin(); entry != hostObjects_.end();) {
    const values::HeapValue* heap = entry->second.value.heap();
    const bool alone = heap && heap->referenceCount() <= 1;
    entry = entry->second.host.expired() || alone ? hostObjects_.erase(entry) : std::next(entry);
  }
}

// ---- Mirroring of public fields

namespace {

// Per field of the layout `info`, the position of the shell's public field
// of its name, or -1; kept with the shell for its last layout.
const std::vector<std::ptrdiff_t>& fieldSlots(JavaApplicationObject& shell, const values::AggregateInfoPtr& info) {
  JavaApplicationObject::MirroredFields& mirrored = JavaApplicationState::mirrored(shell);
  if (mirrored.slotsInfo != info) {
    mirrored.slots.clear();
    mirrored.slots.reserve(info->fields().size());
    for (const values::FieldPlan& plan : info->fields()) mirrored.slots.push_back(shell.publicFieldIndex(plan.name()));
    mirrored.slotsInfo = info;
  }
  return mirrored.slots;
}

bool publicFieldStillHolds(const JavaApplicationObject& shell, std::size_t slot, const HostValue& kept) {
  try {
    return shell.publicFieldHolds(slot, kept);
  } catch (const core::Failure& failure) {
    illegalWithCause("Vesk application field cannot be read", failure.clone());
  }
}

HostValue readPublicField(const JavaApplicationObject& shell, std::size_t slot) {
  try {
    return shell.publicFieldValue(slot);
  } catch (const core::Failure& failure) {
    illegalWithCause("Vesk application field cannot be read", failure.clone());
  }
}

}  // namespace

void JavaApplicationDispatch::synchronizeFromHost(JavaApplicationObject& shell, values::ObjectValue& object,
                                                  Crossing& crossing) {
  if (shell.publicFields().empty() || !crossing.fromHost.insert(&object)) return;
  const values::AggregateInfoPtr& info = object.hostInfo();
  if (!info) return;
  // Inside a state transaction a guest write may be undone, or its host
  // write still be waiting: every field is mirrored then, and nothing kept.
  const bool keep = !values::currentStateTransaction();
  const std::vector<std::ptrdiff_t>& slots = fieldSlots(shell, info);
  JavaApplicationObject::MirroredFields& mirrored = JavaApplicationState::mirrored(shell);
  mirrored.use(&object, info.get(), info->fields().size());
  bool laidOut = false;
  for (std::size_t index = 0; index < info->fields().size(); ++index) {
    if (slots[index] < 0) continue;
    const values::FieldPlan& plan = info->fields()[index];
    const auto slot = static_cast<std::size_t>(slots[index]);
    std::optional<HostValue>& kept = mirrored.values[index];
    if (keep && kept && publicFieldStillHolds(shell, slot, *kept)) continue;
    const HostValue host = readPublicField(shell, slot);
    kept.reset();
    JavaApplicationObject::Agreed& agreed = mirrored.agreed[index];
    const bool hostLeftIt = keep && agreed.holds(host);
    if (keep) {
      agreed.set(host);
    } else {
      agreed.reset();
    }
    if (!laidOut) {
      object.ensureLayout(info, &execution_);
      laidOut = true;
    }
    const values::FieldKey key = plan.key();
    Value previous = object.rawField(key, info);
    // Made even when the guest's value stands: the objects the host value
    // reaches are mirrored on the way.
    Value next = javaValue(plan.type(), host, crossing);
    if (keep && keepsMirrored(host)) kept = host;
    if (hostLeftIt || values::equal(previous, next)) continue;
    object.writeRawField(key, next, info);
    object.fieldChanged(key, info, std::move(previous));
  }
}

void JavaApplicationDispatch::synchronizeToHost(values::ObjectValue& object, JavaApplicationObject& shell,
                                                Crossing& crossing) {
  if (shell.publicFields().empty() || !crossing.toHost.insert(&object)) return;
  const values::AggregateInfoPtr info = object.hostInfo();
  if (!info) return;
  JavaApplicationObject::MirroredFields& mirrored = JavaApplicationState::mirrored(shell);
  mirrored.use(&object, info.get(), info->fields().size());
  mirrored.forgetKept();
  // Inside a state transaction the guest's values may be undone: nothing is
  // taken as agreed then.
  const bool agree = !values::currentStateTransaction();
  const std::vector<std::ptrdiff_t>& slots = fieldSlots(shell, info);
  object.ensureLayout(info, &execution_);
  const values::AggregateInfoPtr current = object.info(&execution_);
  const CoreTypePtr type = object.type();
  for (std::size_t index = 0; index < info->fields().size(); ++index) {
    if (slots[index] < 0) continue;
    JavaApplicationObject::Agreed& agreed = mirrored.agreed[index];
    agreed.reset();
    const values::FieldKey key = info->fields()[index].key();
    if (!object.state().sameLocation(info, current, type, key)) continue;
    HostValue host = javaResult(object.rawField(key, info), crossing);
    try {
      shell.setPublicFieldValue(static_cast<std::size_t>(slots[index]), host);
    } catch (const core::Failure& failure) {
      illegalWithCause("Vesk application field cannot be written", failure.clone());
    }
    if (agree) agreed.set(host);
  }
}

void JavaApplicationDispatch::mirrorField(const HostObjectPtr& receiver, const std::string& fieldName,
                                          const Value& value) {
  JavaApplicationObject* shell = JavaApplicationState::of(*receiver);
  Value state = shell ? JavaApplicationState::get(*shell) : Value();
  auto* object = state.as<values::ObjectValue>();
  if (!object) illegal("Java application receiver has no Vesk object");
  // The guest field changed, whether or not its host field follows.
  JavaApplicationObject::MirroredFields& mirrored = JavaApplicationState::mirrored(*shell);
  mirrored.forgetKept();
  const values::AggregateInfoPtr info = object->hostInfo();
  if (!info) return;
  mirrored.use(object, info.get(), info->fields().size());
  for (std::size_t index = 0; index < info->fields().size(); ++index) {
    const values::FieldPlan& plan = info->fields()[index];
    if (plan.name() != fieldName) continue;
    JavaApplicationObject::Agreed& agreed = mirrored.agreed[index];
    agreed.reset();
    const std::ptrdiff_t slot = shell->publicFieldIndex(fieldName);
    if (slot < 0 || !object->state().sameLocation(info, object->info(&execution_), object->type(), plan.key())) return;
    Crossing crossing;
    HostValue host = javaResult(value, crossing);
    try {
      shell->setPublicFieldValue(static_cast<std::size_t>(slot), host);
    } catch (const core::Failure& failure) {
      illegalWithCause("Vesk application field cannot be written", failure.clone());
    }
    if (!values::currentStateTransaction()) agreed.set(host);
    return;
  }
}

// ---- The collector's view of shells

namespace {

// The host objects that one shell's public fields hold, each with the number
// of holds found: in the fields, and in the elements of the projected lists
// among them. A host object whose every hold was found belongs to the shell
// alone, and so do the guest values it keeps alive: the count a handle holds
// of its guest object, the function a function proxy stands for, a guest
// value that crossed unchanged. The bridge's own weak pointers to such
// objects (a function's proxy slot, hostObjects) are locked only on the
// execution lock, which a collection holds, so none becomes a new hold
// while a collection runs.
class ShellHoldings {
 public:
  void add(const HostValue& value) {
    HostObjectPtr object = value.object();
    if (object) ++holds_[std::move(object)];
  }

  void visit(const values::ChildVisitor& visit) {
    // A list that is the shell's alone holds its elements for it too.
    std::set<const HostObject*> expanded;
    for (bool grown = true; grown;) {
      grown = false;
      for (const auto& [object, holds] : holds_) {
        const auto* list = dynamic_cast<const ProjectedList*>(object.get());
        if (!list || !alone(object, holds) || !expanded.insert(list).second) continue;
        for (const HostValue& element : list->elements()) add(element);
        grown = true;
      }
    }
    for (const auto& [object, holds] : holds_) {
      if (!alone(object, holds)) continue;
      if (values::ObjectValue* anchored = JavaApplicationState::anchoredObject(object)) {
        visit(anchored);
      } else if (std::shared_ptr<const Value> state = JavaFunctionShapes::heldState(*object)) {
        values::visitValue(*state, visit);
      } else if (const auto* carried = dynamic_cast<const GuestValueHost*>(object.get())) {
        values::visitValue(carried->value(), visit);
      }
    }
  }

 private:
  // The key of the table is the one hold that is not the shell's.
  static bool alone(const HostObjectPtr& object, long holds) { return object.use_count() == holds + 1; }

  // By control block: each handle of one shell is a hold of its own.
  std::map<HostObjectPtr, long, std::owner_less<HostObjectPtr>> holds_;
};

class ShellReferences final : public values::HostReferences {
 public:
  void forEachChild(const values::HeapObject& owner, const values::ChildVisitor& visit) const override {
    const auto* object = dynamic_cast<const values::ObjectValue*>(&owner);
    if (!object) return;
    // A shell that something else holds by a pointer of its own (not a
    // handle) can be reached from outside, and with it all it holds.
    const HostObjectPtr& host = object->host();
    if (!host || host.use_count() != 1) return;
    JavaApplicationObject* shell = JavaApplicationState::of(*host);
    if (!shell) return;
    ShellHoldings holdings;
    try {
      for (std::size_t index = 0; index < shell->publicFields().size(); ++index) {
        holdings.add(shell->publicFieldValue(index));
      }
    } catch (...) {
      // A field that cannot be read: the shell is seen as holding nothing,
      // which keeps what it holds alive.
      return;
    }
    holdings.visit(visit);
  }
};

}  // namespace

const values::HostReferences* ApplicationBridgeInstaller::hostReferences() const noexcept {
  // Stateless and never destroyed: a run's threads may reach a safe point
  // after the installer is gone.
  static const ShellReferences* const references = new ShellReferences;
  return references;
}

}  // namespace vesk::bridge
