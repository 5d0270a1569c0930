/*
 * Supplies the checker's builtin types, answers simple questions about core types and turns types
 * into text. Boolean, String and CodePoint are built here once and then shared, while the other
 * scalars come from WellKnownTypes. The predicates, `builtinName`, `userTypeOf` and `typeName`
 * accept a null type, so a type that could not be determined can pass through them. A user type
 * carries just a link to its definition; its TypeInfo is found through the program's
 * `typesByReference`, keyed by the link's text, and both kinds of type text take source names from
 * there.
 */
#include <memory>
#include <string>

#include "compiler/semantic/semantic_model.hpp"
#include "runtime/core/identity/declaration_keys.hpp"

namespace vesk::compiler::semantic {

namespace {

// Makes a new object on each call, which is why the callers keep the result in a static. The id is
// the full dotted one, and the type has no arguments and is not nullable.
CoreTypePtr declaredBuiltin(const std::string& id, ir::CoreValueCategory category) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(id)),
      std::vector<CoreTypePtr>{}, category, ir::CoreNullability::NON_NULL);
}

// Null for a missing type, a user type and a type that is not declared at all. Nullability is not
// looked at, so `String?` passes as well. The pointer leads into the object that `type` owns and
// must not outlive it.
const ir::CoreType::Declared* builtinDeclared(const CoreTypePtr& type) {
  if (!type) return nullptr;
  const auto* declared = type->as<ir::CoreType::Declared>();
  if (!declared || declared->constructor()->kind() != ir::CoreTypeConstructor::Kind::BUILTIN) return nullptr;
  return declared;
}

}  // namespace

// The static is built on the first call, which C++ makes safe between threads, and later calls
// share that one object. The same holds for the next two functions.
CoreTypePtr booleanType() {
  static const CoreTypePtr type = declaredBuiltin("std.core.Boolean", ir::CoreValueCategory::VALUE);
  return type;
}
CoreTypePtr stringType() {
  static const CoreTypePtr type = declaredBuiltin("std.core.String", ir::CoreValueCategory::VALUE);
  return type;
}
CoreTypePtr codePointType() {
  static const CoreTypePtr type = declaredBuiltin("std.core.CodePoint", ir::CoreValueCategory::VALUE);
  return type;
}
CoreTypePtr integerType() { return ir::WellKnownTypes::integerType(); }
CoreTypePtr longType() { return ir::WellKnownTypes::longType(); }
CoreTypePtr doubleType() { return ir::WellKnownTypes::doubleType(); }
CoreTypePtr floatType() { return ir::WellKnownTypes::floatType(); }
CoreTypePtr voidType() { return ir::WellKnownTypes::voidType(); }
CoreTypePtr nullType() { return ir::WellKnownTypes::nullType(); }

// Matches the bare source name exactly, including case: "Integer" is found, "std.core.Integer" and
// "integer" are not. Null means that the name is no builtin scalar, so callers must test for it.
CoreTypePtr builtinScalarType(std::string_view name) {
  if (name == "Integer") return integerType();
  if (name == "Long") return longType();
  if (name == "Double") return doubleType();
  if (name == "Float") return floatType();
  if (name == "Boolean") return booleanType();
  if (name == "String") return stringType();
  if (name == "CodePoint") return codePointType();
  if (name == "Any") return ir::WellKnownTypes::anyType();
  if (name == "Number") return ir::WellKnownTypes::numberType();
  if (name == "Void") return voidType();
  return nullptr;
}

bool isVoid(const CoreTypePtr& type) {
  const auto* special = type ? type->as<ir::CoreType::Special>() : nullptr;
  return special && special->specialKind() == ir::CoreType::SpecialKind::VOID;
}

bool isNullType(const CoreTypePtr& type) {
  const auto* special = type ? type->as<ir::CoreType::Special>() : nullptr;
  return special && special->specialKind() == ir::CoreType::SpecialKind::NULL_;
}

// Gives the full id, such as "std.core.Integer", without arguments or nullability; empty when the
// type is not a builtin.
std::string builtinName(const CoreTypePtr& type) {
  const auto* declared = builtinDeclared(type);
  if (!declared) return {};
  return declared->constructor()->as<ir::CoreTypeConstructor::Builtin>()->id().value();
}

// `Integer?` is refused before its name is read, since `builtinName` would not show the
// difference. Number is not in the list: the four concrete types alone count.
bool isNumeric(const CoreTypePtr& type) {
  if (!type || type->isNullable()) return false;
  std::string name = builtinName(type);
  return name == "std.core.Integer" || name == "std.core.Long" || name == "std.core.Float" || name == "std.core.Double";
}

// Arguments and nullability play no part, so a generic class gives the same TypeInfo for each of
// its uses. Null covers a missing type, a builtin and a link that is not registered.
TypeInfo* userTypeOf(const Program& program, const CoreTypePtr& type) {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  if (!declared) return nullptr;
  const auto* user = declared->constructor()->as<ir::CoreTypeConstructor::User>();
  if (!user) return nullptr;
  auto found = program.typesByReference.find(user->definition()->toString());
  return found == program.typesByReference.end() ? nullptr : found->second;
}

// Without a program, user types appear as their link's text and type parameters as their index.
// Arguments, parameter types and return types are printed by recursion, as in `Map<String,
// Integer>?`.
std::string typeName(const CoreTypePtr& type, const Program* program) {
  if (!type) return "<error>";
  switch (type->kind()) {
    case ir::CoreType::Kind::DECLARED: {
      const auto& declared = *type->as<ir::CoreType::Declared>();
      std::string text;
      if (const auto* builtin = declared.constructor()->as<ir::CoreTypeConstructor::Builtin>()) {
        const std::string& id = builtin->id().value();
        // For "std.core.String" the last dot is at 8, so the text from 9 on is "String". With no
        // dot, npos + 1 wraps to 0 and the whole id stays.
        text = id.substr(id.rfind('.') + 1);
      } else {
        const auto& link = *declared.constructor()->as<ir::CoreTypeConstructor::User>()->definition();
        TypeInfo* info = program ? userTypeOf(*program, type) : nullptr;
        text = info ? info->name : link.toString();
      }
      if (!declared.arguments().empty()) {
        text += "<";
        for (std::size_t i = 0; i < declared.arguments().size(); ++i) {
          if (i > 0) text += ", ";
          text += typeName(declared.arguments()[i], program);
        }
        text += ">";
      }
      // Comes after the arguments so that the mark belongs to the whole type: `List<Integer>?`,
      // not `List?<Integer>`.
      if (declared.nullability() == ir::CoreNullability::NULLABLE) text += "?";
      return text;
    }
    case ir::CoreType::Kind::FUNCTION: {
      const auto& function = *type->as<ir::CoreType::Function>();
      std::string text = "(";
      for (std::size_t i = 0; i < function.parameterTypes().size(); ++i) {
        if (i > 0) text += ", ";
        text += typeName(function.parameterTypes()[i], program);
      }
      text += ") -> " + typeName(function.returnType(), program);
      // The outer parentheses keep a nullable function, `((Integer) -> Integer)?`, apart from one
      // that returns a nullable value, `(Integer) -> Integer?`.
      if (function.nullability() == ir::CoreNullability::NULLABLE) text = "(" + text + ")?";
      return text;
    }
    case ir::CoreType::Kind::PARAMETER: {
      const auto& parameter = *type->as<ir::CoreType::Parameter>();
      std::string suffix = parameter.nullability() == ir::CoreNullability::NULLABLE ? "?" : "";
      if (program) {
        // Searches from the back, so when two parameters in scope have the same index, the one
        // added later gives the name. With no match the index itself is shown, as in `$0`.
        for (auto scoped = program->typeScope.rbegin(); scoped != program->typeScope.rend(); ++scoped) {
          if ((*scoped)->index == parameter.index()) return (*scoped)->name + suffix;
        }
      }
      return "$" + std::to_string(parameter.index()) + suffix;
    }
    case ir::CoreType::Kind::REFERENCE: return "&" + typeName(type->as<ir::CoreType::Reference>()->target(), program);
    case ir::CoreType::Kind::SPECIAL:
      switch (type->as<ir::CoreType::Special>()->specialKind()) {
        case ir::CoreType::SpecialKind::VOID: return "Void";
        case ir::CoreType::SpecialKind::NULL_: return "null";
        case ir::CoreType::SpecialKind::DYNAMIC: return "Dynamic";
        case ir::CoreType::SpecialKind::EXISTENTIAL: return "?";
      }
  }
  return "<error>";
}

std::vector<ir::CoreTypeParameter> coreTypeParameters(const std::vector<TypeParameterInfo>& parameters) {
  std::vector<ir::CoreTypeParameter> result;
  for (const auto& parameter : parameters) {
    // The bound is wrapped explicitly so that a missing one becomes an empty optional, not an
    // optional holding a null pointer. The index is the parameter's own, not its position in this
    // list.
    result.emplace_back(parameter.index, parameter.bound ? std::optional<CoreTypePtr>(parameter.bound) : std::nullopt,
                        std::nullopt);
  }
  return result;
}

// DeclarationKeys lays out the text; this function only decides how a user type is named in it: by
// its source name when registered, by its link's text otherwise, and by nothing for a null link.
std::string keyTypeText(const Program& program, const CoreTypePtr& type) {
  return core::identity::DeclarationKeys::typeText(type, [&program](const core::ids::CoreDefinitionLinkPtr& link) {
    if (!link) return std::string();
    auto found = program.typesByReference.find(link->toString());
    return found == program.typesByReference.end() ? link->toString() : found->second->name;
  });
}

}  // namespace vesk::compiler::semantic
