/*
 * Evaluates module declarations written as text and compares the outcome with expected strings.
 * Each table row goes through evaluate(), which returns the declaration, if there is one, together
 * with the formatted diagnostics. For accepted input describe() flattens the declaration into one
 * line, so a single comparison covers its fields; for refused input the diagnostics are compared
 * as a whole, positions included. Two further tests look at what the tables leave out: the spans
 * kept in a declaration and the functions that the bootstrap library declares.
 */
#include "compiler/modules/module_evaluator.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesk::compiler::modules {
namespace {

// Writes the items between brackets with commas and no spaces. An empty list gives [], which keeps
// it apart from the - that describe() writes for an absent value.
std::string join(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

// An absent digest becomes -, while a present one carries its algorithm, so sha256("ab") is shown
// as sha256:ab.
std::string describe(const std::optional<ContentDigest>& digest) { return digest ? "sha256:" + digest->value : "-"; }

// A compact form of a declaration, so a table row states all of it.
std::string describe(const ModuleDeclaration& module) {
  // Optional parts print as - when they are absent, so a row can tell a version left out from a
  // version given.
  std::string out = "name=" + module.name.value_or("-") +
                    " version=" + (module.version ? std::to_string(*module.version) : "-") +
                    " sources=" + join(module.sources) + " tests=" + join(module.tests) +
                    " exports=" + join(module.exports) + " deps=[";
  // One dependency is repository/name/version, with /exported added for the exported kind.
  // exportedDependency("workspace", "ui.kit") has no version and gives
  // workspace/ui.kit/-/exported.
  for (std::size_t i = 0; i < module.dependencies.size(); ++i) {
    const ModuleRequirement& d = module.dependencies[i];
    out += std::string(i ? "," : "") + d.repository + "/" + d.name + "/" +
           (d.version ? std::to_string(*d.version) : "-") + (d.exported ? "/exported" : "");
  }
  out += "] binding=";
  // The target and its types are read only when there is a binding, and the text then ends without
  // braces.
  if (!module.binding) return out + "-";
  const JarTarget& t = module.binding->target;
  // The five slots stand in a fixed order and stay in place when empty. A jdkModule name sits in
  // the artifact slot, so jdkModule("java.sql") without a digest reads jdk(||java.sql||-).
  out += t.source + "(" + t.path + "|" + t.group + "|" + t.artifact + "|" + t.version + "|" + describe(t.digest) + "){";
  // A type reads alias:name[members][borrowed](overloads). In the expected Z:Y[][b](f[int]) the
  // alias is Z, the name Y, there are no members, b is borrowed and f is an overload taking int.
  // Types follow one another without a separator.
  for (const JarType& type : module.binding->api) {
    out += type.alias.value_or("-") + ":" + type.name + join(type.members) + join(type.borrowed) + "(";
    for (const JarOverload& overload : type.overloads) out += overload.name + join(overload.parameterTypes);
    out += ")";
  }
  return out + "}";
}

// Holds both results of one evaluation, so that a test can check that a declaration came without
// reports, or reports without a declaration.
struct Evaluated {
  std::optional<ModuleDeclaration> declaration;
  std::string diagnostics;
};

// Runs one evaluation with a sink of its own, so reports cannot carry over from one table row to
// the next. The source name given here is the m/module.vesk that opens each expected diagnostic.
Evaluated evaluate(const std::string& text) {
  DiagnosticSink sink;
  auto source = std::make_shared<const SourceText>("m/module.vesk", text);
  // A braced initializer is evaluated from left to right, so the declaration is evaluated before
  // the sink is formatted. In the other order the diagnostics would be read while still empty.
  Evaluated out{evaluateModuleDeclaration(source, bootstrapLibrary(), sink), sink.formatAll()};
  return out;
}

// Pairs a declaration that must be accepted with its text as written by describe().
struct GoodCase {
  const char* text;
  const char* expected;
};

// Rows that leave sources and tests out expect [.] and [tests], the defaults, while an explicit
// tests: [] must stay empty and not fall back to the default.
TEST(ModuleEvaluator, BindsArgumentsToTheBootstrapParametersAndDefaults) {
  const GoodCase cases[] = {
      {R"(module(name: "qorvex.cli", version: 1))",
       "name=qorvex.cli version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=-"},
      // Positional arguments follow the parameter order of the first form.
      {R"(module("a", 3, ["a.x"]))", "name=a version=3 sources=[.] tests=[tests] exports=[a.x] deps=[] binding=-"},
      // Named arguments in any order; every parameter given.
      {R"(module(tests: [], sources: ["src", "gen"], version: 2, name: "b", exports: [], binding: null,
                 dependencies: [dependency("workspace", "std", 1), exportedDependency("workspace", "ui.kit")]))",
       "name=b version=2 sources=[src,gen] tests=[] exports=[] deps=[workspace/std/1,workspace/ui.kit/-/exported] "
       "binding=-"},
      // The second form: a list first, no name or version.
      {R"(module([dependency("r", "x", version: 4)]))",
       "name=- version=- sources=[.] tests=[tests] exports=[] deps=[r/x/4] binding=-"},
      // Both forms accept these; the first is more specific.
      {R"(module(dependencies: [], name: "c", version: 1))",
       "name=c version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=-"},
      {R"(module(name: "j", version: 1, binding: jarBinding(mavenJar("org.x", "lib", "2.0", sha256("ab")),
          [jarType("X", ["a", "b"]), jarType("Y", [], [jarOverload("f", ["int"])], ["b"], "Z")])))",
       "name=j version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=maven(|org.x|lib|2.0|sha256:ab)"
       "{-:X[a,b][]()Z:Y[][b](f[int])}"},
      {R"(module(name: "l", version: 1, binding: jarBinding(localJar("libs/a.jar"), [])))",
       "name=l version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=local(libs/a.jar||||-){}"},
      {R"(module(name: "k", version: 1, binding: jarBinding(jdkModule("java.base", sha256("cd")),
          [jarType("T", [], alias: "U")])))",
       "name=k version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=jdk(||java.base||sha256:cd){U:T[][]()}"},
      // The remaining overloads of the jar targets.
      {R"(module(name: "l", version: 1, binding: jarBinding(localJar("a.jar", sha256("ef")), [])))",
       "name=l version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=local(a.jar||||sha256:ef){}"},
      {R"(module(name: "l", version: 1, binding: jarBinding(mavenJar("g", "a", "1"), [])))",
       "name=l version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=maven(|g|a|1|-){}"},
      {R"(module(name: "l", version: 1, binding: jarBinding(jdkModule("java.sql"), [])))",
       "name=l version=1 sources=[.] tests=[tests] exports=[] deps=[] binding=jdk(||java.sql||-){}"},
      // Comments and parentheses leave no trace.
      {"// the module\nmodule(name: (\"p\"), /* v */ version: 7)\n",
       "name=p version=7 sources=[.] tests=[tests] exports=[] deps=[] binding=-"},
  };
  for (const GoodCase& c : cases) {
    const Evaluated result = evaluate(c.text);
    // ASSERT and not EXPECT, since the next line dereferences the declaration. A failure here ends
    // the test, with the reports that explain it in the message.
    ASSERT_TRUE(result.declaration) << c.text << "\n" << result.diagnostics;
    EXPECT_EQ(describe(*result.declaration), c.expected) << c.text;
    // An accepted declaration must also be silent; a report beside a usable result counts as a
    // failure.
    EXPECT_EQ(result.diagnostics, "") << c.text;
  }
}

// Spans are offsets into the text, counted from 0. The arguments are named, out of order and
// spread over lines, so a span taken from the parameter order would not match.
TEST(ModuleEvaluator, RecordsWhereTheArgumentsStand) {
  const std::string text = "module(version: 1,\n  name: \"m\",\n  dependencies: [dependency(\"w\", \"x\")])";
  const Evaluated result = evaluate(text);
  ASSERT_TRUE(result.declaration);
  // The end of a span is exclusive: the call covers the whole text, so its end equals the text's
  // size.
  EXPECT_EQ(result.declaration->span, (Span{0, static_cast<std::int32_t>(text.size())}));
  // The span starts at the opening quote, which is offset 27 here, and not at the name: label
  // before it.
  EXPECT_EQ(result.declaration->nameSpan.start, text.find("\"m\""));
  EXPECT_EQ(result.declaration->sourcesSpan, result.declaration->span);  // left out: the call
  // Ends the test before the index below when the list does not hold exactly one item.
  ASSERT_EQ(result.declaration->dependencies.size(), 1u);
  EXPECT_EQ(result.declaration->dependencies[0].span.start, text.find("dependency("));
}

// Pairs a declaration that must be refused with the complete text of its reports, one line each
// and in order.
struct BadCase {
  const char* text;
  const char* diagnostics;
};

// Lines and columns count from 1. In the first row the 0 stands at offset 27 and is reported at
// column 28. A fault in a value is placed at that value, whereas arguments that fit no form of
// module are reported at the start of the call, 1:1.
TEST(ModuleEvaluator, ReportsEachFaultAtTheOffendingExpression) {
  const BadCase cases[] = {
      {R"(module(name: "m", version: 0))", "m/module.vesk:1:28: error: module version must be positive\n"},
      {R"(module([], version: -3))", "m/module.vesk:1:21: error: module version must be positive\n"},
      {R"(module(name: "m", version: 1, dependencies: [dependency("w", "x", 0)]))",
       "m/module.vesk:1:67: error: module dependency version must be positive\n"},
      {R"(module(name: "m", version: 1, dependencies: [exportedDependency("w", "x", version: -1)]))",
       "m/module.vesk:1:84: error: module dependency version must be positive\n"},
      // Every check is applied, not only the first one met.
      {"module(name: \"m\", version: 0,\n  dependencies: [dependency(\"w\", \"x\", 0), dependency(\"w\", \"y\", 0)])",
       "m/module.vesk:1:28: error: module version must be positive\n"
       "m/module.vesk:2:39: error: module dependency version must be positive\n"
       "m/module.vesk:2:64: error: module dependency version must be positive\n"},
      // A fault inside an argument is reported once; the rest is still checked.
      {R"(module(name: "m", version: 1 + 1, dependencies: [dependency("w", "x", 0)]))",
       "m/module.vesk:1:28: error: a module declaration holds only literals, lists, null and calls of the bootstrap "
       "functions\n"
       "m/module.vesk:1:71: error: module dependency version must be positive\n"},
      {R"(module(helper(1)))", "m/module.vesk:1:8: error: unknown function helper\n"},
      {R"(dependency("w", "x"))", "m/module.vesk:1:1: error: a module declaration is one call of module\n"},
      {R"("module")", "m/module.vesk:1:1: error: a module declaration is one call of module\n"},
      {R"(module(name: "m", version: 1, dependencies: [depend("w", "x")]))",
       "m/module.vesk:1:46: error: unknown function depend\n"},
      {R"(module(name: "m", version: 1, colour: "red"))",
       "m/module.vesk:1:1: error: no function module accepts these arguments\n"},
      {R"(module(name: "m", name: "n", version: 1))",
       "m/module.vesk:1:1: error: no function module accepts these arguments\n"},
      {R"(module(name: "m"))", "m/module.vesk:1:1: error: no function module accepts these arguments\n"},
      {R"(module(name: "m", version: 1L))", "m/module.vesk:1:1: error: no function module accepts these arguments\n"},
      {R"(module(name: "m", version: null))", "m/module.vesk:1:1: error: no function module accepts these arguments\n"},
      {R"(module(name: "m", version: 1, exports: [1]))",
       "m/module.vesk:1:1: error: no function module accepts these arguments\n"},
      {R"(module(version: 1, "m"))", "m/module.vesk:1:20: error: a positional argument cannot follow a named one\n"},
      {R"(module(name: "m$x", version: 1))",
       "m/module.vesk:1:16: error: a module declaration holds only literals, lists, null and calls of the bootstrap "
       "functions\n"},
      {R"(module(name: "m", version: 1 + 1))",
       "m/module.vesk:1:28: error: a module declaration holds only literals, lists, null and calls of the bootstrap "
       "functions\n"},
      {R"(module(name: "m", version: 1, exports: [if (true) "a"]))",
       "m/module.vesk:1:41: error: a module declaration holds only literals, lists, null and calls of the bootstrap "
       "functions\n"},
      {R"(module(name: "m", version: 1) { })",
       "m/module.vesk:1:1: error: a module declaration holds only literals, lists, null and calls of the bootstrap "
       "functions\n"},
      {R"(module<String>(name: "m", version: 1))",
       "m/module.vesk:1:1: error: a module declaration holds only literals, lists, null and calls of the bootstrap "
       "functions\n"},
      // The parser's own report, and nothing more.
      {R"(module(name: "m", version: ))", "m/module.vesk:1:28: error: expected an expression, found ')'\n"},
      {"", "m/module.vesk:1:1: error: expected a module declaration, found end of file\n"},
  };
  for (const BadCase& c : cases) {
    const Evaluated result = evaluate(c.text);
    // One fault is enough to withhold the declaration. EXPECT lets the remaining rows run after a
    // failure.
    EXPECT_FALSE(result.declaration) << c.text;
    // The whole text is compared, so a second report that merely follows from the first fault
    // would fail the row.
    EXPECT_EQ(result.diagnostics, c.diagnostics) << c.text;
  }
}

TEST(ModuleEvaluator, TheEmbeddedBootstrapLibraryDeclaresEveryFunction) {
  const BootstrapLibrary& library = bootstrapLibrary();
  EXPECT_EQ(library.source()->name(), "bootstrap:/module.vesk");
  std::vector<std::string> names;
  for (const std::string& name : library.functionNames()) {
    // Neighbouring equal names are folded into one, so a function with several overloads counts
    // once: module, module becomes module. A name that came back after a different one would be
    // kept twice and break the comparison, which also fixes the order of the functions.
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  EXPECT_EQ(join(names),
            "[dependency,exportedDependency,sha256,localJar,mavenJar,jdkModule,jarType,jarOverload,jarBinding,module]");
}

}  // namespace
}  // namespace vesk::compiler::modules
