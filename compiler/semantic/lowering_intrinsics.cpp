// Calls of the intrinsic functions: the standard library's `__name(...)` and
// the built-in functions `require` and `classOf`. Each is checked against its
// row of the intrinsic function table as a call of a function with that
// signature would be, and lowers to Intrinsic(<the row's id>).

#include <algorithm>
#include <memory>
#include <optional>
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

Value BodyLowering::lowerLibraryIntrinsicCall(const syntax::Expression::Call& call,
                                              const syntax::Expression::Name& name, const CoreTypePtr& expected) {
  const IntrinsicFunctions::Function* row = IntrinsicFunctions::find(name.name.text);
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

FunctionInfo* BodyLowering::intrinsicSignature(const IntrinsicFunctions::Function& row, Span span) {
  const auto key = std::make_pair(static_cast<const UnitInfo*>(&unit_), row.name());
  if (auto found = program_.intrinsicSignatures.find(key); found != program_.intrinsicSignatures.end()) {
    if (!found->second.first) error(span, found->second.second);
    return found->second.first;
  }
  // The row is read as the declaration it stands for, so its types mean
  // what the same text means in this file.
  auto text = std::make_shared<SourceText>("intrinsic:" + row.name(), "fun " + row.signature());
  DiagnosticSink quiet;
  std::unique_ptr<syntax::File> file = parseFile(text, FileKind::Source, quiet);
  if (quiet.hasErrors() || file->declarations.size() != 1 ||
      !file->declarations.front()->is<syntax::Declaration::Function>()) {
    std::string message = "internal compiler error: the signature of intrinsic " + row.name() + " cannot be read";
    error(span, message);
    program_.intrinsicSignatures[key] = {nullptr, std::move(message)};
    return nullptr;
  }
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
    info.index = static_cast<std::int32_t>(function->typeParameters.size());
    info.syntax = &parameter;
    function->typeParameters.push_back(std::move(info));
  }
  // Only the row's own type parameters are in scope, not the caller's.
  std::vector<const TypeParameterInfo*> callerScope;
  callerScope.swap(program_.typeScope);
  std::string missing;
  {
    TypeScope scope(program_, function->typeParameters);
    ++program_.muted;
    auto read = [&](const syntax::TypeNode* written) -> CoreTypePtr {
      CoreTypePtr type = written ? resolveType(program_, unit_, *written) : nullptr;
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

Value BodyLowering::lowerIntrinsicCall(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                                       const IntrinsicFunctions::Function& row, const CoreTypePtr& expected) {
  std::int32_t index = node(call.span);
  FunctionInfo* signature = intrinsicSignature(row, name.span);
  if (!signature) return {};
  CallContext context;
  context.expected = expected;
  auto written = writtenTypeArguments(name.typeArguments);
  if (!written) return {};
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
  std::vector<ir::CoreArgument> coreArguments = callArguments(*chosen, arguments, call.span, false);
  // A generic intrinsic learns the type it produces from its site.
  std::optional<ir::CoreRuntimeType> produced;
  if (!signature->typeParameters.empty() && !isVoid(resultType)) {
    produced = runtimeType(core::identity::CoreTypeRelations::nonNullable(resultType));
  }
  return {std::make_shared<const CoreExpression::Intrinsic>(index, row.intrinsic(), nullptr, std::move(coreArguments),
                                                            std::move(produced), std::vector<CoreTypePtr>{}, false,
                                                            resultType),
          resultType};
}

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

void collectProviders(Program& program) {
  for (const auto& [symbol, service] : program.providerServices) {
    assembly::AuthoredProvider entry{symbol, {}};
    for (const auto& type : program.types) {
      if (type->kind != TypeInfo::Kind::Class || type->isPrivate || !type->typeParameters.empty()) continue;
      if (!conformsTo(type.get(), service)) continue;
      const bool constructible =
          std::any_of(type->constructors.begin(), type->constructors.end(), [](const FunctionInfo* constructor) {
            return constructor->parameters.empty() && !constructor->isPrivate && constructor->signatureOk;
          });
      if (!constructible) continue;
      const std::string& package = type->unit->package;
      entry.implementations.emplace_back(package.empty() ? type->name : package + "." + type->name, type->symbol);
    }
    program.output.providers.push_back(std::move(entry));
  }
}

}  // namespace vesk::compiler::semantic
