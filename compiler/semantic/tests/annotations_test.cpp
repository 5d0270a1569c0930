// Annotation applications: their values (one per element, null for a
// missing one), reference sites, policies from the marker interfaces, and
// the checks of targets, repetition and argument types.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"
#include "runtime/core/ir/definition.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// The standard annotation package's markers, declared in the test module.
const SourceFile kMarkers{"std/annotation/protocols.vesk",
                          "package std.annotation\n"
                          "interface AnnotationTarget\n"
                          "interface TypeTarget : AnnotationTarget\n"
                          "interface FunctionTarget : AnnotationTarget\n"
                          "interface ParameterTarget : AnnotationTarget\n"
                          "interface FieldTarget : AnnotationTarget\n"
                          "interface AnnotationRetention\n"
                          "interface SourceRetention : AnnotationRetention\n"
                          "interface BinaryRetention : AnnotationRetention\n"
                          "interface RuntimeRetention : AnnotationRetention\n"
                          "interface RepeatableAnnotation\n"
                          "interface Constraint : ParameterTarget, SourceRetention\n"};

// Sources shared by three tests. Doc, Header and NotBlank differ in targets, retention and
// repeatability, so each test can pick the one that fits or breaks a rule; Widget is a plain
// class, used both for class literals and as a name that is no annotation. Order matters: the
// tests index policies by declaration order (0 is Doc, 2 is NotBlank) and values by element order
// (`types` is index 1 of Doc).
const char* kAnnotations =
    "package app\n"
    "import std.annotation.*\n"
    "annotation Doc(val text: String, val types: List<Class<?>>? = null, val level: Integer? = null)\n"
    "    : TypeTarget, FunctionTarget, FieldTarget, BinaryRetention, RepeatableAnnotation\n"
    "annotation Header(val name: String? = null, val value: String? = null) : ParameterTarget, RuntimeRetention\n"
    "annotation NotBlank : Constraint\n"
    "class Widget(val key: String)\n";

// Joins the values in element order with "; ". An element given no argument keeps its place and
// prints as INSTANCE, so `@Header(value: "Authorization")` reads "INSTANCE;
// Literal[value=Authorization]".
std::string valuesOf(const assembly::AuthoredApplication& application) {
  std::string out;
  // The parentheses around the conditional are needed: + binds tighter than ?:, so without them
  // the empty case would yield just "", `out` would stay empty and every value would be lost.
  for (const auto& value : application.values) out += (out.empty() ? "" : "; ") + value.value()->toString();
  return out;
}

// The function carries four applications: two of Doc, then Header on `auth` and NotBlank on `n`.
// Three are stored, and the indices used below follow the order in which they are written.
TEST(Annotations, ApplicationsHoldOneValuePerElementAndTheirReferenceSites) {
  Compilation compilation = compile({kMarkers,
                                     {"app/annotations.vesk", kAnnotations},
                                     {"app/main.vesk",
                                      "package app\n"
                                      "@Doc(\"widgets\", types: [Widget::class, Widget::class])\n"
                                      "@Doc(text: \"again\", level: 2)\n"
                                      "fun list(@Header(value: \"Authorization\") auth: String?, @NotBlank n: String): "
                                      "String = auth ?: n\n"}});
  // An ASSERT, because the program is dereferenced next; on failure the test ends here and prints
  // the diagnostics that explain the missing program.
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  const auto& program = *compilation.program;
  ASSERT_EQ(program.applications.size(), 3u);  // the source-retained constraint is not stored
  const auto& first = program.applications[0];
  EXPECT_EQ(first.target, core::ir::AnnotationTarget::FUNCTION);
  // An empty path addresses the application itself, where its annotation type is named; steps are
  // added only to reach something inside its values.
  EXPECT_EQ(first.site.path.steps().size(), 0u);
  // std::get throws when the owner holds another alternative, so this checks the kind of owner as
  // well as the ordinal.
  EXPECT_EQ(std::get<core::ir::CoreAnnotationApplicationId>(first.site.owner).ordinal(), 0);
  std::string firstValues = valuesOf(first);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The text of
  // the two class references is left open, and the next two checks look at the count and the end
  // instead.
  EXPECT_EQ(firstValues.rfind("Literal[value=widgets]; ListValue[values=[", 0), 0u) << firstValues;
  // Looks for a second ClassReference after the first. If there is none at all, npos + 1 wraps to
  // 0 and the search again finds nothing, so the check fails as it should.
  EXPECT_EQ(firstValues.find("ClassReference", firstValues.find("ClassReference") + 1) != std::string::npos, true);
  // "; INSTANCE" is ten characters long, hence the length taken from the end.
  EXPECT_EQ(firstValues.substr(firstValues.size() - 10), "; INSTANCE");  // level is not given: null
  const auto& second = program.applications[1];
  EXPECT_EQ(std::get<core::ir::CoreAnnotationApplicationId>(second.site.owner).ordinal(), 1);
  // `types` lies between the two elements given, so its null must hold index 1; otherwise `level`
  // would move from index 2 to 1 and values would no longer line up with elements.
  EXPECT_EQ(valuesOf(second), "Literal[value=again]; INSTANCE; Literal[value=2]");
  const auto& header = program.applications[2];
  EXPECT_EQ(header.target, core::ir::AnnotationTarget::PARAMETER);
  // Index 0 is `auth`. Parameter `n` at index 1 carries only NotBlank, which leaves no stored
  // application.
  EXPECT_EQ(header.declaration.parameterIndex, 0);
  EXPECT_EQ(valuesOf(header), "INSTANCE; Literal[value=Authorization]");
  // Each stored application names its annotation type; each class literal
  // names its class, at [VALUE 1, LIST_ITEM j].
  std::vector<std::string> sites;
  // Turns each reference into one line: the ordinal of the application, the steps of its path, and
  // " Widget" when the symbol names that class. The site of the first application itself has no
  // steps and becomes just "0".
  for (const auto& [site, symbol] : program.annotationReferences) {
    std::string path;
    for (const auto& step : site.path.steps()) path += step.toString();
    sites.push_back(std::to_string(std::get<core::ir::CoreAnnotationApplicationId>(site.owner).ordinal()) + path +
                    (symbol.find("Widget") != std::string::npos ? " Widget" : ""));
  }
  // Five is three stored applications, each with a site for its annotation type, plus the two
  // Widget literals in the first Doc.
  ASSERT_EQ(sites.size(), 5u);
  // VALUE counts the elements of Doc from 0 (`text` 0, `types` 1, `level` 2), and LIST_ITEM counts
  // the positions within that list. The two literals name the same class but keep separate sites.
  EXPECT_EQ(sites[1], "0Step[kind=VALUE, index=1]Step[kind=LIST_ITEM, index=0] Widget");
  EXPECT_EQ(sites[2], "0Step[kind=VALUE, index=1]Step[kind=LIST_ITEM, index=1] Widget");
  // Every annotation type has its policy.
  ASSERT_EQ(program.policies.size(), 3u);
  // Doc's policy comes from the interfaces it lists. The targets print as TYPE, FIELD, FUNCTION
  // although the source writes the function marker before the field one, so the order written does
  // not show here.
  EXPECT_EQ(
      program.policies[0].policy.toString(),
      "CoreAnnotationPolicy[targets=[TYPE, FIELD, FUNCTION], retention=BINARY, repeatable=true, inherited=false]");
  // NotBlank names only Constraint, so its retention has to be found through the parents of that
  // interface. This is also why its application was absent from the three above.
  EXPECT_EQ(program.policies[2].policy.retention(), core::ir::AnnotationRetention::SOURCE);
  EXPECT_TRUE(assembleOrFail(compilation));
}

// Each `val` parameter of Form declares a field too, so an annotation written once has two
// possible places. Doc allows fields but not parameters, Header only parameters, and Both allows
// either; `d` has no annotation and must add nothing.
TEST(Annotations, AFieldParameterGivesFieldAnnotationsToItsField) {
  Compilation compilation =
      compile({kMarkers,
               {"app/annotations.vesk", kAnnotations},
               {"app/main.vesk",
                "package app\n"
                "import std.annotation.*\n"
                "annotation Both(val note: String) : FieldTarget, ParameterTarget, BinaryRetention\n"
                "class Form(@Doc(\"d\") val a: String, @Header val b: String, @Both(\"x\") val c: String, "
                "d: String)\n"}});
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  std::vector<std::string> placed;
  for (const auto& application : compilation.program->applications) {
    const auto& declaration = application.declaration;
    // A field is identified by its name and a parameter by its index, so the target decides which
    // part of the declaration to print. For example, "PARAMETER 2 #3" is the third parameter, `c`,
    // holding the application with ordinal 3. The list is not sorted, so the comparison also fixes
    // the stored order.
    placed.push_back(
        std::string(core::ir::enumName(application.target)) + " " +
        (application.target == core::ir::AnnotationTarget::FIELD ? declaration.fieldName
                                                                 : std::to_string(declaration.parameterIndex)) +
        " #" + std::to_string(std::get<core::ir::CoreAnnotationApplicationId>(application.site.owner).ordinal()));
  }
  // A field-only annotation moves to the field, a parameter-only one stays,
  // and one for both sits on both, the second with an ordinal of its own.
  EXPECT_EQ(placed, (std::vector<std::string>{"FIELD a #0", "PARAMETER 1 #1", "FIELD c #2", "PARAMETER 2 #3"}));
}

TEST(Annotations, TargetsRepetitionAndArgumentsAreChecked) {
  Compilation compilation = compile({kMarkers,
                                     {"app/annotations.vesk", kAnnotations},
                                     {"app/main.vesk",
                                      "package app\n"
                                      "@Header(name: \"x\")\n"
                                      "fun a() {}\n"
                                      "fun b(@Header @Header p: Integer) {}\n"
                                      "@Doc(3)\n"
                                      "fun c() {}\n"
                                      "@Doc(\"x\", level: \"high\", colour: 1)\n"
                                      "fun d() {}\n"
                                      "@Widget(\"k\")\n"
                                      "@Missing\n"
                                      "fun e() {}\n"
                                      "@Doc(\"${1}\", types: [1 + 2])\n"
                                      "fun f() {}\n"}});
  // The whole text is compared, so an extra, missing or reordered report fails too. Positions
  // point at the part at fault: 4:16 is the second @Header, the first being allowed; 7:18 is the
  // value of `level`, while 7:26 is the name `colour`; 12:7 is the template inside the string and
  // 12:22 the list item, not the list.
  EXPECT_EQ(compilation.diagnostics,
            uriOf("app/main.vesk") + ":2:2: error: annotation Header cannot be applied to a function\n" +
                uriOf("app/main.vesk") + ":4:16: error: annotation Header is not repeatable\n" +
                uriOf("app/main.vesk") + ":5:6: error: type mismatch: expected String, found Integer\n" +
                uriOf("app/main.vesk") + ":7:18: error: type mismatch: expected Integer?, found String\n" +
                uriOf("app/main.vesk") + ":7:26: error: annotation Doc has no element colour\n" +
                uriOf("app/main.vesk") + ":9:2: error: type Widget is no annotation type\n" + uriOf("app/main.vesk") +
                ":10:2: error: unknown annotation Missing\n" + uriOf("app/main.vesk") +
                ":12:7: error: an annotation argument holds no templates\n" + uriOf("app/main.vesk") +
                ":12:22: error: an annotation argument is a literal, a list, null, a class "
                "literal or a function reference\n");
}

// An integer for a CodePoint element is the code point of that scalar
// value (in lists too); one that names no scalar value is refused.
TEST(Annotations, IntegersGivenForCodePointsAreCodePoints) {
  const SourceFile mark{"app/mark.vesk",
                        "package app\n"
                        "import std.annotation.*\n"
                        "annotation Mark(val at: CodePoint, val all: List<CodePoint>? = null) : FunctionTarget\n"};
  // 65 is a plain integer argument, 128512 (U+1F600) lies above the 16-bit range, and 'b' is a
  // character literal, so a list mixing both ways of writing a code point is covered.
  Compilation compilation =
      compile({kMarkers, mark, {"app/main.vesk", "package app\n@Mark(65, all: [128512, 'b'])\nfun f() {}\n"}});
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  ASSERT_EQ(compilation.program->applications.size(), 1u);
  const auto& values = compilation.program->applications[0].values;
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].value()->toString(), "Literal[value=65]");
  // The literal text "65" would read the same for an Integer, so only the type shows that the
  // value was taken as a CodePoint. The search for a substring leaves the rest of the type's text
  // open.
  EXPECT_NE(values[0].type()->toString().find("std.core.CodePoint"), std::string::npos) << values[0].type()->toString();
  // The cast gives null for any other kind of value, and the ASSERT after it stops the test before
  // the list is used.
  const auto* list = dynamic_cast<const core::ir::CoreAnnotationValue::ListValue*>(values[1].value().get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->values().size(), 2u);
  for (const auto& item : list->values()) {
    EXPECT_NE(item.type()->toString().find("std.core.CodePoint"), std::string::npos) << item.type()->toString();
  }
  EXPECT_EQ(list->values()[0].value()->toString(), "Literal[value=128512]");
  // The character literal 'b' ends up as the number 98, the same form as an item written as an
  // integer.
  EXPECT_EQ(list->values()[1].value()->toString(), "Literal[value=98]");

  // Both values sit on a boundary: 55296 is 0xD800, the first surrogate, and 1114112 is 0x110000,
  // one past the highest code point 0x10FFFF.
  Compilation refused = compile(
      {kMarkers, mark, {"app/main.vesk", "package app\n@Mark(55296)\nfun f() {}\n@Mark(1114112)\nfun g() {}\n"}});
  EXPECT_EQ(refused.diagnostics,
            uriOf("app/main.vesk") + ":2:7: error: the integer 55296 is no Unicode scalar value\n" +
                uriOf("app/main.vesk") + ":4:7: error: the integer 1114112 is no Unicode scalar value\n");
}

// A function reference names the one top-level function whose parameter
// and result types are the element's function type.
TEST(Annotations, FunctionElementsTakeReferencesToFittingFunctions) {
  const SourceFile hook{"app/hook.vesk",
                        "package app\n"
                        "import std.annotation.*\n"
                        "annotation Hook(val run: (Integer) -> Void, val tag: String? = null) : FunctionTarget\n"};
  // `run` fits the element, `wide` differs only in its parameter type and `answer` only in its
  // result type. They are appended after the annotated functions, so the line numbers in the
  // expected reports do not depend on them, and a reference may name a function declared further
  // down.
  const char* functions = "fun run(x: Integer) {}\nfun wide(x: Long) {}\nfun answer(x: Integer): Integer = x\n";
  Compilation compilation =
      compile({kMarkers, hook, {"app/main.vesk", std::string("package app\n@Hook(::run)\nfun f() {}\n") + functions}});
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  ASSERT_EQ(compilation.program->applications.size(), 1u);
  const auto& value = compilation.program->applications[0].values.at(0);
  EXPECT_EQ(value.value()->kind(), core::ir::CoreAnnotationValue::Content::Kind::CALLABLE_REFERENCE);
  EXPECT_EQ(compilation.program->annotationReferences.size(), 2u) << "the annotation type and the function";

  // The type must match exactly: a function taking Long does not serve for Integer, nor one
  // returning Integer for Void. The last case refers to a function that fits `run` but gives it to
  // the String element `tag`.
  Compilation refused = compile({kMarkers,
                                 hook,
                                 {"app/main.vesk", std::string("package app\n@Hook(::wide)\nfun f() {}\n"
                                                               "@Hook(::answer)\nfun g() {}\n"
                                                               "@Hook(::nothing)\nfun h() {}\n"
                                                               "@Hook(::run, tag: ::run)\nfun k() {}\n") +
                                                       functions}});
  // A fault in finding the function points at its name, after the two colons (column 9), while the
  // mismatch for `tag` points at the start of the whole reference (column 19).
  EXPECT_EQ(refused.diagnostics,
            uriOf("app/main.vesk") + ":2:9: error: no function wide fits (Integer) -> Void\n" + uriOf("app/main.vesk") +
                ":4:9: error: no function answer fits (Integer) -> Void\n" + uriOf("app/main.vesk") +
                ":6:9: error: unknown name nothing\n" + uriOf("app/main.vesk") +
                ":8:19: error: type mismatch: expected String?, found a function\n");
}

// The interceptor protocols, generic in the value type they take.
const SourceFile kInterceptorMarkers{"std/annotation/protocols.vesk",
                                     "package std.annotation\n"
                                     "interface AnnotationTarget\n"
                                     "interface FunctionTarget : AnnotationTarget\n"
                                     "interface ParameterTarget : AnnotationTarget\n"
                                     "interface FieldTarget : AnnotationTarget\n"
                                     "interface AnnotationRetention\n"
                                     "interface SourceRetention : AnnotationRetention\n"
                                     "interface RuntimeRetention : AnnotationRetention\n"
                                     "interface RepeatableAnnotation\n"
                                     "interface FieldInterceptor<T> : FieldTarget\n"
                                     "interface ParameterInterceptor<T> : ParameterTarget\n"
                                     "interface FunctionInterceptor : FunctionTarget\n"};

// Min reaches both interceptor protocols through Check, so Integer has to be carried from
// Check<Integer> to each of them, and its source retention comes from there as well. Trimmed takes
// String fields only and is runtime-retained, which lets the tests tell interceptors from stored
// applications. Traced stands for interceptors of calls.
const SourceFile kChecks{"app/checks.vesk",
                         "package app\n"
                         "import std.annotation.*\n"
                         "interface Check<T> : ParameterInterceptor<T>, FieldInterceptor<T>, SourceRetention\n"
                         "annotation Min(val value: Integer) : Check<Integer>, RepeatableAnnotation\n"
                         "annotation Trimmed : FieldInterceptor<String>, RuntimeRetention\n"
                         "annotation Traced : FunctionInterceptor\n"};

// Writes one pair of brackets per interceptor with its values inside: two Min applications give
// "[Literal[value=3]][Literal[value=4]]", and Trimmed, which has no elements, gives "[]". An empty
// list gives an empty string.
std::string interceptorsText(const std::vector<core::ir::CoreInterceptor>& interceptors) {
  std::string out;
  for (const auto& interceptor : interceptors) {
    out += "[";
    for (const auto& value : interceptor.values()) out += value.value()->toString();
    out += "]";
  }
  return out;
}

// Each interceptor application becomes an interceptor of its field or
// parameter, values in element order, whatever its retention; a `val`
// parameter's sits on both, and a field whose type is inferred takes it too.
TEST(Annotations, InterceptorsSitOnTheirFieldsAndParameters) {
  // `a` is a field and a parameter, `b` only a parameter as it lacks `val`, and `x` has no
  // annotation. The type of `inferred` is known only from its initializer 7, and Min must still
  // accept it as Integer.
  Compilation compilation = compile({kInterceptorMarkers,
                                     kChecks,
                                     {"app/main.vesk",
                                      "package app\n"
                                      "class Form(@Min(1) val a: Integer, @Min(2) b: Integer) {\n"
                                      "  @Min(3) @Min(4) var c: Integer = 0\n"
                                      "  @Trimmed var name: String = \"\"\n"
                                      "  @Min(6) var inferred = 7\n"
                                      "}\n"
                                      "fun f(x: Integer, @Min(5) n: Integer) {}\n"}});
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  std::vector<std::string> found;
  for (const auto& authored : compilation.program->definitions) {
    // `as` gives null for a definition of another kind, so classes are read for their fields,
    // callables for their parameters, and the rest are passed over.
    if (const auto* aggregate = authored.definition->as<core::ir::CoreDefinition::Aggregate>()) {
      for (const auto& field : aggregate->fields()) {
        if (!field.interceptors().empty()) {
          found.push_back("field " + field.name() + " " + interceptorsText(field.interceptors()));
        }
      }
    } else if (const auto* callable = authored.definition->as<core::ir::CoreDefinition::Callable>()) {
      // An interceptor written on a parameter must stay there and not appear on the callable as
      // well.
      EXPECT_TRUE(callable->interceptors().empty());
      for (const auto& parameter : callable->parameters()) {
        if (!parameter.interceptors().empty()) {
          found.push_back("parameter " + parameter.name() + " " + interceptorsText(parameter.interceptors()));
        }
      }
    }
  }
  // Sorting makes the result independent of the order of definitions. The order of several
  // interceptors on one field is still checked, because they were joined into one string before
  // the sort.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "field a [Literal[value=1]]", "field c [Literal[value=3]][Literal[value=4]]",
                       "field inferred [Literal[value=6]]", "field name []", "parameter a [Literal[value=1]]",
                       "parameter b [Literal[value=2]]", "parameter n [Literal[value=5]]"}));
  // Only the runtime-retained one is also stored as an application.
  ASSERT_EQ(compilation.program->applications.size(), 1u);
  // Min is source-retained through Check, so its six applications leave interceptors behind but no
  // stored application.
  EXPECT_EQ(compilation.program->applications[0].declaration.fieldName, "name");
}

TEST(Annotations, InterceptorsOfAnotherTypeAndCallInterceptorsAreRefused) {
  Compilation compilation = compile({kInterceptorMarkers,
                                     kChecks,
                                     {"app/main.vesk",
                                      "package app\n"
                                      "class Form(@Min(1) val a: Integer?) {\n"
                                      "  @Trimmed var count = 0\n"
                                      "}\n"
                                      "fun f(@Min(5) n: String) {}\n"
                                      "@Traced\n"
                                      "fun g() {}\n"}});
  const std::string file = uriOf("app/main.vesk");
  // One @Min on the `val` parameter `a` is reported twice at 2:13, for the field and then for the
  // parameter, since each place is checked by itself. Integer? does not match Integer, so
  // nullability counts. `count` has no written type and is refused by the type inferred from 0,
  // yet its report keeps its place in source order.
  EXPECT_EQ(compilation.diagnostics,
            file +
                ":2:13: error: annotation Min intercepts values of type Integer, but the field is of type Integer?\n" +
                file +
                ":2:13: error: annotation Min intercepts values of type Integer, but the parameter is of type "
                "Integer?\n" +
                file +
                ":3:4: error: annotation Trimmed intercepts values of type String, but the field is of type "
                "Integer\n" +
                file +
                ":5:8: error: annotation Min intercepts values of type Integer, but the parameter is of type "
                "String\n" +
                file + ":6:2: error: annotation Traced intercepts calls, and call interceptors are not supported\n");

  // A lambda's parameters take no annotations at all.
  Compilation lambda = compile({kInterceptorMarkers,
                                kChecks,
                                {"app/main.vesk",
                                 "package app\n"
                                 "fun h(): (Integer) -> Integer = { @Min(1) x: Integer -> x }\n"}});
  EXPECT_FALSE(lambda.program);
  // Only the presence of an error is required, so the wording of the report for a lambda parameter
  // can change without breaking this test.
  EXPECT_NE(lambda.diagnostics.find("error"), std::string::npos);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
