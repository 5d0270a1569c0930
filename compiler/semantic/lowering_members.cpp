// Classes and their members: fields, methods, member access, member and
// extension calls, and the construction of user, builtin and enum types.

#include "compiler/semantic/body_lowering.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

// Builds a read of the receiver. In a lowering without a `parent_` the receiver is local 0. In one
// with a `parent_` its slot depends on what was captured, so it is looked up under the name
// "this", with 0 as the fallback. `self_` is dereferenced without a test, so callers must be
// lowering a member of a type. Each call takes a fresh node index.
CoreExpressionPtr BodyLowering::thisRead(Span span) {
  std::int32_t local = 0;
  if (parent_) {
    if (const LocalVariable* captured = findLocal("this")) local = captured->index;
  }
  return std::make_shared<const CoreExpression::LocalRead>(node(span), local, self_->selfType);
}

// Gathers the callable methods of one name, nearest first: the type itself, its parents upwards,
// then the interfaces breadth first. The order carries meaning, since a method already in `result`
// keeps out a later one with the same parameter types. Return types play no part in that test.
std::vector<FunctionInfo*> BodyLowering::methodsOf(TypeInfo* type, const std::string& name) const {
  std::vector<FunctionInfo*> result;
  // A method hides one of a parent or interface with the same parameter
  // types, those read with the arguments `type` gives its owner.
  auto seenFrom = [&](const FunctionInfo* method, const CoreTypePtr& parameter) {
    // Example: with `class B : A<Int>`, a method `f(T)` of `A` is compared as `f(Int)`, so
    // `B.f(Int)` hides it. The type's own methods and those of owners without type parameters need
    // no such reading. When no arguments can be found, the parameter is compared as declared.
    if (!method->owner || method->owner == type || method->owner->typeParameters.empty()) return parameter;
    auto arguments = argumentsAs(type, argumentsOf(type->selfType), method->owner);
    return arguments ? applyArguments(parameter, *arguments) : parameter;
  };
  auto hides = [&](FunctionInfo* candidate) {
    for (FunctionInfo* present : result) {
      if (present->parameters.size() != candidate->parameters.size()) continue;
      // Two methods without parameters skip the loop and count as the same, so the nearer one
      // hides the other.
      bool same = true;
      for (std::size_t i = 0; i < present->parameters.size(); ++i) {
        const auto& a = present->parameters[i].type;
        const auto& b = candidate->parameters[i].type;
        // A parameter whose type is missing matches nothing, so a method with an unresolved
        // signature neither hides another nor is hidden through that parameter.
        if (!a || !b || !(*seenFrom(present, a) == *seenFrom(candidate, b))) same = false;
      }
      if (same) return true;
    }
    return false;
  };
  for (TypeInfo* t = type; t; t = t->parent) {
    for (FunctionInfo* method : t->methods) {
      // A private method is listed only while lowering inside the very type that declares it. One
      // that is skipped here never enters `result`, so it cannot hide a method of a parent or an
      // interface.
      if (method->name != name || (method->isPrivate && self_ != t) || hides(method)) continue;
      result.push_back(method);
    }
  }
  // Interfaces come after the whole chain of parents, so a method found on a class hides the
  // interface declaration it matches. Visiting them earlier would offer the `InterfaceMethod` and
  // turn ordinary calls into interface calls.
  std::vector<TypeInfo*> queue;
  for (TypeInfo* t = type; t; t = t->parent) {
    if (t->kind == TypeInfo::Kind::Interface) queue.push_back(t);
    queue.insert(queue.end(), t->interfaces.begin(), t->interfaces.end());
  }
  std::set<TypeInfo*> seen;
  // The queue grows while it is walked, so it is indexed: an insertion may reallocate the vector
  // and would leave iterators dangling.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    TypeInfo* interface = queue[i];
    // An interface can be reached by several paths, or through itself. The set makes each one
    // count once and lets the walk end.
    if (!seen.insert(interface).second) continue;
    for (FunctionInfo* method : interface->methods) {
      if (method->name == name && !hides(method)) result.push_back(method);
    }
    queue.insert(queue.end(), interface->interfaces.begin(), interface->interfaces.end());
  }
  return result;
}

// Decides whether a receiver such as `Color` in `Color.Red` names a type. Values come first: a
// local or a field of the current type with that name makes the expression an ordinary value, and
// the answer is null. Anything but a plain name is null as well.
TypeInfo* BodyLowering::typeNamed(const syntax::Expression* expression) {
  if (!expression || !expression->is<syntax::Expression::Name>()) return nullptr;
  const auto& name = expression->as<syntax::Expression::Name>();
  if (findLocal(name.name.text) || (self_ && findField(self_, name.name.text))) return nullptr;
  return lookupType(program_, unit_, name.name.text);
}

// The pointer returned leads into the enum's own `variants`, so it holds only as long as that
// vector is left unchanged. Null means there is no such variant.
const VariantInfo* BodyLowering::variantOf(TypeInfo& enumeration, const std::string& name) const {
  for (const auto& variant : enumeration.variants) {
    if (variant.name == name) return &variant;
  }
  return nullptr;
}

// Gives the type whose members are searched, with nullability removed: `String?` reached through
// `?.` is searched as `String`. A null answer tells the caller to stop without a message of its
// own, either because the receiver has no type or because the error was reported here.
CoreTypePtr BodyLowering::memberReceiverType(const Value& receiver, bool nullSafe, Span span) {
  if (!receiver.type) return nullptr;
  if (isVoid(receiver.type) || isNullType(receiver.type)) {
    error(span, "a " + typeName(receiver.type) + " value has no members");
    return nullptr;
  }
  // `?.` is accepted on a type that is not nullable too. What is refused is a plain `.` on a
  // nullable one.
  if (receiver.type->isNullable() && !nullSafe) {
    error(span, "a value of type " + typeName(receiver.type) + " may be null: use ?. or test it first");
    return nullptr;
  }
  // The nullability removed here is lost to the caller, which therefore has to make its result
  // nullable again when the access is null-safe.
  return core::identity::CoreTypeRelations::nonNullable(receiver.type);
}

// Finds the contract by the last segment of the builtin name. For a name without a dot, `rfind`
// gives `npos`, and adding 1 wraps to 0, so the whole name is used. Types without a builtin name
// have no contract.
const core::abi::BuiltinContracts::TypeDefinition* BodyLowering::contractOf(const CoreTypePtr& type) {
  std::string name = builtinName(type);
  if (name.empty()) return nullptr;
  return core::abi::BuiltinContracts::type(name.substr(name.rfind('.') + 1));
}

// Reads a field's declared type through the receiver: a field of type `T` in `Box<T>`, read on a
// `Box<Int>`, is `Int`. An inherited field is declared in terms of its owner's parameters, so the
// receiver's arguments are first carried over to `field.owner`. The result is null when the field
// has no type.
CoreTypePtr BodyLowering::fieldTypeIn(const FieldInfo& field, const CoreTypePtr& receiverType) const {
  if (!field.type || field.owner->typeParameters.empty()) return field.type;
  auto arguments = argumentsAs(userTypeOf(program_, receiverType), argumentsOf(receiverType), field.owner);
  return arguments ? applyArguments(field.type, *arguments) : field.type;
}

// Lowers `receiver.name` without a call. A receiver naming a type comes first and must be an enum,
// then `super` is refused, and only then is the receiver lowered as a value and searched for a
// user or builtin field. `expected` serves only to find the type arguments of a generic enum.
Value BodyLowering::lowerMember(const syntax::Expression::Member& member, const CoreTypePtr& expected) {
  if (TypeInfo* type = typeNamed(member.receiver.get())) {
    if (type->kind != TypeInfo::Kind::Enum) {
      error(member.span, "type " + type->name + " is no value");
      return {};
    }
    const VariantInfo* variant = variantOf(*type, member.name.text);
    if (!variant) {
      error(member.name.span, "enum " + type->name + " has no variant " + member.name.text);
      return {};
    }
    // A variant with fields is made by a call, which goes through `lowerEnumConstruction`. Here
    // there are no arguments to fill them.
    if (!variant->fields.empty()) {
      error(member.span, "variant " + variant->name + " needs its fields");
      return {};
    }
    // A generic enum's type arguments are written or expected.
    CoreTypePtr made = type->selfType;
    if (!type->typeParameters.empty()) {
      auto written = writtenTypeArguments(member.receiver->as<syntax::Expression::Name>().typeArguments);
      if (!written) return {};
      // The expected type is stripped of nullability, so that an expected `Option<Int>?` still
      // gives `Option<Int>`. The value made is itself never null.
      CoreTypePtr plain = expected ? core::identity::CoreTypeRelations::nonNullable(expected) : nullptr;
      // Written arguments win over the expected type. With `Option<T>` and a variant without
      // fields, nothing else at this place could say what `T` is, hence the error when both fail.
      if (written->size() == type->typeParameters.size()) {
        made = applyArguments(type->selfType, *written);
      } else if (plain && userTypeOf(program_, plain) == type) {
        made = plain;
      } else {
        error(member.span, "the type arguments of " + type->name + " cannot be inferred here: write them");
        return {};
      }
    }
    // The reference must be filed under the index that `node(member.span)` hands out just below.
    // Nothing that takes a node may come between the two, or the entry would belong to another
    // expression.
    references_[nextNode_] = type->symbol;
    return {std::make_shared<const CoreExpression::EnumConstruct>(
                node(member.span), assembly::authoredReference(type->symbol), variant->name, runtimeType(made),
                std::vector<ir::CoreArgument>{}, made),
            made};
  }
  if (member.receiver && member.receiver->is<syntax::Expression::Super>()) {
    error(member.span, "super stands only before a method call");
    return {};
  }
  // The index is taken before the receiver is lowered, so the access is numbered ahead of the
  // nodes inside its receiver.
  std::int32_t index = node(member.span);
  Value receiver = lowerExpression(member.receiver.get(), nullptr);
  CoreTypePtr type = memberReceiverType(receiver, member.nullSafe, spanOf(member.receiver));
  if (!type) return {};
  if (TypeInfo* user = userTypeOf(program_, type)) {
    // Fields are looked for on aggregates alone. For an enum or interface value `field` stays null
    // and the access ends in the error below, as it does for a field that is not visible here.
    FieldInfo* field = user->isAggregate() ? findField(user, member.name.text) : nullptr;
    if (!field || !fieldVisible(*field)) {
      error(member.name.span, typeName(type) + " has no field " + member.name.text);
      return {};
    }
    // The field exists but its type is not known, so the result is an empty value without a
    // further message.
    if (!field->type) return {};
    CoreTypePtr seen = fieldTypeIn(*field, type);
    // `a?.x` with `x` of type `Int` has type `Int?`, since a null `a` yields null.
    CoreTypePtr result = member.nullSafe ? seen->asNullable() : seen;
    // A value with a type but no node means that lowering failed somewhere inside while the type
    // is still known. Enclosing expressions can go on checking against the type, but nothing is
    // built from it. The other methods here use the same form.
    if (!receiver.node) return {nullptr, result};
    return {std::make_shared<const CoreExpression::FieldRead>(index, receiver.node, fieldReference(*field),
                                                              member.nullSafe, result),
            result};
  }
  if (const auto* contract = contractOf(type)) {
    for (const auto& candidate : contract->members()) {
      // The kind is tested along with the name, so a builtin method read without a call is not
      // taken for a field.
      if (candidate.symbol().kind() != core::abi::BuiltinContracts::SymbolKind::FIELD ||
          candidate.symbol().name() != member.name.text) {
        continue;
      }
      // The contract's type is read with the receiver's type arguments. When that gives nothing,
      // the loop is left and the access is reported as an unknown field.
      CoreTypePtr result = builtinMemberType(candidate.symbol().type(), type);
      if (!result) break;
      if (member.nullSafe) result = result->asNullable();
      if (!receiver.node) return {nullptr, result};
      return {std::make_shared<const CoreExpression::Intrinsic>(index, candidate.intrinsic(), receiver.node,
                                                                std::vector<ir::CoreArgument>{}, std::nullopt,
                                                                std::vector<CoreTypePtr>{}, member.nullSafe, result),
              result};
    }
  }
  error(member.name.span, typeName(type) + " has no field " + member.name.text);
  return {};
}

// Prepares the type arguments for constructing a class or an enum variant. Writing none is valid
// and leaves them to inference from the arguments and `expected`. Writing some but not all is an
// error: one argument for a type with two parameters reports "takes 2 type arguments". An empty
// optional tells the caller to give up.
std::optional<BodyLowering::CallContext> BodyLowering::constructionContext(TypeInfo& type,
                                                                           const std::vector<syntax::TypePtr>& written,
                                                                           const CoreTypePtr& expected, Span span) {
  CallContext context;
  auto arguments = writtenTypeArguments(written);
  if (!arguments) return std::nullopt;
  if (!arguments->empty() && arguments->size() != type.typeParameters.size()) {
    std::size_t count = type.typeParameters.size();
    error(span, "type " + type.name + " takes " + std::to_string(count) + " type argument" + (count == 1 ? "" : "s"));
    return std::nullopt;
  }
  context.explicitArguments = *arguments;
  context.expected = expected;
  return context;
}

// Lowers `Type(...)` for a type of the program. The constructors are gathered before the arguments
// are lowered, because `lowerArguments` uses their parameters to type lambdas and literals.
// `choose` then picks one and `constructed` gives the type made, with its type arguments settled.
Value BodyLowering::lowerConstruction(const syntax::Expression::Call& call, TypeInfo& type,
                                      const syntax::Expression::Name& name, const CoreTypePtr& expected) {
  Span nameSpan = name.span;
  std::int32_t index = node(call.span);
  bool ok = true;
  std::vector<FunctionInfo*> candidates;
  for (FunctionInfo* constructor : type.constructors) {
    // Private constructors are candidates only while lowering inside the type itself. Elsewhere
    // they are left out, so overload choice never sees them.
    if (!constructor->isPrivate || self_ == &type) candidates.push_back(constructor);
  }
  auto context = constructionContext(type, name.typeArguments, expected, nameSpan);
  if (!context) return {};
  std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &*context);
  // Tested after the arguments are lowered, so mistakes inside the arguments of
  // `SomeInterface(...)` are reported as well.
  if (!type.isAggregate()) {
    error(nameSpan,
          (type.kind == TypeInfo::Kind::Enum ? "enum " : "interface ") + type.name + " cannot be constructed");
    return {};
  }
  auto chosen = choose(candidates, arguments, ok, type.name, nameSpan, &*context);
  if (!chosen) return {};
  CoreTypePtr made = constructed(type, *chosen);
  // An argument failed, yet a constructor was chosen. The type is still returned so that later
  // uses of the value can be checked.
  if (!ok) return {nullptr, made};
  // The call refers to the chosen constructor, not to the type, which the `Construct` node names
  // separately.
  references_[index] = chosen->function->symbol;
  return {std::make_shared<const CoreExpression::Construct>(
              index, assembly::authoredReference(type.symbol), assembly::authoredReference(chosen->function->symbol),
              runtimeType(made), callArguments(*chosen, arguments, call.span, false), made),
          made};
}

// Lowers `Type(...)` for a builtin type. Its type arguments come from the first source that has
// them: those written, those of the expected type, or the types of the arguments. The first two
// are known before the arguments are lowered and can help to type them; the third cannot.
Value BodyLowering::lowerBuiltinConstruction(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                                             const core::abi::BuiltinContracts::TypeDefinition& contract,
                                             const CoreTypePtr& expected) {
  std::int32_t index = node(call.span);
  bool ok = true;
  std::size_t count = contract.symbol().typeParameters().size();
  std::vector<CoreTypePtr> typeArguments;
  bool resolved = true;
  for (const auto& argument : name.typeArguments) {
    CoreTypePtr type = argument ? resolveType(program_, unit_, *argument) : nullptr;
    // A type that does not resolve is still pushed, as null, so the list keeps its written length.
    // `resolved` then keeps the list from being used.
    resolved = resolved && type;
    typeArguments.push_back(type);
  }
  // Without written type arguments, the expected type gives them.
  if (resolved && typeArguments.empty() && count > 0 && expected &&
      builtinName(expected) == std::string(contract.symbol().type().identity())) {
    // The matching builtin name above is what this unchecked `as<Declared>()` rests on, and it
    // also ensures that the arguments belong to the same constructor.
    typeArguments = expected->as<ir::CoreType::Declared>()->arguments();
  }
  // Makes the non-null type with the given arguments. It is needed twice: once early, if the
  // arguments are already known, and once for the final type.
  auto made = [&](const std::vector<CoreTypePtr>& arguments) -> CoreTypePtr {
    return std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::Builtin>(
            core::ids::BuiltinTypeId(std::string(contract.symbol().type().identity()))),
        arguments, static_cast<ir::CoreValueCategory>(contract.symbol().type().category()),
        ir::CoreNullability::NON_NULL);
  };
  // A type known before the arguments types the lambdas and literals among
  // them by its constructor's parameters, as a call's candidate does.
  std::deque<FunctionInfo> shapes;
  std::vector<FunctionInfo*> candidates;
  // A type without type parameters passes too, as 0 equals 0. For `Pair(1, "a")` with nothing
  // written or expected the sizes are 0 and 2, so no shape is made and the arguments are lowered
  // unaided.
  if (contract.constructor() && resolved && typeArguments.size() == count) {
    CoreTypePtr known = made(typeArguments);
    FunctionInfo& shape = shapes.emplace_back();
    shape.name = name.name.text;
    for (const auto& parameter : contract.constructor()->parameters()) {
      ParameterInfo info;
      info.name = parameter.name();
      // With `known` in hand the parameter types are concrete, so a lambda argument can take its
      // parameter types from here.
      info.type = builtinMemberType(parameter.type(), known);
      shape.parameters.push_back(std::move(info));
    }
    candidates.push_back(&shape);
  }
  // Without a shape a null pointer is passed, not an empty list of candidates.
  std::vector<Argument> arguments = lowerArguments(call, ok, candidates.empty() ? nullptr : &candidates);
  if (!contract.constructor()) {
    error(name.span, "type " + name.name.text + " cannot be constructed");
    return {};
  }
  // Unresolved type arguments end the construction only now, after the arguments have had their
  // own errors reported.
  if (!resolved) return {};
  const auto& parameters = contract.constructor()->parameters();
  if (typeArguments.empty() && count > 0) {
    // From the arguments (`Pair(1, "a")`).
    if (parameters.size() == count && arguments.size() == count) {
      for (std::size_t i = 0; i < count; ++i) {
        // An argument without a type cannot settle a type parameter, so the construction is
        // dropped quietly.
        if (!arguments[i].value.type) return {};
        typeArguments.push_back(arguments[i].value.type);
      }
    } else {
      error(name.span, "type " + name.name.text + " needs its type arguments here");
      return {};
    }
  }
  if (typeArguments.size() != count) {
    error(name.span, "type " + name.name.text + " takes " + std::to_string(count) + " type arguments");
    return {};
  }
  CoreTypePtr type = made(typeArguments);
  // Builtin constructors have no defaults here, so the counts must match exactly. The loop below
  // relies on this when it indexes `parameters` by argument.
  if (arguments.size() != parameters.size()) {
    error(name.span, "no function " + name.name.text + " accepts these arguments");
    return {};
  }
  std::vector<ir::CoreArgument> coreArguments;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].syntax->name) {
      error(arguments[i].syntax->span, "a builtin constructor takes positional arguments");
      return {};
    }
    // The parameter types are read again from the final type, since the early shape does not exist
    // when the type arguments were inferred.
    CoreTypePtr parameterType = builtinMemberType(parameters[i].type(), type);
    if (!expect(parameterType, arguments[i].value, arguments[i].syntax->span)) return {};
    // Each argument carries its position `i`, which is also its parameter's position because names
    // are refused above.
    if (arguments[i].value.node) coreArguments.emplace_back(arguments[i].value.node, static_cast<std::int32_t>(i));
  }
  if (!ok) return {nullptr, type};
  // The constructor is an intrinsic without a receiver. The runtime type goes along to tell it
  // which type arguments it builds with.
  return {std::make_shared<const CoreExpression::Intrinsic>(index, contract.constructor()->intrinsic(), nullptr,
                                                            std::move(coreArguments), runtimeType(type),
                                                            std::vector<CoreTypePtr>{}, false, type),
          type};
}

// The builtin counterpart of `typeNamed`. Locals, fields and the program's own types all come
// before a builtin of the same name, so declaring a type with a builtin's name takes the name
// over. A contract marked hidden is treated as if it did not exist.
const core::abi::BuiltinContracts::TypeDefinition* BodyLowering::builtinTypeNamed(
    const syntax::Expression* expression) {
  if (!expression || !expression->is<syntax::Expression::Name>()) return nullptr;
  const auto& name = expression->as<syntax::Expression::Name>();
  if (findLocal(name.name.text) || (self_ && findField(self_, name.name.text))) return nullptr;
  if (lookupType(program_, unit_, name.name.text)) return nullptr;
  const auto* contract = core::abi::BuiltinContracts::type(name.name.text);
  return contract && !contract->hidden() ? contract : nullptr;
}

// Lowers a call on the name of a builtin type, such as `Array.filled(...)`. Every type member of
// that name becomes a generic function shape, `choose` picks among them as for ordinary functions,
// and the result is an intrinsic without a receiver.
Value BodyLowering::lowerBuiltinTypeCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                                         const core::abi::BuiltinContracts::TypeDefinition& contract,
                                         const CoreTypePtr& expected) {
  const auto& typeName = member.receiver->as<syntax::Expression::Name>();
  const std::string& owner = typeName.name.text;
  const std::string& name = member.name.text;
  std::int32_t index = node(call.span);
  // The members are read with the type's own parameters standing for
  // themselves: a type member's `T` is the type's (`filled<T>` of
  // `Array<T>`), inferred at the call like a generic function's.
  const auto& parameters = contract.symbol().typeParameters();
  // Parameter `i` of the type is represented by a `Parameter` with index `i`. The shapes below
  // give their type parameters the same indices, and that is what ties an inferred argument to its
  // uses in the signature.
  std::vector<CoreTypePtr> own;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    own.push_back(
        std::make_shared<const ir::CoreType::Parameter>(static_cast<std::int32_t>(i), ir::CoreNullability::NON_NULL));
  }
  CoreTypePtr self = builtinType(contract, own);
  std::deque<FunctionInfo> shapes;
  std::vector<FunctionInfo*> candidates;
  std::vector<core::abi::IntrinsicId> intrinsics;
  for (const auto& candidate : contract.typeMembers()) {
    if (candidate.symbol().name() != name) continue;
    // `candidates` keeps the addresses of the shapes. A deque leaves existing elements in place
    // when one is added at the end; a vector could move them and break the pointers.
    FunctionInfo& shape = shapes.emplace_back();
    shape.name = name;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      TypeParameterInfo parameter;
      parameter.name = parameters[i].name();
      parameter.index = static_cast<std::int32_t>(i);
      shape.typeParameters.push_back(std::move(parameter));
    }
    for (const auto& parameter : candidate.symbol().parameters()) {
      ParameterInfo info;
      info.name = parameter.name();
      info.type = builtinMemberType(parameter.type(), self);
      // A shape whose signature cannot be read is flagged and kept, not dropped, so that
      // `candidates` and `intrinsics` stay in step.
      if (!info.type) shape.signatureOk = false;
      shape.parameters.push_back(std::move(info));
    }
    shape.returnType = builtinMemberType(candidate.symbol().type(), self);
    if (!shape.returnType) shape.signatureOk = false;
    candidates.push_back(&shape);
    intrinsics.push_back(candidate.intrinsic());
  }
  // Tested before the arguments are lowered, so an unknown member is reported without looking into
  // the arguments.
  if (candidates.empty()) {
    error(member.name.span, "type " + owner + " has no member " + name);
    return {};
  }
  // The arguments may stand on either side, as `Array<Int>.filled(...)` or
  // `Array.filled<Int>(...)`. Both name the same parameters, so only one place may have them.
  if (!typeName.typeArguments.empty() && !member.typeArguments.empty()) {
    error(member.span, "the type arguments of " + name + " are written twice");
    return {};
  }
  auto written = writtenTypeArguments(typeName.typeArguments.empty() ? member.typeArguments : typeName.typeArguments);
  if (!written) return {};
  // Writing none leaves them to inference. A partial list is refused.
  if (!written->empty() && written->size() != parameters.size()) {
    std::size_t count = parameters.size();
    error(spanOf(member.receiver),
          "type " + owner + " takes " + std::to_string(count) + " type argument" + (count == 1 ? "" : "s"));
    return {};
  }
  CallContext context;
  context.explicitArguments = *written;
  context.expected = expected;
  bool ok = true;
  std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &context);
  auto chosen = choose(candidates, arguments, ok, name, member.name.span, &context);
  if (!chosen) return {};
  // `seen` replaces the type's parameters in the declared return type with the arguments settled
  // for this call, so a return type of `Array<T>` becomes `Array<Int>`.
  CoreTypePtr result = chosen->seen(chosen->function->returnType);
  if (!ok) return {nullptr, result};
  // The chosen function is one of the pointers in `candidates`, so its offset there is also the
  // offset of its intrinsic. This holds because both vectors are pushed to once per shape.
  auto position = std::find(candidates.begin(), candidates.end(), chosen->function) - candidates.begin();
  return {
      std::make_shared<const CoreExpression::Intrinsic>(index, intrinsics[static_cast<std::size_t>(position)], nullptr,
                                                        callArguments(*chosen, arguments, call.span, false),
                                                        runtimeType(result), std::vector<CoreTypePtr>{}, false, result),
      result};
}

// Describes the methods of a builtin receiver so that the arguments of a call can be typed. The
// shapes carry parameters already read with the receiver's arguments, but no return type: they
// guide `lowerArguments`, while the choice itself is made at the end of `lowerMemberCall`.
void BodyLowering::builtinShapes(const CoreTypePtr& type, const std::string& name, std::deque<FunctionInfo>& shapes) {
  const auto* contract = contractOf(type);
  if (!contract) return;
  for (const auto& candidate : contract->members()) {
    const auto& symbol = candidate.symbol();
    // Methods with type parameters of their own are left to `genericBuiltinShapes`, since their
    // parameter types are not settled by the receiver alone.
    if (symbol.kind() != core::abi::BuiltinContracts::SymbolKind::METHOD || symbol.name() != name ||
        !symbol.typeParameters().empty()) {
      continue;
    }
    FunctionInfo& shape = shapes.emplace_back();
    shape.name = name;
    for (const auto& parameter : symbol.parameters()) {
      ParameterInfo info;
      info.name = parameter.name();
      info.type = builtinMemberType(parameter.type(), type);
      shape.parameters.push_back(std::move(info));
    }
  }
}

// Fills `shapes` and `intrinsics` in parallel when at least one method of the name is generic, and
// leaves both untouched otherwise. `lowerMemberCall` relies on both: it reads an empty `shapes` as
// "not generic" and finds the intrinsic by the shape's position. Both lists must therefore arrive
// empty.
void BodyLowering::genericBuiltinShapes(const core::abi::BuiltinContracts::TypeDefinition& contract,
                                        const std::string& name, std::deque<FunctionInfo>& shapes,
                                        std::vector<core::abi::IntrinsicId>& intrinsics) {
  auto named = [&](const auto& member) {
    return member.symbol().kind() == core::abi::BuiltinContracts::SymbolKind::METHOD && member.symbol().name() == name;
  };
  // Once one method of the name is generic, all of that name are read this
  // way, so that they are chosen among together.
  if (std::none_of(contract.members().begin(), contract.members().end(),
                   [&](const auto& member) { return named(member) && !member.symbol().typeParameters().empty(); })) {
    return;
  }
  // The receiver's parameters take the first indices and the method's own follow. For a type with
  // two parameters, a method's first own parameter has index 2, so the two sets cannot collide
  // within one signature.
  const auto receiverCount = static_cast<std::int32_t>(contract.symbol().typeParameters().size());
  for (const auto& candidate : contract.members()) {
    if (!named(candidate)) continue;
    const auto& symbol = candidate.symbol();
    FunctionInfo& shape = shapes.emplace_back();
    shape.name = name;
    for (std::size_t i = 0; i < symbol.typeParameters().size(); ++i) {
      TypeParameterInfo parameter;
      parameter.name = symbol.typeParameters()[i].name();
      parameter.index = receiverCount + static_cast<std::int32_t>(i);
      shape.typeParameters.push_back(std::move(parameter));
    }
    for (const auto& parameter : symbol.parameters()) {
      ParameterInfo info;
      info.name = parameter.name();
      info.type = builtinGenericMemberType(parameter.type(), contract, symbol);
      // As in `lowerBuiltinTypeCall`, an unreadable signature is flagged and the shape kept, so
      // the positions still match those of `intrinsics`.
      if (!info.type) shape.signatureOk = false;
      shape.parameters.push_back(std::move(info));
    }
    shape.returnType = builtinGenericMemberType(symbol.type(), contract, symbol);
    if (!shape.returnType) shape.signatureOk = false;
    intrinsics.push_back(candidate.intrinsic());
  }
}

// Lowers `Type.Name(...)` where the receiver names a type of the program. It is entered for
// classes and interfaces too, which end in the "has no member" error. The variant is presented as
// a constructor whose parameters are its fields, so arguments and type inference work as in
// `lowerConstruction`.
Value BodyLowering::lowerEnumConstruction(const syntax::Expression::Call& call, TypeInfo& type,
                                          const syntax::Expression::Member& member, const CoreTypePtr& expected) {
  std::int32_t index = node(call.span);
  bool ok = true;
  const auto& written = member.receiver->as<syntax::Expression::Name>().typeArguments;
  auto context = constructionContext(type, written, expected, member.receiver->span);
  if (!context) return {};
  FunctionInfo shape;
  // Kind and owner make the shape a constructor of the enum, the form in which `choose` and
  // `constructed` also receive real constructors.
  shape.callableKind = CallableKind::Constructor;
  shape.owner = &type;
  // With an unknown variant or a type that is no enum the shape simply has no parameters. The
  // arguments are still lowered against it, so their errors come out before the one about the
  // name.
  if (const VariantInfo* found = type.kind == TypeInfo::Kind::Enum ? variantOf(type, member.name.text) : nullptr) {
    shape.parameters = found->fields;
  }
  std::vector<FunctionInfo*> shapes{&shape};
  std::vector<Argument> arguments = lowerArguments(call, ok, &shapes, &*context);
  if (type.kind != TypeInfo::Kind::Enum) {
    error(member.span, "type " + type.name + " has no member " + member.name.text);
    return {};
  }
  const VariantInfo* variant = variantOf(type, member.name.text);
  if (!variant) {
    error(member.name.span, "enum " + type.name + " has no variant " + member.name.text);
    return {};
  }
  auto chosen = choose(shapes, arguments, ok, variant->name, member.name.span, &*context);
  if (!chosen) return {};
  CoreTypePtr made = constructed(type, *chosen);
  if (!ok) return {nullptr, made};
  // The reference is to the enum. The variant has no symbol here and is identified by its name in
  // the node.
  references_[index] = type.symbol;
  return {std::make_shared<const CoreExpression::EnumConstruct>(
              index, assembly::authoredReference(type.symbol), variant->name, runtimeType(made),
              callArguments(*chosen, arguments, call.span, false), made),
          made};
}

// Lowers `receiver.name(...)`. Type names, builtin type names and changes through a path are
// handed on first. A receiver value is then tried in this order: methods of its user type or
// builtin contract, extensions if neither has the name, and last the `toString` that every value
// has. With `givenReceiver` the caller supplies the receiver value, and the routes that depend on
// the receiver's syntax are skipped.
Value BodyLowering::lowerMemberCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                                    const CoreTypePtr& expected, const std::function<Value()>* givenReceiver) {
  if (!givenReceiver) {
    // Must come before the receiver is lowered, since a type name is no value and would fail as an
    // expression.
    if (TypeInfo* type = typeNamed(member.receiver.get())) return lowerEnumConstruction(call, *type, member, expected);
    if (const auto* contract = builtinTypeNamed(member.receiver.get())) {
      return lowerBuiltinTypeCall(call, member, *contract, expected);
    }
    if (auto changed = lowerChangeThroughPath(call, member, expected)) return *changed;
  }
  const std::string& name = member.name.text;
  bool isSuper = member.receiver && member.receiver->is<syntax::Expression::Super>();
  std::int32_t index = node(call.span);
  Value receiver;
  CoreTypePtr type;
  if (isSuper) {
    // `super` needs an enclosing method of a class with a parent. Constructors are excluded
    // although they have both.
    if (!self_ || !self_->parent || !current_ || current_->callableKind == CallableKind::Constructor) {
      error(member.receiver->span, "super stands only in methods of a class with a parent");
      return {};
    }
    // The object is still `this`; only its static type is the parent's. The search therefore
    // starts above the current class and passes over its own overrides.
    receiver = {thisRead(member.receiver->span), self_->parent->selfType};
    type = self_->parent->selfType;
  } else {
    receiver = givenReceiver ? (*givenReceiver)() : lowerExpression(member.receiver.get(), nullptr);
    // A null `type` means the receiver cannot be used. Lowering still goes on to the arguments
    // before it gives up, so that their errors are found in the same run.
    type = memberReceiverType(receiver, member.nullSafe, spanOf(member.receiver));
  }
  bool ok = true;
  // A value of a type parameter offers the members of its bound.
  CoreTypePtr view = boundView(type);
  TypeInfo* receiverType = userTypeOf(program_, view);
  std::vector<FunctionInfo*> methodCandidates;
  // For an enum the candidates stay empty, which leaves it extensions and `toString`.
  if (receiverType && receiverType->kind != TypeInfo::Kind::Enum) methodCandidates = methodsOf(receiverType, name);
  CallContext context;
  context.receiver = receiverType;
  context.receiverArguments = argumentsOf(view);
  auto written = writtenTypeArguments(member.typeArguments);
  if (!written) return {};
  context.explicitArguments = *written;
  // Any member of the name shuts extensions out, even when its parameters do not fit the
  // arguments. As `hasBuiltinMethod` answers true for `toString`, an extension of that name is not
  // considered for any receiver.
  if (type && !isSuper && methodCandidates.empty() && !hasBuiltinMethod(view, name)) {
    bool ambiguous = false;
    std::vector<FunctionInfo*> extensions;
    for (FunctionInfo* function : lookupFunctions(program_, unit_, name, member.name.span, ambiguous)) {
      if (function->extension) extensions.push_back(function);
    }
    if (ambiguous) return {};
    if (!extensions.empty()) return lowerExtensionCall(call, member, index, receiver, extensions, context);
  }
  // Private methods are called directly, not by dispatch. A null-safe call to one is built as an
  // explicit null test around a direct call. This route needs every candidate to be private; a
  // mixed set goes on below.
  if (type && member.nullSafe && !methodCandidates.empty() &&
      std::all_of(methodCandidates.begin(), methodCandidates.end(), [](const FunctionInfo* method) {
        return method->isPrivate && method->callableKind == CallableKind::Method;
      })) {
    return lowerNullSafeDirectCall(call, member, index, receiver, type, methodCandidates, context);
  }
  // A method's defaults take the receiver: a receiver that is `this` or a
  // local is read again for them; any other is kept in a local by a Let
  // around the call, so it is evaluated once.
  std::function<CoreExpressionPtr()> receiverRead;
  // -1 means that no Let is needed. `wrap` tests this same value.
  std::int32_t letLocal = -1;
  std::int32_t letIndex = -1;
  const syntax::Expression* receiverSyntax = member.receiver.get();
  if (receiverType && receiver.type) {
    bool defaults = std::any_of(methodCandidates.begin(), methodCandidates.end(), [](const FunctionInfo* method) {
      return std::any_of(method->parameters.begin(), method->parameters.end(),
                         [](const ParameterInfo& parameter) { return !parameter.defaultSymbol.empty(); });
    });
    Span at = spanOf(member.receiver);
    // These receivers have no side effects, so reading them again for each default is harmless and
    // needs no extra local. The function runs once per read and takes a new node index each time.
    if (isSuper || (receiverSyntax && receiverSyntax->is<syntax::Expression::This>())) {
      receiverRead = [this, at] { return thisRead(at); };
    } else if (const LocalVariable* local = receiverSyntax && receiverSyntax->is<syntax::Expression::Name>()
                                                ? findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text)
                                                : nullptr) {
      // The index is captured and not `local`, because lowering the arguments may add locals and
      // leave a pointer into their storage dangling.
      std::int32_t localIndex = local->index;
      receiverRead = [this, at, localIndex] {
        return std::make_shared<const CoreExpression::LocalRead>(node(at), localIndex, locals_[localIndex].type());
      };
    } else if (defaults) {
      // The Let becomes the outermost expression, so it keeps the index taken first and the call
      // inside gets a new one. From here on `index` means the call, which is also what
      // `references_` must be keyed by.
      letIndex = index;
      index = node(call.span);
      // The local has the receiver's full type, nullability included, because a null-safe call
      // must still be able to find null in it.
      letLocal = addLocal("$receiver", receiver.type, ir::CoreLocal::Kind::VARIABLE);
      CoreTypePtr held = receiver.type;
      receiverRead = [this, at, letLocal, held] {
        return std::make_shared<const CoreExpression::LocalRead>(node(at), letLocal, held);
      };
    }
  }
  Value initializer;
  if (letLocal >= 0) {
    // The original receiver moves into the Let and the call now reads `$receiver`. Were the node
    // left in both places, its side effects would run twice.
    initializer = receiver;
    receiver.node = receiverRead();
  }
  // The call built, in the Let that holds its receiver when there is one.
  auto wrap = [&](Value value) -> Value {
    // Without a Let the value passes unchanged. With one, a missing part leaves a type without a
    // node. The initializer has to be tested here: `receiver.node` was replaced by a read of the
    // local, so the checks below no longer notice a receiver that failed to lower.
    if (letLocal < 0 || !value.node || !initializer.node) return letLocal < 0 ? value : Value{nullptr, value.type};
    return {std::make_shared<const CoreExpression::Let>(letIndex, letLocal, initializer.node, value.node), value.type};
  };
  // A builtin receiver's members type the lambdas and literals among the
  // arguments; their shapes carry the receiver's arguments already, so no
  // call context applies to them. A member with type parameters of its own
  // is typed like a generic function's call instead: its shape keeps the
  // type's parameters, the context binds them to the receiver's arguments,
  // and the member's own are written or inferred.
  std::deque<FunctionInfo> shapes;
  std::vector<FunctionInfo*> builtinCandidates;
  std::vector<core::abi::IntrinsicId> genericIntrinsics;
  const auto* builtinContract = type && !receiverType ? contractOf(view) : nullptr;
  // Runs before `builtinShapes`, because an empty `shapes` afterwards is how `generic` is decided.
  if (builtinContract) genericBuiltinShapes(*builtinContract, name, shapes, genericIntrinsics);
  const bool generic = !shapes.empty();
  if (type && !receiverType && !generic) builtinShapes(view, name, shapes);
  // The addresses are collected once all shapes are in place.
  for (FunctionInfo& shape : shapes) builtinCandidates.push_back(&shape);
  if (generic) {
    const auto* declared = view->as<ir::CoreType::Declared>();
    // These bind the first indices of the shapes. On a `List<Int>`, index 0 is `Int`, and a
    // method's own parameter at index 1 is left to be written or inferred.
    if (declared) context.builtinReceiverArguments = declared->arguments();
    context.expected = expected;
  }
  std::vector<Argument> arguments = receiverType ? lowerArguments(call, ok, &methodCandidates, &context)
                                    : generic    ? lowerArguments(call, ok, &builtinCandidates, &context)
                                                 : lowerArguments(call, ok, &builtinCandidates);
  // The receiver's error has been dealt with and the arguments have been lowered, so there is
  // nothing more to learn from this call.
  if (!type) return {};
  // Makes the result of a null-safe call nullable: `Int` becomes `Int?`. Void has no nullable form
  // to yield and stays as it is, as does a missing type.
  auto nullable = [&](const CoreTypePtr& result) {
    return member.nullSafe && result && !isVoid(result) ? result->asNullable() : result;
  };
  if (generic) {
    // Overloads may differ in how many type parameters they have, so the limit is the largest
    // count among them. With overloads of 0 and 1, writing two arguments is refused here, and
    // writing one is left to `choose`.
    std::size_t most = 0;
    for (const FunctionInfo* shape : builtinCandidates) most = std::max(most, shape->typeParameters.size());
    if (context.explicitArguments.size() > most) {
      error(member.span, name + " takes " + std::to_string(most) + " type argument" + (most == 1 ? "" : "s"));
      return {};
    }
    auto chosen = choose(builtinCandidates, arguments, ok, name, member.name.span, &context);
    if (!chosen) return {};
    CoreTypePtr result = nullable(chosen->seen(chosen->function->returnType));
    if (!ok || !receiver.node) return {nullptr, result};
    // Offsets in `builtinCandidates` and `genericIntrinsics` agree because `genericBuiltinShapes`
    // fills both lists in one loop.
    auto position =
        std::find(builtinCandidates.begin(), builtinCandidates.end(), chosen->function) - builtinCandidates.begin();
    // A member that answers one of its type parameters (an annotation
    // reader) learns that type from its site, as a generic intrinsic does.
    std::optional<ir::CoreRuntimeType> produced;
    if (chosen->function->returnType && chosen->function->returnType->as<ir::CoreType::Parameter>()) {
      produced =
          runtimeType(core::identity::CoreTypeRelations::nonNullable(chosen->seen(chosen->function->returnType)));
    }
    return {std::make_shared<const CoreExpression::Intrinsic>(
                index, genericIntrinsics[static_cast<std::size_t>(position)], receiver.node,
                callArguments(*chosen, arguments, call.span, false), std::move(produced), std::vector<CoreTypePtr>{},
                member.nullSafe, result),
            result};
  }
  if (receiverType) {
    std::vector<FunctionInfo*>& candidates = methodCandidates;
    if (candidates.empty()) {
      // A user type that declares no `toString` still answers it through the intrinsic. With
      // arguments the call is an unknown method.
      if (name == "toString" && arguments.empty()) return toStringCall(index, receiver, member.nullSafe);
      error(member.name.span, typeName(type) + " has no method " + name);
      return {};
    }
    auto chosen = choose(candidates, arguments, ok, name, member.name.span, &context);
    if (!chosen) return {};
    FunctionInfo& target = *chosen->function;
    CoreTypePtr result = target.returnType ? nullable(chosen->seen(target.returnType)) : nullptr;
    // The return type may be unknown even though a method was chosen; then neither a node nor a
    // type can be given.
    if (!ok || !receiver.node || !target.returnType) return {nullptr, result};
    auto coreArguments = callArguments(*chosen, arguments, call.span, true, receiverRead);
    // An interface method has no body to name, so the call is identified by the signature's symbol
    // and resolved from the receiver at run time.
    if (target.callableKind == CallableKind::InterfaceMethod) {
      references_[index] = target.signatureSymbol;
      return wrap({std::make_shared<const CoreExpression::InterfaceCall>(
                       index, assembly::authoredReference(target.signatureSymbol), receiver.node,
                       std::move(coreArguments), runtimeTypes(chosen->ownArguments()), member.nullSafe, result),
                   result});
    }
    // A `super` call must go straight to the parent's method: by dispatch it would arrive at the
    // override it stands in and call itself without end. Private methods are not overridden, so
    // they are called directly too. All others are named by their slot's symbol, and `slot` must
    // be set for them.
    bool isVirtual = !isSuper && !target.isPrivate;
    const std::string& symbol = isVirtual ? target.slot->symbol : target.symbol;
    references_[index] = symbol;
    // The receiver's type arguments are passed with a direct call only; a virtual call leaves that
    // list empty.
    return wrap({std::make_shared<const CoreExpression::Call>(
                     index, assembly::authoredReference(symbol), receiver.node, std::move(coreArguments),
                     runtimeTypes(chosen->ownArguments()),
                     isVirtual ? std::vector<ir::CoreRuntimeType>{} : runtimeTypes(chosen->receiverArguments()),
                     isVirtual, member.nullSafe, result),
                 result});
  }
  if (const auto* contract = contractOf(type)) {
    bool named = false;
    // The first method that fits wins, so the order of the contract's members decides between
    // overloads that accept the same arguments.
    for (const auto& candidate : contract->members()) {
      const auto& symbol = candidate.symbol();
      if (symbol.kind() != core::abi::BuiltinContracts::SymbolKind::METHOD || symbol.name() != name) continue;
      // Remembers that the name exists, which separates "accepts no such arguments" from "has no
      // method" in the errors below.
      named = true;
      if (!symbol.typeParameters().empty() || symbol.parameters().size() != arguments.size()) continue;
      bool fits = true;
      std::vector<ir::CoreArgument> coreArguments;
      for (std::size_t i = 0; i < arguments.size() && fits; ++i) {
        // An argument may be named, but only with the name of the parameter at its own position:
        // names do not reorder anything here.
        if (arguments[i].syntax->name && arguments[i].syntax->name->text != symbol.parameters()[i].name()) fits = false;
        CoreTypePtr parameterType = builtinMemberType(symbol.parameters()[i].type(), type);
        // The error type takes any value (StringBuilder.append).
        if (parameterType && !assignable(parameterType, arguments[i].value.type)) fits = false;
        // Void is refused separately, because a parameter of the error type skips the test above
        // and would otherwise let it in.
        if (arguments[i].value.type && isVoid(arguments[i].value.type)) fits = false;
        coreArguments.emplace_back(arguments[i].value.node ? arguments[i].value.node : receiver.node,
                                   static_cast<std::int32_t>(i));
      }
      if (!fits) continue;
      CoreTypePtr result = nullable(builtinMemberType(symbol.type(), type));
      if (!result) break;
      // A changing method called on a temporary would alter a copy that nobody can read
      // afterwards. The type is still returned, so the surrounding expression is checked as usual.
      // A receiver given by the caller is not tested.
      if (receiver.node && !givenReceiver && changeWouldBeLost(*receiver.node, candidate.intrinsic())) {
        error(member.name.span, "a change to a temporary value would be lost: keep it in a local first");
        return {nullptr, result};
      }
      if (!ok || !receiver.node) return {nullptr, result};
      return {std::make_shared<const CoreExpression::Intrinsic>(index, candidate.intrinsic(), receiver.node,
                                                                std::move(coreArguments), std::nullopt,
                                                                std::vector<CoreTypePtr>{}, member.nullSafe, result),
              result};
    }
    if (named) {
      // When an argument has already failed, that may be the reason nothing fits, so no second
      // message is given.
      if (ok) error(member.name.span, "no function " + name + " accepts these arguments");
      return {};
    }
  }
  // Reached when the contract lists no `toString`, or when the type has no contract at all.
  if (name == "toString" && arguments.empty()) return toStringCall(index, receiver, member.nullSafe);
  error(member.name.span, typeName(type) + " has no method " + name);
  return {};
}

// Turns `a?.f()` into a switch on `a`: a binding case that holds the non-null value in `$receiver`
// and calls `f` on it, and a wildcard case for null. If `f` returns `Int`, the cases yield the
// call or null and the switch has type `Int?`. The receiver is evaluated once, as the switch's
// subject.
Value BodyLowering::lowerNullSafeDirectCall(const syntax::Expression::Call& call,
                                            const syntax::Expression::Member& member, std::int32_t index,
                                            const Value& receiver, const CoreTypePtr& type,
                                            const std::vector<FunctionInfo*>& candidates, const CallContext& context) {
  // `type` is the receiver's type without nullability, so the binding pattern below matches
  // exactly when the value is not null.
  std::int32_t local = addLocal("$receiver", type, ir::CoreLocal::Kind::VARIABLE);
  std::int32_t blockIndex = node(call.span);
  std::int32_t statementIndex = node(call.span);
  std::int32_t callIndex = node(call.span);
  auto read = std::make_shared<const CoreExpression::LocalRead>(node(spanOf(member.receiver)), local, type);
  // A receiver without a node makes the call fail from the start, yet the arguments are still
  // lowered and checked.
  bool ok = receiver.node != nullptr;
  std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &context);
  auto chosen = choose(candidates, arguments, ok, member.name.text, member.name.span, &context);
  if (!chosen) return {};
  FunctionInfo& target = *chosen->function;
  if (!target.returnType) return {};
  CoreTypePtr result = chosen->seen(target.returnType);
  bool yields = !isVoid(result);
  // A void method gives nothing to yield, so the switch itself is void, its call is a plain
  // statement and its null case is an empty block.
  CoreTypePtr switchType = yields ? result->asNullable() : voidType();
  Span at = spanOf(member.receiver);
  // Defaults that need the receiver read the bound local, which is in scope because the arguments
  // are built inside the binding case.
  auto coreArguments = callArguments(*chosen, arguments, call.span, true, [this, at, local, type] {
    return std::make_shared<const CoreExpression::LocalRead>(node(at), local, type);
  });
  std::int32_t elseIndex = node(call.span);
  std::vector<CoreStatementPtr> elseStatements;
  if (yields) {
    std::int32_t yieldIndex = node(call.span);
    elseStatements.push_back(std::make_shared<const CoreStatement::YieldStatement>(
        yieldIndex, std::make_shared<const CoreExpression::NullLiteral>(node(call.span), nullType())));
  }
  if (!ok) return {nullptr, switchType};
  // Filed under the call's own index; `index` belongs to the switch.
  references_[callIndex] = target.symbol;
  // The two false flags are for dispatch and null safety. The pattern has already ruled null out,
  // and a private method has no override to look for, so the receiver's type arguments are passed
  // along explicitly.
  auto direct = std::make_shared<const CoreExpression::Call>(
      callIndex, assembly::authoredReference(target.symbol), read, std::move(coreArguments),
      runtimeTypes(chosen->ownArguments()), runtimeTypes(chosen->receiverArguments()), false, false, result);
  CoreStatementPtr statement =
      yields ? CoreStatementPtr(std::make_shared<const CoreStatement::YieldStatement>(statementIndex, direct))
             : CoreStatementPtr(std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, direct));
  std::vector<ir::CoreSwitchCase> cases;
  // The binding case must come first, since the wildcard matches every value and would take the
  // non-null ones as well.
  cases.emplace_back(std::make_shared<const ir::CorePattern::Binding>(local, runtimeType(type)),
                     std::make_shared<const ir::CoreBlock>(blockIndex, std::vector<CoreStatementPtr>{statement}));
  cases.emplace_back(ir::CorePattern::Wildcard::instance(),
                     std::make_shared<const ir::CoreBlock>(elseIndex, std::move(elseStatements)));
  return {std::make_shared<const CoreExpression::Switch>(index, receiver.node, std::move(cases), switchType),
          switchType};
}

// Tells whether a builtin method of this name exists, whatever its parameters. `toString` counts
// for every type, even one without a contract, because `lowerMemberCall` can always fall back on
// the intrinsic.
bool BodyLowering::hasBuiltinMethod(const CoreTypePtr& type, const std::string& name) const {
  if (name == "toString") return true;
  const auto* contract = contractOf(type);
  if (!contract) return false;
  return std::any_of(contract->members().begin(), contract->members().end(), [&](const auto& member) {
    return member.symbol().kind() == core::abi::BuiltinContracts::SymbolKind::METHOD && member.symbol().name() == name;
  });
}

// Lowers a call to an extension function as a plain function call with the receiver put in front
// as its first argument. `value.f(1)` is thus chosen and checked like `f(value, 1)`, and the
// extension's type parameters can be inferred from the receiver.
Value BodyLowering::lowerExtensionCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                                       std::int32_t index, const Value& receiver,
                                       const std::vector<FunctionInfo*>& candidates, CallContext context) {
  if (member.nullSafe) {
    error(member.span, "an extension function cannot be called with ?.: test the value first");
    return {};
  }
  // An extension belongs to no type, so the receiver's type arguments must not be applied to its
  // signature. `context` is a copy, so the caller's own is unaffected.
  context.receiver = nullptr;
  context.receiverArguments.clear();
  // An `Argument` points to its syntax, but the receiver was not written as an argument. Its entry
  // is made here and kept in a member, so that it outlives this call. The span lets errors point
  // at the receiver.
  auto& synthetic = syntheticArguments_.emplace_back();
  synthetic.span = spanOf(member.receiver);
  Argument first{&synthetic, receiver, false};
  bool ok = receiver.node != nullptr;
  std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &context, &first);
  auto chosen = choose(candidates, arguments, ok, member.name.text, member.name.span, &context);
  if (!chosen) return {};
  FunctionInfo& target = *chosen->function;
  CoreTypePtr result = resultTypeOf(target, member.name.span);
  if (result) result = chosen->seen(result);
  // A result type that cannot be determined ends the call without a node, just as a failed
  // argument does.
  if (!ok || !result) return {nullptr, result};
  std::vector<ir::CoreArgument> coreArguments = callArguments(*chosen, arguments, call.span, true);
  references_[index] = target.symbol;
  // There is no receiver operand and no dispatch: the value is already among `coreArguments`.
  return {std::make_shared<const CoreExpression::Call>(index, assembly::authoredReference(target.symbol), nullptr,
                                                       std::move(coreArguments), runtimeTypes(chosen->ownArguments()),
                                                       std::vector<ir::CoreRuntimeType>{}, false, false, result),
          result};
}

// Builds the `toString` that works on any value through the intrinsic, for receivers without a
// method of that name. `x?.toString()` has type `String?`, and the null flag goes to the node so
// that null is passed through, not turned into text.
Value BodyLowering::toStringCall(std::int32_t index, const Value& receiver, bool nullSafe) {
  CoreTypePtr result = nullSafe ? stringType()->asNullable() : stringType();
  if (!receiver.node) return {nullptr, result};
  return {std::make_shared<const CoreExpression::Intrinsic>(index, core::abi::IntrinsicId::TO_STRING, receiver.node,
                                                            std::vector<ir::CoreArgument>{}, std::nullopt,
                                                            std::vector<CoreTypePtr>{}, nullSafe, result),
          result};
}

// Lowers a call without a written receiver, `f(...)`, to a method of the current type, with `this`
// as the receiver. The caller supplies the candidates and must be lowering inside a type, as
// `self_` is used without a test. No Let is needed as in `lowerMemberCall`, because `this` can be
// read any number of times.
Value BodyLowering::lowerThisCall(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                                  std::vector<FunctionInfo*> candidates) {
  std::int32_t index = node(call.span);
  CoreExpressionPtr receiver = thisRead(name.span);
  CallContext context;
  context.receiver = self_;
  context.receiverArguments = argumentsOf(self_->selfType);
  auto written = writtenTypeArguments(name.typeArguments);
  if (!written) return {};
  context.explicitArguments = *written;
  bool ok = true;
  std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &context);
  auto chosen = choose(candidates, arguments, ok, name.name.text, name.span, &context);
  if (!chosen) return {};
  FunctionInfo& target = *chosen->function;
  CoreTypePtr result = target.returnType ? chosen->seen(target.returnType) : nullptr;
  // Covers a failed argument and a chosen method whose return type is unknown; in the second case
  // the value has no type either.
  if (!ok || !result) return {nullptr, result};
  Span at = name.span;
  // Each default that needs the receiver gets its own read of `this`, with its own node index, so
  // no node is shared between arguments.
  auto coreArguments = callArguments(*chosen, arguments, call.span, true, [this, at] { return thisRead(at); });
  if (target.callableKind == CallableKind::InterfaceMethod) {
    references_[index] = target.signatureSymbol;
    return {std::make_shared<const CoreExpression::InterfaceCall>(
                index, assembly::authoredReference(target.signatureSymbol), receiver, std::move(coreArguments),
                runtimeTypes(chosen->ownArguments()), false, result),
            result};
  }
  // Calls on `this` are dispatched like any other, so an override in a subclass is reached even
  // from the parent's code. Private methods are named directly and get the receiver's type
  // arguments, as in `lowerMemberCall`.
  const std::string& symbol = target.isPrivate ? target.symbol : target.slot->symbol;
  references_[index] = symbol;
  return {std::make_shared<const CoreExpression::Call>(
              index, assembly::authoredReference(symbol), receiver, std::move(coreArguments),
              runtimeTypes(chosen->ownArguments()),
              target.isPrivate ? runtimeTypes(chosen->receiverArguments()) : std::vector<ir::CoreRuntimeType>{},
              !target.isPrivate, false, result),
          result};
}

}  // namespace vesk::compiler::semantic
