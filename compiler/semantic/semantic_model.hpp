#pragma once
// The compiler's view of a workspace while it resolves, checks and lowers:
// the parsed files, the packages and their declarations, and the signatures
// the checker works with. Internal to compiler/semantic.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/syntax.hpp"
#include "compiler/modules/workspace.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/core/ir/core_type.hpp"

namespace vesk::compiler::semantic {

namespace ir = core::ir;
using ir::CoreTypePtr;

struct FunctionInfo;

// One parsed source file.
struct UnitInfo {
  const modules::SourceUnit* unit = nullptr;
  std::unique_ptr<syntax::File> file;
  std::string module;
  std::string package;
  // The document part of every declaration key of the file.
  std::string documentKey;
  // Names brought in by single and group imports: simple name -> functions.
  std::map<std::string, std::vector<FunctionInfo*>> importedFunctions;
  // Packages of wildcard imports, in the order written.
  std::vector<std::string> wildcardPackages;
};

struct ParameterInfo {
  std::string name;
  CoreTypePtr type;  // null when the written type is in error
  const syntax::Parameter* syntax = nullptr;
  // The default value's symbol; empty without a default.
  std::string defaultSymbol;
};

// A top-level function or extension.
struct FunctionInfo {
  std::string name;
  UnitInfo* unit = nullptr;
  const syntax::Declaration::Function* syntax = nullptr;
  bool isPrivate = false;
  bool extension = false;
  std::vector<ParameterInfo> parameters;
  // Null while unknown: in error, or an expression body's inferred type not
  // computed yet (see `resultPending`).
  CoreTypePtr returnType;
  bool resultPending = false;
  bool resultInferring = false;
  bool signatureOk = true;
  // The declaration key: the symbol of the callable.
  std::string symbol;
  bool lowered = false;
};

// The declarations of one package within one module.
struct PackagePart {
  std::string module;
  std::map<std::string, std::vector<FunctionInfo*>> functions;
};

// A package: its parts in the modules that declare it.
struct PackageInfo {
  std::string name;
  std::vector<PackagePart*> parts;
};

// Everything the passes share.
struct Program {
  explicit Program(DiagnosticSink& diagnostics) : sink(diagnostics), relations(std::vector<ir::CoreDefinitionRecord>{}) {}

  DiagnosticSink& sink;
  std::vector<std::unique_ptr<UnitInfo>> units;
  std::vector<std::unique_ptr<FunctionInfo>> functions;  // in source order
  std::vector<std::unique_ptr<PackagePart>> parts;
  std::map<std::string, PackageInfo> packages;
  // Module name -> the modules whose packages it may use (itself, its
  // dependencies and the standard library).
  std::map<std::string, std::set<std::string>> visibleModules;
  core::identity::CoreTypeRelations relations;
  assembly::AuthoredProgram output;

  void error(const UnitInfo& unit, Span span, std::string message) { sink.error(unit.unit->text, span, std::move(message)); }
};

// --- types ---------------------------------------------------------------------

// The builtin type of this simple name without arguments, or null.
CoreTypePtr builtinScalarType(std::string_view name);
CoreTypePtr booleanType();
CoreTypePtr stringType();
CoreTypePtr codePointType();
CoreTypePtr integerType();
CoreTypePtr longType();
CoreTypePtr doubleType();
CoreTypePtr floatType();
CoreTypePtr voidType();
CoreTypePtr nullType();

bool isVoid(const CoreTypePtr& type);
bool isNullType(const CoreTypePtr& type);
// The builtin head's id ("std.core.Integer"), or empty.
std::string builtinName(const CoreTypePtr& type);
// Integer, Long, Float or Double, non-null.
bool isNumeric(const CoreTypePtr& type);
// The type as the user writes it: "Integer", "String?", "(Integer) -> Void".
std::string typeName(const CoreTypePtr& type);
// The simple names of types in declaration keys.
std::string keyTypeText(const CoreTypePtr& type);

}  // namespace vesk::compiler::semantic
