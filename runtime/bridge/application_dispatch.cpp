/*
 * Carries calls, values and field writes between host shells and guest objects for one run. A
 * shell's call enters through a handler operation, which resolves an identity text to a guest
 * callable, converts the host arguments by the declared parameter types, calls the traced target
 * with a frame and converts the result back. Guest calls to host overrides take the reverse path
 * through invokeHostMethod and a linked call stub. Both directions depend on attach, which ties a
 * shell and a guest object together; until that has happened, a shell's method call fails. The
 * installer at the end builds the dispatch from the linked runtime and registers it with the
 * bridge for that runtime's loader.
 */
#include "runtime/bridge/application_dispatch.hpp"

#include <cstddef>
#include <exception>
#include <utility>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/bridge/bridge_failures.hpp"
#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/inline_sequence.hpp"
#include "runtime/core/execution/host_failure.hpp"
#include "runtime/values/model/closure.hpp"

namespace vesk::bridge {

namespace {

using core::ids::DefinitionId;
using core::ir::CoreDefinition;
using core::ir::CoreType;
using core::ir::CoreTypePtr;
using interpreter::RuntimeProgram;
using values::Value;

// The id a user declared type names by an absolute reference, or nullptr.
const DefinitionId* externalDefinitionOf(const CoreTypePtr& type) {
  // A null type is allowed and answers nullptr. The kind is tested before the static cast below,
  // which would be undefined for any other link. The result points into the type's own definition
  // link, so the caller must keep the type while using it.
  const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
  if (!declared) return nullptr;
  const auto* user = declared->constructor()->as<core::ir::CoreTypeConstructor::User>();
  if (!user || user->definition()->kind() != core::ids::CoreDefinitionLink::Kind::EXTERNAL) return nullptr;
  return &static_cast<const core::ids::DefinitionReference::External&>(*user->definition()).definition();
}

// The host run-time failure a thrown guest exception carries, or nullptr.
core::FailurePtr carriedRuntimeFailure(const interpreter::VeskThrownException& thrown) {
  // Both casts accept a null pointer, so an exception that carries nothing falls out here too. A
  // carried failure that is not a RuntimeFailure also answers nullptr, which leaves the caller to
  // rethrow the guest exception itself.
  const auto* object = thrown.value().as<values::ObjectValue>();
  if (!object) return nullptr;
  const auto* carried = dynamic_cast<const core::execution::HostFailure*>(object->carriedFailure().get());
  if (!carried || !dynamic_cast<const core::RuntimeFailure*>(carried->failure().get())) return nullptr;
  return carried->failure();
}

// A call's frame arguments, built in order: the first few in place.
using FrameBuilder = core::InlineSequence<values::FrameArgument, 8>;

}  // namespace

// A null maker table is replaced by an empty one, so materialize can search it without a null
// test. The loop then collects the guest enums that cross as host enum constants: those whose
// variants all lack fields and whose binary name is among the linked types.
JavaApplicationDispatch::JavaApplicationDispatch(const interpreter::PreparedProgram& program,
                                                 const interpreter::ExecutionState& execution, ApplicationLinks links,
                                                 std::shared_ptr<const ShellMakers> makers)
    : program_(program),
      execution_(execution),
      callbacks_(execution.callbacks()),
      links_(std::move(links)),
      makers_(makers ? std::move(makers) : std::make_shared<const ShellMakers>()) {
  for (const core::ir::CoreDefinitionRecord& record : program_.program()->definitionRecords()) {
    const auto* enumeration = record.definition()->as<CoreDefinition::Enum>();
    if (!enumeration) continue;
    bool payloadFree = true;
    // One variant with fields rules out the whole enum: variants with 0, 0 and 1 fields give
    // false. An enum without variants stays true.
    for (const core::ir::CoreEnumVariant& variant : enumeration->variants()) payloadFree &= variant.fields().empty();
    const std::string name = binaryName(enumeration->nominalType());
    if (!payloadFree || !links_.types.contains(name)) continue;
    CoreTypePtr type = std::make_shared<const CoreType::Declared>(
        std::make_shared<const core::ir::CoreTypeConstructor::User>(
            std::make_shared<const core::ids::DefinitionReference::External>(record.id())),
        std::vector<CoreTypePtr>{}, core::ir::CoreValueCategory::VALUE, core::ir::CoreNullability::NON_NULL);
    // The first record of a binary name wins; try_emplace leaves an existing entry alone.
    projectedEnums_.try_emplace(name, ProjectedEnum{std::move(type)});
  }
}

// The result is the key for the shell makers, the linked types and the loader's classes, so all of
// them must be named by the same rule. Package "shop" and name "Item" give "shop.Item"; an empty
// package gives "vesk.generated.application.Item".
std::string JavaApplicationDispatch::binaryName(const core::ir::CoreNominalTypeKey& nominal) {
  const std::string& package = nominal.packageName();
  return (package.empty() ? std::string("vesk.generated.application") : package) + "." + nominal.name();
}

// ---- Handler operations

HostObjectPtr JavaApplicationDispatch::allocate(const std::string& typeIdentity, const HostObjectPtr& shell) {
  // No guest code runs for the object's fields here: unlike construct, this neither calls
  // initializeUnsetFields nor copies fields to the shell. The definition is looked up by the
  // parsed id, but the type is built on the id that the program's identity table gives for it.
  return dispatch([&] {
    const DefinitionId id = parsedIdentity(typeIdentity);
    std::optional<core::ir::CoreDefinitionPtr> definition = program_.program()->structure(id);
    if (!definition) throw core::NoSuchElementFailure(std::string("No value present"));
    const auto* aggregate = (*definition)->as<CoreDefinition::Aggregate>();
    if (!aggregate) invalid("Java application allocation is not an aggregate");
    const DefinitionId runtimeId = program_.identity().id(id);
    CoreTypePtr type = std::make_shared<const CoreType::Declared>(
        std::make_shared<const core::ir::CoreTypeConstructor::User>(
            std::make_shared<const core::ids::DefinitionReference::External>(runtimeId)),
        erasedArguments(aggregate->typeParameters().size()), aggregate->valueCategory(),
        core::ir::CoreNullability::NON_NULL);
    const Value object = execution_.values()->allocate(type);
    return attach(shell, object);
  });
}

// Works in a fixed order: allocate the guest object, run its constructor, fill the fields still
// unset, bind the shell, then copy the public fields to it. The copy comes last because the shell
// is bound only after the constructor has returned, so it has to catch up with what the
// constructor wrote.
HostObjectPtr JavaApplicationDispatch::construct(const std::string& constructorIdentity,
                                                 std::vector<HostValue> arguments, const HostObjectPtr& shell) {
  return dispatch([&] {
    const DefinitionId id = parsedIdentity(constructorIdentity);
    const RuntimeProgram::Callable target = callable(id);
    if (!target.receiverType()) invalid("Java application constructor is not a method");
    const core::ir::CoreConstructorParameters parameters = program_.annotations().constructorParameters(id);
    // Trailing arguments may be left out where the constructor's parameters permit it, so the
    // count is not compared exactly as requireJavaCallable does for methods.
    if (!parameters.acceptsProvidedPrefix(static_cast<std::int32_t>(arguments.size()))) {
      invalid("Java application argument count does not match");
    }
    if (target.captureCount() != 0) invalid("captured Java application callables are not supported");
    // Host code knows a generic class only by its erasure: its object is
    // made with `Any?` for each type parameter.
    CoreTypePtr type = *target.receiverType();
    // The substitution runs before allocation, so the object's own type carries the erased
    // arguments: an owner with two type parameters gets `Any?` for both, and invokeGuest later
    // reads them back from the object.
    if (target.receiverTypeParameterCount() != 0) {
      type = type->substitute(core::ir::openListSubstitutions(
          erasedArguments(static_cast<std::size_t>(target.receiverTypeParameterCount()))));
    }
    const Value object = execution_.values()->allocate(type);
    Crossing crossing;
    (void)invokeGuest(id, target, bridgeTarget(id), object, arguments, true, crossing);
    object.as<values::ObjectValue>()->initializeUnsetFields(&execution_);
    HostObjectPtr handle = attach(shell, object);
    if (JavaApplicationObject* bound = JavaApplicationState::of(*shell)) {
      synchronizeToHost(*object.as<values::ObjectValue>(), *bound, crossing);
    }
    return handle;
  });
}

// Resolves the member through the numbered table, brings the guest object up to date with host
// writes to public fields, and only then calls the guest method, which would otherwise see old
// field values. One crossing serves the receiver, the arguments and the result.
HostValue JavaApplicationDispatch::invoke(const ShellMember& shellMember, JavaApplicationObject* receiver,
                                          std::span<const HostValue> arguments) {
  try {
    return dispatch([&] {
      Member& member = resolvedMember(shellMember);
      const DefinitionId& id = member.id;
      if (!member.callable) invalid("Java application target is not callable");
      const RuntimeProgram::Callable& target = *member.callable;
      requireJavaCallable(target, arguments.size());
      Crossing crossing;
      Value object;
      if (target.receiverType()) {
        // A null receiver leaves `object` absent and ends in the same failure as a shell without a
        // guest object. The dereference of `receiver` further down is therefore reached only when
        // it is not null.
        if (receiver) object = JavaApplicationState::get(*receiver);
        auto* guest = object.as<values::ObjectValue>();
        if (!guest) illegal("Java application receiver has no Vesk object");
        synchronizeFromHost(*receiver, *guest, crossing);
      }
      const Value result =
          invokeGuest(id, target, member.target, std::move(object), arguments, false, crossing, &member.view);
      // An integer has no identity or fields to carry over, so it skips the general conversion.
      if (result.tag() == Value::Tag::INTEGER) return HostValue(result.asInteger());
      return javaResult(result, crossing);
    });
  } catch (const interpreter::VeskThrownException& thrown) {
    // A host run-time failure that travelled through guest code reaches the host caller as itself,
    // not wrapped in a guest exception. This stands outside dispatch, so the guest call has been
    // left by then. Other guest exceptions are rethrown as they are.
    if (core::FailurePtr carried = carriedRuntimeFailure(thrown)) carried->raise();
    throw;
  }
}

Value JavaApplicationDispatch::invokeHost(const std::string& memberIdentity, const HostObjectPtr& receiver,
                                          std::vector<Value> arguments, const CoreTypePtr& receiverType,
                                          std::vector<CoreTypePtr> typeArguments) {
  return dispatch([&] { return invokeHostMethod(memberIdentity, receiver, arguments, receiverType, typeArguments); });
}

HostValue JavaApplicationDispatch::toJava(const Value& value) {
  return dispatch([&] {
    Crossing crossing;
    return javaResult(value, crossing);
  });
}

Value JavaApplicationDispatch::fromJava(const HostValue& value) {
  return dispatch([&] {
    Crossing crossing;
    return fromJavaValue(value, crossing);
  });
}

void JavaApplicationDispatch::writeField(const HostObjectPtr& receiver, const std::string& fieldName,
                                         const Value& value) {
  dispatch([&] { mirrorField(receiver, fieldName, value); });
}

// ---- Guest calls

JavaApplicationDispatch::Member& JavaApplicationDispatch::member(std::string_view text) {
  // The search works on the view, and a string is built only for a text not seen before. A text
  // that fails to parse throws before anything is stored. resolvedMember keeps the addresses of
  // these entries, so identities_ must neither move nor erase them.
  if (auto known = identities_.find(text); known != identities_.end()) return known->second;
  const std::string key(text);
  return identities_.emplace(key, Member{DefinitionId::parse(key), false, std::nullopt, nullptr, ReceiverView{}})
      .first->second;
}

// The first call of a member looks up its text, callable and target; later calls of a numbered
// member are one index into numbered_. An identity without a callable is remembered as well, so it
// stays not callable for this dispatch, and invoke reports that on each call.
JavaApplicationDispatch::Member& JavaApplicationDispatch::resolvedMember(const ShellMember& shellMember) {
  const std::size_t number = shellMember.number();
  if (number != 0 && number < numbered_.size() && numbered_[number]) return *numbered_[number];
  Member& found = member(shellMember.identity());
  if (!found.resolved) {
    found.callable = program_.program()->callable(found.id);
    found.target = bridgeTarget(found.id);
    found.resolved = true;
  }
  if (number != 0) {
    // Numbers are given out per process, so a run may meet them in any order. Number 5 on an empty
    // table grows it to 6 slots, and the ones not yet used stay null, which the test at the top
    // reads as unknown.
    if (numbered_.size() <= number) numbered_.resize(number + 1, nullptr);
    numbered_[number] = &found;
  }
  return found;
}

// Answers true the first time an object is seen and false after that, comparing addresses. The
// first kInPlace objects sit in the array and later ones in a set made on demand, so small graphs
// allocate nothing. count_ covers both, which is why the scan needs its second bound.
bool JavaApplicationDispatch::Visited::insert(const values::HeapValue* object) {
  for (std::size_t i = 0; i < count_ && i < kInPlace; ++i) {
    if (inPlace_[i] == object) return false;
  }
  if (count_ < kInPlace) {
    inPlace_[count_++] = object;
    return true;
  }
  if (!spilled_) spilled_ = std::make_unique<std::unordered_set<const values::HeapValue*>>();
  if (!spilled_->insert(object).second) return false;
  ++count_;
  return true;
}

// Answers nullptr when the program has no target for the member. That is not a failure yet:
// invokeGuest reports it when the call is about to be made.
const interpreter::TracedRoot* JavaApplicationDispatch::bridgeTarget(const DefinitionId& id) const {
  const auto& targets = program_.bridgeTargets();
  auto target = targets.find(program_.identity().sourceMember(id));
  return target == targets.end() ? nullptr : target->second.get();
}

RuntimeProgram::Callable JavaApplicationDispatch::callable(const DefinitionId& id) const {
  std::optional<RuntimeProgram::Callable> found = program_.program()->callable(id);
  if (!found) invalid("Java application target is not callable");
  return *found;
}

void JavaApplicationDispatch::requireJavaCallable(const RuntimeProgram::Callable& callable, std::size_t arguments) {
  if (callable.parameters().size() != arguments) invalid("Java application argument count does not match");
  if (callable.captureCount() != 0) invalid("captured Java application callables are not supported");
}

std::vector<CoreTypePtr> JavaApplicationDispatch::erasedArguments(std::size_t count) {
  return std::vector<CoreTypePtr>(count, core::ir::WellKnownTypes::anyType()->asNullable());
}

// Sees the actual type as the method's owner and answers that view's arguments. If Names extends
// Box<String> and the method belongs to Box<T>, an actual type of Names gives [String]. Without
// type relations, or when the actual type does not implement the owner, the call is rejected.
std::vector<CoreTypePtr> JavaApplicationDispatch::receiverTypeArguments(const CoreTypePtr& receiverType,
                                                                        const CoreTypePtr& actualType,
                                                                        const DefinitionId& id) const {
  (void)id;
  const DefinitionId* owner = externalDefinitionOf(receiverType);
  if (!owner) throw core::ClassCastFailure(receiverType->toString() + " is not a declared user type");
  const core::identity::CoreTypeRelations* relations = execution_.typeRelations();
  CoreTypePtr view = relations ? relations->view(actualType, *owner) : nullptr;
  if (!view) invalid("Java receiver does not implement the method owner");
  return view->as<CoreType::Declared>()->arguments();
}

// Runs a guest callable on converted host arguments. `view` is the member's cache of what earlier
// calls found out about receiver types; without it, as for constructors, everything is computed
// afresh. The receiver's type arguments serve twice: to make parameter types concrete for
// conversion and as trailing entries of the frame.
Value JavaApplicationDispatch::invokeGuest(const DefinitionId& id, const RuntimeProgram::Callable& callable,
                                           const interpreter::TracedRoot* target, Value receiver,
                                           std::span<const HostValue> arguments, bool construct, Crossing& crossing,
                                           ReceiverView* view) {
  std::vector<CoreTypePtr> computed;
  const std::vector<CoreTypePtr>* typeArguments = &computed;
  const auto* object = receiver.as<values::ObjectValue>();
  if (object && callable.receiverType()) {
    if (callable.receiverTypeParameterCount() == 0 && view && view->declared &&
        view->declared.get() == object->declaredType().get()) {
      // An owner without type parameters has none to see, and whether the
      // receiver's class implements it was answered for this type already.
    } else {
      CoreTypePtr actual = object->type();
      // Types are compared by address, not by structure. An equal type at another address merely
      // costs a recomputation, and since the view holds on to the type it compares with, that
      // address cannot pass to a different type meanwhile.
      if (view && view->actual && view->actual.get() == actual.get()) {
        typeArguments = &view->arguments;
      } else {
        computed = receiverTypeArguments(*callable.receiverType(), actual, id);
        if (view) {
          view->arguments = computed;
          view->actual = std::move(actual);
        }
      }
      if (view && callable.receiverTypeParameterCount() == 0) view->declared = object->declaredType();
    }
  }
  std::optional<core::ir::CoreTypeSubstitutions> substitutions;
  // Left empty for a receiver without type arguments, so the declared parameter types are used as
  // they stand.
  if (!typeArguments->empty()) substitutions = core::ir::openListSubstitutions(*typeArguments);
  auto parameterType = [&](std::size_t i) {
    CoreTypePtr declared = callable.parameters()[i].type();
    return substitutions ? declared->substitute(*substitutions) : declared;
  };

  // A constructor takes its arguments as one bundle that records which parameters were supplied,
  // so that omitted ones can be told apart. Two arguments for three parameters give a count of 3
  // and the indices 0 and 1.
  if (construct) {
    values::FrameArguments frame;
    std::vector<Value> converted;
    converted.reserve(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i)
      converted.push_back(javaValue(parameterType(i), arguments[i], crossing));
    if (!target) illegal("Vesk application callable is absent");
    std::vector<std::int32_t> indices;
    for (std::size_t i = 0; i < converted.size(); ++i) indices.push_back(static_cast<std::int32_t>(i));
    frame.emplace_back(static_cast<const values::RunServices*>(&execution_));
    frame.emplace_back(receiver);
    frame.emplace_back(values::ConstructionArguments::supplied(static_cast<std::int32_t>(callable.parameters().size()),
                                                               indices, std::move(converted), *typeArguments));
    (void)target->call(frame);
    return Value();
  }
  // The frame is the state, the receiver, the arguments and the receiver's
  // type arguments: on the stack for the usual few, else in one allocation.
  FrameBuilder slots(1 + (object ? 1 : 0) + arguments.size() + typeArguments->size() +
                     static_cast<std::size_t>(callable.typeParameterCount()));
  // The push order is the calling convention of the target: run state, receiver if there is one,
  // arguments, the owner's type arguments, the method's own. A receiver, two arguments and one
  // type argument of each sort make 1 + 1 + 2 + 1 + 1 = 6 entries, which fit in place.
  slots.push(static_cast<const values::RunServices*>(&execution_));
  if (object) slots.push(std::move(receiver));
  // Filled on the member's first call with arguments. It looks at the declared types before
  // substitution, so a parameter of type T is not marked even when T is an integer for this
  // receiver, and takes the general conversion. The indexing relies on requireJavaCallable having
  // matched the counts.
  if (view && view->integerParameters.size() != arguments.size()) {
    view->integerParameters.clear();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      view->integerParameters.push_back(isIntegerType(callable.parameters()[i].type()));
    }
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (view && view->integerParameters[i]) {
      // Only a host value that really is a 32-bit integer takes the short way; null or another
      // kind goes on to javaValue, which decides by the declared type.
      if (const auto* integer = arguments[i].getIf<std::int32_t>()) {
        slots.push(Value::integer(*integer));
        continue;
      }
    }
    const CoreTypePtr& declared = callable.parameters()[i].type();
    slots.push(substitutions ? javaValue(declared->substitute(*substitutions), arguments[i], crossing)
                             : javaValue(declared, arguments[i], crossing));
  }
  // Tested after the arguments were converted, so an argument that cannot be converted is reported
  // first.
  if (!target) illegal("Vesk application callable is absent");
  for (const CoreTypePtr& type : *typeArguments) slots.push(type);
  // A generic method's own type arguments, which host code cannot name.
  for (std::int32_t i = 0; i < callable.typeParameterCount(); ++i) {
    slots.push(core::ir::WellKnownTypes::anyType()->asNullable());
  }
  return target->call(slots.view());
}

// Calls the host's implementation of a guest method. The types come from a method signature if the
// identity names one, else from a callable, which must have a receiver and capture nothing.
// Failures up to and including argument conversion leave unchanged; only those of the call and its
// result are translated.
Value JavaApplicationDispatch::invokeHostMethod(const std::string& memberIdentity, const HostObjectPtr& receiver,
                                                const std::vector<Value>& arguments, const CoreTypePtr& receiverType,
                                                const std::vector<CoreTypePtr>& typeArguments) {
  const DefinitionId id = parsedIdentity(memberIdentity);
  CoreTypePtr ownerType;
  std::size_t typeParameterCount = 0;
  std::vector<CoreTypePtr> parameterTypes;
  CoreTypePtr resultType;
  std::optional<core::ir::CoreDefinitionPtr> definition = program_.program()->structure(id);
  const auto* signature = definition ? (*definition)->as<CoreDefinition::MethodSignature>() : nullptr;
  if (signature) {
    ownerType = signature->receiverType();
    typeParameterCount = signature->typeParameters().size();
    parameterTypes = signature->parameterTypes();
    resultType = signature->returnType();
  } else {
    std::optional<RuntimeProgram::Callable> found = program_.program()->callable(id);
    if (!found || !found->receiverType()) invalid("Java host target is not an instance method");
    if (found->captureCount() != 0) invalid("Java host methods cannot capture locals");
    ownerType = *found->receiverType();
    typeParameterCount = static_cast<std::size_t>(found->typeParameterCount());
    parameterTypes = found->parameterTypes();
    resultType = found->returnType();
  }
  if (parameterTypes.size() != arguments.size() || typeArguments.size() != typeParameterCount) {
    invalid("Java host call does not match its signature");
  }
  // The owner's arguments must come before the method's own, since the substitution goes by
  // position. For a method with parameter R on Box<T>, a receiver Box<String> and the type
  // argument Int give [String, Int], so T becomes String and R becomes Int.
  std::vector<CoreTypePtr> all = receiverTypeArguments(ownerType, receiverType, id);
  all.insert(all.end(), typeArguments.begin(), typeArguments.end());
  const core::ir::CoreTypeSubstitutions substitutions = core::ir::openListSubstitutions(all);
  for (CoreTypePtr& type : parameterTypes) type = type->substitute(substitutions);
  resultType = resultType->substitute(substitutions);

  // The stub is searched by the text the parsed id prints, not by the text passed in, so the keys
  // of the linked calls must have that printed form.
  const std::string text = id.toString();
  auto stub = links_.calls.find(text);
  if (stub == links_.calls.end()) illegal("Java host method is absent: " + text);
  Crossing crossing;
  std::vector<HostValue> hostArguments;
  hostArguments.reserve(arguments.size() + 1);
  // The stub expects the receiver at position 0, so guest argument i ends up at i + 1.
  hostArguments.emplace_back(receiver);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    HostValue converted = javaResult(arguments[i], crossing);
    // Host code is not entered with a null for a parameter whose type, after substitution,
    // excludes it.
    if (converted.isNull() && !parameterTypes[i]->isNullable()) invalid("Java application value is unexpectedly null");
    hostArguments.push_back(std::move(converted));
  }
  try {
    const core::execution::JavaDirectCallPtr& call = stub->second;
    HostValue result = callbacks_->hostCall([&] { return call->invoke(hostArguments); });
    const auto* special = resultType->as<CoreType::Special>();
    // Whatever the stub answered for a void method is dropped without conversion.
    if (special && special->specialKind() == CoreType::SpecialKind::VOID) return Value();
    // Inside the try block on purpose of the catches below: a result that does not fit the guest
    // type is handled like a failure of the call itself.
    return javaValue(resultType, result, crossing);
  } catch (const values::VeskGuestException&) {
    throw;
  } catch (const core::ErrorFailure&) {
    // Guest exceptions and error failures pass through untouched. Their clauses must stay ahead of
    // the general one, which turns the remaining failures into guest exceptions.
    throw;
  } catch (const core::Failure& failure) {
    throw execution_.values()->javaException(execution_, failure, nullptr);
  }
}

// ---- Shells

const CoreDefinition::Aggregate* JavaApplicationDispatch::aggregateOf(const values::ObjectValue& object) const {
  // A definition that is missing throws, while one of another kind answers nullptr, which
  // hostDispatchRequired takes as no dispatch and materialize as a failure. The result is a plain
  // pointer, good only while the program keeps the definition.
  std::optional<core::ir::CoreDefinitionPtr> definition = program_.program()->structure(object.info()->definition());
  if (!definition) throw core::NoSuchElementFailure(std::string("No value present"));
  return (*definition)->as<CoreDefinition::Aggregate>();
}

// Attaching must come before storing the state: the state is kept uncounted only if the guest
// object already owns this shell, and a counted one would let the two keep each other alive. If
// the guest object already has a host value, that one stays; this shell then holds the object
// counted, and its handle is the shell itself.
HostObjectPtr JavaApplicationDispatch::attach(const HostObjectPtr& shell, const Value& object) {
  if (!JavaApplicationState::of(*shell)) illegal("Generated Java application object has no runtime state");
  auto* guest = object.as<values::ObjectValue>();
  if (!guest->host()) {
    guest->attachHost(shell);
    guest->setHostDispatch(hostDispatchRequired(*guest, *shell));
  }
  JavaApplicationState::set(*shell, object);
  return JavaApplicationState::handle(shell);
}

// Answers whether guest calls on the object must consider host overrides. An object of exactly the
// shell class has none, so the answer is false; a host class derived from the shell gives true.
// Classes are compared by identity, and the shell class must be found in the linked loader.
bool JavaApplicationDispatch::hostDispatchRequired(const values::ObjectValue& object, const HostObject& host) const {
  const CoreDefinition::Aggregate* aggregate = aggregateOf(object);
  if (!aggregate) return false;
  const std::string name = binaryName(aggregate->nominalType());
  HostClassPtr shellClass = links_.loader ? links_.loader->find(name) : nullptr;
  if (!shellClass) {
    throw core::IllegalStateFailure(std::string("Vesk application host type is absent"),
                                    std::make_shared<const binding::ClassNotFoundFailure>(name));
  }
  return host.hostClass() != shellClass;
}

// Gives a guest object a shell made by the maker of its binary name. It does not look for a host
// value the object may already have, and each call makes a new shell. A missing maker, loader or
// class fails with the class name as its cause.
HostObjectPtr JavaApplicationDispatch::materialize(const Value& object) {
  const CoreDefinition::Aggregate* aggregate = aggregateOf(*object.as<values::ObjectValue>());
  if (!aggregate) illegal("Vesk application result is not an aggregate");
  const std::string name = binaryName(aggregate->nominalType());
  auto maker = makers_->find(name);
  if (maker == makers_->end() || !links_.loader || !links_.loader->find(name)) {
    throw core::IllegalStateFailure(std::string("Vesk application result cannot be materialized"),
                                    std::make_shared<const binding::ClassNotFoundFailure>(name));
  }
  if (!maker->second.make) illegal("Vesk application result cannot be materialized");
  return attach(maker->second.make(), object);
}

// ---- The installer

ApplicationBridgeInstaller::ApplicationBridgeInstaller(std::shared_ptr<const ShellMakers> makers)
    : makers_(std::move(makers)) {}

namespace {

class DispatchRegistration final : public interpreter::BridgeRegistration {
 public:
  DispatchRegistration(std::shared_ptr<JavaApplicationDispatch> dispatch,
                       std::unique_ptr<JavaApplicationBridge::Registration> registration)
      : dispatch_(std::move(dispatch)), registration_(std::move(registration)) {}
  // The entry is removed while the dispatch is still held, because the registration compares the
  // entry with the handler it installed. A second call finds nothing left to do.
  void close() override {
    registration_->close();
    dispatch_.reset();
  }

 private:
  // The registry holds the dispatch weakly: this holds it for the run.
  std::shared_ptr<JavaApplicationDispatch> dispatch_;
  std::unique_ptr<JavaApplicationBridge::Registration> registration_;
};

}  // namespace

// Answers nullptr, meaning no bridge for this run, when there is no execution context or its
// linked runtime is of another kind. A loader that already has a live handler makes the
// installation fail, and the new dispatch is then released.
std::unique_ptr<interpreter::BridgeRegistration> ApplicationBridgeInstaller::install(
    const interpreter::ExecutionState& state, const interpreter::PreparedProgram& program) const {
  const auto& context = state.executionContext();
  auto* linked = context ? dynamic_cast<binding::JvmJarBindingRuntime*>(context->jarBindingRuntime().get()) : nullptr;
  if (!linked) return nullptr;
  ApplicationLinks links{linked->applicationClassLoader(), linked->applicationCalls(), linked->applicationTypes()};
  // Copied first, because `links` is moved into the dispatch on the next line and the loader is
  // still needed to register it.
  const ClassRegistryPtr loader = links.loader;
  auto dispatch = std::make_shared<JavaApplicationDispatch>(program, state, std::move(links), makers_);
  auto registration = JavaApplicationBridge::install(std::vector<ClassRegistryPtr>{loader}, dispatch);
  return std::make_unique<DispatchRegistration>(std::move(dispatch), std::move(registration));
}

// A run whose linked runtime has no dispatch of this bridge (another linked
// runtime) has the answers of a run without shells.
Value ApplicationBridgeInstaller::Counterparts::fromHost(const HostValue& value, const ClassRegistryPtr& loader) const {
  // Scalars, texts and null have no guest counterpart, so they answer the absent value without a
  // registry lookup.
  if (!value.isObject()) return Value();
  std::shared_ptr<JavaApplicationBridge::Handler> handler = JavaApplicationBridge::findHandler(loader);
  if (!handler) return interpreter::ApplicationCounterparts::none().fromHost(value, loader);
  return handler->fromJava(value);
}

std::optional<HostValue> ApplicationBridgeInstaller::Counterparts::toHost(const Value& value,
                                                                          const ClassRegistryPtr& loader) const {
  std::shared_ptr<JavaApplicationBridge::Handler> handler = JavaApplicationBridge::findHandler(loader);
  if (!handler) return interpreter::ApplicationCounterparts::none().toHost(value, loader);
  // Three outcomes follow: null gives nothing, a carrier holding this very guest value gives
  // nothing, and anything else, such as a shell's handle, is answered. A carrier of a different
  // guest instance is answered too, since the conversion then changed the value.
  HostValue host = handler->toJava(value);
  // A guest value that crosses unchanged is handed on by the caller itself.
  if (host.isNull()) return std::nullopt;
  if (const Value* carried = GuestValueHost::in(host); carried && carried->sameInstance(value)) return std::nullopt;
  return host;
}

}  // namespace vesk::bridge
