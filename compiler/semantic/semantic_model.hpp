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
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/syntax.hpp"
#include "compiler/modules/workspace.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/core_type.hpp"

namespace vesk::compiler::semantic {

namespace ir = core::ir;
using ir::CoreTypePtr;

struct FunctionInfo;
struct TypeInfo;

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
  // Types brought in by single and group imports.
  std::map<std::string, TypeInfo*> importedTypes;
  // Packages of wildcard imports, in the order written.
  std::vector<std::string> wildcardPackages;
};

// A declared type parameter: its name, its index (the receiver type's
// parameters first, then the callable's own) and its interface bound.
struct TypeParameterInfo {
  std::string name;
  std::int32_t index = 0;
  CoreTypePtr bound;  // null without a bound (or when the bound is in error)
  const syntax::TypeParameter* syntax = nullptr;
};

struct ParameterInfo {
  std::string name;
  CoreTypePtr type;  // null when the written type is in error
  const syntax::Parameter* syntax = nullptr;
  // The default value's symbol; empty without a default.
  std::string defaultSymbol;
};

// What a callable declaration is.
enum class CallableKind : std::uint8_t { Function, Method, Constructor, InterfaceMethod };

// A top-level function or extension, a method, a constructor (written,
// primary or implicit) or an interface method.
struct FunctionInfo {
  std::string name;
  UnitInfo* unit = nullptr;
  // Functions, methods and interface methods; null for constructors.
  const syntax::Declaration::Function* syntax = nullptr;
  CallableKind callableKind = CallableKind::Function;
  TypeInfo* owner = nullptr;
  Span nameSpan;
  Span declarationSpan;
  bool isOverride = false;
  // Constructors: the written secondary constructor (null for the primary
  // and the implicit one) and the parameter list of the primary.
  const syntax::Declaration::Constructor* constructorSyntax = nullptr;
  const syntax::ParameterList* primaryParameters = nullptr;
  // A virtual method: the method that introduced its slot (itself when new).
  FunctionInfo* slot = nullptr;
  // An interface method: the symbol of its requirement, and whether it has a
  // default body (whose symbol is `symbol`).
  std::string signatureSymbol;
  bool hasDefault = false;
  bool isPrivate = false;
  bool extension = false;
  // The callable's own type parameters, numbered after the owner's.
  std::vector<TypeParameterInfo> typeParameters;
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

// A field of a class or value type (also a `val`/`var` primary
// constructor parameter).
struct FieldInfo {
  std::string name;
  TypeInfo* owner = nullptr;
  CoreTypePtr type;  // null while unknown or in error
  bool isVar = false;
  bool isPrivate = false;
  std::int32_t ordinal = 0;
  Span nameSpan;
  const syntax::TypeNode* typeSyntax = nullptr;
  const syntax::Expression* initializer = nullptr;
  // The primary constructor parameter it comes from, or -1.
  std::int32_t primaryIndex = -1;
  std::string key;
  std::string initializerSymbol;  // empty without an initializer
};

// A variant of an enum.
struct VariantInfo {
  std::string name;
  Span span;
  std::vector<ParameterInfo> fields;
};

// A class, value, annotation, interface or enum.
struct TypeInfo {
  enum class Kind : std::uint8_t { Class, Value, Annotation, Interface, Enum };
  Kind kind = Kind::Class;
  std::string name;
  UnitInfo* unit = nullptr;
  const syntax::Declaration* syntax = nullptr;
  Span nameSpan;
  bool isPrivate = false;
  std::string symbol;
  ir::CoreValueCategory category = ir::CoreValueCategory::IDENTITY;
  std::vector<TypeParameterInfo> typeParameters;
  // The type applied to its own parameters: `Box<$0>`.
  CoreTypePtr selfType;
  // Classes: the parent class and the arguments written after it.
  TypeInfo* parent = nullptr;
  const syntax::SuperType* parentSyntax = nullptr;
  // Classes and value types: the interfaces named; interfaces: the parents;
  // with the types as written (`Comparable<$0>`), in the same order.
  std::vector<TypeInfo*> interfaces;
  std::vector<CoreTypePtr> interfaceTypes;
  // The parent class as written (`Base<Integer>`).
  CoreTypePtr parentType;
  std::vector<std::unique_ptr<FieldInfo>> fields;
  std::int32_t fieldCount = 0;
  std::vector<FunctionInfo*> methods;
  std::vector<FunctionInfo*> constructors;
  std::vector<VariantInfo> variants;
  // 0 not resolved, 1 resolving, 2 resolved (the header), 3 members resolved.
  int state = 0;
  bool headerOk = true;

  bool isAggregate() const { return kind == Kind::Class || kind == Kind::Value || kind == Kind::Annotation; }
};

// The declarations of one package within one module.
struct PackagePart {
  std::string module;
  std::map<std::string, std::vector<FunctionInfo*>> functions;
  std::map<std::string, TypeInfo*> types;
};

// A package: its parts in the modules that declare it.
struct PackageInfo {
  std::string name;
  std::vector<PackagePart*> parts;
};

// Everything the passes share.
struct Program {
  explicit Program(DiagnosticSink& diagnostics)
      : sink(diagnostics), relations(std::vector<ir::CoreDefinitionRecord>{}) {}

  DiagnosticSink& sink;
  std::vector<std::unique_ptr<UnitInfo>> units;
  std::vector<std::unique_ptr<FunctionInfo>> functions;  // in source order
  std::vector<std::unique_ptr<TypeInfo>> types;          // in source order
  // The type a user type's reference stands for, by the reference's text.
  std::map<std::string, TypeInfo*> typesByReference;
  std::vector<std::unique_ptr<PackagePart>> parts;
  std::map<std::string, PackageInfo> packages;
  // Module name -> the modules whose packages it may use (itself, its
  // dependencies and the standard library).
  std::map<std::string, std::set<std::string>> visibleModules;
  // The modules whose module.vesk declares a host library binding.
  std::set<std::string> bindingModules;
  // Definition symbol -> the host-call keys its body names, in the order written.
  std::map<std::string, std::vector<std::string>> hostCallKeys;
  core::identity::CoreTypeRelations relations;
  // The type parameters a written type can name here, innermost last.
  std::vector<const TypeParameterInfo*> typeScope;
  assembly::AuthoredProgram output;
  // The signatures of the intrinsic functions as the units that call them
  // read them (unit, name), null with the report when a type is missing
  // there, and the parsed rows they point into.
  std::map<std::pair<const UnitInfo*, std::string>, std::pair<FunctionInfo*, std::string>> intrinsicSignatures;
  std::vector<std::unique_ptr<FunctionInfo>> intrinsicFunctions;
  std::vector<std::unique_ptr<syntax::File>> intrinsicFiles;
  // The interceptors of fields and parameters, by `fieldInterceptorKey` or
  // `parameterInterceptorKey`, in application order. The annotation pass
  // makes them before lowering, which checks them against the declared type
  // (a field's may be inferred only then) and puts them on the core fields
  // and parameters.
  struct PendingInterceptor {
    ir::CoreInterceptor interceptor;
    // The T of the interceptor protocol the annotation type implements.
    CoreTypePtr interceptedType;
    std::string annotationName;
    const UnitInfo* unit = nullptr;
    Span span;
  };
  std::map<std::string, std::vector<PendingInterceptor>> interceptors;
  // The application service interfaces that calls of
  // std.application.providers<T>() ask for, by symbol.
  std::map<std::string, TypeInfo*> providerServices;

  // While above 0, faults are not reported (they are reported where the
  // construct is checked for itself).
  int muted = 0;

  void error(const UnitInfo& unit, Span span, std::string message) {
    if (muted == 0) sink.error(unit.unit->text, span, std::move(message));
  }
};

// Puts type parameters in scope for written types while it lives.
class TypeScope {
 public:
  TypeScope(Program& program, const std::vector<TypeParameterInfo>& parameters) : program_(program) {
    mark_ = program.typeScope.size();
    for (const auto& parameter : parameters) program.typeScope.push_back(&parameter);
  }
  TypeScope(const TypeScope&) = delete;
  TypeScope& operator=(const TypeScope&) = delete;
  ~TypeScope() { program_.typeScope.resize(mark_); }

 private:
  Program& program_;
  std::size_t mark_ = 0;
};

// The key of a field's or a parameter's interceptors in `Program::interceptors`.
std::string fieldInterceptorKey(const std::string& ownerSymbol, const std::string& fieldName);
std::string parameterInterceptorKey(const std::string& callableSymbol, std::size_t index);
// The interceptors made for that key, each checked against the declared
// type of the field (`field`) or parameter; one of another type is reported
// and left out. Empty when there are none.
std::vector<ir::CoreInterceptor> interceptorsOf(Program& program, const std::string& key,
                                                const CoreTypePtr& declaredType, bool field);

// The core records of declared type parameters.
std::vector<ir::CoreTypeParameter> coreTypeParameters(const std::vector<TypeParameterInfo>& parameters);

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
// User types print by their simple names when `program` knows them.
struct Program;
std::string typeName(const CoreTypePtr& type, const Program* program = nullptr);
// The simple names of types in declaration keys.
std::string keyTypeText(const Program& program, const CoreTypePtr& type);
// The user type a declared type names, or null.
TypeInfo* userTypeOf(const Program& program, const CoreTypePtr& type);

}  // namespace vesk::compiler::semantic
