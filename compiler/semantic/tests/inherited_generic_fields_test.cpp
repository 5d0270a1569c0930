// Fields inherited from a generic parent, compiled from source and run: the
// object's layout must give an inherited field the type the parent's type
// arguments make of it, whether the child fixes the argument or forwards one
// of its own type parameters. Each main returns normally only when every
// check held (a failed check divides by zero).

#include <gtest/gtest.h>

#include <string>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

struct Program {
  const char* name;
  const char* source;
};

class InheritedGenericFields : public ::testing::TestWithParam<Program> {};

TEST_P(InheritedGenericFields, RunToTheEnd) {
  std::string source = std::string(
                           "package qorvex.cli\n"
                           "fun check(ok: Boolean) { if (!ok) { val x = 1 / 0 } }\n"
                           "class Box<T>(var item: T) {\n"
                           "  val history: List<T> = List<T>()\n"
                           "  fun get(): T = item\n"
                           "  fun put(x: T) { history.add(item); item = x }\n"
                           "}\n") +
                       GetParam().source;
  auto artifact = assembleOrFail(compile(source));
  ASSERT_TRUE(artifact);
  auto failure = run(artifact);
  EXPECT_FALSE(failure.has_value()) << failure->toString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InheritedGenericFields,
    ::testing::Values(Program{"ConcreteParentArgument",
                              "class IntBox(v: Integer) : Box<Integer>(v) { val doubled: Integer = item * 2 }\n"
                              "fun main() {\n"
                              "  val b = IntBox(4)\n"
                              "  check(b.item == 4 && b.get() == 4 && b.doubled == 8)\n"
                              "  b.put(5)\n"
                              "  b.item = b.item + 1\n"
                              "  check(b.get() == 6 && b.history.size() == 1 && b.history[0] == 4)\n"
                              "}\n"},
                      // The child's own parameter sits at another position than the
                      // parent's: the parent's `T` is the child's second parameter.
                      Program{"ForwardedTypeParameter",
                              "class Pair2<A, B>(val first: A, second: B) : Box<B>(second)\n"
                              "fun main() {\n"
                              "  val p = Pair2<Integer, String>(1, \"x\")\n"
                              "  check(p.first == 1 && p.item == \"x\")\n"
                              "  p.put(\"y\")\n"
                              "  check(p.get() == \"y\" && p.history[0] == \"x\")\n"
                              "}\n"},
                      // Two steps: the grandparent's argument comes through the parent's
                      // forwarded parameter, fixed only by the grandchild.
                      Program{"ChainOfParents",
                              "class Relay<A>(x: A) : Box<A>(x)\n"
                              "class Names(first: String) : Relay<String>(first)\n"
                              "fun main() {\n"
                              "  val n = Names(\"ada\")\n"
                              "  n.put(\"bob\")\n"
                              "  check(n.item == \"bob\" && n.history.size() == 1)\n"
                              "  val r: Box<String> = n\n"
                              "  check(r.get() == \"bob\")\n"
                              "}\n"},
                      // A parent's conformance holds for the child, so an interface call
                      // on the child reaches a default method with the parent's argument.
                      Program{
                          "InheritedConformance",
                          "interface Source<S> {\n"
                          "  fun next(): S\n"
                          "  fun two(): List<S> { val out = List<S>(); out.add(next()); out.add(next()); return out }\n"
                          "}\n"
                          "class Feed<T>(var item: T) : Source<T> { fun next(): T = item }\n"
                          "class Digits(d: Integer) : Feed<Integer>(d)\n"
                          "fun main() {\n"
                          "  val s: Source<Integer> = Digits(7)\n"
                          "  check(s.two()[1] == 7 && Digits(2).two().size() == 2)\n"
                          "}\n"},
                      Program{"NullableArgument",
                              "class MaybeBox(v: Integer?) : Box<Integer?>(v)\n"
                              "fun main() {\n"
                              "  val m = MaybeBox(null)\n"
                              "  check(m.item == null)\n"
                              "  m.put(3)\n"
                              "  check(m.item == 3 && m.history[0] == null)\n"
                              "}\n"}),
    [](const ::testing::TestParamInfo<Program>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vesk::compiler::semantic::testing
