// Annotation applications: each application written on a package, type,
// function, method, constructor, field or parameter is checked against its annotation
// type's policy and stored with its argument values, one per element of the
// annotation type in element order, and with the reference sites of the
// definitions it names. Every annotation type gets its policy.
//
// An application whose type implements ParameterInterceptor<T> on a
// parameter, or FieldInterceptor<T> on a stored field, also becomes an
// interceptor of that declaration, whatever its retention; T must be the
// declared type. Call interception (FunctionInterceptor) is refused.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/semantic_model.hpp"
#include "runtime/core/ir/annotation.hpp"

namespace vesk::compiler::semantic {

namespace {

using core::ir::AnnotationRetention;
using core::ir::AnnotationTarget;
using core::ir::CoreAnnotationPath;
using core::ir::CoreAnnotationValue;

// The package whose marker interfaces say what an annotation type's policy is.
constexpr const char* kMarkerPackage = "std.annotation";

// The policy an annotation type's marker interfaces give it, directly or
// through interfaces that extend them. Without a retention marker an
// application is stored (BINARY).
core::ir::CoreAnnotationPolicy policyOf(const TypeInfo& type) {
  // Starts from the type's own interfaces, not from the type itself. The interfaces are walked
  // breadth first through a growing queue, so a marker reached through another interface counts
  // just like one written directly.
  std::set<AnnotationTarget> targets;
  // When several retention markers are reachable, the last one visited wins, because each match
  // overwrites this value.
  AnnotationRetention retention = AnnotationRetention::BINARY;
  bool repeatable = false;
  bool inherited = false;
  std::vector<TypeInfo*> queue(type.interfaces.begin(), type.interfaces.end());
  std::set<TypeInfo*> seen;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    TypeInfo* interface = queue[i];
    // An interface reached along two paths is handled once. Without this check, interfaces that
    // extend each other in a circle would keep the queue growing forever.
    if (!seen.insert(interface).second) continue;
    queue.insert(queue.end(), interface->interfaces.begin(), interface->interfaces.end());
    // The extended interfaces are queued before this test, so an interface outside the marker
    // package still passes on the markers it extends. Only the name comparisons below are limited
    // to the marker package.
    if (interface->unit->package != kMarkerPackage) continue;
    const std::string& name = interface->name;
    static const std::map<std::string, AnnotationTarget> kTargets{
        {"PackageTarget", AnnotationTarget::PACKAGE},   {"TypeTarget", AnnotationTarget::TYPE},
        {"FieldTarget", AnnotationTarget::FIELD},       {"ConstructorTarget", AnnotationTarget::CONSTRUCTOR},
        {"FunctionTarget", AnnotationTarget::FUNCTION}, {"ParameterTarget", AnnotationTarget::PARAMETER},
        {"LocalTarget", AnnotationTarget::LOCAL}};
    if (auto found = kTargets.find(name); found != kTargets.end()) targets.insert(found->second);
    if (name == "SourceRetention") retention = AnnotationRetention::SOURCE;
    if (name == "BinaryRetention") retention = AnnotationRetention::BINARY;
    if (name == "RuntimeRetention") retention = AnnotationRetention::RUNTIME;
    if (name == "RepeatableAnnotation") repeatable = true;
    if (name == "InheritedAnnotation") inherited = true;
  }
  return core::ir::CoreAnnotationPolicy(std::move(targets), retention, repeatable, inherited);
}

// The value type T of the interceptor protocol `protocol` of the marker
// package (FieldInterceptor or ParameterInterceptor) that `type` implements,
// as its interfaces are written (Constraint<Integer> gives Integer); null when
// it implements none.
CoreTypePtr interceptedType(const TypeInfo& type, std::string_view protocol) {
  // Each entry pairs a type with the type arguments it is seen with from the starting type. The
  // start has an empty list, so its interfaces are taken as they are written.
  std::vector<std::pair<const TypeInfo*, std::vector<CoreTypePtr>>> queue{{&type, {}}};
  std::set<const TypeInfo*> seen;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const TypeInfo* current = queue[i].first;
    // This must be a copy: the emplace_back below can reallocate the queue, and a reference into
    // it would then dangle in the middle of the inner loop.
    const std::vector<CoreTypePtr> arguments = queue[i].second;
    // The check is on the type alone, not on its arguments, so if one interface is reachable with
    // two different argument lists, the one queued first decides.
    if (!seen.insert(current).second) continue;
    // The two lists run in parallel: entry k of one is the resolved interface, entry k of the
    // other the type as written. Stopping at the shorter one keeps both lookups in range.
    for (std::size_t k = 0; k < current->interfaces.size() && k < current->interfaceTypes.size(); ++k) {
      const TypeInfo* interface = current->interfaces[k];
      const CoreTypePtr& written = current->interfaceTypes[k];
      if (!interface || !written) continue;
      // Replaces the current interface's own type parameters with the arguments it was reached
      // with. If an annotation implements Constraint<Integer> and Constraint<T> extends
      // ParameterInterceptor<T>, the second round has the arguments {Integer}, so
      // ParameterInterceptor<T> becomes ParameterInterceptor<Integer> and Integer is returned.
      CoreTypePtr seenAs = arguments.empty() ? written : written->substitute(ir::openListSubstitutions(arguments));
      const auto* declared = seenAs->as<ir::CoreType::Declared>();
      std::vector<CoreTypePtr> lifted = declared ? declared->arguments() : std::vector<CoreTypePtr>{};
      if (interface->unit->package == kMarkerPackage && interface->name == protocol) {
        // The first match ends the search, even when it has no type argument; the caller then sees
        // null, the same as for a type that is no interceptor.
        return lifted.empty() ? nullptr : lifted.front();
      }
      queue.emplace_back(interface, std::move(lifted));
    }
  }
  return nullptr;
}

// Whether `type` implements the marker package's FunctionInterceptor.
bool interceptsCalls(const TypeInfo& type) {
  // Only the yes or no answer matters here, so unlike interceptedType this walk carries no type
  // arguments.
  std::vector<const TypeInfo*> queue(type.interfaces.begin(), type.interfaces.end());
  std::set<const TypeInfo*> seen;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const TypeInfo* interface = queue[i];
    if (!interface || !seen.insert(interface).second) continue;
    if (interface->unit->package == kMarkerPackage && interface->name == "FunctionInterceptor") return true;
    queue.insert(queue.end(), interface->interfaces.begin(), interface->interfaces.end());
  }
  return false;
}

// The result is placed after "cannot be applied to" in an error message, which is why it includes
// the article.
const char* targetText(AnnotationTarget target) {
  switch (target) {
    case AnnotationTarget::PACKAGE: return "a package";
    case AnnotationTarget::TYPE: return "a type";
    case AnnotationTarget::FIELD: return "a field";
    case AnnotationTarget::CONSTRUCTOR: return "a constructor";
    case AnnotationTarget::FUNCTION: return "a function";
    case AnnotationTarget::PARAMETER: return "a parameter";
    case AnnotationTarget::LOCAL: return "a local";
  }
  return "a declaration";
}

// One application and where it sits.
struct Written {
  // Points into the syntax tree and does not own the node, so the trees of the program's units
  // must stay alive until run() has finished.
  const syntax::Annotation* syntax;
  UnitInfo* unit;
  AnnotationTarget target;
  assembly::AuthoredDeclaration declaration;
  // Tells the declarations apart for the repetition check.
  std::string declarationKey;
  // A `val`/`var` parameter of a primary constructor: the field it declares,
  // which takes the application when the annotation targets fields.
  std::optional<assembly::AuthoredDeclaration> field;
  // Empty when there is no field. It is built by the same keyOf as declarationKey, so an
  // application on the field itself and one that reaches it through a constructor parameter are
  // counted together.
  std::string fieldKey;
};

// Works in two phases: collect gathers the applications of the whole program, then
// lowerApplication checks them one by one in source order and emit stores the accepted ones.
// Errors go to the Program, and a refused application does not stop the ones after it.
class AnnotationLowering {
 public:
  explicit AnnotationLowering(Program& program) : program_(program) {}

  // Appends to the program's output and to its interceptor table without clearing either, so a
  // second run on the same program would store everything twice.
  void run() {
    std::vector<Written> written;
    collect(written);
    // Ordinals count the applications of a file in source order.
    std::map<const UnitInfo*, std::size_t> unitOrder;
    // Files are ordered by their position in the program's unit list. Comparing the UnitInfo
    // pointers instead would make the order depend on memory addresses and change from run to run.
    for (std::size_t i = 0; i < program_.units.size(); ++i) unitOrder[program_.units[i].get()] = i;
    // The collected order is packages, then types with their fields, then functions with their
    // parameters, which is not source order. Without this sort, the ordinals and the choice of
    // which repeated application gets reported would not follow the source.
    std::stable_sort(written.begin(), written.end(), [&unitOrder](const Written& a, const Written& b) {
      if (a.unit != b.unit) return unitOrder[a.unit] < unitOrder[b.unit];
      return a.syntax->span.start < b.syntax->span.start;
    });
    std::map<UnitInfo*, std::int32_t> ordinals;
    std::map<std::pair<std::string, std::string>, int> applied;
    // A unit's counter starts at 0 when it is first looked up and is passed by reference, so
    // lowerApplication advances it. The `applied` counts are shared by all units, because one
    // package can be annotated in several files.
    for (const Written& application : written) lowerApplication(application, ordinals[application.unit], applied);
    for (const auto& type : program_.types) {
      // Each annotation type with a sound header gets a policy, whether or not it is applied
      // anywhere.
      if (type->kind == TypeInfo::Kind::Annotation && type->headerOk) {
        program_.output.policies.push_back(assembly::AuthoredPolicy{type->symbol, policyOf(*type)});
      }
    }
  }

 private:
  // Joins the parts that identify a declaration with colons. The unit is not among them, so the
  // same annotation on one package in two files of a module gives equal keys and counts as a
  // repetition.
  static std::string keyOf(const assembly::AuthoredDeclaration& declaration) {
    return std::to_string(static_cast<int>(declaration.kind)) + ":" + declaration.symbol + ":" + declaration.fieldName +
           ":" + std::to_string(declaration.parameterIndex) + ":" +
           (declaration.module ? declaration.module->name() : "");
  }

  void add(std::vector<Written>& out, const std::vector<syntax::Annotation>& annotations, UnitInfo* unit,
           AnnotationTarget target, const assembly::AuthoredDeclaration& declaration,
           const std::optional<assembly::AuthoredDeclaration>& field = std::nullopt) {
    // The keys are built once, since all annotations in the list sit on the same declaration.
    std::string key = keyOf(declaration);
    std::string fieldKey = field ? keyOf(*field) : std::string();
    for (const auto& annotation : annotations) {
      out.push_back(Written{&annotation, unit, target, declaration, key, field, fieldKey});
    }
  }

  // The field a primary constructor's parameter `index` declares, if any.
  static std::optional<assembly::AuthoredDeclaration> declaredField(const FunctionInfo& function, std::size_t index) {
    // Only a primary constructor's parameters can declare fields, and the search needs the owner's
    // field list, so other callables give no field.
    if (function.callableKind != CallableKind::Constructor || !function.primaryParameters || !function.owner) {
      return std::nullopt;
    }
    for (const auto& field : function.owner->fields) {
      // A field records which primary parameter declared it. A plain parameter matches no field
      // and falls through to the empty result.
      if (field->primaryIndex == static_cast<std::int32_t>(index)) {
        return assembly::AuthoredDeclaration::field(function.owner->symbol, field->name);
      }
    }
    return std::nullopt;
  }

  void collect(std::vector<Written>& out) {
    // A package's applications may stand on the package clause of any of
    // the module's files that declare it; each is checked like any other.
    for (const auto& unit : program_.units) {
      const auto& clause = unit->file->package;
      // Files without a named package are skipped, as there would be no package to attach the
      // application to.
      if (!clause || clause->annotations.empty() || unit->package.empty()) continue;
      add(out, clause->annotations, unit.get(), AnnotationTarget::PACKAGE,
          assembly::AuthoredDeclaration::package(unit->unit->coordinate.module(), unit->package));
    }
    for (const auto& type : program_.types) {
      UnitInfo* unit = type->unit;
      add(out, type->syntax->annotations, unit, AnnotationTarget::TYPE,
          assembly::AuthoredDeclaration::type(type->symbol));
      // Fields are read from the syntax of aggregate declarations. Fields declared by constructor
      // parameters are not found here; they arrive through declaredField in the loop over
      // functions.
      if (type->syntax->kind() != syntax::Declaration::Kind::Aggregate) continue;
      for (const auto& member : type->syntax->as<syntax::Declaration::Aggregate>().members) {
        if (member->kind() != syntax::Declaration::Kind::Field) continue;
        add(out, member->annotations, unit, AnnotationTarget::FIELD,
            assembly::AuthoredDeclaration::field(type->symbol, member->as<syntax::Declaration::Field>().name.text));
      }
    }
    for (const auto& function : program_.functions) {
      UnitInfo* unit = function->unit;
      // Stays null for a callable that has neither function nor constructor syntax. Such a
      // callable adds no applications of its own, but its parameters are still visited below.
      const std::vector<syntax::Annotation>* own = nullptr;
      AnnotationTarget target = AnnotationTarget::FUNCTION;
      if (function->syntax) {
        own = &function->syntax->annotations;
      } else if (function->constructorSyntax) {
        own = &function->constructorSyntax->annotations;
        target = AnnotationTarget::CONSTRUCTOR;
      }
      if (own) add(out, *own, unit, target, assembly::AuthoredDeclaration::callable(function->symbol));
      for (std::size_t i = 0; i < function->parameters.size(); ++i) {
        const auto* parameter = function->parameters[i].syntax;
        // Parameters without syntax have nowhere to carry annotations. The index i still counts
        // them, so the stored index matches the position in function->parameters.
        if (!parameter) continue;
        add(out, parameter->annotations, unit, AnnotationTarget::PARAMETER,
            assembly::AuthoredDeclaration::parameter(function->symbol, static_cast<std::int32_t>(i)),
            declaredField(*function, i));
      }
    }
  }

  void error(const UnitInfo& unit, Span span, std::string message) { program_.error(unit, span, std::move(message)); }

  // `next` is the unit's next application ordinal; an application that sits
  // on both a field and its parameter takes two.
  void lowerApplication(const Written& written, std::int32_t& next,
                        std::map<std::pair<std::string, std::string>, int>& applied) {
    // Taken before any check, so refused applications use up an ordinal too.
    const std::int32_t ordinal = next++;
    UnitInfo& unit = *written.unit;
    const syntax::Annotation& annotation = *written.syntax;
    const auto& parts = annotation.name.parts;
    // Only a name with a single part is looked up. A dotted name leaves `type` null and is
    // reported as unknown.
    TypeInfo* type = parts.size() == 1 ? lookupType(program_, unit, parts.front().text) : nullptr;
    if (!type || type->kind != TypeInfo::Kind::Annotation) {
      error(unit, annotation.name.span,
            type ? "type " + annotation.name.text() + " is no annotation type"
                 : "unknown annotation " + annotation.name.text());
      return;
    }
    // Gives up without a report: the elements are read from the first constructor below, so there
    // must be one and the header must be sound.
    if (!type->headerOk || type->constructors.empty()) return;
    if (interceptsCalls(*type)) {
      error(unit, annotation.name.span,
            "annotation " + type->name + " intercepts calls, and call interceptors are not supported");
      return;
    }
    core::ir::CoreAnnotationPolicy policy = policyOf(*type);
    // On a parameter that declares a field, an annotation that targets
    // fields sits on the field, and on the parameter too when it targets
    // parameters as well.
    const bool onField = written.field && policy.targets().count(AnnotationTarget::FIELD) != 0;
    const bool onDeclaration = policy.targets().count(written.target) != 0;
    if (!onField && !onDeclaration) {
      error(unit, annotation.name.span,
            "annotation " + type->name + " cannot be applied to " + targetText(written.target));
      return;
    }
    // The counts go up before repeatable() is consulted. The first application of a type on a
    // declaration makes the count 1 and passes; the second makes it 2 and is refused unless the
    // type is repeatable. Applications with a wrong target have already returned and do not count,
    // while one whose arguments turn out to be faulty still does.
    if (((onDeclaration && ++applied[{type->symbol, written.declarationKey}] > 1) ||
         (onField && ++applied[{type->symbol, written.fieldKey}] > 1)) &&
        !policy.repeatable()) {
      error(unit, annotation.name.span, "annotation " + type->name + " is not repeatable");
      return;
    }
    // The elements are the parameters of the annotation's constructor.
    const FunctionInfo& elements = *type->constructors.front();
    if (!elements.signatureOk) return;
    // One slot per element, in element order. A slot left null means that the argument was not
    // given, which emit turns into a null value.
    std::vector<const syntax::Expression*> given(elements.parameters.size(), nullptr);
    // Argument faults clear this flag instead of returning, so the remaining arguments are still
    // checked and the values that were placed are still examined by emit.
    bool ok = true;
    std::size_t positional = 0;
    bool seenNamed = false;
    if (annotation.arguments) {
      for (const auto& argument : annotation.arguments->arguments) {
        // One past the last element stands for "not found", so a named argument that matches
        // nothing is recognised after the search.
        std::size_t position = elements.parameters.size();
        if (argument.name) {
          seenNamed = true;
          for (std::size_t i = 0; i < elements.parameters.size(); ++i) {
            if (elements.parameters[i].name == argument.name->text) position = i;
          }
          if (position == elements.parameters.size()) {
            error(unit, argument.name->span, "annotation " + type->name + " has no element " + argument.name->text);
            ok = false;
            continue;
          }
        } else {
          // After `name = value`, a bare value has no clear position, so `@A(b = 1, 2)` is refused
          // at the 2.
          if (seenNamed) {
            error(unit, argument.span, "a positional argument cannot follow a named one");
            ok = false;
            continue;
          }
          // Advances even when the position turns out to be too high, so each surplus argument is
          // reported.
          position = positional++;
          if (position >= elements.parameters.size()) {
            error(unit, argument.span,
                  "annotation " + type->name + " takes " + std::to_string(elements.parameters.size()) + " arguments");
            ok = false;
            continue;
          }
        }
        // Catches a name that repeats a positional argument as well as a name written twice. With
        // elements (a, b), `@A(1, a = 2)` fills slot 0 with the 1, and `a` then finds slot 0
        // taken.
        if (given[position]) {
          error(unit, argument.span, "element " + elements.parameters[position].name + " is given twice");
          ok = false;
          continue;
        }
        given[position] = argument.value.get();
      }
    }
    std::vector<std::pair<AnnotationTarget, const assembly::AuthoredDeclaration*>> sites;
    // The field comes first and so gets the lower ordinal. If this application took ordinal 4 and
    // sits on both, the field is stored as 4, the parameter as 5, and the file's next application
    // starts at 6.
    if (onField) sites.emplace_back(AnnotationTarget::FIELD, &*written.field);
    if (onDeclaration) sites.emplace_back(written.target, &written.declaration);
    for (std::size_t site = 0; site < sites.size(); ++site) {
      const std::int32_t siteOrdinal = site == 0 ? ordinal : next++;
      // The arguments are evaluated again for each site, because the ids inside the references
      // contain the site's ordinal. Stopping at the first failure keeps the same argument faults
      // from being reported a second time for the parameter.
      if (!emit(unit, *type, elements, given, ok, siteOrdinal, sites[site].first, *sites[site].second,
                annotation.name.span, policy)) {
        return;
      }
    }
  }

  // The interceptor protocol an application of `type` on a `target`
  // declaration takes part in, or none.
  static const char* interceptorProtocol(AnnotationTarget target) {
    if (target == AnnotationTarget::PARAMETER) return "ParameterInterceptor";
    if (target == AnnotationTarget::FIELD) return "FieldInterceptor";
    // Null means that an application on this kind of declaration cannot intercept values; emit
    // then skips the interface search.
    return nullptr;
  }

  // Stores one application of `type` with the given arguments on one
  // declaration; false when an argument is refused (`ok` false: one was
  // already, and only the values' own faults are reported). An interceptor
  // application also becomes a pending interceptor of the declaration, which
  // lowering checks against its type (`span` names the application).
  bool emit(UnitInfo& unit, const TypeInfo& type, const FunctionInfo& elements,
            const std::vector<const syntax::Expression*>& given, bool ok, std::int32_t ordinal, AnnotationTarget target,
            const assembly::AuthoredDeclaration& declaration, Span span, const core::ir::CoreAnnotationPolicy& policy) {
    core::ir::CoreAnnotationApplicationId id(unit.unit->coordinate, ordinal);
    std::vector<CoreAnnotationValue> values;
    // Collected locally and copied to the output only once the application is accepted, so a
    // refused one leaves no reference sites behind.
    std::vector<std::pair<assembly::AuthoredSite, std::string>> references;
    for (std::size_t i = 0; i < elements.parameters.size(); ++i) {
      const ParameterInfo& element = elements.parameters[i];
      if (!element.type) return false;
      // A path begins with the element's index, and valueOf adds one step per list level. The
      // third item of a list given for the second element has the path VALUE 1, LIST_ITEM 2.
      CoreAnnotationPath path(
          {CoreAnnotationPath::Step(CoreAnnotationPath::Kind::VALUE, static_cast<std::int32_t>(i))});
      if (!given[i]) {
        // A missing argument holds null; the annotation's constructor gives
        // its default when the instance is made.
        values.emplace_back(element.type, CoreAnnotationValue::Null::instance());
        continue;
      }
      auto value = valueOf(unit, *given[i], element.type, id, path, references);
      if (!value) {
        // Later values are still evaluated so that their faults are reported too. `values` is now
        // shorter than the element list and no longer lines up with it, which does no harm because
        // the function returns before using it.
        ok = false;
        continue;
      }
      values.push_back(std::move(*value));
    }
    if (!ok) return false;
    const char* protocol = interceptorProtocol(target);
    if (CoreTypePtr intercepted = protocol ? interceptedType(type, protocol) : nullptr) {
      // The key must come from the same helpers that callers of interceptorsOf use, otherwise the
      // pending interceptor would never be found.
      const std::string key =
          target == AnnotationTarget::FIELD
              ? fieldInterceptorKey(declaration.symbol, declaration.fieldName)
              : parameterInterceptorKey(declaration.symbol, static_cast<std::size_t>(declaration.parameterIndex));
      // `values` is copied here, not moved, because the stored application below still needs it.
      // The entry keeps a pointer to the unit for later error messages, so the unit must outlive
      // the interceptor table.
      program_.interceptors[key].push_back(
          Program::PendingInterceptor{core::ir::CoreInterceptor(assembly::authoredReference(type.symbol), values),
                                      std::move(intercepted), type.name, &unit, span});
    }
    // Source-only applications stop here, after their arguments have been checked and any
    // interceptor registered; neither the application nor its references are written to the
    // output.
    if (policy.retention() == AnnotationRetention::SOURCE) return true;
    // The empty path stands for the application as a whole, and the reference recorded there names
    // the annotation type. References made by arguments follow it, each with its own longer path.
    assembly::AuthoredSite root{id, CoreAnnotationPath()};
    program_.output.annotationReferences.emplace_back(root, type.symbol);
    for (auto& reference : references) program_.output.annotationReferences.push_back(std::move(reference));
    program_.output.applications.push_back(
        assembly::AuthoredApplication{type.symbol, target, declaration, std::move(values), root});
    return true;
  }

  // A literal, a list of them, null or a class literal, as a value of `type`.
  std::optional<CoreAnnotationValue> valueOf(const UnitInfo& unit, const syntax::Expression& expression,
                                             const CoreTypePtr& type, const core::ir::CoreAnnotationApplicationId& id,
                                             const CoreAnnotationPath& path,
                                             std::vector<std::pair<assembly::AuthoredSite, std::string>>& references) {
    const syntax::Expression* value = &expression;
    while (value->is<syntax::Expression::Parenthesized>()) {
      const auto* inner = value->as<syntax::Expression::Parenthesized>().inner.get();
      // Parentheses with nothing usable inside fail without a report here, as does an Error
      // expression further down.
      if (!inner) return std::nullopt;
      value = inner;
    }
    auto mismatch = [&](const CoreTypePtr& found) {
      error(unit, value->span,
            "type mismatch: expected " + typeName(type, &program_) + ", found " + typeName(found, &program_));
      return std::nullopt;
    };
    // Comparisons use the type without its nullability, so a plain `1` fits an element of a
    // nullable Integer type. The resulting value still carries the element's declared type.
    CoreTypePtr plain = core::identity::CoreTypeRelations::nonNullable(type);
    auto scalar = [&](CoreAnnotationValue::Literal::Scalar literal,
                      const CoreTypePtr& found) -> std::optional<CoreAnnotationValue> {
      // The types must be equal and nothing is widened: the literal `1` for a Long element is a
      // mismatch, and it has to be written as a Long literal.
      if (!(*plain == *found)) return mismatch(found);
      return CoreAnnotationValue(type, std::make_shared<const CoreAnnotationValue::Literal>(std::move(literal)));
    };
    switch (value->kind()) {
      case syntax::Expression::Kind::Literal: {
        const auto& literal = value->as<syntax::Expression::Literal>();
        switch (literal.literalKind) {
          case syntax::LiteralKind::Integer:
            // An integer given for a CodePoint element is the code point
            // of that scalar value.
            if (*plain == *codePointType()) {
              // The range is tested on the full integer before it is narrowed to 32 bits. 65
              // passes and stands for the letter A; 0xD800 is a surrogate and 0x110000 lies past
              // the last code point, so both are refused.
              if (literal.integer < 0 || literal.integer > 0x10FFFF ||
                  (literal.integer >= 0xD800 && literal.integer <= 0xDFFF)) {
                error(unit, value->span,
                      "the integer " + std::to_string(literal.integer) + " is no Unicode scalar value");
                return std::nullopt;
              }
              return scalar(static_cast<std::int32_t>(literal.integer), codePointType());
            }
            return scalar(static_cast<std::int32_t>(literal.integer), integerType());
          case syntax::LiteralKind::Long: return scalar(static_cast<std::int64_t>(literal.integer), longType());
          case syntax::LiteralKind::Double: return scalar(literal.real, doubleType());
          case syntax::LiteralKind::Boolean: return scalar(literal.boolean, booleanType());
          case syntax::LiteralKind::Char: return scalar(static_cast<std::int32_t>(literal.integer), codePointType());
          case syntax::LiteralKind::Null:
            // Tests the declared type, not `plain`, which has lost its nullability. This applies
            // only to a written null; an argument left out gets its null in emit without passing
            // through here.
            if (!type->isNullable()) return mismatch(nullType());
            return CoreAnnotationValue(type, CoreAnnotationValue::Null::instance());
        }
        return std::nullopt;
      }
      case syntax::Expression::Kind::String: {
        // A string literal can consist of several text parts, which are joined into one value. The
        // first part that is not text refuses the whole argument.
        std::string text;
        for (const auto& part : value->as<syntax::Expression::String>().parts) {
          if (part.kind != syntax::StringPart::Kind::Text) {
            error(unit, part.span, "an annotation argument holds no templates");
            return std::nullopt;
          }
          text += part.text;
        }
        return scalar(std::move(text), stringType());
      }
      case syntax::Expression::Kind::List: {
        const auto* declared = plain->as<ir::CoreType::Declared>();
        std::string head = builtinName(plain);
        if (!declared || (head != "std.core.List" && head != "std.core.Array")) {
          error(unit, value->span, "type mismatch: expected " + typeName(type, &program_) + ", found a list");
          return std::nullopt;
        }
        // Items are checked against the list's own type argument, so nested lists work by
        // recursion: each level unwraps one List or Array.
        const CoreTypePtr& elementType = declared->arguments().front();
        std::vector<CoreAnnotationValue> items;
        bool ok = true;
        const auto& elements = value->as<syntax::Expression::List>().elements;
        for (std::size_t j = 0; j < elements.size(); ++j) {
          const auto* element = elements[j].get();
          if (!element || !element->is<syntax::CollectionElement::Expression>() ||
              !element->as<syntax::CollectionElement::Expression>().expression) {
            if (element) error(unit, element->span, "an annotation list holds values only");
            // A bad item does not end the loop, so the faults of all items are reported before the
            // list as a whole is refused.
            ok = false;
            continue;
          }
          auto item =
              valueOf(unit, *element->as<syntax::CollectionElement::Expression>().expression, elementType, id,
                      path.child(CoreAnnotationPath::Kind::LIST_ITEM, static_cast<std::int32_t>(j)), references);
          if (!item) {
            ok = false;
            continue;
          }
          items.push_back(std::move(*item));
        }
        if (!ok) return std::nullopt;
        return CoreAnnotationValue(type, std::make_shared<const CoreAnnotationValue::ListValue>(std::move(items)));
      }
      case syntax::Expression::Kind::ClassLiteral: {
        const auto& literal = value->as<syntax::Expression::ClassLiteral>();
        if (!literal.type) return std::nullopt;
        // Resolved before the element's type is examined, so a class name that does not resolve
        // ends here without a type mismatch on top. The cast is needed because resolveType takes a
        // mutable unit; the unit that emit passes in is not const to begin with.
        CoreTypePtr reflected = resolveType(program_, const_cast<UnitInfo&>(unit), *literal.type);
        if (!reflected) return std::nullopt;
        if (builtinName(plain) != "std.core.Class") {
          error(unit, value->span, "type mismatch: expected " + typeName(type, &program_) + ", found a class");
          return std::nullopt;
        }
        const CoreTypePtr& wanted = plain->as<ir::CoreType::Declared>()->arguments().front();
        // A type argument of kind SPECIAL accepts any class. Otherwise the class must be the very
        // one named: an element of type Class<Integer> takes Integer and nothing else, subtypes
        // included.
        bool any = wanted->kind() == ir::CoreType::Kind::SPECIAL;
        if (!any && !(*wanted == *reflected)) {
          error(unit, value->span,
                "type mismatch: expected " + typeName(type, &program_) + ", found Class<" +
                    typeName(reflected, &program_) + ">");
          return std::nullopt;
        }
        // Only types that userTypeOf finds in the program get a reference site; for others the
        // value alone records the class.
        if (TypeInfo* named = userTypeOf(program_, reflected)) {
          references.emplace_back(assembly::AuthoredSite{id, path}, named->symbol);
        }
        return CoreAnnotationValue(
            type, std::make_shared<const core::ir::CoreAnnotationReference::ClassReference>(reflected));
      }
      case syntax::Expression::Kind::FunctionReference: {
        const auto& reference = value->as<syntax::Expression::FunctionReference>();
        // A reference with a receiver is not supported here and falls through to the general error
        // at the end.
        if (reference.receiver) break;
        return functionReference(unit, reference, type, plain, id, path, references);
      }
      case syntax::Expression::Kind::Error: return std::nullopt;
      default: break;
    }
    error(unit, value->span,
          "an annotation argument is a literal, a list, null, a class literal or a function reference");
    return std::nullopt;
  }

  // `::name` for an element of function type: the one top-level function of
  // that name with exactly the element's parameter and result types.
  std::optional<CoreAnnotationValue> functionReference(
      const UnitInfo& unit, const syntax::Expression::FunctionReference& reference, const CoreTypePtr& type,
      const CoreTypePtr& plain, const core::ir::CoreAnnotationApplicationId& id, const CoreAnnotationPath& path,
      std::vector<std::pair<assembly::AuthoredSite, std::string>>& references) {
    const auto* shape = plain->as<ir::CoreType::Function>();
    if (!shape) {
      error(unit, reference.span, "type mismatch: expected " + typeName(type, &program_) + ", found a function");
      return std::nullopt;
    }
    bool ambiguous = false;
    std::vector<FunctionInfo*> candidates =
        lookupFunctions(program_, const_cast<UnitInfo&>(unit), reference.name.text, reference.name.span, ambiguous);
    // Returns without adding an error of its own; the name's span was handed to lookupFunctions
    // together with the flag.
    if (ambiguous) return std::nullopt;
    if (candidates.empty()) {
      error(unit, reference.name.span, "unknown name " + reference.name.text);
      return std::nullopt;
    }
    FunctionInfo* target = nullptr;
    for (FunctionInfo* candidate : candidates) {
      // Members, generic functions and functions without a known result type are passed over, so
      // they can neither match nor be dereferenced below.
      if (candidate->owner || !candidate->typeParameters.empty() || !candidate->returnType) continue;
      // The parameter counts are compared first, and the loop runs only while `same` holds, so
      // indexing the shape's parameter types stays in range. For an element of type (Integer) ->
      // Boolean, a function from Integer to Boolean fits, while one from Long to Boolean fails in
      // the loop.
      bool same = candidate->parameters.size() == shape->parameterTypes().size() &&
                  *candidate->returnType == *shape->returnType();
      for (std::size_t i = 0; same && i < candidate->parameters.size(); ++i) {
        same = candidate->parameters[i].type && *candidate->parameters[i].type == *shape->parameterTypes()[i];
      }
      if (same) target = candidate;
    }
    if (!target) {
      error(unit, reference.name.span, "no function " + reference.name.text + " fits " + typeName(type, &program_));
      return std::nullopt;
    }
    references.emplace_back(assembly::AuthoredSite{id, path}, target->symbol);
    return CoreAnnotationValue(
        type, std::make_shared<const core::ir::CoreAnnotationReference::CallableReference>(
                  assembly::authoredReference(target->symbol), std::vector<core::ir::CoreRuntimeType>{},
                  std::vector<core::ir::CoreRuntimeType>{}, false));
  }

  Program& program_;
};

}  // namespace

// Must run before interceptorsOf is asked for anything, since it fills the table that
// interceptorsOf reads.
void lowerAnnotations(Program& program) { AnnotationLowering(program).run(); }

// The leading word keeps fields and parameters apart in the one table they share. A field `size`
// of the owner symbol S gets the key "field:S:size".
std::string fieldInterceptorKey(const std::string& ownerSymbol, const std::string& fieldName) {
  return "field:" + ownerSymbol + ":" + fieldName;
}

// The index counts from 0 over all of the callable's parameters, so the second parameter of the
// symbol S gets "parameter:S:1".
std::string parameterInterceptorKey(const std::string& callableSymbol, std::size_t index) {
  return "parameter:" + callableSymbol + ":" + std::to_string(index);
}

// Looks up the pending interceptors under `key` and returns those whose value type equals the
// declared type, in the order their applications were lowered. The table is not changed, so asking
// twice for one key reports the same mismatches twice. `field` only chooses the wording of the
// error.
std::vector<ir::CoreInterceptor> interceptorsOf(Program& program, const std::string& key,
                                                const CoreTypePtr& declaredType, bool field) {
  std::vector<ir::CoreInterceptor> out;
  auto found = program.interceptors.find(key);
  // An unknown declared type gives no interceptors and no error, since there is nothing to compare
  // with.
  if (found == program.interceptors.end() || !declaredType) return out;
  for (const auto& pending : found->second) {
    if (!(*pending.interceptedType == *declaredType)) {
      program.error(*pending.unit, pending.span,
                    "annotation " + pending.annotationName + " intercepts values of type " +
                        typeName(pending.interceptedType, &program) + ", but " +
                        (field ? "the field" : "the parameter") + " is of type " + typeName(declaredType, &program));
      // A mismatch drops only this interceptor; the others on the same declaration are still
      // checked and returned.
      continue;
    }
    out.push_back(pending.interceptor);
  }
  return out;
}

}  // namespace vesk::compiler::semantic
