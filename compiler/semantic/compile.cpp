// The declaration pass: parse every unit, build the package tables, check
// the imports and the signatures, then lower every body in source order.

#include "compiler/semantic/compile.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/frontend/parser.hpp"
#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/semantic_model.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/declaration_keys.hpp"

namespace vesk::compiler::semantic {

namespace {

using core::identity::DeclarationKeys;

// Asks only whether the modifier is present at least once. Callers that need its position, such as
// the override check on top-level functions, walk the modifier list themselves.
bool hasModifier(const syntax::Declaration& declaration, syntax::ModifierKind kind) {
  return std::any_of(declaration.modifiers.begin(), declaration.modifiers.end(),
                     [kind](const syntax::Modifier& modifier) { return modifier.kind == kind; });
}

// Finds or creates the part of a package that one module contributes. A package written in two
// modules has one PackageInfo with two parts, each with its own type and function tables, so equal
// names in different modules don't meet in one table.
PackagePart& packagePart(Program& program, const std::string& module, const std::string& package) {
  PackageInfo& info = program.packages[package];
  info.name = package;
  for (PackagePart* part : info.parts) {
    if (part->module == module) return *part;
  }
  // The part is owned by program.parts through a unique_ptr, while PackageInfo holds a raw
  // pointer. The part stays at its address when the vector grows, so that pointer and the returned
  // reference remain valid.
  program.parts.push_back(std::make_unique<PackagePart>());
  PackagePart* part = program.parts.back().get();
  part->module = module;
  info.parts.push_back(part);
  return *part;
}

// The written type parameters, numbered from `first`; their bounds are
// resolved with the signatures.
std::vector<TypeParameterInfo> declareTypeParameters(Program& program, UnitInfo& unit,
                                                     const std::vector<syntax::TypeParameter>& parameters,
                                                     std::size_t first) {
  std::vector<TypeParameterInfo> result;
  for (const auto& parameter : parameters) {
    bool twice = std::any_of(result.begin(), result.end(),
                             [&](const TypeParameterInfo& other) { return other.name == parameter.name.text; });
    // A repeated name is reported but still kept, so positions stay in step with the written list.
    // For <T, T, U> the result has three entries, and U keeps the index it would have had without
    // the mistake.
    if (twice) {
      program.error(unit, parameter.name.span, "type parameter " + parameter.name.text + " is declared twice");
    }
    TypeParameterInfo info;
    info.name = parameter.name.text;
    // The index is taken before the push, so result.size() is the position of this parameter. With
    // first = 2, which is a method of a type with two parameters, the method's own parameters get
    // 2, 3 and so on.
    info.index = static_cast<std::int32_t>(first + result.size());
    // Points into the syntax tree and is read again by resolveBounds, so the unit's parsed file
    // must outlive this record.
    info.syntax = &parameter;
    result.push_back(std::move(info));
  }
  return result;
}

// Resolves the bounds (in the scope the parameters are visible in): one
// interface type each.
void resolveBounds(Program& program, UnitInfo& unit, std::vector<TypeParameterInfo>& parameters) {
  for (auto& parameter : parameters) {
    if (!parameter.syntax || !parameter.syntax->bound) continue;
    CoreTypePtr bound = resolveType(program, unit, *parameter.syntax->bound);
    // A bound that did not resolve leaves the parameter without one, and the loop goes on to the
    // next parameter.
    if (!bound) continue;
    TypeInfo* target = userTypeOf(program, bound);
    // Three cases are refused here: a type that isn't one of the program's user types, a user type
    // that isn't an interface, and a nullable interface. The parameter then stays unbounded.
    if (!target || target->kind != TypeInfo::Kind::Interface || bound->isNullable()) {
      program.error(
          unit, parameter.syntax->bound->span,
          "the bound of " + parameter.name + " must be an interface type, found " + typeName(bound, &program));
      continue;
    }
    parameter.bound = bound;
  }
}

// Common constructor of all callables: it stores the record in program.functions, in order of
// creation, and hands back a reference. The later passes walk that list, so a callable made here
// takes part in signature resolution and lowering without further registration. The reference
// survives later additions because the vector holds unique_ptrs and not the records.
FunctionInfo& newCallable(Program& program, UnitInfo& unit, CallableKind kind, TypeInfo* owner, std::string name,
                          Span nameSpan, Span declarationSpan) {
  auto function = std::make_unique<FunctionInfo>();
  function->name = std::move(name);
  function->unit = &unit;
  function->callableKind = kind;
  function->owner = owner;
  function->nameSpan = nameSpan;
  function->declarationSpan = declarationSpan;
  program.functions.push_back(std::move(function));
  return *program.functions.back();
}

// Used for callables written as functions: top-level functions, methods and interface methods.
// Constructors go through newCallable directly and leave `syntax` null, which parameterListOf
// relies on to tell the forms apart.
FunctionInfo& newFunction(Program& program, UnitInfo& unit, const syntax::Declaration::Function& syntax,
                          CallableKind kind, TypeInfo* owner) {
  FunctionInfo& function = newCallable(program, unit, kind, owner, syntax.name.text, syntax.name.span, syntax.span);
  function.syntax = &syntax;
  function.isPrivate = hasModifier(syntax, syntax::ModifierKind::Private);
  function.extension = syntax.extension;
  function.isOverride = hasModifier(syntax, syntax::ModifierKind::Override);
  // Numbering continues after the owner's type parameters, so both lists share one index space.
  // For a method <R> in a type <K, V>, K is 0, V is 1 and R is 2. The owner's own list must
  // therefore be filled before its members are collected.
  function.typeParameters =
      declareTypeParameters(program, unit, syntax.typeParameters, owner ? owner->typeParameters.size() : 0);
  return function;
}

// Takes ownership of the field. On a duplicate name the first field wins: the newcomer is reported
// and destroyed on return, so a caller must not keep a pointer to it. The type's symbol must
// already be set, because the field key is derived from it.
void addField(Program& program, UnitInfo& unit, TypeInfo& type, std::unique_ptr<FieldInfo> field) {
  for (const auto& other : type.fields) {
    if (other->name == field->name) {
      program.error(unit, field->nameSpan, "field " + field->name + " is already declared in " + type.name);
      return;
    }
  }
  field->owner = &type;
  field->key = DeclarationKeys::field(type.symbol, field->name);
  // The initializer's symbol is built from the field key, so the key has to be assigned first. A
  // field without an initializer gets no such symbol.
  if (field->initializer) field->initializerSymbol = DeclarationKeys::initializer(field->key);
  type.fields.push_back(std::move(field));
}

// Whether the parser could not read the declaration's name (and reported
// it): such a declaration takes part in nothing further.
bool unnamed(const syntax::Declaration& declaration) {
  switch (declaration.kind()) {
    case syntax::Declaration::Kind::Aggregate:
      return declaration.as<syntax::Declaration::Aggregate>().name.text.empty();
    case syntax::Declaration::Kind::Enum: return declaration.as<syntax::Declaration::Enum>().name.text.empty();
    case syntax::Declaration::Kind::Interface:
      return declaration.as<syntax::Declaration::Interface>().name.text.empty();
    case syntax::Declaration::Kind::Function: return declaration.as<syntax::Declaration::Function>().name.text.empty();
    case syntax::Declaration::Kind::Field: return declaration.as<syntax::Declaration::Field>().name.text.empty();
    // A constructor has no name of its own to be missing, so it is kept.
    case syntax::Declaration::Kind::Constructor: return false;
  }
  return false;
}

// Gathers fields, methods and constructors without resolving a single type, since types in other
// units may not be registered yet. The primary constructor is handled before the body, so its
// fields come first in type.fields and, later, in the ordinals.
void collectMembers(Program& program, UnitInfo& unit, TypeInfo& type, const syntax::Declaration::Aggregate& syntax) {
  if (syntax.primaryConstructor) {
    FunctionInfo& primary = newCallable(program, unit, CallableKind::Constructor, &type, type.name, syntax.name.span,
                                        syntax.primaryConstructor->span);
    // This pointer marks the callable as a primary constructor. resolveSignature reads it to find
    // the parameter list and to allow val or var bindings on the parameters.
    primary.primaryParameters = &*syntax.primaryConstructor;
    type.constructors.push_back(&primary);
    // Counts all parameters, including those that don't become fields, so primaryIndex is the
    // argument position. For (val x, y, var z) the fields x and z get 0 and 2, not 0 and 1.
    std::int32_t position = 0;
    for (const auto& parameter : syntax.primaryConstructor->parameters) {
      if (parameter.binding != syntax::ParameterBinding::None && !parameter.name.text.empty()) {
        auto field = std::make_unique<FieldInfo>();
        field->name = parameter.name.text;
        field->isVar = parameter.binding == syntax::ParameterBinding::Var;
        field->isPrivate = std::any_of(parameter.modifiers.begin(), parameter.modifiers.end(),
                                       [](const auto& m) { return m.kind == syntax::ModifierKind::Private; });
        field->nameSpan = parameter.name.span;
        field->typeSyntax = parameter.type.get();
        field->primaryIndex = position;
        addField(program, unit, type, std::move(field));
      }
      ++position;
    }
  }
  for (const auto& member : syntax.members) {
    if (unnamed(*member)) continue;
    switch (member->kind()) {
      case syntax::Declaration::Kind::Field: {
        const auto& fieldSyntax = member->as<syntax::Declaration::Field>();
        auto field = std::make_unique<FieldInfo>();
        field->name = fieldSyntax.name.text;
        field->isVar = fieldSyntax.isVar;
        field->isPrivate = hasModifier(fieldSyntax, syntax::ModifierKind::Private);
        field->nameSpan = fieldSyntax.name.span;
        field->typeSyntax = fieldSyntax.type.get();
        field->initializer = fieldSyntax.initializer.get();
        // With neither a type nor an initializer there is nothing to take the field's type from.
        // The field is added all the same, so its name stays known and a later duplicate is still
        // noticed.
        if (!field->typeSyntax && !field->initializer) {
          program.error(unit, fieldSyntax.name.span, "field " + field->name + " needs a type or an initializer");
        }
        addField(program, unit, type, std::move(field));
        break;
      }
      case syntax::Declaration::Kind::Function: {
        const auto& functionSyntax = member->as<syntax::Declaration::Function>();
        // Reported but still collected as a method, so its signature and body go through the later
        // passes like those of its siblings.
        if (functionSyntax.extension)
          program.error(unit, functionSyntax.name.span, "an extension is declared at the top level");
        type.methods.push_back(&newFunction(program, unit, functionSyntax, CallableKind::Method, &type));
        break;
      }
      case syntax::Declaration::Kind::Constructor: {
        const auto& constructorSyntax = member->as<syntax::Declaration::Constructor>();
        // A constructor carries the type's name as its own. checkMemberOverloads compares names
        // first, so the equal names are what lets two constructors be compared by their
        // parameters.
        FunctionInfo& constructor =
            newCallable(program, unit, CallableKind::Constructor, &type, type.name,
                        Span{constructorSyntax.span.start, constructorSyntax.span.start + 11}, constructorSyntax.span);
        constructor.constructorSyntax = &constructorSyntax;
        constructor.isPrivate = hasModifier(constructorSyntax, syntax::ModifierKind::Private);
        type.constructors.push_back(&constructor);
        break;
      }
      default: program.error(unit, member->span, "types are declared at the top level only"); break;
    }
  }
  // A type that declares no constructor at all gets one here. It has no syntax of any kind
  // attached, so parameterListOf returns null for it and resolveSignature gives it the implicit
  // constructor key. One written or primary constructor is enough to suppress it.
  if (type.constructors.empty()) {
    FunctionInfo& implicit =
        newCallable(program, unit, CallableKind::Constructor, &type, type.name, syntax.name.span, syntax.name.span);
    type.constructors.push_back(&implicit);
  }
}

// Registers what one unit declares in the package tables, leaving names in types, bounds and
// supertypes unresolved. It must have run for every unit before resolveImports runs for the first
// one, because an import may name a declaration from a unit later in the list.
void collectDeclarations(Program& program, UnitInfo& unit) {
  for (const auto& declaration : unit.file->declarations) {
    if (unnamed(*declaration)) continue;
    switch (declaration->kind()) {
      case syntax::Declaration::Kind::Function: {
        const auto& syntax = declaration->as<syntax::Declaration::Function>();
        FunctionInfo& function = newFunction(program, unit, syntax, CallableKind::Function, nullptr);
        // The modifier list is walked again so that the error points at the word override itself.
        // The function is registered below regardless, so calls to it can still be found.
        if (function.isOverride) {
          for (const auto& modifier : syntax.modifiers) {
            if (modifier.kind == syntax::ModifierKind::Override) {
              program.error(unit, modifier.span, "override is only allowed on methods");
            }
          }
        }
        // Functions of one name gather in a vector as overloads. Whether two of them clash can't
        // be told until their parameter types are resolved, so that is left to checkOverloads.
        packagePart(program, unit.module, unit.package).functions[function.name].push_back(&function);
        break;
      }
      case syntax::Declaration::Kind::Aggregate:
      case syntax::Declaration::Kind::Enum:
      case syntax::Declaration::Kind::Interface: {
        auto type = std::make_unique<TypeInfo>();
        type->unit = &unit;
        type->syntax = declaration.get();
        type->isPrivate = hasModifier(*declaration, syntax::ModifierKind::Private);
        // Classes, values and annotations share this key kind. Only the enum and interface
        // branches below replace it.
        core::identity::DeclarationKind keyKind = core::identity::DeclarationKind::AGGREGATE;
        if (declaration->is<syntax::Declaration::Aggregate>()) {
          const auto& aggregate = declaration->as<syntax::Declaration::Aggregate>();
          type->name = aggregate.name.text;
          type->nameSpan = aggregate.name.span;
          type->kind = aggregate.aggregateKind == syntax::AggregateKind::Class   ? TypeInfo::Kind::Class
                       : aggregate.aggregateKind == syntax::AggregateKind::Value ? TypeInfo::Kind::Value
                                                                                 : TypeInfo::Kind::Annotation;
          // Only the Value kind is stored by value here; classes and annotations both have
          // identity.
          type->category =
              type->kind == TypeInfo::Kind::Value ? ir::CoreValueCategory::VALUE : ir::CoreValueCategory::IDENTITY;
          type->typeParameters = declareTypeParameters(program, unit, aggregate.typeParameters, 0);
        } else if (declaration->is<syntax::Declaration::Enum>()) {
          const auto& enumeration = declaration->as<syntax::Declaration::Enum>();
          type->name = enumeration.name.text;
          type->nameSpan = enumeration.name.span;
          type->kind = TypeInfo::Kind::Enum;
          type->category = ir::CoreValueCategory::VALUE;
          keyKind = core::identity::DeclarationKind::ENUM;
          type->typeParameters = declareTypeParameters(program, unit, enumeration.typeParameters, 0);
        } else {
          const auto& interface = declaration->as<syntax::Declaration::Interface>();
          type->name = interface.name.text;
          type->nameSpan = interface.name.span;
          type->kind = TypeInfo::Kind::Interface;
          type->category = ir::CoreValueCategory::POLYMORPHIC;
          keyKind = core::identity::DeclarationKind::INTERFACE;
          type->typeParameters = declareTypeParameters(program, unit, interface.typeParameters, 0);
        }
        // Everything below hangs on this symbol: the reference, the self type and, through
        // addField and resolveSignature, the keys of the members. It must be set before the
        // members are collected.
        type->symbol = DeclarationKeys::type(unit.documentKey, unit.package, keyKind, type->name);
        auto reference = assembly::authoredReference(type->symbol);
        // The self type takes the number of type parameters, so those must have been declared in
        // the branches above.
        type->selfType = ir::CoreDefinition::selfType(reference, type->typeParameters.size(), type->category);
        program.typesByReference[reference->toString()] = type.get();
        auto& types = packagePart(program, unit.module, unit.package).types;
        // emplace keeps the type that was declared first, so lookups by name go on finding that
        // one. The second type is reported but still moves into program.types, and its members are
        // checked too.
        if (!types.emplace(type->name, type.get()).second) {
          program.error(unit, type->nameSpan, "type " + type->name + " is already declared in this package");
        }
        // Taken before the move, since `type` is null afterwards. Moving a unique_ptr doesn't move
        // the object it owns, so this reference stays good.
        TypeInfo& info = *type;
        program.types.push_back(std::move(type));
        if (declaration->is<syntax::Declaration::Aggregate>()) {
          collectMembers(program, unit, info, declaration->as<syntax::Declaration::Aggregate>());
        } else if (declaration->is<syntax::Declaration::Interface>()) {
          for (const auto& member : declaration->as<syntax::Declaration::Interface>().members) {
            if (unnamed(*member)) continue;
            // Interfaces take functions alone; other members are reported and left out. Methods
            // with and without a body are both accepted here, and resolveSignature tells them
            // apart through hasDefault.
            if (!member->is<syntax::Declaration::Function>()) {
              program.error(unit, member->span, "an interface declares methods only");
              continue;
            }
            info.methods.push_back(&newFunction(program, unit, member->as<syntax::Declaration::Function>(),
                                                CallableKind::InterfaceMethod, &info));
          }
        } else {
          // Variant names must be unique within the enum. A repeat is dropped, so info.variants
          // can be shorter than the written list and the two can't be matched by index later. The
          // variants' fields are filled in by resolveMembers.
          std::set<std::string> names;
          for (const auto& variant : declaration->as<syntax::Declaration::Enum>().variants) {
            VariantInfo entry;
            entry.name = variant.name.text;
            entry.span = variant.name.span;
            if (!names.insert(entry.name).second) {
              program.error(unit, variant.name.span, "variant " + entry.name + " is already declared in " + info.name);
              continue;
            }
            info.variants.push_back(std::move(entry));
          }
        }
        break;
      }
      case syntax::Declaration::Kind::Field:
        program.error(unit, declaration->span, "fields are declared inside classes");
        break;
      case syntax::Declaration::Kind::Constructor:
        program.error(unit, declaration->span, "constructors are declared inside classes");
        break;
    }
  }
}

// Brings one name from a package into the unit. A type takes precedence: when a public type of
// that name exists, it is imported and functions of the same name are not. Private declarations
// are passed over, so a name with private declarations alone is reported as absent.
void importName(Program& program, UnitInfo& unit, const std::string& package, const syntax::Identifier& name,
                const std::vector<PackagePart*>& parts, std::map<std::string, std::string>& importedFrom) {
  std::vector<FunctionInfo*> functions;
  TypeInfo* type = nullptr;
  for (PackagePart* part : parts) {
    auto found = part->functions.find(name.text);
    if (found != part->functions.end()) {
      // Overloads are filtered one by one, so a name with one public and one private function
      // imports the public one.
      for (FunctionInfo* function : found->second) {
        if (!function->isPrivate) functions.push_back(function);
      }
    }
    auto foundType = part->types.find(name.text);
    if (foundType != part->types.end() && !foundType->second->isPrivate) type = foundType->second;
  }
  if (type) {
    auto previous = unit.importedTypes.find(name.text);
    // Importing the same type twice is harmless and passes. The error is for two different
    // TypeInfo records under one name, and then the first import stays in force.
    if (previous != unit.importedTypes.end() && previous->second != type) {
      program.error(unit, name.span, "type " + name.text + " is imported twice from different packages");
      return;
    }
    unit.importedTypes[name.text] = type;
    return;
  }
  if (functions.empty()) {
    program.error(unit, name.span, "package " + package + " has no public declaration " + name.text);
    return;
  }
  auto previous = importedFrom.find(name.text);
  // The package recorded last for this name is the same one, so its functions are already in the
  // set and adding them again would repeat each overload.
  if (previous != importedFrom.end() && previous->second == package) return;
  importedFrom[name.text] = package;
  // Functions, unlike types, may come from several packages under one name: they join one overload
  // set. Importing f from package a and f from package b leaves both as candidates.
  auto& set = unit.importedFunctions[name.text];
  set.insert(set.end(), functions.begin(), functions.end());
}

// Needs the package tables of all units. The map lives for one unit, since imports affect the unit
// that writes them and no other.
void resolveImports(Program& program, UnitInfo& unit) {
  std::map<std::string, std::string> importedFrom;
  for (const auto& import : unit.file->imports) {
    const auto& parts = import.path.parts;
    if (parts.empty()) continue;
    std::string package;
    // A single import ends in the declaration's name, so the last part isn't part of the package.
    // The path a.b.c gives package "a.b" and name c with Single, but package "a.b.c" with Group
    // and Wildcard.
    std::size_t packageLength = import.kind == syntax::ImportKind::Single ? parts.size() - 1 : parts.size();
    for (std::size_t i = 0; i < packageLength; ++i) package += (i > 0 ? "." : "") + parts[i].text;
    std::vector<PackagePart*> visible = visibleParts(program, unit, package);
    if (visible.empty()) {
      // A single import with a one-part path leaves no package parts. Indexing with packageLength
      // - 1 would then wrap around below zero, so the span of the whole import is used instead.
      Span span = packageLength > 0 ? parts.front().span.to(parts[packageLength - 1].span) : import.span;
      program.error(unit, span, "unknown package " + (package.empty() ? std::string("<empty>") : package));
      continue;
    }
    switch (import.kind) {
      case syntax::ImportKind::Single: importName(program, unit, package, parts.back(), visible, importedFrom); break;
      case syntax::ImportKind::Group:
        for (const auto& name : import.names) importName(program, unit, package, name, visible, importedFrom);
        break;
      case syntax::ImportKind::Wildcard:
        // A wildcard copies no names; it records the package for later lookups. Listing a package
        // once keeps a repeated wildcard from having it searched twice.
        if (std::find(unit.wildcardPackages.begin(), unit.wildcardPackages.end(), package) ==
            unit.wildcardPackages.end()) {
          unit.wildcardPackages.push_back(package);
        }
        break;
    }
  }
}

// The three sources are exclusive: each callable has at most one of these pointers set. Null means
// a constructor that was not written, which is different from an empty written list.
const syntax::ParameterList* parameterListOf(const FunctionInfo& function) {
  if (function.syntax) return &function.syntax->parameters;
  if (function.primaryParameters) return function.primaryParameters;
  if (function.constructorSyntax) return &function.constructorSyntax->parameters;
  return nullptr;
}

// Fills the parameters, the result type and the symbol of one callable. Errors clear signatureOk
// instead of ending the work, so that a symbol is built in every case. Types and their symbols
// must exist by now, because member keys start from the owner's symbol.
void resolveSignature(Program& program, FunctionInfo& function) {
  UnitInfo& unit = *function.unit;
  // An empty vector with static lifetime, so that the conditional below yields a reference to an
  // existing list with or without an owner.
  static const std::vector<TypeParameterInfo> none;
  TypeScope ownerScope(program, function.owner ? function.owner->typeParameters : none);
  // The owner's type parameters come into scope before the callable's own, and both are open when
  // the bounds are resolved. A method's bound can thus mention a type parameter of its type.
  TypeScope ownScope(program, function.typeParameters);
  resolveBounds(program, unit, function.typeParameters);
  const syntax::ParameterList* list = parameterListOf(function);
  bool constructor = function.callableKind == CallableKind::Constructor;
  std::vector<CoreTypePtr> parameterTypes;
  std::set<std::string> names;
  bool seenDefault = false;
  if (list) {
    for (const auto& parameter : list->parameters) {
      ParameterInfo info;
      info.name = parameter.name.text;
      info.syntax = &parameter;
      info.type = parameter.type ? resolveType(program, unit, *parameter.type) : nullptr;
      if (info.name.empty()) info.type = nullptr;  // its name could not be read, which was reported
      if (!info.type) function.signatureOk = false;
      // The type is cleared as well as reported, so later comparisons, which treat a null type as
      // no match, leave this callable out.
      if (info.type && isVoid(info.type)) {
        program.error(unit, parameter.type->span, "a parameter cannot have type Void");
        info.type = nullptr;
        function.signatureOk = false;
      }
      if (!names.insert(info.name).second) {
        program.error(unit, parameter.name.span, "parameter " + info.name + " is declared twice");
      }
      if (parameter.binding != syntax::ParameterBinding::None && !function.primaryParameters) {
        program.error(unit, parameter.name.span, "only primary constructor parameters can be fields");
      }
      // Applies to constructors alone. For (a, b = 1, c) the flag is set at b and the error lands
      // on c; (a, b = 1, c = 2) passes. The flag is updated after the test, so a parameter isn't
      // judged by its own default.
      if (constructor && seenDefault && !parameter.defaultValue) {
        program.error(unit, parameter.name.span, "defaulted constructor parameters must be the last ones");
      }
      seenDefault = seenDefault || parameter.defaultValue;
      // The key needs one entry per written parameter. An unresolved type is stood in for by the
      // dynamic type here alone; the ParameterInfo keeps its null type.
      parameterTypes.push_back(info.type ? info.type : ir::WellKnownTypes::dynamicType());
      function.parameters.push_back(std::move(info));
    }
  }
  if (constructor) {
    // Constructors have no result syntax to read and, when implicit or primary, no function syntax
    // at all, so the other branch must not run for them.
    function.returnType = voidType();
  } else {
    const auto& syntax = *function.syntax;
    if (syntax.returnType) {
      function.returnType = resolveType(program, unit, *syntax.returnType);
      if (!function.returnType) function.signatureOk = false;
    } else if (syntax.bodyKind == syntax::FunctionBodyKind::Expression) {
      // A top-level function with an expression body may omit its result type. It is marked
      // pending with returnType still null, and the signature counts as correct. Methods are
      // refused the same shortcut: `fun f() = 1` passes at top level but is an error inside a
      // class.
      if (function.callableKind == CallableKind::Function) {
        function.resultPending = true;
      } else {
        program.error(unit, syntax.name.span, "method " + function.name + " needs a written result type");
        function.signatureOk = false;
      }
    } else {
      // A block body or no body, without a written type, means Void.
      function.returnType = voidType();
    }
    if (syntax.bodyKind == syntax::FunctionBodyKind::None && function.callableKind != CallableKind::InterfaceMethod) {
      program.error(unit, syntax.name.span, "function " + function.name + " needs a body");
      function.signatureOk = false;
    }
    // True when any body was written. For an interface method this is what separates a default
    // implementation from a bare requirement, and it decides the symbol below.
    function.hasDefault = syntax.bodyKind != syntax::FunctionBodyKind::None;
    if (function.extension && function.parameters.empty()) {
      program.error(unit, syntax.name.span, "an extension function needs a receiver parameter");
      function.signatureOk = false;
    }
  }
  // Built from parameterTypes and not from function.parameters, since the latter may hold null
  // types.
  std::vector<std::string> texts;
  for (const auto& type : parameterTypes) texts.push_back(keyTypeText(program, type));
  std::string signature = DeclarationKeys::signature(function.name, texts);
  using core::identity::MemberKind;
  switch (function.callableKind) {
    case CallableKind::Function:
      function.symbol = DeclarationKeys::topLevel(unit.documentKey, unit.package,
                                                  core::identity::DeclarationKind::FUNCTION, function.name, signature);
      break;
    case CallableKind::Method:
      function.symbol = DeclarationKeys::member(function.owner->symbol, MemberKind::METHOD, function.name, signature);
      break;
    case CallableKind::InterfaceMethod:
      // An interface method has two identities. signatureSymbol names the requirement; symbol
      // names the code. With a body, symbol is the derived default body key; without one, both are
      // the same.
      function.signatureSymbol =
          DeclarationKeys::member(function.owner->symbol, MemberKind::INTERFACE_METHOD, function.name, signature);
      function.symbol =
          function.hasDefault ? DeclarationKeys::defaultBody(function.signatureSymbol) : function.signatureSymbol;
      break;
    case CallableKind::Constructor:
      function.symbol =
          list ? DeclarationKeys::member(function.owner->symbol, MemberKind::CONSTRUCTOR, function.name, signature)
               : DeclarationKeys::implicitConstructor(function.owner->symbol);
      break;
  }
  // Runs last because the keys of default values extend the callable's symbol. The same index
  // serves both lists, as the loop above adds exactly one ParameterInfo per written parameter.
  if (list) {
    for (std::size_t i = 0; i < function.parameters.size(); ++i) {
      if (list->parameters[i].defaultValue) {
        function.parameters[i].defaultSymbol =
            DeclarationKeys::argumentDefault(function.symbol, static_cast<std::int32_t>(i));
      }
    }
  }
}

// The launcher runs the program by calling the function `main` of the entry
// package with no arguments and no type arguments (and drops its result);
// it finds it by package and name alone, so every such function must be
// callable that way.
constexpr std::string_view kEntryPackage = "qorvex.cli";
constexpr std::string_view kEntryFunction = "main";

// Reads function.parameters, so it must run after resolveSignature; before that the list is empty
// and every function would pass. Methods, extensions and functions of other packages named main
// are left alone.
void checkEntry(Program& program, const FunctionInfo& function) {
  if (function.callableKind != CallableKind::Function || function.extension || function.name != kEntryFunction ||
      function.unit->package != kEntryPackage) {
    return;
  }
  if (!function.parameters.empty()) {
    program.error(*function.unit, function.nameSpan,
                  "the entry function main takes no parameters: the launcher calls it without arguments");
  }
  if (!function.typeParameters.empty()) {
    program.error(*function.unit, function.nameSpan,
                  "the entry function main takes no type parameters: the launcher calls it without type arguments");
  }
}

// The parent class and interfaces of a type; a cycle is reported once.
void resolveHeader(Program& program, TypeInfo& type) {
  // `state` drives the walk: 1 while a type's supertypes are being read, 2 once its header is
  // done, 3 when resolveMembers has taken it up. Reaching a type in state 1 again means that the
  // recursion has come back to it through its own supertypes.
  if (type.state >= 2) return;
  if (type.state == 1) {
    program.error(*type.unit, type.nameSpan, "type " + type.name + " inherits from itself");
    type.headerOk = false;
    return;
  }
  type.state = 1;
  UnitInfo& unit = *type.unit;
  TypeScope scope(program, type.typeParameters);
  resolveBounds(program, unit, type.typeParameters);
  const std::vector<syntax::SuperType>* supers = nullptr;
  // Aggregates and interfaces can name supertypes. For an enum `supers` stays null, so only its
  // type parameter bounds are resolved.
  if (const auto* aggregate = type.syntax->kind() == syntax::Declaration::Kind::Aggregate
                                  ? &type.syntax->as<syntax::Declaration::Aggregate>()
                                  : nullptr) {
    supers = &aggregate->superTypes;
  } else if (type.kind == TypeInfo::Kind::Interface) {
    supers = &type.syntax->as<syntax::Declaration::Interface>().superTypes;
  }
  if (supers) {
    for (const auto& super : *supers) {
      if (!super.type) continue;
      CoreTypePtr resolved = resolveType(program, unit, *super.type);
      if (!resolved) {
        type.headerOk = false;
        continue;
      }
      TypeInfo* target = userTypeOf(program, resolved);
      if (!target || resolved->isNullable()) {
        program.error(unit, super.type->span, typeName(resolved, &program) + " cannot be inherited from");
        type.headerOk = false;
        continue;
      }
      // The supertype's header is finished first, because its headerOk is read below. If that type
      // is still in state 1, this call reports the cycle and clears its flag.
      resolveHeader(program, *target);
      if (target->kind == TypeInfo::Kind::Interface) {
        if (super.arguments) program.error(unit, super.arguments->span, "an interface takes no constructor arguments");
        // Compares the interface and not its arguments, so naming Sink<Integer> and Sink<String>
        // on one type also counts as naming Sink twice.
        if (std::find(type.interfaces.begin(), type.interfaces.end(), target) != type.interfaces.end()) {
          program.error(unit, super.type->span, "interface " + target->name + " is named twice");
          continue;
        }
        // The two vectors grow together: entry k of interfaces is the declaration, and entry k of
        // interfaceTypes is the same supertype with its written arguments. Code that walks them by
        // one index depends on this.
        type.interfaces.push_back(target);
        type.interfaceTypes.push_back(resolved);
      } else if (type.kind == TypeInfo::Kind::Class && target->kind == TypeInfo::Kind::Class && !type.parent) {
        // A parent is linked only when its own header is sound. In a cycle A : B, B : A, the flag
        // of A is cleared first, so B gets no parent, its flag falls too, and A gets none either.
        // The parent chain therefore has an end, which the loops over `parent` in the later passes
        // count on.
        if (target->headerOk) {
          type.parent = target;
          type.parentType = resolved;
          type.parentSyntax = &super;
        } else {
          type.headerOk = false;
        }
      } else if (type.kind == TypeInfo::Kind::Interface) {
        program.error(unit, super.type->span, "an interface extends interfaces only");
      } else if (target->kind == TypeInfo::Kind::Class && type.kind == TypeInfo::Kind::Class) {
        // Reached by a second class after a parent has been set. This and the neighbouring errors
        // drop the supertype but leave headerOk alone, so the rest of the header stays in use.
        program.error(unit, super.type->span, "a class has at most one parent class");
      } else {
        program.error(unit, super.type->span, typeName(resolved, &program) + " cannot be inherited from");
      }
    }
  }
  type.state = 2;
}

// Empty for a null type, for a type that isn't a declared one and for a declared type without
// arguments. Callers read an empty list as "nothing to substitute", so a type without a parent
// needs no special case.
std::vector<CoreTypePtr> argumentsOfType(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  return declared ? declared->arguments() : std::vector<CoreTypePtr>{};
}

// Whether the parameters of `inherited` (read with `arguments` for its
// owner's type parameters) have the types of `own`.
bool sameTypes(const std::vector<ParameterInfo>& inherited, const std::vector<ParameterInfo>& own,
               const std::vector<CoreTypePtr>& arguments = {}) {
  if (inherited.size() != own.size()) return false;
  for (std::size_t i = 0; i < inherited.size(); ++i) {
    // An unresolved type matches nothing, not even another unresolved one, so a broken signature
    // doesn't go on to cause override errors.
    if (!inherited[i].type || !own[i].type) return false;
    // For put(T) inherited from Box<T> with arguments {Integer}, T is replaced and the comparison
    // is Integer against the own parameter. With no arguments the inherited type is compared as
    // written.
    CoreTypePtr seen =
        arguments.empty() ? inherited[i].type : inherited[i].type->substitute(ir::openListSubstitutions(arguments));
    if (!(*seen == *own[i].type)) return false;
  }
  return true;
}

// The interface method that `method` of `type` implements: a requirement of
// an interface that the type or one of its parent classes names, or of one
// of that interface's parents, with the parameter types the interface's
// arguments give it as `type` sees them; null when there is none.
FunctionInfo* implementedRequirement(TypeInfo& type, const FunctionInfo& method) {
  // Rewrites the arguments of a written supertype from the terms of the type that wrote it into
  // those of the starting type. Sink<T> written in Base<T>, with arguments {Integer}, gives
  // {Integer}.
  auto lifted = [](const CoreTypePtr& written, const std::vector<CoreTypePtr>& arguments) {
    std::vector<CoreTypePtr> result;
    for (const auto& argument : argumentsOfType(written)) {
      result.push_back(arguments.empty() ? argument : argument->substitute(ir::openListSubstitutions(arguments)));
    }
    return result;
  };
  // `classArguments`: the parameters of `current` as `type` names them.
  std::vector<CoreTypePtr> classArguments;
  // Shared by the whole walk, so an interface reached by several paths is examined once, with the
  // arguments of the first path. It also ends the walk should interfaces lead back to each other.
  std::set<TypeInfo*> seen;
  for (TypeInfo* current = &type; current; current = current->parent) {
    std::vector<std::pair<TypeInfo*, std::vector<CoreTypePtr>>> queue;
    for (std::size_t k = 0; k < current->interfaces.size() && k < current->interfaceTypes.size(); ++k) {
      queue.emplace_back(current->interfaces[k], lifted(current->interfaceTypes[k], classArguments));
    }
    // The queue grows while it is being read, hence the index in place of an iterator. Interfaces
    // named directly are looked at before their parents.
    for (std::size_t i = 0; i < queue.size(); ++i) {
      // `auto` copies the entry on purpose: emplace_back below may reallocate the queue, and
      // references into it would then dangle while `arguments` is still in use.
      auto [interface, arguments] = queue[i];
      if (!seen.insert(interface).second) continue;
      for (FunctionInfo* requirement : interface->methods) {
        if (requirement->name == method.name && sameTypes(requirement->parameters, method.parameters, arguments)) {
          return requirement;
        }
      }
      for (std::size_t k = 0; k < interface->interfaces.size() && k < interface->interfaceTypes.size(); ++k) {
        queue.emplace_back(interface->interfaces[k], lifted(interface->interfaceTypes[k], arguments));
      }
    }
    // Moves the view one class up. For C : Base<Integer>, the list is empty at C and becomes
    // {Integer} for Base, so an interface Sink<T> named by Base is read as Sink<Integer>.
    classArguments = lifted(current->parentType, classArguments);
  }
  return nullptr;
}

// Field types and ordinals, and the slots of the methods, parents first.
void resolveMembers(Program& program, TypeInfo& type) {
  // The state is raised before any work, so the recursion for parents and the loop over all types
  // together handle each type once. All headers and signatures must be resolved beforehand, since
  // overriding is decided by parameter types.
  if (type.state >= 3) return;
  type.state = 3;
  UnitInfo& unit = *type.unit;
  if (type.parent) resolveMembers(program, *type.parent);
  TypeScope scope(program, type.typeParameters);
  if (type.kind == TypeInfo::Kind::Enum) {
    for (const auto& variantSyntax : type.syntax->as<syntax::Declaration::Enum>().variants) {
      for (auto& variant : type.variants) {
        // Variants are paired with their syntax by the position of the name, because repeated
        // variants were dropped earlier. For A, A, B the list holds the first A and B, and the
        // second A finds no partner.
        if (variant.span.start != variantSyntax.name.span.start || !variantSyntax.fields) continue;
        std::set<std::string> names;
        for (const auto& parameter : variantSyntax.fields->parameters) {
          ParameterInfo field;
          field.name = parameter.name.text;
          field.syntax = &parameter;
          field.type = parameter.type && !field.name.empty() ? resolveType(program, unit, *parameter.type) : nullptr;
          if (field.type && isVoid(field.type)) {
            program.error(unit, parameter.type->span, "a field cannot have type Void");
            field.type = nullptr;
          }
          if (parameter.defaultValue)
            program.error(unit, parameter.defaultValue->span, "variant fields have no defaults");
          if (!names.insert(field.name).second) {
            program.error(unit, parameter.name.span, "field " + field.name + " is declared twice");
          }
          variant.fields.push_back(std::move(field));
        }
      }
    }
  }
  // Own fields are numbered after the inherited ones. With two fields in the parent (0 and 1), the
  // first own field gets 2, and a type with three own fields ends with fieldCount 5. The parent's
  // count must be final by now, which the recursive call above ensures.
  std::int32_t first = type.parent ? type.parent->fieldCount : 0;
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    FieldInfo& field = *type.fields[i];
    field.ordinal = first + static_cast<std::int32_t>(i);
    // A field declared by its initializer alone has no type syntax and keeps a null type here.
    if (field.typeSyntax) {
      field.type = resolveType(program, unit, *field.typeSyntax);
      if (field.type && isVoid(field.type)) {
        program.error(unit, field.typeSyntax->span, "a field cannot have type Void");
        field.type = nullptr;
      }
    }
    // Checks the whole parent chain, private fields included. The field keeps its ordinal in spite
    // of the error, so the numbering has no gaps.
    for (TypeInfo* parent = type.parent; parent; parent = parent->parent) {
      for (const auto& inherited : parent->fields) {
        if (inherited->name == field.name) {
          program.error(unit, field.nameSpan, "field " + field.name + " is already declared in " + parent->name);
        }
      }
    }
  }
  type.fieldCount = first + static_cast<std::int32_t>(type.fields.size());
  for (FunctionInfo* method : type.methods) {
    // Interface methods get no slot here; the slots concern the methods of classes and other
    // aggregates.
    if (method->callableKind != CallableKind::Method) continue;
    FunctionInfo* overridden = nullptr;
    // The parents' parameter types read with the arguments this type gives
    // them (`Box<Integer>`: a parameter of type T is an Integer here).
    std::vector<CoreTypePtr> arguments = argumentsOfType(type.parentType);
    CoreTypePtr overriddenResult;
    // Goes from the nearest parent upwards and stops at the first match, so the method is compared
    // with the version it would replace. Private methods of a parent can't be overridden and are
    // passed over.
    for (TypeInfo* parent = type.parent; parent && !overridden; parent = parent->parent) {
      for (FunctionInfo* candidate : parent->methods) {
        if (!candidate->isPrivate && candidate->name == method->name &&
            sameTypes(candidate->parameters, method->parameters, arguments)) {
          overridden = candidate;
          if (candidate->returnType) {
            // The result type needs the same substitution as the parameters: get() returning T in
            // Box<T> is expected to return Integer in a type that extends Box<Integer>.
            overriddenResult = arguments.empty()
                                   ? candidate->returnType
                                   : candidate->returnType->substitute(ir::openListSubstitutions(arguments));
          }
          break;
        }
      }
      // Carries the arguments one level up. For C : B<Integer> and B<T> : A<T>, the list is
      // {Integer} while B is read, and A's argument T becomes Integer before A is read. A fresh
      // vector is needed because the old list is still the source of the substitution.
      std::vector<CoreTypePtr> lifted;
      for (const auto& argument : argumentsOfType(parent->parentType)) {
        lifted.push_back(arguments.empty() ? argument : argument->substitute(ir::openListSubstitutions(arguments)));
      }
      arguments = std::move(lifted);
    }
    // A private method leaves here without a slot, even if a parent has a method of the same name
    // and parameters.
    if (method->isPrivate) {
      if (method->isOverride) program.error(unit, method->nameSpan, "a private method cannot override");
      continue;
    }
    if (overridden) {
      if (!method->isOverride) {
        program.error(
            unit, method->nameSpan,
            "method " + method->name + " overrides a method of " + overridden->owner->name + ": write override");
      } else if (method->returnType && overriddenResult && !(*method->returnType == *overriddenResult)) {
        program.error(unit, method->nameSpan,
                      "method " + method->name + " must return " + typeName(overriddenResult, &program) +
                          " like the method it overrides");
      }
      // The slot is the method that first introduced the signature. With f in A, B and C, each
      // overriding the last, B.f takes A.f as its slot, and C.f, which finds B.f, takes A.f too.
      // This works because parents are processed first.
      method->slot = overridden->slot ? overridden->slot : overridden;
    } else {
      // Implementing an interface method (also one whose default a parent
      // inherits) is not overriding: it is written without override.
      if (method->isOverride) {
        // The extra search serves the message alone: it tells a needless override on an interface
        // implementation from one that matches nothing.
        if (const FunctionInfo* requirement = implementedRequirement(type, *method)) {
          program.error(unit, method->nameSpan,
                        "method " + method->name + " implements " + requirement->owner->name + "." + requirement->name +
                            ": write it without override");
        } else {
          program.error(unit, method->nameSpan, "method " + method->name + " overrides nothing");
        }
      }
      // A method that overrides nothing opens a slot of its own, also after the errors above.
      method->slot = method;
    }
  }
}

// The relations over the program's own type headers, so that the checker
// answers assignability between user types with the runtime's own rules.
void buildRelations(Program& program) {
  std::vector<ir::CoreDefinitionRecord> records;
  for (const auto& type : program.types) {
    // Types with a broken header are left out, so the relations hold none of their supertypes.
    // resolveHeader must have run for all types, as the parent and interface types come from
    // there.
    if (!type->headerOk) continue;
    ir::CoreNominalTypeKey key(core::source::ModuleCoordinate(type->unit->unit->coordinate.module()),
                               type->unit->package, type->name, ir::CoreVisibility::PUBLIC, std::nullopt);
    ir::CoreDefinitionPtr definition;
    const std::vector<CoreTypePtr>& interfaces = type->interfaceTypes;
    std::vector<ir::CoreTypeParameter> parameters = coreTypeParameters(type->typeParameters);
    if (type->kind == TypeInfo::Kind::Interface) {
      definition = std::make_shared<const ir::CoreDefinition::Interface>(
          key, parameters, interfaces, std::vector<core::ids::DefinitionReferencePtr>{});
    } else if (type->kind == TypeInfo::Kind::Enum) {
      definition =
          std::make_shared<const ir::CoreDefinition::Enum>(key, parameters, std::vector<ir::CoreEnumVariant>{});
    } else {
      std::vector<ir::CoreConformance> conformances;
      // The records describe headers only: conformances without witnesses here, and elsewhere no
      // fields, methods or variants. That suffices for questions of assignability, which rest on
      // parents and interfaces.
      for (const auto& interface : interfaces) conformances.emplace_back(interface, std::vector<ir::CoreWitness>{});
      std::optional<CoreTypePtr> parent;
      if (type->parent) parent = type->parentType;
      definition = std::make_shared<const ir::CoreDefinition::Aggregate>(
          key, ir::CoreAggregateKind::CLASS, type->category, parameters, parent, 0, std::vector<ir::CoreField>{},
          std::vector<ir::CoreMethodDispatch>{}, std::vector<core::ids::DefinitionReferencePtr>{}, conformances);
    }
    records.emplace_back(assembly::authoredId(type->symbol), definition);
  }
  program.relations = core::identity::CoreTypeRelations(records);
}

bool sameParameterTypes(const FunctionInfo& a, const FunctionInfo& b) {
  if (a.parameters.size() != b.parameters.size()) return false;
  for (std::size_t i = 0; i < a.parameters.size(); ++i) {
    const auto& x = a.parameters[i].type;
    const auto& y = b.parameters[i].type;
    // Unresolved types count as different. Two empty parameter lists count as the same.
    if (!x || !y || !(*x == *y)) return false;
  }
  return true;
}

// Compares each member with the earlier ones and stops at the first match, so three identical
// methods give two errors, on the second and the third. Results aren't compared: two methods that
// differ in their result type alone still clash.
void checkMemberOverloads(Program& program, const std::vector<FunctionInfo*>& members, const char* what) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const FunctionInfo& a = *members[j];
      const FunctionInfo& b = *members[i];
      if (a.name != b.name || !a.signatureOk || !b.signatureOk || !sameParameterTypes(a, b)) continue;
      program.error(*b.unit, b.nameSpan,
                    std::string(what) + " " + b.name + " is already declared with the same parameter types");
      break;
    }
  }
}

void checkOverloads(Program& program) {
  for (const auto& type : program.types) {
    checkMemberOverloads(program, type->methods, "method");
    checkMemberOverloads(program, type->constructors, "constructor");
  }
  for (const auto& part : program.parts) {
    for (const auto& [name, functions] : part->functions) {
      for (std::size_t i = 0; i < functions.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          const FunctionInfo& a = *functions[j];
          const FunctionInfo& b = *functions[i];
          // A private function is seen in its own unit alone, so it doesn't clash with a function
          // of another unit. Two functions of the same unit are compared whether private or not.
          if ((a.isPrivate || b.isPrivate) && a.unit != b.unit) continue;
          if (!a.signatureOk || !b.signatureOk || !sameParameterTypes(a, b)) continue;
          program.error(*b.unit, b.nameSpan, "function " + name + " is already declared with the same parameter types");
          break;
        }
      }
    }
  }
}

}  // namespace

// Runs the passes over the whole workspace, each finished for all units before the next begins,
// with Program as their shared state. Source errors go to the sink and don't stop the run, so one
// call can report problems from several passes.
std::optional<assembly::AuthoredProgram> compileWorkspace(const modules::Workspace& workspace, DiagnosticSink& sink) {
  Program program(sink);
  for (const auto& module : workspace.modules) {
    const std::string& name = module.coordinate.name();
    if (module.declaration.binding) program.bindingModules.insert(name);
    auto& visible = program.visibleModules[name];
    // A module sees itself, the standard library and the dependencies it declares. The
    // dependencies of those dependencies aren't added here.
    visible.insert(name);
    visible.insert(std::string(modules::kStandardLibraryModule));
    for (const auto& dependency : module.declaration.dependencies) visible.insert(dependency.name);
    for (const auto& source : module.sources) {
      if (source.kind != FileKind::Source) continue;
      auto unit = std::make_unique<UnitInfo>();
      // A pointer into the workspace, which must stay unchanged while the program is being
      // compiled.
      unit->unit = &source;
      unit->module = name;
      unit->documentKey = core::identity::DeclarationKeys::document(source.coordinate);
      unit->file = parseFile(source.text, FileKind::Source, sink);
      // A file without a package line keeps an empty package name.
      if (unit->file->package) unit->package = unit->file->package->name.text();
      program.output.documents.push_back(source.document);
      program.units.push_back(std::move(unit));
    }
  }
  // Imports look up names in the tables of any unit, so collecting and importing can't be merged
  // into one loop.
  for (auto& unit : program.units) collectDeclarations(program, *unit);
  for (auto& unit : program.units) resolveImports(program, *unit);
  // Follows the imports, since supertypes are written with names that an import may bring in.
  for (auto& type : program.types) resolveHeader(program, *type);
  buildRelations(program);
  for (auto& function : program.functions) resolveSignature(program, *function);
  for (const auto& function : program.functions) checkEntry(program, *function);
  // Overrides are found by comparing resolved parameter types, so this needs every signature,
  // including those of parents declared later in the source.
  for (auto& type : program.types) resolveMembers(program, *type);
  checkOverloads(program);
  // Annotations come first: lowering puts their interceptors on the fields
  // and parameters.
  try {
    lowerAnnotations(program);
  } catch (const core::Failure& failure) {
    // The failure has no single declaration to blame, so it is placed at the start of the first
    // unit. With no units there is no place to report it.
    if (!program.units.empty()) {
      program.error(*program.units.front(), Span{}, "internal compiler error: " + failure.toString());
    }
  }
  for (auto& type : program.types) {
    // Caught per type, so one failure doesn't keep the remaining types from being lowered.
    // Exceptions other than core::Failure pass through to the caller.
    try {
      lowerType(program, *type);
    } catch (const core::Failure& failure) {
      program.error(*type->unit, type->nameSpan, "internal compiler error: " + failure.toString());
    }
  }
  for (auto& function : program.functions) {
    try {
      lowerFunction(program, *function);
    } catch (const core::Failure& failure) {
      // A core record refused what the lowering built: a fault of the
      // compiler, reported at the declaration rather than crashing.
      program.error(*function->unit, function->nameSpan, "internal compiler error: " + failure.toString());
    }
  }
  collectProviders(program);
  collectHostCallKeys(program);
  // Checked once, at the end. The parser writes to the same sink, so a syntax error withholds the
  // output as well, even where the later passes went through.
  if (sink.hasErrors()) return std::nullopt;
  // `output` is a member of a local and not a local itself, so without std::move it would be
  // copied.
  return std::move(program.output);
}

}  // namespace vesk::compiler::semantic
