// Calls of the intrinsic functions: the standard library's `__name(...)`,
// the host calls `__jarInvokeN` / `__jarInvokeVoidN` of binding modules and
// the built-in functions `require` and `classOf`. Each is checked against its
// row of the intrinsic function table (for the host calls, a row of their
// own) as a call of a function with that signature would be, and lowers to
// Intrinsic(<the row's id>).

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/parser.hpp"
#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/body_lowering.hpp"
#include "compiler/semantic/lowering.hpp"
#include "runtime/core/ir/expression.hpp"

namespace vesk::compiler::semantic {

using core::abi::IntrinsicFunctions;

namespace {

// The most values a host call passes (the receiver counted).
constexpr int kMaxHostCallValues = 6;

// Marks the two ids whose calls carry a key. lowerIntrinsicCall asks this to decide whether the
// call needs a literal key and the exception type.
bool isHostCall(core::abi::IntrinsicId id) {
  return id == core::abi::IntrinsicId::JAR_INVOKE || id == core::abi::IntrinsicId::JAR_INVOKE_VOID;
}

// The rows of the host calls: `__jarInvokeN<R, A0, ...>(call: String, arg0:
// A0, ...): R` and `__jarInvokeVoidN<A0, ...>(...): Void`. Each value has a
// type parameter of its own, so any guest value (a function included) may
// stand there; the result's type argument is written first.
const IntrinsicFunctions::Function* hostCallRow(std::string_view name) {
  // Built once, on the first lookup, and not changed afterwards, so the pointers handed out stay
  // valid for the rest of the run. The transparent comparator lets a string_view be looked up
  // without making a string of it.
  static const std::map<std::string, IntrinsicFunctions::Function, std::less<>> rows = [] {
    std::map<std::string, IntrinsicFunctions::Function, std::less<>> made;
    for (bool isVoid : {false, true}) {
      for (int count = 0; count <= kMaxHostCallValues; ++count) {
        // The two loops make fourteen rows, from __jarInvoke0 to __jarInvoke6 and from
        // __jarInvokeVoid0 to __jarInvokeVoid6. A higher count has no row here, so such a name
        // falls through to the general intrinsic table.
        std::string rowName = (isVoid ? "__jarInvokeVoid" : "__jarInvoke") + std::to_string(count);
        std::vector<std::string> typeParameters;
        if (!isVoid) typeParameters.emplace_back("R");
        std::vector<IntrinsicFunctions::Parameter> parameters{{"call", "String"}};
        for (int i = 0; i < count; ++i) {
          typeParameters.push_back("A" + std::to_string(i));
          parameters.emplace_back("arg" + std::to_string(i), "A" + std::to_string(i));
        }
        // The text must agree with the two lists, because intrinsicSignature parses it instead of
        // reading them. A count of 2 gives `__jarInvoke2<R, A0, A1>(call: String, arg0: A0, arg1:
        // A1): R`. With no type parameters the angle brackets are left out, as in
        // `__jarInvokeVoid0(call: String): Void`.
        std::string signature = rowName;
        for (std::size_t i = 0; i < typeParameters.size(); ++i) {
          signature += (i == 0 ? "<" : ", ") + typeParameters[i];
        }
        if (!typeParameters.empty()) signature += ">";
        signature += "(";
        for (std::size_t i = 0; i < parameters.size(); ++i) {
          signature += (i == 0 ? "" : ", ") + parameters[i].name() + ": " + parameters[i].type();
        }
        std::string result = isVoid ? "Void" : "R";
        signature += "): " + result;
        // The lists are moved away here, so the signature text has to be complete before this
        // point.
        made.emplace(rowName, IntrinsicFunctions::Function(
                                  rowName, std::move(typeParameters), std::move(parameters), std::move(result),
                                  isVoid ? core::abi::IntrinsicId::JAR_INVOKE_VOID : core::abi::IntrinsicId::JAR_INVOKE,
                                  std::move(signature)));
      }
    }
    return made;
  }();
  auto found = rows.find(name);
  return found == rows.end() ? nullptr : &found->second;
}

}  // namespace

// Decides which row a `__name` call means and whether the calling unit may use it, then leaves the
// checking and lowering to lowerIntrinsicCall. Each refusal reports an error at the name and
// returns an empty Value, with neither node nor type.
Value BodyLowering::lowerLibraryIntrinsicCall(const syntax::Expression::Call& call,
                                              const syntax::Expression::Name& name, const CoreTypePtr& expected) {
  if (const IntrinsicFunctions::Function* row = hostCallRow(name.name.text)) {
    // Three kinds of unit may make host calls: those of the standard library, those of a binding
    // module, and units marked as generated bindings whatever their module is.
    if (unit_.module != modules::kStandardLibraryModule && !program_.bindingModules.contains(unit_.module) &&
        !unit_.unit->generatedBinding) {
      error(name.span, "intrinsic " + name.name.text + " is only for binding modules");
      return {};
    }
    return lowerIntrinsicCall(call, name, *row, expected);
  }
  const IntrinsicFunctions::Function* row = IntrinsicFunctions::find(name.name.text);
  // A built-in row is refused on this path and reported like a name that has no row. This comes
  // before the module test, so a misspelt intrinsic is called unknown in every module.
  if (!row || row->builtin()) {
    error(name.span, "unknown intrinsic " + name.name.text);
    return {};
  }
  if (unit_.module != modules::kStandardLibraryModule) {
    error(name.span, "intrinsic " + name.name.text + " is only for the standard library");
    return {};
  }
  return lowerIntrinsicCall(call, name, *row, expected);
}

// Returns the text of the `call` argument, which has to be known at compile time because
// collectHostCallKeys later lists the keys a program can reach. An empty result means that there
// is no key to use.
std::optional<std::string> BodyLowering::hostCallKey(const syntax::Expression::Call& call,
                                                     const std::string& intrinsic) {
  const syntax::Argument* given = nullptr;
  if (call.arguments) {
    for (const auto& argument : call.arguments->arguments) {
      // An argument with a name counts if that name is `call`; one without a name counts only in
      // first place, which the address comparison tests. So `__jarInvoke1(arg0: x, call: "k")`
      // finds its key in the second argument.
      if (argument.name ? argument.name->text == "call" : &argument == &call.arguments->arguments.front()) {
        given = &argument;
        break;
      }
    }
  }
  // A missing key is the call's own fault, reported with its arguments.
  if (!given || !given->value) return std::nullopt;
  const auto* text =
      given->value->is<syntax::Expression::String>() ? &given->value->as<syntax::Expression::String>() : nullptr;
  std::string key;
  bool literal = text != nullptr;
  if (text) {
    // A string may consist of several parts. Their texts are joined, and a single part of another
    // kind than Text, wherever it stands, makes the whole string unusable as a key.
    for (const auto& part : text->parts) {
      if (part.kind != syntax::StringPart::Kind::Text) literal = false;
      key += part.text;
    }
  }
  if (!literal || key.empty()) {
    error(given->value->span, "the call argument of " + intrinsic + " must be a non-empty text literal");
    return std::nullopt;
  }
  return key;
}

// Turns a row into a FunctionInfo, so that an intrinsic call passes through the same argument and
// overload code as a call of a declared function. The result is kept per unit and row name, since
// a type name in the signature may resolve differently in another unit. Returns null when the row
// cannot be used here.
FunctionInfo* BodyLowering::intrinsicSignature(const IntrinsicFunctions::Function& row, Span span) {
  const auto key = std::make_pair(static_cast<const UnitInfo*>(&unit_), row.name());
  if (auto found = program_.intrinsicSignatures.find(key); found != program_.intrinsicSignatures.end()) {
    // A failure is cached as a null function with its message. Each later call from the same unit
    // therefore reports the fault again at its own place, without parsing the row a second time.
    if (!found->second.first) error(span, found->second.second);
    return found->second.first;
  }
  // The row is read as the declaration it stands for, so its types mean
  // what the same text means in this file.
  auto text = std::make_shared<SourceText>("intrinsic:" + row.name(), "fun " + row.signature());
  // Parse faults go to a sink of their own, as their positions refer to the row's text and not to
  // the user's file. The user sees one internal error instead.
  DiagnosticSink quiet;
  std::unique_ptr<syntax::File> file = parseFile(text, FileKind::Source, quiet);
  if (quiet.hasErrors() || file->declarations.size() != 1 ||
      !file->declarations.front()->is<syntax::Declaration::Function>()) {
    std::string message = "internal compiler error: the signature of intrinsic " + row.name() + " cannot be read";
    error(span, message);
    program_.intrinsicSignatures[key] = {nullptr, std::move(message)};
    return nullptr;
  }
  // This refers into the parsed file, and the FunctionInfo keeps pointers to it and to its
  // parameters. The file is therefore handed to program_.intrinsicFiles below; moving the
  // unique_ptr leaves the syntax tree where it is.
  const auto& syntax = file->declarations.front()->as<syntax::Declaration::Function>();
  auto function = std::make_unique<FunctionInfo>();
  function->name = row.name();
  function->unit = &unit_;
  function->syntax = &syntax;
  function->nameSpan = span;
  function->declarationSpan = span;
  for (const auto& parameter : syntax.typeParameters) {
    TypeParameterInfo info;
    info.name = parameter.name.text;
    // The index is the position in the list, read before the push: in `<R, A0>`, R gets 0 and A0
    // gets 1.
    info.index = static_cast<std::int32_t>(function->typeParameters.size());
    info.syntax = &parameter;
    function->typeParameters.push_back(std::move(info));
  }
  // Only the row's own type parameters are in scope, not the caller's.
  std::vector<const TypeParameterInfo*> callerScope;
  // The caller's scope is parked in a local and swapped back after the inner block. By then the
  // TypeScope has been destroyed, so it ends while the row's scope is still in place. An early
  // return between the two swaps would lose the caller's scope.
  callerScope.swap(program_.typeScope);
  std::string missing;
  {
    TypeScope scope(program_, function->typeParameters);
    ++program_.muted;
    auto read = [&](const syntax::TypeNode* written) -> CoreTypePtr {
      CoreTypePtr type = written ? resolveType(program_, unit_, *written) : nullptr;
      // Keeps the first type that fails to resolve, for the one message given after the scope is
      // restored. Reading goes on after a failure, so the parameter list stays complete.
      if (!type && written && missing.empty()) {
        // The row's text is ASCII: its offsets are byte offsets.
        const auto start = static_cast<std::size_t>(written->span.start);
        missing = text->text().substr(start, static_cast<std::size_t>(written->span.end) - start);
      }
      if (!type) function->signatureOk = false;
      return type;
    };
    for (const auto& parameter : syntax.parameters.parameters) {
      ParameterInfo info;
      info.name = parameter.name.text;
      info.syntax = &parameter;
      info.type = read(parameter.type.get());
      function->parameters.push_back(std::move(info));
    }
    function->returnType = read(syntax.returnType.get());
    --program_.muted;
  }
  program_.typeScope.swap(callerScope);
  program_.intrinsicFiles.push_back(std::move(file));
  // The raw pointer is taken before the move and stays valid, because program_.intrinsicFunctions
  // then owns the same object. A function with a bad signature is stored too, but callers get null
  // for it.
  FunctionInfo* result = function->signatureOk ? function.get() : nullptr;
  program_.intrinsicFunctions.push_back(std::move(function));
  std::string message;
  if (!result) {
    message = "intrinsic " + row.name() + " needs type " + missing + ", which is not declared here";
    error(span, message);
  }
  program_.intrinsicSignatures[key] = {result, std::move(message)};
  return result;
}

// Checks the call against its row as the sole candidate and builds the Intrinsic node. Faults
// found before a candidate is chosen give an empty Value; later ones give a Value with a type but
// no node, so that the code around the call can still be checked against that type.
Value BodyLowering::lowerIntrinsicCall(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                                       const IntrinsicFunctions::Function& row, const CoreTypePtr& expected) {
  std::int32_t index = node(call.span);
  FunctionInfo* signature = intrinsicSignature(row, name.span);
  if (!signature) return {};
  CallContext context;
  context.expected = expected;
  auto written = writtenTypeArguments(name.typeArguments);
  if (!written) return {};
  // Too many type arguments are an error, but fewer are let through. In `__jarInvoke1<String>("k",
  // x)` only R is written, and A0 is left to the choice of the candidate.
  if (written->size() > signature->typeParameters.size()) {
    error(name.span, "function " + row.name() + " takes no such type arguments");
    return {};
  }
  context.explicitArguments = *written;
  std::vector<FunctionInfo*> candidates{signature};
  bool argumentsOk = true;
  std::vector<Argument> arguments = lowerArguments(call, argumentsOk, &candidates, &context);
  auto chosen = choose(candidates, arguments, argumentsOk, row.name(), name.span, &context);
  if (!chosen) return {};
  CoreTypePtr resultType = chosen->seen(signature->returnType);
  if (!argumentsOk) return {nullptr, resultType};
  std::vector<CoreTypePtr> dependencies;
  if (isHostCall(row.intrinsic())) {
    std::optional<std::string> key = hostCallKey(call, row.name());
    if (!key) return {nullptr, resultType};
    // A failing host call raises a std.core.Exception into the guest.
    TypeInfo* exception = nullptr;
    for (PackagePart* part : visibleParts(program_, unit_, "std.core")) {
      auto found = part->types.find("Exception");
      // The loop runs through all visible parts of the package and passes over private types, so a
      // private Exception in one part does not hide a visible one in another.
      if (found != part->types.end() && !found->second->isPrivate) exception = found->second;
    }
    if (!exception) {
      error(name.span, "intrinsic " + row.name() + " needs type std.core.Exception, which is not declared here");
      return {nullptr, resultType};
    }
    dependencies.push_back(exception->selfType);
    // The key is noted only once the exception type has been found. The list belongs to the body
    // being lowered: a lambda collects its own and hands it to emit with its definition.
    hostCallKeys_.push_back(std::move(*key));
  }
  std::vector<ir::CoreArgument> coreArguments = callArguments(*chosen, arguments, call.span, false);
  // A generic intrinsic learns the type it produces from its site.
  std::optional<ir::CoreRuntimeType> produced;
  if (!signature->typeParameters.empty() && !isVoid(resultType)) {
    // The runtime type drops nullability while resultType keeps it, so a call with `R = String?`
    // produces String here. The Void rows may have type parameters too, but they produce nothing
    // and leave this empty.
    produced = runtimeType(core::identity::CoreTypeRelations::nonNullable(resultType));
  }
  return {std::make_shared<const CoreExpression::Intrinsic>(index, row.intrinsic(), nullptr, std::move(coreArguments),
                                                            std::move(produced), std::move(dependencies), false,
                                                            resultType),
          resultType};
}

// Notes which interfaces are asked for through `providers` of std.application, for
// collectProviders to look up implementations. Calls of other functions, and type arguments that
// are not interfaces, are passed over without an error. The map is keyed by symbol, so repeated
// requests leave one entry.
void BodyLowering::noteProviderRequest(const FunctionInfo& target, const Chosen& chosen) {
  if (target.name != "providers" || target.callableKind != CallableKind::Function || !target.unit ||
      target.unit->package != "std.application" || target.typeParameters.size() != 1) {
    return;
  }
  const std::vector<CoreTypePtr> arguments = chosen.ownArguments();
  TypeInfo* service = arguments.size() == 1 ? userTypeOf(program_, arguments.front()) : nullptr;
  if (service && service->kind == TypeInfo::Kind::Interface)
    program_.providerServices.emplace(service->symbol, service);
}

namespace {

// Searches the parent and the interfaces depth first, and a type conforms to itself. Declarations
// are compared by address, so type arguments play no part. The depth limit ends the search when a
// faulty hierarchy leads back to itself.
bool conformsTo(const TypeInfo* type, const TypeInfo* service, int depth = 0) {
  if (!type || depth > 64) return false;
  if (type == service) return true;
  if (conformsTo(type->parent, service, depth + 1)) return true;
  for (const TypeInfo* parent : type->interfaces) {
    if (conformsTo(parent, service, depth + 1)) return true;
  }
  return false;
}

}  // namespace

// Must run after the bodies are lowered, since noteProviderRequest fills the services meanwhile. A
// service without implementations still gets an entry, with an empty list.
void collectProviders(Program& program) {
  for (const auto& [symbol, service] : program.providerServices) {
    assembly::AuthoredProvider entry{symbol, {}};
    for (const auto& type : program.types) {
      if (type->kind != TypeInfo::Kind::Class || type->isPrivate || !type->typeParameters.empty()) continue;
      if (!conformsTo(type.get(), service)) continue;
      // An implementation needs a usable constructor without parameters. One whose parameters all
      // have defaults does not count, as its parameter list is not empty.
      const bool constructible =
          std::any_of(type->constructors.begin(), type->constructors.end(), [](const FunctionInfo* constructor) {
            return constructor->parameters.empty() && !constructor->isPrivate && constructor->signatureOk;
          });
      if (!constructible) continue;
      const std::string& package = type->unit->package;
      // The name is qualified by its package: Mailer in package `app` becomes `app.Mailer`, while
      // in the unnamed package it stays `Mailer`.
      entry.implementations.emplace_back(package.empty() ? type->name : package + "." + type->name, type->symbol);
    }
    program.output.providers.push_back(std::move(entry));
  }
}

void collectHostCallKeys(Program& program) {
  // Walks the definitions from everything written outside the binding
  // modules: a binding declaration's key is reachable when a reachable
  // definition names it (a call, a construction, a closure), or when it
  // could run in place of one through dispatch: an override of a reached
  // method's slot, an implementation of a reached interface method (matched
  // by name, which may keep a few more keys than needed, never fewer).
  std::map<std::string, const assembly::AuthoredDefinition*> definitions;
  // The map holds pointers into the output list, so no definition may be added while this function
  // runs.
  for (const auto& definition : program.output.definitions) definitions.emplace(definition.symbol, &definition);
  std::map<std::string, const FunctionInfo*> callables;
  for (const auto& function : program.functions) {
    callables.emplace(function->symbol, function.get());
    // A function can be found under either of its symbols. When the walk arrives by the signature
    // symbol, reaching function.symbol below leads on to its definition.
    if (!function->signatureSymbol.empty()) callables.emplace(function->signatureSymbol, function.get());
  }
  std::set<std::string> reached;
  std::vector<std::string> pending;
  auto reach = [&](const std::string& symbol) {
    // A symbol is queued only on its first insertion, so recursion and reference cycles come to an
    // end.
    if (!symbol.empty() && reached.insert(symbol).second) pending.push_back(symbol);
  };
  for (const auto& definition : program.output.definitions) {
    if (!program.bindingModules.contains(definition.module)) reach(definition.symbol);
  }
  while (!pending.empty()) {
    // Moved out into a local, because reach may grow the vector while the symbol is still in use.
    const std::string symbol = std::move(pending.back());
    pending.pop_back();
    if (auto found = definitions.find(symbol); found != definitions.end()) {
      for (const auto& [node, target] : found->second->references) reach(target);
    }
    auto callable = callables.find(symbol);
    if (callable == callables.end()) continue;
    const FunctionInfo& function = *callable->second;
    reach(function.symbol);
    for (const auto& other : program.functions) {
      // Functions without an owner are skipped: a top-level function of the same name cannot be
      // dispatched to.
      if (other.get() == &function || other->name != function.name || !other->owner) continue;
      const bool sameSlot = function.slot && other->slot == function.slot;
      const bool implements = function.callableKind == CallableKind::InterfaceMethod && function.owner &&
                              conformsTo(other->owner, function.owner);
      if (sameSlot || implements) reach(other->symbol);
    }
  }
  // The set merges keys used by several definitions and puts them in sorted order, so the output
  // does not depend on the order of the walk.
  std::set<std::string> keys;
  for (const std::string& symbol : reached) {
    if (auto found = program.hostCallKeys.find(symbol); found != program.hostCallKeys.end()) {
      keys.insert(found->second.begin(), found->second.end());
    }
  }
  program.output.hostCallKeys.assign(keys.begin(), keys.end());
}

}  // namespace vesk::compiler::semantic
