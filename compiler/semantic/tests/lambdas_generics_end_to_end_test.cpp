// Lambdas, generics, collections and loops compiled from source and run by
// the interpreter: each program's main returns normally only when every
// check inside it held (a failed check divides by zero, which the run
// reports with its line).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/ir/definition_numbering.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// Compiles small programs held in string literals and follows them from source to execution. A
// program goes through compile, assembleOrFail and run in that order, and run hands back a failure
// only when something went wrong, so an empty result is the passing outcome. The single-source
// programs are rows of one parameterised test, while the builder block and iterator tests compile
// several files together because they bring their own std declarations. The builder test also
// looks into the compiled definitions before it runs them. The last test runs nothing: it encodes
// an artifact, loads it again and compares the two.
struct Program {
  // Becomes the last part of the test's name through the generator at the end of the table.
  // GoogleTest accepts only letters, digits and underscores there and needs the names within one
  // instantiation to be unique.
  const char* name;
  // Holds the declarations and main, but no package clause and no check function, since the test
  // body puts both in front. A second declaration of either would collide with that prefix.
  const char* source;
};

class LambdaAndGenericPrograms : public ::testing::TestWithParam<Program> {};

// Passes when the program compiles, assembles and runs without a failure. The expected values live
// inside the programs as check calls, so a new row needs no change here.
TEST_P(LambdaAndGenericPrograms, RunToTheEnd) {
  std::string source =
      std::string("package qorvex.cli\nfun check(ok: Boolean) { if (!ok) { val x = 1 / 0 } }\n") + GetParam().source;
  auto artifact = assembleOrFail(compile(source));
  // Leaves the test at once when no artifact was built, so that run below gets a real one.
  ASSERT_TRUE(artifact);
  auto failure = run(artifact);
  // The streamed text is evaluated only when the expectation fails, which is exactly when failure
  // holds a value. Reading it through the arrow is therefore valid here, but would not be if moved
  // out of the macro.
  EXPECT_FALSE(failure.has_value()) << failure->toString();
}

// The numbers are chosen to tell close behaviours apart. In LambdasWithCaptures, add keeps k as 10
// and gives 11, while the lambda made after the assignment sees 1000 and gives 5 - 1000 = -995. In
// the loop row, weighted is 10*0 + 20*1 + 30*2 = 80, which holds only with indices from zero, and
// ys becomes [0, 1, 10, 20] because an if without else whose condition is false adds no element.
// In the null-safe row, next() sets c.hits to 100 and returns 1, so bump on Counter(5) gives 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, LambdaAndGenericPrograms,
    ::testing::Values(
        // Captures are copies taken when the closure is made; nested lambdas
        // capture through the lambda around them; a lambda in a method
        // captures the receiver.
        Program{"LambdasWithCaptures",
                "fun twice(f: (Integer) -> Integer, x: Integer): Integer = f(f(x))\n"
                "fun apply(x: Integer, f: (Integer) -> Integer): Integer = f(x)\n"
                "class Scale(val factor: Integer) {\n"
                "  fun scaler(): (Integer) -> Integer = { x -> x * factor }\n"
                "}\n"
                "fun main() {\n"
                "  var k = 10\n"
                "  val add = { x: Integer -> x + k }\n"
                "  k = 1000\n"
                "  check(add(1) == 11)\n"
                "  check(twice(add, 1) == 21)\n"
                "  check(twice({ y -> y * 3 }, 2) == 18)\n"
                "  check(apply(5) { z -> z - k } == -995)\n"
                "  val nested = { a: Integer -> { b: Integer -> a + b + k } }\n"
                "  check(nested(1)(2) == 1003)\n"
                "  check(Scale(4).scaler()(3) == 12)\n"
                "  val sideEffect: () -> Void = { check(true) }\n"
                "  sideEffect()\n"
                "}\n"},
        Program{"GenericFunctions",
                "fun firstOr<T>(xs: List<T>, fallback: T): T {\n"
                "  for (x in xs) { return x }\n"
                "  return fallback\n"
                "}\n"
                "fun mapAll<T, R>(xs: List<T>, f: (T) -> R): List<R> {\n"
                "  val out = List<R>()\n"
                "  for (x in xs) out.add(f(x))\n"
                "  return out\n"
                "}\n"
                "fun isA<T>(x: Any): Boolean = x is T\n"
                "fun wrap<T>(x: T): () -> T = { x }\n"
                "fun main() {\n"
                "  val xs: List<Integer> = [4, 5]\n"
                "  check(firstOr(xs, 0) == 4)\n"
                "  check(firstOr(List<String>(), \"none\") == \"none\")\n"
                "  val lengths = mapAll([\"a\", \"bb\", \"ccc\"]) { s -> s.codePointSize() }\n"
                "  check(lengths.size() == 3 && lengths[2] == 3)\n"
                "  check(isA<String>(\"s\") && !isA<Integer>(\"s\"))\n"
                "  check(wrap(\"hi\")() == \"hi\")\n"
                "}\n"},
        Program{"GenericClassesInterfacesAndEnums",
                "interface Measure<T> { fun measure(x: T): Integer }\n"
                "class Len : Measure<String> { fun measure(x: String): Integer = x.codePointSize() }\n"
                "fun total<T>(xs: List<T>, m: Measure<T>): Integer {\n"
                "  var n = 0\n"
                "  for (x in xs) n += m.measure(x)\n"
                "  return n\n"
                "}\n"
                "interface Shape { fun area(): Integer }\n"
                "class Sq(val side: Integer) : Shape { fun area(): Integer = side * side }\n"
                "fun areaOf<S: Shape>(s: S): Integer = s.area()\n"
                "class Box<T>(var item: T) {\n"
                "  fun swap(other: T): T { val old = item; item = other; return old }\n"
                "  fun map<R>(f: (T) -> R): Box<R> = Box<R>(f(item))\n"
                "  fun holds(x: Any): Boolean { val test = { y: Any -> y is T }; return test(x) }\n"
                "}\n"
                "enum Result<T> { Ok(value: T), Err(message: String) }\n"
                "fun describe(r: Result<Integer>): String = when (r) {\n"
                "  Result.Ok(v) -> \"ok \" + v.toString()\n"
                "  Result.Err(m) -> \"err \" + m\n"
                "}\n"
                "fun main() {\n"
                "  check(total([\"ab\", \"cde\"], Len()) == 5)\n"
                "  check(areaOf(Sq(3)) == 9)\n"
                "  val b = Box(1)\n"
                "  check(b.swap(2) == 1 && b.item == 2)\n"
                "  check(b.map { x -> x.toString() + \"!\" }.item == \"2!\")\n"
                "  check(b.holds(7) && !b.holds(\"s\"))\n"
                "  check(describe(Result.Ok(3)) == \"ok 3\")\n"
                "  check(describe(Result<Integer>.Err(\"bad\")) == \"err bad\")\n"
                "}\n"},
        Program{"ForLoopsOverLiteralsAndRanges",
                "fun main() {\n"
                "  var sum = 0\n"
                "  for (x in [1, 2, 3, 4]) sum += x\n"
                "  check(sum == 10)\n"
                "  var weighted = 0\n"
                "  for (x at i in [10, 20, 30]) { weighted = weighted + x * i }\n"
                "  check(weighted == 80)\n"
                "  var n = 0\n"
                "  for (i in 0..<10) { if (i == 4) break; n += i }\n"
                "  check(n == 6)\n"
                "  val base: List<Integer> = [1, 2]\n"
                "  val ys: List<Integer> = [0, if (n > 5) 1 else 2, if (n < 0) 9, for (x in base) x * 10]\n"
                "  check(ys.size() == 4 && ys[1] == 1 && ys[3] == 20)\n"
                "}\n"},
        // Defaults, field initializers and interface default methods of
        // generic declarations take the type arguments in scope.
        Program{"GenericDefaultsInitializersAndInterfaceDefaults",
                "class Box<T>(var item: T) {\n"
                "  val extra: List<T> = List<T>()\n"
                "  fun orElse(other: T = item): T = other\n"
                "}\n"
                "interface Mapper<T> {\n"
                "  fun get(): T\n"
                "  fun twice<R>(f: (T) -> R): List<R> { val out = List<R>(); out.add(f(get())); out.add(f(get())); "
                "return out }\n"
                "}\n"
                "class Const(val v: Integer) : Mapper<Integer> { fun get(): Integer = v }\n"
                "fun listOf<T>(x: T, xs: List<T> = List<T>()): List<T> { val out = xs; out.add(x); return out }\n"
                "fun main() {\n"
                "  val b = Box(3)\n"
                "  check(b.orElse() == 3 && b.extra.size() == 0)\n"
                "  check(listOf(\"a\").size() == 1)\n"
                "  val m: Mapper<Integer> = Const(2)\n"
                "  check(m.twice { x -> x + 1 }[1] == 3)\n"
                "  check(Const(5).twice { x -> x.toString() }[0] == \"5\")\n"
                "}\n"},
        // `::f` refers to a function (the expected type picks the
        // overload), `o::m` binds a method to its receiver and dispatches.
        Program{"FunctionReferences",
                "fun greet(name: String): String = \"hi \" + name\n"
                "fun twice(x: Integer): Integer = x * 2\n"
                "fun twice(x: String): String = x + x\n"
                "class Shape(val side: Integer) {\n"
                "  fun area(): Integer = side * side\n"
                "  fun scaled(k: Integer): Integer = side * k\n"
                "}\n"
                "class Cube(side: Integer) : Shape(side) { override fun area(): Integer = side * side * 6 }\n"
                "fun apply(f: (Integer) -> Integer, x: Integer): Integer = f(x)\n"
                "fun main() {\n"
                "  val g = ::greet\n"
                "  check(g(\"ada\") == \"hi ada\")\n"
                "  check(apply(::twice, 4) == 8)\n"
                "  val s: Shape = Cube(2)\n"
                "  val a = s::area\n"
                "  check(a() == 24)\n"
                "  check(apply(Shape(3)::scaled, 5) == 15)\n"
                "}\n"},
        // Index stores on a local change it in place (a copy of a list is
        // independent); a store into a field's list is written back.
        Program{"IndexingListsAndMaps",
                "value Holder(var items: List<Integer>)\n"
                "fun main() {\n"
                "  val m = Map<String, Integer>()\n"
                "  m[\"a\"] = 1\n"
                "  m[\"b\"] = 2\n"
                "  m[\"a\"] += 10\n"
                "  check(m[\"a\"] == 11 && m[\"b\"] == 2 && m.size() == 2)\n"
                "  var found = -1\n"
                "  for (p in m) { if (p.first == \"b\") found = p.second }\n"
                "  check(found == 2)\n"
                "  val xs: List<Integer> = [1, 2, 3]\n"
                "  var zs = xs\n"
                "  zs[0] = 7\n"
                "  zs[1] *= 3\n"
                "  check(zs[0] == 7 && zs[1] == 6 && xs[0] == 1 && xs[1] == 2)\n"
                "  val h = Holder([1, 2])\n"
                "  h.items[1] = 5\n"
                "  h.items[0] += 40\n"
                "  check(h.items[1] == 5 && h.items[0] == 41)\n"
                "}\n"},
        // A null-safe call of a private method evaluates no argument when
        // the receiver is null; extension functions are called on their
        // first parameter.
        Program{"NullSafeDirectCallsAndExtensions",
                "class Counter(var hits: Integer) {\n"
                "  private fun bump(by: Integer): Integer { hits += by; return hits }\n"
                "  fun viaNull(other: Counter?): Integer? = other?.bump(next())\n"
                "  fun next(): Integer { hits += 100; return 1 }\n"
                "}\n"
                "extension fun doubled(x: Integer): Integer = x * 2\n"
                "extension fun joined<T>(xs: List<T>, sep: String): String {\n"
                "  var out = \"\"\n"
                "  for (x at i in xs) { if (i > 0) out += sep; out += x.toString() }\n"
                "  return out\n"
                "}\n"
                "fun main() {\n"
                "  val c = Counter(0)\n"
                "  check(c.viaNull(null) == null && c.hits == 0)\n"
                "  check(c.viaNull(Counter(5)) == 6 && c.hits == 100)\n"
                "  check(3.doubled() == 6)\n"
                "  val xs: List<Integer> = [1, 2]\n"
                "  check(xs.joined(\"-\") == \"1-2\")\n"
                "}\n"},
        // A method's default takes the receiver; a receiver that is neither
        // `this` nor a local is evaluated once.
        Program{"MethodDefaultsSeeTheReceiver",
                "class Greeter(val name: String) {\n"
                "  fun greet(greeting: String = \"Hello \" + name): String = greeting + \"!\"\n"
                "  fun again(): String = greet()\n"
                "}\n"
                "class Factory(var made: Integer) {\n"
                "  fun make(): Greeter { made += 1; return Greeter(\"Ada\") }\n"
                "}\n"
                "fun main() {\n"
                "  val g = Greeter(\"Bob\")\n"
                "  check(g.greet() == \"Hello Bob!\" && g.again() == \"Hello Bob!\" && g.greet(\"Hi\") == \"Hi!\")\n"
                "  val f = Factory(0)\n"
                "  check(f.make().greet() == \"Hello Ada!\" && f.made == 1)\n"
                "}\n"}),
    [](const ::testing::TestParamInfo<Program>& test) { return std::string(test.param.name); });

// A trailing lambda for a @BuildWith parameter is a builder block: each
// expression statement, also inside if and for bodies, is added to a
// "$resultBuilder" and the block returns what it finishes with; the added
// nodes carry the block's span with distinct expansion numbers.
TEST(BuilderBlocks, ExpandIntoAResultBuilderAndRun) {
  // The annotation and the builder interface are supplied as source beside the program that uses
  // them. At run time the block adds "title", skips "none" because names is not empty, adds "a!"
  // and "b!" from the loop and then "end", which gives the four lines that check looks at. The
  // declaration of last adds nothing by itself; the expression statement after it does. The source
  // has four adding places too, but they are a different four: "none" counts there, and the loop
  // body counts once.
  std::vector<SourceFile> files{
      {"std/annotation/protocols.vesk",
       "package std.annotation\ninterface ParameterTarget\ninterface BinaryRetention\n"},
      {"std/build/builders.vesk",
       "package std.build\n"
       "import std.annotation.*\n"
       "annotation BuildWith(val value: Class<?>) : ParameterTarget, BinaryRetention\n"
       "interface ResultBuilder<E, R> {\n"
       "  fun add(element: E)\n"
       "  fun finish(): R\n"
       "}\n"},
      {"app/main.vesk",
       "package qorvex.cli\n"
       "import std.build.*\n"
       "fun check(ok: Boolean) { if (!ok) { val x = 1 / 0 } }\n"
       "class Lines(var items: List<String>) : ResultBuilder<String, List<String>> {\n"
       "  constructor() : this(List<String>())\n"
       "  fun add(element: String) { items.add(element) }\n"
       "  fun finish(): List<String> = items\n"
       "}\n"
       "fun column(gap: Integer, @BuildWith(Lines::class) content: () -> List<String>): List<String> = content()\n"
       "fun main() {\n"
       "  val names: List<String> = [\"a\", \"b\"]\n"
       "  val lines = column(1) {\n"
       "    \"title\"\n"
       "    if (names.isEmpty()) \"none\"\n"
       "    for (n in names) n + \"!\"\n"
       "    val last = \"end\"\n"
       "    last\n"
       "  }\n"
       "  check(lines.size() == 4 && lines[0] == \"title\" && lines[2] == \"b!\" && lines[3] == \"end\")\n"
       "}\n"}};
  Compilation compilation = compile(files);
  // Printing the diagnostics here shows why a compile failed, and the lines below need the program
  // to be present.
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  // Points into the definitions owned by compilation, so it stays valid only while that object
  // lives and its definitions are not changed.
  const assembly::AuthoredDefinition* block = nullptr;
  for (const auto& definition : compilation.program->definitions) {
    // The last lambda found wins. The sources above write just one, the block passed to column;
    // adding another lambda to them could make the checks below look at the wrong definition.
    if (definition.role == core::ir::CoreDefinitionRole::LAMBDA) block = &definition;
  }
  ASSERT_NE(block, nullptr);
  bool named = false;
  // Accumulates with or, so a later local with a different name does not undo a match already
  // found.
  for (const auto& [index, name] : block->origin.localNames()) named = named || name == "$resultBuilder";
  EXPECT_TRUE(named);
  // Collects the expansion numbers as a set, where a repeated number is stored once. Comparing its
  // size with the plain count below is what reveals a duplicate.
  std::set<std::int32_t> expansions;
  std::size_t added = 0;
  for (const auto& [index, span] : block->origin.nodeSpans()) {
    // An expansion number of zero marks nodes that are not counted as added by the expansion, such
    // as those written in the block itself. Counting them would break both the total and the
    // comparison with the set.
    if (span.expansion() == 0) continue;
    ++added;
    expansions.insert(span.expansion());
    // Generated nodes have no text of their own, so they must start where the whole block starts.
    // Only the start offset is compared here.
    EXPECT_EQ(span.startOffset(), block->origin.rootSpan().startOffset());
  }
  // The declaration and construction, an add call and its receiver for each
  // of the four added values, the return, the finish call and its receiver.
  EXPECT_EQ(added, 2u + 4u * 2u + 3u);
  // Equal sizes mean that no two added nodes share an expansion number, which matters because
  // their start offsets are the same and cannot tell them apart.
  EXPECT_EQ(expansions.size(), added);
  // Running the same compilation shows that the expanded block also yields the right lines, which
  // the span checks above cannot tell.
  auto failure = run(assembleOrFail(compilation));
  EXPECT_FALSE(failure.has_value()) << failure->toString();
}

// A value of a type that implements the standard Iterable iterates through
// the iterator protocol, in for loops (with break and return) and in
// repeated elements.
TEST(InterfaceIterables, ForLoopsWalkThemThroughTheirIterators) {
  // Countdown lowers its counter first and returns the old value, so Steps(4) yields 4, 3, 2, 1.
  // The weighted sum is 4*0 + 3*1 + 2*2 + 1*3 = 10, whereas the reverse order would give 20, so it
  // checks order and index together. Steps(10) yields 10, 9 and 8 before the break at 7, hence 3.
  // firstUnder passes over 5, 4 and 3 and returns 2 from inside the loop. The list built from
  // Steps(3) is 6, 4, 2. Each loop starts from a new Steps, so no loop sees a counter already used
  // up.
  std::vector<SourceFile> files{{"std/core/iteration.vesk",
                                 "package std.core\n"
                                 "interface Iterator<T> {\n"
                                 "  fun hasNext(): Boolean\n"
                                 "  fun next(): T\n"
                                 "}\n"
                                 "interface Iterable<T> { fun iterator(): Iterator<T> }\n"},
                                {"app/main.vesk",
                                 "package qorvex.cli\n"
                                 "fun check(ok: Boolean) { if (!ok) { val x = 1 / 0 } }\n"
                                 "class Countdown(var at: Integer) : Iterator<Integer> {\n"
                                 "  fun hasNext(): Boolean = at > 0\n"
                                 "  fun next(): Integer { at -= 1; return at + 1 }\n"
                                 "}\n"
                                 "class Steps(val from: Integer) : Iterable<Integer> {\n"
                                 "  fun iterator(): Iterator<Integer> = Countdown(from)\n"
                                 "}\n"
                                 "fun firstUnder(xs: Iterable<Integer>, limit: Integer): Integer {\n"
                                 "  for (x in xs) { if (x < limit) return x }\n"
                                 "  return -1\n"
                                 "}\n"
                                 "fun main() {\n"
                                 "  var sum = 0\n"
                                 "  for (x at i in Steps(4)) { sum += x * i }\n"
                                 "  check(sum == 10)\n"
                                 "  var seen = 0\n"
                                 "  for (x in Steps(10)) { if (x == 7) break; seen += 1 }\n"
                                 "  check(seen == 3)\n"
                                 "  check(firstUnder(Steps(5), 3) == 2)\n"
                                 "  val doubled: List<Integer> = [for (x in Steps(3)) x * 2]\n"
                                 "  check(doubled.size() == 3 && doubled[0] == 6)\n"
                                 "}\n"}};
  // The checks are all inside main, so the run's outcome is the whole result. A wrong value shows
  // up as the division by zero in check.
  auto failure = run(assembleOrFail(compile(files)));
  EXPECT_FALSE(failure.has_value()) << failure->toString();
}

// Closures, captures, reified arguments, type parameters, collection
// literals and loops survive encoding and decoding, and their numbering is
// the shared walk's.
TEST(RoundTrip, LambdasGenericsAndLoopsDecodeToTheSameNumberedProgram) {
  // The program is there for its shape and is never run, so it has no check calls. It combines a
  // generic class and function, lambdas with captures, an indexed loop, a list literal with a
  // conditional and a repeated element, and map stores. A language feature added to the encoding
  // can be covered here by using it once in this source.
  auto artifact = assembleOrFail(compile(
      "package qorvex.cli\n"
      "class Box<T>(var item: T) { fun map<R>(f: (T) -> R): Box<R> = Box<R>(f(item)) }\n"
      "fun pick<T>(xs: List<T>, fallback: T): T { for (x at i in xs) { if (i == 0) return x }; return fallback }\n"
      "fun main() {\n"
      "  val k = 2\n"
      "  val ys: List<Integer> = [1, if (k > 1) 2, for (x in 0..<3) x * k]\n"
      "  val m = Map<String, Integer>()\n"
      "  m[\"a\"] = pick(ys, 0)\n"
      "  val b = Box(k).map { x -> x + m[\"a\"] }\n"
      "}\n"));
  ASSERT_TRUE(artifact);
  // Kept for the last comparison, where the loaded program must encode to these same bytes.
  auto bytes = artifact->encode();
  auto decoded = core::encoding::ProgramArtifact::load(bytes);
  // The sizes are asserted and not merely expected, because the loop indexes the loaded groups by
  // the original's positions and would read past the end if there were fewer.
  ASSERT_EQ(decoded->program().groups().size(), artifact->program().groups().size());
  for (std::size_t g = 0; g < artifact->program().groups().size(); ++g) {
    const auto& original = *artifact->program().groups()[g];
    const auto& loaded = *decoded->program().groups()[g];
    // Guards the inner loop in the same way: positions are shared, so the definitions must match
    // in number as well as in order.
    ASSERT_EQ(original.definitions().size(), loaded.definitions().size());
    for (std::size_t d = 0; d < original.definitions().size(); ++d) {
      // Both sides are dereferenced so that the contents are compared. The two programs hold
      // separate objects, and comparing the pointers would fail.
      EXPECT_EQ(*original.definitions()[d], *loaded.definitions()[d]);
      // Numbers the loaded definition afresh and expects the original again. Equality above shows
      // that decoding kept the content; this shows that the numbering it carries is the one the
      // walk produces, and that numbering an already numbered definition changes nothing.
      EXPECT_EQ(*core::ir::numberDefinition(loaded.definitions()[d]), *original.definitions()[d]);
    }
  }
  // Covers what the loop does not look at, since it compares definitions alone: a part of the
  // artifact lost or reordered on loading would show up as different bytes.
  EXPECT_EQ(decoded->encode(), bytes);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
