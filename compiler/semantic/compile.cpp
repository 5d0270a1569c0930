// The declaration pass: parse every unit, build the package tables, check
// the imports and the signatures, then lower every body in source order.

#include "compiler/semantic/compile.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "compiler/frontend/parser.hpp"
#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/semantic_model.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/declaration_keys.hpp"

namespace vesk::compiler::semantic {

namespace {

using core::identity::DeclarationKeys;

bool hasModifier(const syntax::Declaration& declaration, syntax::ModifierKind kind) {
  return std::any_of(declaration.modifiers.begin(), declaration.modifiers.end(),
                     [kind](const syntax::Modifier& modifier) { return modifier.kind == kind; });
}

PackagePart& packagePart(Program& program, const std::string& module, const std::string& package) {
  PackageInfo& info = program.packages[package];
  info.name = package;
  for (PackagePart* part : info.parts) {
    if (part->module == module) return *part;
  }
  program.parts.push_back(std::make_unique<PackagePart>());
  PackagePart* part = program.parts.back().get();
  part->module = module;
  info.parts.push_back(part);
  return *part;
}

void collectDeclarations(Program& program, UnitInfo& unit) {
  for (const auto& declaration : unit.file->declarations) {
    switch (declaration->kind()) {
      case syntax::Declaration::Kind::Function: {
        const auto& syntax = declaration->as<syntax::Declaration::Function>();
        auto function = std::make_unique<FunctionInfo>();
        function->name = syntax.name.text;
        function->unit = &unit;
        function->syntax = &syntax;
        function->isPrivate = hasModifier(syntax, syntax::ModifierKind::Private);
        function->extension = syntax.extension;
        for (const auto& modifier : syntax.modifiers) {
          if (modifier.kind == syntax::ModifierKind::Override) {
            program.error(unit, modifier.span, "override is only allowed on methods");
          }
        }
        packagePart(program, unit.module, unit.package).functions[function->name].push_back(function.get());
        program.functions.push_back(std::move(function));
        break;
      }
      case syntax::Declaration::Kind::Aggregate:
      case syntax::Declaration::Kind::Enum:
      case syntax::Declaration::Kind::Interface:
        program.error(unit, declaration->span, "type declarations are not supported by this compiler yet");
        break;
      case syntax::Declaration::Kind::Field:
        program.error(unit, declaration->span, "fields are declared inside classes");
        break;
      case syntax::Declaration::Kind::Constructor:
        program.error(unit, declaration->span, "constructors are declared inside classes");
        break;
    }
  }
}

// The package's parts the unit's module may use.
std::vector<PackagePart*> visibleParts(Program& program, const UnitInfo& unit, const std::string& package) {
  std::vector<PackagePart*> result;
  auto found = program.packages.find(package);
  if (found == program.packages.end()) return result;
  const auto& visible = program.visibleModules[unit.module];
  for (PackagePart* part : found->second.parts) {
    if (visible.count(part->module) != 0) result.push_back(part);
  }
  return result;
}

void importName(Program& program, UnitInfo& unit, const std::string& package, const syntax::Identifier& name,
                const std::vector<PackagePart*>& parts, std::map<std::string, std::string>& importedFrom) {
  std::vector<FunctionInfo*> functions;
  for (PackagePart* part : parts) {
    auto found = part->functions.find(name.text);
    if (found == part->functions.end()) continue;
    for (FunctionInfo* function : found->second) {
      if (!function->isPrivate) functions.push_back(function);
    }
  }
  if (functions.empty()) {
    program.error(unit, name.span, "package " + package + " has no public declaration " + name.text);
    return;
  }
  auto previous = importedFrom.find(name.text);
  if (previous != importedFrom.end() && previous->second == package) return;
  importedFrom[name.text] = package;
  auto& set = unit.importedFunctions[name.text];
  set.insert(set.end(), functions.begin(), functions.end());
}

void resolveImports(Program& program, UnitInfo& unit) {
  std::map<std::string, std::string> importedFrom;
  for (const auto& import : unit.file->imports) {
    const auto& parts = import.path.parts;
    if (parts.empty()) continue;
    std::string package;
    std::size_t packageLength = import.kind == syntax::ImportKind::Single ? parts.size() - 1 : parts.size();
    for (std::size_t i = 0; i < packageLength; ++i) package += (i > 0 ? "." : "") + parts[i].text;
    std::vector<PackagePart*> visible = visibleParts(program, unit, package);
    if (visible.empty()) {
      Span span = packageLength > 0 ? parts.front().span.to(parts[packageLength - 1].span) : import.span;
      program.error(unit, span, "unknown package " + (package.empty() ? std::string("<empty>") : package));
      continue;
    }
    switch (import.kind) {
      case syntax::ImportKind::Single:
        importName(program, unit, package, parts.back(), visible, importedFrom);
        break;
      case syntax::ImportKind::Group:
        for (const auto& name : import.names) importName(program, unit, package, name, visible, importedFrom);
        break;
      case syntax::ImportKind::Wildcard:
        if (std::find(unit.wildcardPackages.begin(), unit.wildcardPackages.end(), package) ==
            unit.wildcardPackages.end()) {
          unit.wildcardPackages.push_back(package);
        }
        break;
    }
  }
}

void resolveSignature(Program& program, FunctionInfo& function) {
  UnitInfo& unit = *function.unit;
  const auto& syntax = *function.syntax;
  std::vector<CoreTypePtr> parameterTypes;
  std::set<std::string> names;
  for (const auto& parameter : syntax.parameters.parameters) {
    ParameterInfo info;
    info.name = parameter.name.text;
    info.syntax = &parameter;
    info.type = parameter.type ? resolveType(program, unit, *parameter.type) : nullptr;
    if (!info.type) function.signatureOk = false;
    if (info.type && isVoid(info.type)) {
      program.error(unit, parameter.type->span, "a parameter cannot have type Void");
      info.type = nullptr;
      function.signatureOk = false;
    }
    if (!names.insert(info.name).second) {
      program.error(unit, parameter.name.span, "parameter " + info.name + " is declared twice");
    }
    if (parameter.binding != syntax::ParameterBinding::None) {
      program.error(unit, parameter.name.span, "only constructor parameters can be fields");
    }
    parameterTypes.push_back(info.type ? info.type : ir::WellKnownTypes::dynamicType());
    function.parameters.push_back(std::move(info));
  }
  if (syntax.returnType) {
    function.returnType = resolveType(program, unit, *syntax.returnType);
    if (!function.returnType) function.signatureOk = false;
  } else if (syntax.bodyKind == syntax::FunctionBodyKind::Expression) {
    function.resultPending = true;
  } else {
    function.returnType = voidType();
  }
  if (syntax.bodyKind == syntax::FunctionBodyKind::None) {
    program.error(unit, syntax.name.span, "function " + function.name + " needs a body");
    function.signatureOk = false;
  }
  if (function.extension && function.parameters.empty()) {
    program.error(unit, syntax.name.span, "an extension function needs a receiver parameter");
    function.signatureOk = false;
  }
  std::vector<std::string> texts;
  for (const auto& type : parameterTypes) texts.push_back(keyTypeText(type));
  function.symbol = DeclarationKeys::topLevel(unit.documentKey, unit.package, core::identity::DeclarationKind::FUNCTION,
                                              function.name, DeclarationKeys::signature(function.name, texts));
  for (std::size_t i = 0; i < function.parameters.size(); ++i) {
    if (syntax.parameters.parameters[i].defaultValue) {
      function.parameters[i].defaultSymbol =
          DeclarationKeys::argumentDefault(function.symbol, static_cast<std::int32_t>(i));
    }
  }
}

bool sameParameterTypes(const FunctionInfo& a, const FunctionInfo& b) {
  if (a.parameters.size() != b.parameters.size()) return false;
  for (std::size_t i = 0; i < a.parameters.size(); ++i) {
    const auto& x = a.parameters[i].type;
    const auto& y = b.parameters[i].type;
    if (!x || !y || !(*x == *y)) return false;
  }
  return true;
}

void checkOverloads(Program& program) {
  for (const auto& part : program.parts) {
    for (const auto& [name, functions] : part->functions) {
      for (std::size_t i = 0; i < functions.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          const FunctionInfo& a = *functions[j];
          const FunctionInfo& b = *functions[i];
          if ((a.isPrivate || b.isPrivate) && a.unit != b.unit) continue;
          if (!a.signatureOk || !b.signatureOk || !sameParameterTypes(a, b)) continue;
          program.error(*b.unit, b.syntax->name.span,
                        "function " + name + " is already declared with the same parameter types");
          break;
        }
      }
    }
  }
}

}  // namespace

std::optional<assembly::AuthoredProgram> compileWorkspace(const modules::Workspace& workspace, DiagnosticSink& sink) {
  Program program(sink);
  for (const auto& module : workspace.modules) {
    const std::string& name = module.coordinate.name();
    auto& visible = program.visibleModules[name];
    visible.insert(name);
    visible.insert(std::string(modules::kStandardLibraryModule));
    for (const auto& dependency : module.declaration.dependencies) visible.insert(dependency.name);
    for (const auto& source : module.sources) {
      if (source.kind != FileKind::Source) continue;
      auto unit = std::make_unique<UnitInfo>();
      unit->unit = &source;
      unit->module = name;
      unit->documentKey = core::identity::DeclarationKeys::document(source.coordinate);
      unit->file = parseFile(source.text, FileKind::Source, sink);
      if (unit->file->package) unit->package = unit->file->package->name.text();
      program.output.documents.push_back(source.document);
      program.units.push_back(std::move(unit));
    }
  }
  for (auto& unit : program.units) collectDeclarations(program, *unit);
  for (auto& unit : program.units) resolveImports(program, *unit);
  for (auto& function : program.functions) resolveSignature(program, *function);
  checkOverloads(program);
  for (auto& function : program.functions) {
    try {
      lowerFunction(program, *function);
    } catch (const core::Failure& failure) {
      // A core record refused what the lowering built: a fault of the
      // compiler, reported at the declaration rather than crashing.
      program.error(*function->unit, function->syntax->name.span, "internal compiler error: " + failure.toString());
    }
  }
  if (sink.hasErrors()) return std::nullopt;
  return std::move(program.output);
}

}  // namespace vesk::compiler::semantic
