/*
 * Turns an aggregate definition of the core program into the AggregateInfo the interpreter works
 * from: its field plans, dispatch table and ancestor set. info() drives this: it builds the
 * parent's info first, rewrites the inherited plans into the aggregate's own type parameters, adds
 * its own fields and class slots, and then has interfaceTargets() fill in the interface slots.
 * Finished infos are cached in infos_, while building_ marks those under way so that an
 * inheritance cycle is caught. Other methods look up the standard interceptor and iteration slots
 * by name, build the dispatch tables of builtin types and cache field keys.
 */
#include "runtime/interpreter/program/program_builder_work.hpp"

namespace vesk::interpreter {

// ---------------------------------------------------------------------------
// Inherited field initializers

namespace {

// An object calls a field's initializer with its own type's arguments, while
// an inherited field's initializer takes those of the parent that declares
// it: they are rewritten through the parent type's arguments on the way.
class InheritedInitializer final : public values::CallTarget {
 public:
  // The parent arguments must be written in the child's type parameters, since call() substitutes
  // the child's actual types into them.
  InheritedInitializer(values::CallTargetPtr initializer, std::vector<CoreTypePtr> parentArguments)
      : initializer_(std::move(initializer)), parentArguments_(std::move(parentArguments)) {}

  // The first two arguments pass through unchanged; the type arguments after them are replaced by
  // the parent's. For `Pair2<A> : Box<A>` and an object of type Pair2<String>, own is {String},
  // parentArguments_ holds A, and Box's initializer receives the two leading arguments followed by
  // String. Over several levels the wrappers nest: with `C : B<String>` and `B<A> : Box<A>`, the
  // outer one hands String to the inner one, which maps A to String for Box.
  Value call(std::span<const values::FrameArgument> arguments) const override {
    std::vector<CoreTypePtr> own;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
      if (const auto* type = std::get_if<CoreTypePtr>(&arguments[i])) own.push_back(*type);
    }
    auto substitutions = ir::openListSubstitutions(std::move(own));
    // The min keeps the copied range inside the span when fewer than two arguments arrive.
    values::FrameArguments rewritten(arguments.begin(), arguments.begin() + std::min<std::size_t>(2, arguments.size()));
    for (const auto& argument : parentArguments_) rewritten.emplace_back(argument->substitute(substitutions));
    return initializer_->call(rewritten);
  }

 private:
  values::CallTargetPtr initializer_;
  std::vector<CoreTypePtr> parentArguments_;
};

}  // namespace

// Adds the type itself and then, recursively, its parents and conformances. A nested type is
// resolved against the definition that writes it, which is why the recursion passes id on as the
// new owner.
void ProgramBuilder::Work::collectAncestors(const CoreTypePtr& type, const DefinitionId& owner,
                                            std::set<DefinitionId>& into) {
  const DefinitionId id = resolveType(type, owner);
  // The insertion doubles as the visited check: an interface reached by two paths is expanded
  // once, and a cyclic chain ends here. The id goes in before the definition is looked up, so a
  // type without one is still recorded.
  if (!into.insert(identity_->id(id)).second) return;
  const auto& definition = program().definition(id);
  if (!definition) return;
  if (const auto* interface = definition->as<CoreDefinition::Interface>()) {
    for (const auto& parent : interface->directParents()) collectAncestors(parent, id, into);
  } else if (const auto* aggregate = definition->as<CoreDefinition::Aggregate>()) {
    if (aggregate->parentType()) collectAncestors(*aggregate->parentType(), id, into);
    for (const auto& conformance : aggregate->conformances()) collectAncestors(conformance.interfaceType(), id, into);
  }
}

ProgramBuilder::Work::ParentArguments ProgramBuilder::Work::parentArguments(const DefinitionId& id) const {
  // Each step writes the parent's arguments in the child's parameters and
  // then carries them down to `id`'s, so `C : B<String>`, `B<A> : Box<A>`
  // gives Box the argument String.
  ParentArguments parents;
  DefinitionId current = id;
  std::optional<ir::CoreTypeSubstitutions> toOwn;  // from current's parameters to id's; none while current is id
  const auto& start = program().definition(id);
  const auto* aggregate = start ? start->as<CoreDefinition::Aggregate>() : nullptr;
  while (aggregate && aggregate->parentType()) {
    const CoreTypePtr& parentType = *aggregate->parentType();
    // A parent without type arguments still gets an entry, with an empty list; info() depends on
    // that when it calls parents.at(parent).
    std::vector<CoreTypePtr> arguments;
    if (const auto* declared = parentType->as<ir::CoreType::Declared>()) {
      for (const auto& argument : declared->arguments()) {
        CoreTypePtr written = runtimeForm(argument, current);
        arguments.push_back(toOwn ? written->substitute(*toOwn) : std::move(written));
      }
    }
    const DefinitionId parent = resolveType(parentType, current);
    // The map takes a copy of the list, because the original is moved into the substitutions for
    // the next step up.
    if (parent == id || !parents.emplace(parent, arguments).second) break;  // a cycle; info() reports it
    toOwn = ir::openListSubstitutions(std::move(arguments));
    current = parent;
    const auto& definition = program().definition(parent);
    aggregate = definition ? definition->as<CoreDefinition::Aggregate>() : nullptr;
  }
  return parents;
}

// For `IntBox : Box<Integer>` and a receiver type Box<A> declared in Box, parents holds {Integer}
// for Box, so the result is {Integer}. A type that is not a declared one yields an empty list.
std::vector<CoreTypePtr> ProgramBuilder::Work::ownArguments(const CoreTypePtr& type, const DefinitionId& site,
                                                            const DefinitionId& declaring, const DefinitionId& id,
                                                            const ParentArguments& parents) const {
  // The type arguments of `type` (found in the definition `site`), which speak
  // of the parameters of `declaring` (`id` or one of its parents), rewritten
  // in `id`'s parameters.
  std::vector<CoreTypePtr> arguments;
  const auto* declared = type->as<ir::CoreType::Declared>();
  if (!declared) return arguments;
  // Nothing is substituted when declaring is id, whose parameters are already the wanted ones, or
  // when declaring is not among the recorded parents; the arguments then keep their written form.
  auto found = declaring == id ? parents.end() : parents.find(declaring);
  std::optional<ir::CoreTypeSubstitutions> toOwn;
  if (found != parents.end()) toOwn = ir::openListSubstitutions(found->second);
  for (const auto& argument : declared->arguments()) {
    CoreTypePtr own = runtimeForm(argument, site);
    arguments.push_back(toOwn ? own->substitute(*toOwn) : std::move(own));
  }
  return arguments;
}

// Returns the cached info or builds it, parents first by recursion. The order of the steps
// matters: the field list starts with the parent's plans, and the interface slots are derived from
// the finished class slots.
values::AggregateInfoPtr ProgramBuilder::Work::info(const DefinitionId& id) {
  if (auto found = infos_.find(id); found != infos_.end()) return found->second;
  // The mark stays set until the info is complete, so meeting it again means the chain of parents
  // has led back to id. Without it the recursion into info(parent) would not end.
  if (!building_.insert(id).second) throw core::IllegalStateFailure("aggregate inherits from itself: " + id.toString());
  const auto* aggregate = program().definition(id)->as<CoreDefinition::Aggregate>();
  if (!aggregate) throw core::IllegalStateFailure("definition is not an aggregate: " + id.toString());

  const ParentArguments parents = parentArguments(id);
  std::vector<values::FieldPlan> fields;
  std::set<DefinitionId> ancestors;
  if (aggregate->parentType()) {
    const DefinitionId parent = resolveType(*aggregate->parentType(), id);
    values::AggregateInfoPtr parentInfo = info(parent);
    // The parent's plans speak of the parent's type parameters; rewritten
    // through the parent type's arguments they speak of this aggregate's own,
    // so a schema fills every field in from the object's type arguments alone
    // (`IntBox : Box<Integer>` stores an Integer, `Pair2<A> : Box<A>` an A).
    const std::vector<CoreTypePtr>& arguments = parents.at(parent);
    // With no type arguments to substitute, the parent's plans are taken over as they are.
    if (arguments.empty()) {
      fields = parentInfo->fields();
    } else {
      auto substitutions = ir::openListSubstitutions(arguments);
      for (const auto& plan : parentInfo->fields()) {
        values::CallTargetPtr initializer = plan.initializer();
        // A field without an initializer keeps its null pointer; wrapping it would give call()
        // nothing to forward to.
        if (initializer) initializer = std::make_shared<const InheritedInitializer>(std::move(initializer), arguments);
        // Owner, name and index stay those of the declaring aggregate, so the inherited field
        // keeps its identity; just the type and the initializer are adapted.
        fields.emplace_back(plan.owner(), plan.name(), plan.index(), plan.publicField(), plan.interceptors(),
                            plan.type()->substitute(substitutions), std::move(initializer));
      }
    }
    // The parent's set already covers the parent's conformances, so the loop over conformances
    // further down walks this aggregate's own ones alone.
    ancestors = parentInfo->ancestors();
  }
  const DefinitionOccurrenceId& owner = firstOccurrence(id);
  // Own fields are appended after the inherited ones, so the parent's plans form a prefix of the
  // list, in the parent's order.
  for (const auto& field : aggregate->fields()) {
    values::CallTargetPtr initializer;
    if (field.initializer()) initializer = targetOf(resolve((*field.initializer())->target(), id));
    fields.emplace_back(owner, field.name(), field.ordinal(), field.visibility() == ir::CoreVisibility::PUBLIC,
                        fieldInterceptors(field, id), runtimeForm(field.type(), id), std::move(initializer));
  }
  for (const auto& conformance : aggregate->conformances())
    collectAncestors(conformance.interfaceType(), id, ancestors);

  std::map<DefinitionId, values::DispatchTargetPtr> dispatch;
  for (const auto& entry : aggregate->dispatch()) {
    // Call sites build their dispatch nodes from slotIdentity() as well. Both sides must use it,
    // or a call would look for a key the table does not hold.
    const DefinitionId slot = slotIdentity(resolve(entry.slot(), id));
    // An inherited method's receiver is the self type of the parent that
    // declares it, so its arguments are carried over into this aggregate's.
    const DefinitionId declaring = resolveType(entry.receiverType(), id);
    std::vector<CoreTypePtr> receiverArguments = ownArguments(entry.receiverType(), id, declaring, id, parents);
    // Assignment lets a later entry for the same slot replace an earlier one, unlike
    // interfaceTargets(), where the first entry stays.
    dispatch[slot] = std::make_shared<const values::DispatchTarget::Callable>(targetOf(resolve(entry.target(), id)),
                                                                              std::move(receiverArguments), true);
  }
  // This has to follow the loop above, because witnesses are looked up among the completed class
  // slots.
  interfaceTargets(id, *aggregate, dispatch);
  auto result = std::make_shared<const values::AggregateInfo>(identity_->id(id), aggregate->nominalType().name(),
                                                              std::move(fields), std::move(dispatch),
                                                              std::move(ancestors), annotations_);
  building_.erase(id);
  // The result is registered twice: in infos_ under the program's id, which ends later calls of
  // info() early, and in annotations_ under the info's own definition().
  infos_.emplace(id, result);
  annotations_->infos_.emplace(result->definition(), result);
  return result;
}

void ProgramBuilder::Work::interfaceTargets(const DefinitionId& id, const CoreDefinition::Aggregate& aggregate,
                                            std::map<DefinitionId, values::DispatchTargetPtr>& dispatch) {
  // Interface calls go through conformances: a requirement's slot runs its
  // witness. A witness that is a method of this aggregate or of a parent runs
  // as that method's virtual slot does here, so an override answers interface
  // calls too; conformances of parents hold for their subclasses, and the
  // nearest one wins.
  const std::map<DefinitionId, values::DispatchTargetPtr> table = dispatch;
  const ParentArguments parents = parentArguments(id);
  DefinitionId owner = id;
  const CoreDefinition::Aggregate* current = &aggregate;
  // The walk needs no cycle check of its own: info() has already built the parent's info, and
  // would have thrown on a cycle, before it calls this method.
  while (current) {
    for (const auto& conformance : current->conformances()) {
      // The conformance is written in owner's parameters, but the table being filled belongs to
      // id. If `P<A>` conforms to I<A> and `C : P<String>` is being built, this gives {String}.
      std::vector<CoreTypePtr> interfaceArguments =
          ownArguments(conformance.interfaceType(), owner, owner, id, parents);
      for (const auto& witness : conformance.witnesses()) {
        const DefinitionId slot = slotIdentity(resolve(witness.requirement(), owner));
        // A slot that is already filled stays as it is: either the class table has it, or a
        // conformance nearer to id supplied it on an earlier pass.
        if (dispatch.contains(slot)) continue;
        const ir::CoreWitnessTarget& implementation = *witness.implementation();
        if (const auto* callable = implementation.as<ir::CoreWitnessTarget::Callable>()) {
          const DefinitionId method = resolve(callable->definition(), owner);
          // The lookup uses the copy taken on entry, so it sees class slots and not the interface
          // slots this loop adds. If P names its method m as witness and `C : P` overrides m, the
          // table for C maps m's slot to the override, and the interface slot receives that same
          // target.
          auto overridden = table.find(slotIdentity(method));
          if (overridden != table.end()) {
            dispatch.emplace(slot, overridden->second);
          } else {
            // The witness has no slot in the class table, so it is targeted directly, with the
            // interface's arguments as its receiver type arguments.
            dispatch.emplace(slot, std::make_shared<const values::DispatchTarget::Callable>(targetOf(method),
                                                                                            interfaceArguments, true));
          }
        } else if (const auto* operation = implementation.as<ir::CoreWitnessTarget::Intrinsic>()) {
          dispatch.emplace(slot, std::make_shared<const values::DispatchTarget::Intrinsic>(
                                     operation->intrinsic(), intrinsic(operation->intrinsic())));
        } else {
          throw core::NoMatchingCaseFailure("unknown witness target");
        }
      }
    }
    if (!current->parentType()) break;
    // The parent's conformances are written relative to the parent, so owner moves up together
    // with current. A parent that has no aggregate definition ends the walk.
    owner = resolveType(*current->parentType(), owner);
    const auto& parent = program().definition(owner);
    current = parent ? parent->as<CoreDefinition::Aggregate>() : nullptr;
  }
}

std::vector<values::FieldInterceptorPtr> ProgramBuilder::Work::fieldInterceptors(const ir::CoreField& field,
                                                                                 const DefinitionId& owner) {
  std::vector<values::FieldInterceptorPtr> interceptors;
  // Returning here keeps the protocol lookup below from throwing in a program that neither uses
  // field interceptors nor contains their protocol.
  if (field.interceptors().empty()) return interceptors;
  // The slots are the same for all field interceptors of the program, so the scan over its
  // definitions runs once, on first use.
  if (!fieldInterceptorSlots_) fieldInterceptorSlots_ = interceptorSlots("FieldInterceptor");
  for (const auto& interceptor : field.interceptors()) {
    const DefinitionId annotation = resolve(interceptor.annotation(), owner);
    const auto* aggregate = program().definition(annotation)->as<CoreDefinition::Aggregate>();
    if (!aggregate) throw core::IllegalStateFailure("interceptor names no annotation type: " + annotation.toString());
    interceptors.push_back(
        std::make_shared<const GuestFieldInterceptor>(*annotations_, identity_->id(annotation), interceptor.values(),
                                                      aggregate->nominalType().name(), *fieldInterceptorSlots_));
  }
  return interceptors;
}

// Finds the protocol by package and name and its methods by name. It throws unless both methods
// turn up, so a caller receives two usable slots.
InterceptorSlots ProgramBuilder::Work::interceptorSlots(std::string_view protocol) const {
  // The protocol's `before` and `after`: each interceptor annotation type
  // implements them, in its own body or by the protocol's defaults.
  std::optional<DefinitionId> before;
  std::optional<DefinitionId> after;
  for (const auto& group : program().groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const auto* interface = group->definitions()[member]->as<CoreDefinition::Interface>();
      if (!interface || interface->nominalType().packageName() != "std.annotation" ||
          interface->nominalType().name() != protocol) {
        continue;
      }
      // A definition's id is made of its group's id and its position in the group, so the member
      // counter must follow definitions() exactly.
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      for (const auto& declared : interface->declaredMethods()) {
        const DefinitionId method = resolve(declared, id);
        const auto& definition = program().definition(method);
        const auto* signature = definition ? definition->as<CoreDefinition::MethodSignature>() : nullptr;
        if (signature && signature->name() == "before") before = slotIdentity(method);
        if (signature && signature->name() == "after") after = slotIdentity(method);
      }
    }
  }
  if (!before || !after) {
    throw core::IllegalStateFailure("the program has no interceptor protocol std.annotation." + std::string(protocol));
  }
  return InterceptorSlots{*before, *after};
}

void ProgramBuilder::Work::buildBuiltinDispatch() {
  // Virtual calls on builtin values reach only the iteration members of the
  // standard Iterable and Iterator interfaces: the iterator of each builtin
  // collection and the two members of the native iterator. Every other
  // builtin type has an empty table.
  std::optional<DefinitionId> iterator;
  std::optional<DefinitionId> hasNext;
  std::optional<DefinitionId> next;
  // A slot the scan does not find stays empty, as in a program without these interfaces; add()
  // then leaves out the entries for it instead of failing.
  for (const auto& group : program().groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const auto* interface = group->definitions()[member]->as<CoreDefinition::Interface>();
      if (!interface || interface->nominalType().packageName() != "std.core") continue;
      const std::string& name = interface->nominalType().name();
      if (name != "Iterable" && name != "Iterator") continue;
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      for (const auto& declared : interface->declaredMethods()) {
        const DefinitionId method = resolve(declared, id);
        const auto& definition = program().definition(method);
        const auto* signature = definition ? definition->as<CoreDefinition::MethodSignature>() : nullptr;
        if (!signature) continue;
        if (name == "Iterable" && signature->name() == "iterator") iterator = slotIdentity(method);
        if (name == "Iterator" && signature->name() == "hasNext") hasNext = slotIdentity(method);
        if (name == "Iterator" && signature->name() == "next") next = slotIdentity(method);
      }
    }
  }
  auto table = std::make_shared<BuiltinDispatch>();
  using core::abi::IntrinsicId;
  auto add = [&](const char* type, const std::optional<DefinitionId>& slot, std::optional<IntrinsicId> operation) {
    // Indexing creates the type's table before the slot is checked, so a type is present even when
    // nothing is added to it. The loop over the scalars relies on this by passing neither a slot
    // nor an operation.
    auto& byType = (*table)[core::ids::BuiltinTypeId(type)];
    if (slot && operation) {
      byType[*slot] = std::make_shared<const values::DispatchTarget::Intrinsic>(*operation, intrinsic(*operation));
    }
  };
  add("std.core.List", iterator, IntrinsicId::LIST_ITERATOR);
  add("std.core.Array", iterator, IntrinsicId::ARRAY_ITERATOR);
  add("std.core.Set", iterator, IntrinsicId::SET_ITERATOR);
  add("std.core.Map", iterator, IntrinsicId::MAP_ITERATOR);
  add("std.core.Stack", iterator, IntrinsicId::STACK_ITERATOR);
  add("std.core.Queue", iterator, IntrinsicId::QUEUE_ITERATOR);
  add("std.core.Deque", iterator, IntrinsicId::DEQUE_ITERATOR);
  add("std.core.Range", iterator, IntrinsicId::RANGE_ITERATOR);
  // Both calls name the same type, so the second adds its entry to the table the first one
  // created.
  add("std.core.NativeIterator", hasNext, IntrinsicId::ITERATOR_HAS_NEXT);
  add("std.core.NativeIterator", next, IntrinsicId::ITERATOR_NEXT);
  for (const char* scalar : {"std.core.Boolean", "std.core.Integer", "std.core.Long", "std.core.Float",
                             "std.core.Double", "std.core.Number", "std.core.String"}) {
    add(scalar, std::nullopt, std::nullopt);
  }
  prepared_->builtinDispatch_ = std::move(table);
}

// Translates a reference by ordinal into a key by declaring aggregate and name. The search runs
// once for a given pair of aggregate and ordinal; the returned reference points at the entry held
// in fieldKeys_.
const values::FieldKey& ProgramBuilder::Work::fieldKey(const ir::CoreFieldReference& field, const DefinitionId& owner) {
  const DefinitionId declaring = resolve(field.owner(), owner);
  auto key = std::pair(declaring, field.ordinal());
  if (auto found = fieldKeys_.find(key); found != fieldKeys_.end()) return found->second;
  const auto& definition = program().definition(declaring);
  const auto* aggregate = definition ? definition->as<CoreDefinition::Aggregate>() : nullptr;
  if (!aggregate) throw core::IllegalStateFailure("field owner is not an aggregate: " + declaring.toString());
  for (const auto& candidate : aggregate->fields()) {
    // Ordinals are compared rather than used as an index, so the result does not depend on the
    // order of fields().
    if (candidate.ordinal() == field.ordinal()) {
      return fieldKeys_.emplace(key, values::FieldKey(declaring, candidate.name())).first->second;
    }
  }
  throw core::IllegalStateFailure("aggregate has no field of ordinal " + std::to_string(field.ordinal()));
}

}  // namespace vesk::interpreter
