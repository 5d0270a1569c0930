// User types compiled from source and run by the interpreter: each program's
// main returns normally only when every check inside it held (a failed check
// divides by zero, which the run reports).

#include <gtest/gtest.h>

#include <string>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

// One case of the suite below. Both pointers refer to string literals, which live for the whole
// run, so copying a Program copies two pointers and leaves nothing to free.
struct Program {
  // Becomes the last part of the test's name, so it must be unique in the list and made of letters
  // and digits, with no spaces or dashes; GoogleTest refuses other names.
  const char* name;
  const char* source;
};

// Carries no state of its own: it exists so that TEST_P can hand each Program over through
// GetParam.
class TypePrograms : public ::testing::TestWithParam<Program> {};

// Passes one case through compile, assembly and the interpreter. The verdict comes from the guest
// program itself: a false `check` evaluates 1 / 0, the run ends with a failure, and the
// expectation at the end prints it. A `check` that is never reached reports nothing, so a case has
// to be written so that its main gets to each one.
TEST_P(TypePrograms, RunToTheEnd) {
  // The prelude ends in a newline, so the case's first declaration starts on a line of its own.
  std::string source =
      std::string("package qorvex.cli\nfun check(ok: Boolean) { if (!ok) { val x = 1 / 0 } }\n") + GetParam().source;
  auto artifact = assembleOrFail(compile(source));
  // ASSERT rather than EXPECT: it leaves the test here, so `run` is not called without an
  // artifact.
  ASSERT_TRUE(artifact);
  auto failure = run(artifact);
  // The text after << is evaluated only when the expectation fails, that is when `failure` holds a
  // value, so the dereference does not touch an empty result.
  EXPECT_FALSE(failure.has_value()) << failure->toString();
}

// The expected values can be worked out by hand. In VirtualDispatchAndSuper, `describe` runs in
// Shape but calls Cube's `area`: 2 * 2 from Square, times 6, gives "square 24"; `calls` stays 1
// because Square(3) is another object. In TryCatchFinallyAndThrow, risky(1) lets "a" be added,
// risky(5) throws before "b", the catch adds 5 and the finally "f", hence "a5f". Adjacent literals
// are joined as they stand, so a line of guest source needs its own \n. The lambda at the end
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypePrograms,
    ::testing::Values(
        Program{"VirtualDispatchAndSuper",
                "class Shape(val name: String, var calls: Integer = 0) {\n"
                "  fun area(): Integer = 0\n"
                "  fun describe(): String { calls += 1; return name + \" \" + area().toString() }\n"
                "}\n"
                "class Square(val side: Integer) : Shape(\"square\") {\n"
                "  override fun area(): Integer = side * side\n"
                "}\n"
                "class Cube(side: Integer) : Square(side) {\n"
                "  override fun area(): Integer = super.area() * 6\n"
                "}\n"
                "fun main() {\n"
                "  val shapes: Shape = Cube(2)\n"
                "  check(shapes.describe() == \"square 24\")\n"
                "  check(Square(3).describe() == \"square 9\")\n"
                "  check(shapes.calls == 1)\n"
                "}\n"},
        Program{"ConstructorsDefaultsAndInitializers",
                "class Counter(val start: Integer = 10, var stepSize: Integer = 1, var value: Integer = 10) {\n"
                "  constructor(text: String) : this(100) { stepSize = 5 }\n"
                "  fun tick() { value = value + stepSize }\n"
                "}\n"
                "fun main() {\n"
                "  val a = Counter()\n"
                "  a.tick()\n"
                "  check(a.value == 11 && a.start == 10)\n"
                "  val b = Counter(\"x\")\n"
                "  b.tick()\n"
                "  check(b.value == 15 && b.start == 100)\n"
                "}\n"},
        Program{"EnumsAndWhen",
                "enum Shape { Circle(radius: Integer), Square(side: Integer), Empty }\n"
                "fun area(s: Shape): Integer = when (s) {\n"
                "  Shape.Circle(r) -> 3 * r * r\n"
                "  Square(side) -> side * side\n"
                "  Shape.Empty -> 0\n"
                "}\n"
                "fun name(n: Integer): String = when (n) { 1 -> \"one\"; 2 -> \"two\"; else -> \"many\" }\n"
                "fun main() {\n"
                "  check(area(Shape.Circle(radius: 2)) == 12)\n"
                "  check(area(Shape.Square(3)) == 9)\n"
                "  check(area(Shape.Empty) == 0)\n"
                "  check(name(2) == \"two\" && name(7) == \"many\")\n"
                "  when (\"b\") { \"a\" -> check(false); \"b\" -> check(true) }\n"
                "}\n"},
        Program{"InterfacesWithDefaults",
                "interface Named { fun name(): String\n fun greet(): String { return \"hi \" + name() } }\n"
                "interface Loud : Named { fun shout(): String = greet() + \"!\" }\n"
                "class Dog : Loud { fun name(): String = \"dog\" }\n"
                "value Cat(val n: String) : Named {\n"
                "  fun name(): String = n\n"
                "  fun greet(): String = \"purr \" + n\n"
                "}\n"
                "fun hello(x: Named): String = x.greet()\n"
                "fun main() {\n"
                "  check(Dog().shout() == \"hi dog!\")\n"
                "  check(hello(Dog()) == \"hi dog\" && hello(Cat(\"tom\")) == \"purr tom\")\n"
                "}\n"},
        Program{"TypeTestsNullSafetyAndNarrowing",
                "class Animal(val legs: Integer)\n"
                "class Bird : Animal(2) { fun fly(): String = \"up\" }\n"
                "fun legsOf(a: Animal?): Integer {\n"
                "  if (a == null) return -1\n"
                "  return a.legs\n"
                "}\n"
                "fun main() {\n"
                "  val a: Animal = Bird()\n"
                "  check(a is Bird && !(Animal(4) is Bird))\n"
                "  if (a is Bird b) check(b.fly() == \"up\") else check(false)\n"
                "  val maybe: Bird? = a as? Bird\n"
                "  check(maybe?.fly() == \"up\" && (Animal(4) as? Bird)?.fly() == null)\n"
                "  check(legsOf(null) == -1 && legsOf(a) == 2)\n"

                "}\n"},
        Program{"TryCatchFinallyAndThrow",
                "class Failure(val code: Integer)\n"
                "class Log(var text: String)\n"
                "fun risky(n: Integer): Integer { if (n > 2) throw Failure(n); return n }\n"
                "fun main() {\n"
                "  val log = Log(\"\")\n"
                "  try { risky(1); log.text += \"a\"; risky(5); log.text += \"b\" }\n"
                "  catch (f: Failure) { log.text += f.code.toString() }\n"
                "  finally { log.text += \"f\" }\n"
                "  check(log.text == \"a5f\")\n"
                "}\n"},
        Program{"ValuePathsAreWrittenBack",
                "value Point(var x: Integer, var y: Integer)\n"
                "class Holder(var p: Point)\n"
                "value Line(var from: Point, var to: Point)\n"
                "fun main() {\n"
                "  var line = Line(Point(0, 0), Point(1, 1))\n"
                "  line.to.x = 5\n"
                "  check(line.to.x == 5)\n"
                "  val copy = line\n"
                "  line.from.y = 3\n"
                "  check(copy.from.y == 0 && line.from.y == 3)\n"
                "  val h = Holder(Point(1, 2))\n"
                "  h.p.y += 10\n"
                "  check(h.p.y == 12)\n"
                "}\n"},
        Program{"DeepValuePathsAreWrittenBackToTheirRoot",
                "value Inner(var x: Integer)\n"
                "value Middle(var inner: Inner)\n"
                "value Outer(var middle: Middle)\n"
                "class Owner(var middle: Middle) {\n"
                "  fun set(v: Integer) { middle.inner.x = v }\n"
                "  fun replace(v: Integer) { middle.inner = Inner(v) }\n"
                "}\n"
                "fun main() {\n"
                "  var o = Outer(Middle(Inner(1)))\n"
                "  o.middle.inner.x = 5\n"
                "  check(o.middle.inner.x == 5)\n"
                "  val owner = Owner(Middle(Inner(1)))\n"
                "  owner.set(6)\n"
                "  check(owner.middle.inner.x == 6)\n"
                "  owner.replace(7)\n"
                "  check(owner.middle.inner.x == 7)\n"
                "  owner.middle.inner.x += 2\n"
                "  check(owner.middle.inner.x == 9)\n"
                "}\n"},
        Program{"BuiltinMembers",
                "fun main() {\n"
                "  val xs = List<Integer>()\n"
                "  xs.add(3)\n"
                "  xs.add(4)\n"
                "  check(xs.size() == 2 && xs.get(1) == 4)\n"
                "  val m = Map<String, Integer>()\n"
                "  m.put(\"a\", 1)\n"
                "  check(m.get(\"a\") == 1 && m.get(\"b\") == null && m.containsKey(\"a\"))\n"
                "  val sb = StringBuilder()\n"
                "  sb.append(\"x\")\n"
                "  sb.append(1)\n"
                "  check(sb.toString() == \"x1\" && \"  a \".trim() == \"a\" && \" \".isBlank)\n"
                "  check(Pair(1, \"b\").second == \"b\" && 12.toString() == \"12\")\n"
                "}\n"}),
    [](const ::testing::TestParamInfo<Program>& test) { return std::string(test.param.name); });

// Compiles the same class twice with different bodies for `f` and compares two identities of that
// method: the declaration's must stay equal, while the represented definition's must change with
// the body.
TEST(Identity, AMethodKeepsItsDeclarationIdentityWhenItsBodyChanges) {
  // Returns the declaration identity first and the text of the first represented definition
  // second, both for the method `f` of a Box whose body is the given expression.
  auto identityOf = [](const std::string& body) {
    auto artifact = assembleOrFail(
        compile("package qorvex.cli\nclass Box(val a: Integer) { fun f(b: Integer): Integer = " + body + " }\n"));
    // Starts as two empty strings, which is also what comes back when there is no artifact or no
    // occurrence named "f".
    std::pair<std::string, std::string> result;
    if (!artifact) return result;
    // The loop does not stop at a match, so if several occurrences were named "f" the last one
    // would decide the result.
    for (const auto& occurrence : artifact->authoringMap().occurrences()) {
      // Box has occurrences to be passed over too, so the guest source must keep `f` as a name
      // used for nothing but the method.
      if (occurrence->origin().definitionName() == "f") {
        // A missing declaration identity becomes "", which the emptiness check further down turns
        // into a test failure.
        result = {occurrence->origin().declarationIdentity().value_or(""),
                  occurrence->representedDefinitions().begin()->toString()};
      }
    }
    return result;
  };
  // The two bodies differ in the operator alone; signature, class and package are the same, so a
  // difference in the results can come only from the body.
  auto before = identityOf("a + b");
  auto after = identityOf("a * b");
  // Without this check two lookups that both found nothing would give "" twice and satisfy the
  // equality that follows.
  EXPECT_FALSE(before.first.empty());
  EXPECT_EQ(before.first, after.first);
  // Shows that the two compilations really produced different definitions; otherwise equal
  // declaration identities would prove little.
  EXPECT_NE(before.second, after.second);
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
