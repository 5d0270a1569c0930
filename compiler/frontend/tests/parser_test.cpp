#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/frontend/dump.hpp"
#include "parse_support.hpp"

namespace vesk::compiler {
namespace {

using namespace syntax;
using testing::Parsed;
using testing::parseText;
using testing::statementsOf;

// A row of a table: the text put into the wrapper function, and the prefix form it must give. In
// the Types test the text is a parameter's type instead of a function body.
struct Case {
  std::string source;
  std::string expected;
};

// A row passes when the tree matches and nothing was reported, so a tree that is right only thanks
// to error recovery still fails. EXPECT lets the remaining rows run after a failure, and the
// streamed source names the row.
void expectStatements(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string diagnostics;
    // This call fills diagnostics, so it has to stay ahead of the check on the next line.
    EXPECT_EQ(statementsOf(c.source, &diagnostics), c.expected) << c.source;
    EXPECT_EQ(diagnostics, "") << c.source;
  }
}

// Each row pins one neighbouring pair of levels or one associativity. The elvis operator binds
// tighter than `<` but looser than `+` and `..<`: `a < b ?: c` gives "(< a (?: b c))", while `a ?:
// b..<c` gives "(?: a (..< b c))". `throw` takes the whole expression after it, so `throw a ?: b`
// throws the result of the elvis.
TEST(VeskParser, OperatorPrecedenceAndAssociativity) {
  expectStatements({
      {"a + b * c", "(+ a (* b c))"},
      {"a - b - c", "(- (- a b) c)"},
      {"a / b % c * d", "(* (% (/ a b) c) d)"},
      {"a || b && c", "(|| a (&& b c))"},
      {"a && b || c && d", "(|| (&& a b) (&& c d))"},
      {"a == b < c", "(== a (< b c))"},
      {"a != b == c", "(== (!= a b) c)"},
      {"a ?: b + c", "(?: a (+ b c))"},
      {"a ?: b ?: c", "(?: (?: a b) c)"},
      {"a < b ?: c", "(< a (?: b c))"},
      {"0..<n + 1", "(..< 0 (+ n 1))"},
      {"a ?: b..<c", "(?: a (..< b c))"},
      {"x is T == true", "(== (is x T) true)"},
      {"a ?: b is T", "(is (?: a b) T)"},
      {"-a as? T", "(as? (- a) T)"},
      {"a * b as? T?", "(* a (as? b T?))"},
      {"x as? A as? B", "(as? (as? x A) B)"},
      {"!a.b()", "(! (call (. a b)))"},
      {"-x!!", "(- (!! x))"},
      {"!!p", "(! (! p))"},
      {"o?.a?.b()!!.c", "(. (!! (call (?. (?. o a) b))) c)"},
      {"xs[0][1]", "(index (index xs 0) 1)"},
      {"f(a, n: b)(c)", "(call (call f a n:b) c)"},
      {"throw a ?: b", "(throw (?: a b))"},
      {"a ?: throw E()", "(?: a (throw (call E)))"},
      {"(a + b) * c", "(* (paren (+ a b)) c)"},
      {"if (a) b else c + 1", "(if a [b] [(+ c 1)])"},
      {"1 + if (a) 2 else 3", "(+ 1 (if a [2] [3]))"},
  });
}

// A minus directly before a number becomes part of the literal, even across a space, but one sign
// at most: `- -5` gives "(- -5)". A postfix on the number prevents this, so in `-5.toString()` the
// minus applies to the result of the call. As a binary operator it stays separate: `a-5` gives "(-
// a 5)".
TEST(VeskParser, MinusBeforeANumberIsItsSign) {
  expectStatements({
      {"-5", "-5"},
      {"- 5", "-5"},
      {"-2147483648", "-2147483648"},
      {"-9223372036854775808L", "-9223372036854775808L"},
      {"-0.0", "-0.0"},
      {"-0xFFFFFFFF", "1"},  // the bits of 0xFFFFFFFF are -1
      {"0xFFFFFFFF", "-1"},
      {"- -5", "(- -5)"},
      {"a-5", "(- a 5)"},
      {"a - -5", "(- a -5)"},
      {"-(5)", "(- (paren 5))"},
      {"-5.toString()", "(- (call (. 5 toString)))"},
      {"-5!!", "(- (!! 5))"},
      {"-x", "(- x)"},
  });
  // Range limits, with an empty message for texts that must be accepted. The sign counts:
  // 2147483648 is too large alone but fits as -2147483648. Hexadecimal literals may use all 32 or
  // 64 bits, so 0xFFFFFFFF is accepted as -1 and 0x100000000 is not.
  const struct {
    std::string source;
    std::string message;
  } outOfRange[] = {
      {"2147483648", "integer literal is out of range"},
      {"-2147483649", "integer literal is out of range"},
      {"- -2147483648", ""},
      {"0x100000000", "integer literal is out of range"},
      {"9223372036854775808L", "Long literal is out of range"},
      {"-9223372036854775809L", "Long literal is out of range"},
      {"0xFFFFFFFFFFFFFFFFL", ""},
      {"0x1FFFFFFFFFFFFFFFFL", "Long literal is out of range"},
      {"-9223372036854775808", "integer literal is out of range"},  // an Integer: far out, no overflow
      {"-18446744073709551616", "integer literal is out of range"},
      {"-18446744073709551616L", "Long literal is out of range"},
  };
  for (const auto& c : outOfRange) {
    std::string diagnostics;
    // The tree is ignored here; the call is made for its diagnostics.
    statementsOf(c.source, &diagnostics);
    // The whole output is compared, so exactly one report is allowed. Column 1 holds for the
    // negative rows as well, since the report starts at the sign and not at the digits.
    EXPECT_EQ(diagnostics, c.message.empty() ? "" : "test.vesk:2:1: error: " + c.message + "\n") << c.source;
  }
}

// The same `<` opens type arguments or compares, depending on what follows the matching `>`. In
// these rows `(`, `.`, `::` and `{` make it a type argument list, while a name does not: `a < b >
// c` is two comparisons. `f(a < b, c > d)` must stay a call with two arguments and not become a
// generic `a<b, c>`.
TEST(VeskParser, TypeArgumentsInExpressionsVersusComparisons) {
  expectStatements({
      {"f<T>(x)", "(call f<T> x)"},
      {"List<String>()", "(call List<String>)"},
      {"Map<String, List<T?>>()", "(call Map<String,List<T?>>)"},
      {"x.writer<T>().write(v)", "(call (. (call (. x writer<T>)) write) v)"},
      {"Result<Integer>.Ok(1)", "(call (. Result<Integer> Ok) 1)"},
      {"Holder<T>::class", "(class Holder<T>)"},
      {"Column<Widget> { a }", "(call Column<Widget> trailing:(lambda {a}))"},
      {"a < b", "(< a b)"},
      {"a < b && c > d", "(&& (< a b) (> c d))"},
      {"f(a < b, c > d)", "(call f (< a b) (> c d))"},
      {"a < b > c", "(> (< a b) c)"},
      {"a<b>=c", "(>= (< a b) c)"},
      {"if (i < n) { x }", "(if (< i n) {x})"},
  });
}

// A line that starts with `-`, `(`, `[`, `{` or `!!` begins a new statement, because each of these
// can start an expression. A line that starts with `?:`, `&&`, `||`, `.` or `?.` carries on the
// previous one. Inside parentheses and brackets breaks don't end anything, so `(a\n+ b)` is one
// sum. A break also decides a binding: `x is T y` binds y, but with y on the next line it is a
// separate statement.
TEST(VeskParser, LineBreaksEndStatementsUnlessAnOperatorCarriesOn) {
  expectStatements({
      {"a\n- b", "a\n(- b)"},
      {"a -\n b", "(- a b)"},
      {"a\n?: b", "(?: a b)"},
      {"a\n&& b\n|| c", "(|| (&& a b) c)"},
      {"foo\n  .bar()\n  ?.baz", "(?. (call (. foo bar)) baz)"},
      {"foo\n(x)", "foo\n(paren x)"},
      {"foo\n[1]", "foo\n[1]"},
      {"foo\n{ x }", "foo\n(lambda {x})"},
      {"foo\n!!x", "foo\n(! (! x))"},
      {"(a\n+ b)", "(paren (+ a b))"},
      {"f(a,\n  b)", "(call f a b)"},
      {"[1,\n 2]", "[1, 2]"},
      {"return\nx", "(return)\nx"},
      {"return x", "(return x)"},
      {"if (c) a\nelse b", "(if c [a] [b])"},
      {"if (c) a; else b", "(if c [a] [b])"},
      {"if (c) a\nb", "(if c [a])\nb"},
      {"val x = 1; val y = 2", "(val x 1)\n(val y 2)"},
      {"x is T\ny", "(is x T)\ny"},
      {"x is T y", "(is x T y)"},
      {"try { a }\ncatch (e: E) { b }\nfinally { c }", "(try {a} (catch e:E {b}) (finally {c}))"},
      {";;a;;", "a"},
  });
}

// A lambda after a bare name makes it a call: `f { a }` has no argument list and still prints as
// "(call f ...)". The lambda closes that call, so in `f() {}.g()` the member access applies to the
// result of f.
TEST(VeskParser, TrailingLambdas) {
  expectStatements({
      {"f { a }", "(call f trailing:(lambda {a}))"},
      {"f(x) { a }", "(call f x trailing:(lambda {a}))"},
      {"a.b { }", "(call (. a b) trailing:(lambda {}))"},
      {"f() {}.g()", "(call (. (call f trailing:(lambda {})) g))"},
      {"Column(gap: 8.0) {\n  Text(\"a\")\n  if (c) Text(\"b\")\n}",
       "(call Column gap:8.0 trailing:(lambda {(call Text \"a\"); (if c [(call Text \"b\")])}))"},
      {"val f = g {\n x ->\n x + 1\n}", "(val f (call g trailing:(lambda x -> {(+ x 1)})))"},
  });
  // Only a call or a name takes a trailing lambda: these blocks stand alone.
  for (const std::string source : {"(f) { a }", "x[0] { a }", "f {} {}", "\"s\" { a }"}) {
    std::string diagnostics;
    statementsOf(source, &diagnostics);
    // A search instead of a full comparison, because the row matters for the refusal and not for
    // the rest of the message. `f {} {}` shows that a call takes one trailing lambda and no
    // second.
    EXPECT_NE(diagnostics.find("expected a line break or ';'"), std::string::npos) << source;
  }
}

// Names at the start of a lambda are parameters when an arrow follows them. With a function type
// there are two arrows: in `{ f: (Integer) -> Integer -> f(1) }` the first belongs to the type and
// the second ends the parameter list.
TEST(VeskParser, LambdaParameters) {
  expectStatements({
      {"{ x -> x }", "(lambda x -> {x})"},
      {"{ a, b -> a }", "(lambda a b -> {a})"},
      {"{ _ -> 0 }", "(lambda _ -> {0})"},
      {"{ x: Integer -> x }", "(lambda x:Integer -> {x})"},
      {"{ f: (Integer) -> Integer -> f(1) }", "(lambda f:(Integer)->Integer -> {(call f 1)})"},
      {"{ m: Map<K, V>, n -> m }", "(lambda m:Map<K,V> n -> {m})"},
      {"{ -> run() }", "(lambda -> {(call run)})"},
      {"{ run() }", "(lambda {(call run)})"},
      {"{ x }", "(lambda {x})"},
      {"{}", "(lambda {})"},
  });
  std::string diagnostics;
  // Without an arrow `a` is read as a statement, so the comma at column 4 is the fault. Recovery
  // drops the rest of the line, and b does not appear in the tree.
  EXPECT_EQ(statementsOf("{ a, b }", &diagnostics), "(lambda {a})");  // names without an arrow are statements
  EXPECT_EQ(diagnostics, "test.vesk:2:4: error: expected a line break or ';', found ','\n");
}

// Inside a list, `if` and `for` are elements and not expressions: the else may be missing, and
// they can nest in each other. A trailing comma adds no element, so `[1, 2,]` has two.
TEST(VeskParser, CollectionLiteralsWithConditionalAndRepeatedElements) {
  expectStatements({
      {"[]", "[]"},
      {"[1, 2,]", "[1, 2]"},
      {"[if (c) 1]", "[(if-element c 1)]"},
      {"[if (c) 1 else 2]", "[(if-element c 1 2)]"},
      {"[for (x in xs) x]", "[(for-element x xs x)]"},
      {"[for (x at i in xs) if (i > 0) x]", "[(for-element x at i xs (if-element (> i 0) x))]"},
      {"[for (x in xs) for (y in x) y]", "[(for-element x xs (for-element y x y))]"},
      {"[[1], if (a) [2] else []]", "[[1], (if-element a [2] [])]"},
  });
}

// Covers each statement form in its plain shape. In `List<Integer>= []` the characters `>=` have
// to be split into the end of the type and the assignment sign. An `else if` is an unbraced else
// block that holds another if, hence "[(if c [d] [e])]". The loop variable may itself be named
// `at`.
TEST(VeskParser, Statements) {
  expectStatements({
      {"val a = 1", "(val a 1)"},
      {"var b: Integer? = null", "(var b:Integer? null)"},
      {"var list: List<Integer>= []", "(var list:List<Integer> [])"},
      {"x = 1", "(= x 1)"},
      {"x += 1", "(+= x 1)"},
      {"xs[i] -= 2", "(-= (index xs i) 2)"},
      {"o.f *= 3", "(*= (. o f) 3)"},
      {"p.first /= 4", "(/= (. p first) 4)"},
      {"n %= 5", "(%= n 5)"},
      {"*r = 6", "(= (deref r) 6)"},
      {"for (x in xs) print(x)", "(for x xs [(call print x)])"},
      {"for (x at i in xs) { }", "(for x at i xs {})"},
      {"for (at in xs) at", "(for at xs [at])"},
      {"while (more()) next()", "(while (call more) [(call next)])"},
      {"break", "break"},
      {"continue", "continue"},
      {"return", "(return)"},
      {"return [1]", "(return [1])"},
      {"throw E()", "(throw (call E))"},
      {"try { a } catch (e: E) { b }", "(try {a} (catch e:E {b}))"},
      {"try { a } finally { b }", "(try {a} (finally {b}))"},
      {"if (x is Foo f) { f.go() } else { }", "(if (is x Foo f) {(call (. f go))} {})"},
      {"if (a) b else if (c) d else e", "(if a [b] [(if c [d] [e])])"},
  });
}

// After `::` the word `class` makes a class literal, whose left side must be a type name; another
// name makes a function reference. `copy` is an operator when an operand follows it, as in `copy
// o`, but `copy(o)` is an ordinary call and `val copy` an ordinary name.
TEST(VeskParser, ReferencesAndReservedForms) {
  expectStatements({
      {"::greet", "(:: greet)"},
      {"widget::describe", "(:: widget describe)"},
      {"a.b::c", "(:: (. a b) c)"},
      {"T::class", "(class T)"},
      {"a.b.C::class", "(class a.b.C)"},
      {"super.describe()", "(call (. super describe))"},
      {"&x", "(& x)"},
      {"&o.f", "(& (. o f))"},
      {"*r", "(deref r)"},
      {"copy o", "(copy o)"},
      {"copy? o", "(copy? o)"},
      {"copy this", "(copy this)"},
      {"copy(o)", "(call copy o)"},
      {"val copy = 1", "(val copy 1)"},
  });
  std::string diagnostics;
  // A call result is no type name. The report points to the start of the left side, not to
  // `::class`.
  statementsOf("f()::class", &diagnostics);
  EXPECT_EQ(diagnostics, "test.vesk:2:1: error: expected a type name before '::class'\n");
  // The string is reused; statementsOf replaces its content, so the next check sees this text's
  // report alone. A null-safe access is refused like the call above.
  statementsOf("a?.b::class", &diagnostics);
  EXPECT_EQ(diagnostics, "test.vesk:2:1: error: expected a type name before '::class'\n");
}

// A template may hold any of these expressions, including strings and lambdas with templates of
// their own, so a quote inside `${...}` must not end the outer string.
TEST(VeskParser, StringTemplates) {
  expectStatements({
      {"\"a${b}c\"", "\"a${b}c\""},
      {"\"$a$b\"", "\"${a}${b}\""},
      {"\"${x.y(1)}!\"", "\"${(call (. x y) 1)}!\""},
      {"\"${ if (a) \"y\" else \"n\" }\"", "\"${(if a [\"y\"] [\"n\"])}\""},
      {"\"${ xs.map { x -> \"<$x>\" } }\"", "\"${(call (. xs map) trailing:(lambda x -> {\"<${x}>\"}))}\""},
  });
  std::string diagnostics;
  // Column 4 is the closing brace: quote, dollar and opening brace take columns 1 to 3.
  statementsOf("\"${}\"", &diagnostics);
  EXPECT_EQ(diagnostics, "test.vesk:2:4: error: expected an expression, found '}'\n");
  statementsOf("\"${a b}\" + c", &diagnostics);
  // Column 6 is `b`. The single report also shows that the rest of the string and the `+ c` after
  // it cause no further ones.
  EXPECT_EQ(diagnostics, "test.vesk:2:6: error: expected '}' to end the template, found 'b'\n");
}

// The place of a plain name decides its meaning. At the top of an entry `Empty` is a variant,
// while inside the parentheses of `Box(v)` the name is a binding. A dotted name such as
// `Shape.Empty`, or one with arguments such as `Inner(b, _)`, is a variant there too. Negative
// numbers are folded as in expressions, so `-1` is one literal.
TEST(VeskParser, WhenPatterns) {
  expectStatements({
      {"when (s) { Shape.Circle(r) -> r }", "(when s variant:Shape.Circle(bind:r)->[r])"},
      {"when (s) { Shape.Square(_) -> 0 }", "(when s variant:Shape.Square(_)->[0])"},
      {"when (s) { Shape.Empty -> 0 }", "(when s variant:Shape.Empty->[0])"},
      {"when (s) { Empty -> 0; Box(v) -> v }", "(when s variant:Empty->[0] variant:Box(bind:v)->[v])"},
      {"when (r) { Res.Ok(Shape.Empty) -> 1 }", "(when r variant:Res.Ok(variant:Shape.Empty)->[1])"},
      {"when (r) { Res.Ok(is String s) -> s }", "(when r variant:Res.Ok((is String s))->[s])"},
      {"when (r) { Res.Pair(a, Inner(b, _)) -> a }", "(when r variant:Res.Pair(bind:a,variant:Inner(bind:b,_))->[a])"},
      {"when (v) { is String s -> 1\n is Widget -> 2\n else -> {} }",
       "(when v (is String s)->[1] (is Widget)->[2] else->{})"},
      {"when (t) { \"a\" -> 1; \"b\" -> 2; else -> 0 }", "(when t \"a\"->[1] \"b\"->[2] else->[0])"},
      {"when (n) { 0 -> a; -1 -> b; 2L -> c; 'x' -> d; true -> e; null -> f }",
       "(when n 0->[a] -1->[b] 2L->[c] 'U+120'->[d] true->[e] null->[f])"},
      {"when (n) {\n  0 -> {\n    a\n  }\n  _ -> b\n}", "(when n 0->{a} _->[b])"},
  });
}

// Unlike in expressions, parentheses around a single type leave no trace: `(T)` gives "T". They do
// matter in `((Integer) -> Void)?`, where they make the whole function type nullable instead of
// its result.
TEST(VeskParser, Types) {
  const Case cases[] = {
      {"Integer", "Integer"},
      {"a.b.C", "a.b.C"},
      {"List<Map<K, V?>>?", "List<Map<K,V?>>?"},
      {"(A, B) -> R", "(A,B)->R"},
      {"() -> Void", "()->Void"},
      {"((Integer) -> Void)?", "((Integer)->Void)?"},
      {"(A) -> (B) -> C", "(A)->(B)->C"},
      {"() -> ?", "()->*"},
      {"Class<?>", "Class<*>"},
      {"&Integer", "&Integer"},
      {"(T)", "T"},
  };
  for (const Case& c : cases) {
    // Each type is read as that of the one parameter of a function, which is where the later lines
    // fetch it from.
    std::unique_ptr<Parsed> parsed = parseText("fun f(p: " + c.source + ") {}");
    EXPECT_EQ(parsed->diagnostics(), "") << c.source;
    // at() throws when the parser produced no declaration, where indexing with [] would be
    // undefined.
    const auto& function = parsed->file->declarations.at(0)->as<Declaration::Function>();
    EXPECT_EQ(testing::prefixForm(*function.parameters.parameters.at(0).type), c.expected) << c.source;
  }
  std::unique_ptr<Parsed> parsed = parseText("fun f(p: (A, B)) {}");
  // A list of two types can only be the start of a function type, so the fault is found at the
  // outer `)`, column 16, where the arrow should be.
  EXPECT_EQ(parsed->diagnostics(), "test.vesk:1:16: error: expected '->' and the function's result type, found ')'\n");
}

// Words with a special meaning in some places must still work as names of fields, functions,
// parameters and variables. `value = 2` tests the start of a statement, and `at + copy;` tests
// `copy` without an operand.
TEST(VeskParser, SoftKeywordsStayUsableAsNames) {
  std::unique_ptr<Parsed> parsed = parseText(
      "class Holder(val value: String, val annotation: Integer) {\n"
      "  val extension = 1\n"
      "  fun constructor(public: Integer, private: Integer, override: Integer): Integer = public\n"
      "}\n"
      "fun value(at: Integer, copy: Integer) { val value = at + copy; value = 2 }\n");
  EXPECT_EQ(parsed->diagnostics(), "");
  // ASSERT leaves the test here if the count is wrong, so the index 1 on the next line stays in
  // range.
  ASSERT_EQ(parsed->file->declarations.size(), 2u);
  EXPECT_EQ(parsed->file->declarations[1]->as<Declaration::Function>().name.text, "value");
}

TEST(VeskParser, DeclarationSpansCoverAnnotationsAndModifiers) {
  std::unique_ptr<Parsed> parsed = parseText("/* c */ @A(1) @b.C\npublic override fun f() = 1\n");
  ASSERT_EQ(parsed->diagnostics(), "");
  const Declaration& declaration = *parsed->file->declarations.at(0);
  // Spans are half open. The comment and a space take offsets 0 to 7, so the first annotation
  // starts at 8. The second line starts at 19 and has 27 characters before its line end, which
  // gives 46.
  EXPECT_EQ(declaration.span, (Span{8, 46}));
  ASSERT_EQ(declaration.annotations.size(), 2u);
  EXPECT_EQ(declaration.annotations[1].name.text(), "b.C");
  // The span includes the `@`: `@b.C` takes offsets 14 to 17.
  EXPECT_EQ(declaration.annotations[1].span, (Span{14, 18}));
  ASSERT_EQ(declaration.modifiers.size(), 2u);
  EXPECT_EQ(declaration.modifiers[1].kind, ModifierKind::Override);
}

TEST(VeskParser, AnnotationsBeforeThePackageClauseBelongToIt) {
  // The quoted parenthesis and the nested calls must not shift the place where the arguments of
  // the first annotation end, or `package` would not be found after it.
  std::unique_ptr<Parsed> parsed = parseText("// c\n@Doc(\"(\", f(g(1))) @a.B\npackage p.q\n@C fun f() = 1\n");
  ASSERT_EQ(parsed->diagnostics(), "");
  // Stops the test before the dereference below when there is no clause.
  ASSERT_TRUE(parsed->file->package);
  const PackageClause& clause = *parsed->file->package;
  EXPECT_EQ(clause.name.text(), "p.q");
  // The clause starts at its first annotation, after the five characters of the comment line, and
  // ends after `p.q` at 40, without the line end.
  EXPECT_EQ(clause.span, (Span{5, 40}));
  ASSERT_EQ(clause.annotations.size(), 2u);
  EXPECT_EQ(clause.annotations[0].arguments->arguments.size(), 2u);
  EXPECT_EQ(clause.annotations[1].name.text(), "a.B");
  ASSERT_EQ(parsed->file->declarations.size(), 1u);
  // The annotation after the clause goes to the function, so the two lists don't mix.
  EXPECT_EQ(parsed->file->declarations[0]->annotations.size(), 1u);

  // Annotations before a declaration stay with it.
  parsed = parseText("@A(\"x\") @B\nfun f() = 1\n");
  // Assigning to parsed destroyed the first tree, so the reference `clause` must not be used from
  // here on.
  ASSERT_EQ(parsed->diagnostics(), "");
  EXPECT_FALSE(parsed->file->package);
  ASSERT_EQ(parsed->file->declarations.size(), 1u);
  EXPECT_EQ(parsed->file->declarations[0]->annotations.size(), 2u);

  // An annotated clause is still the first thing in its file.
  parsed = parseText("import a.B\n@Doc(\"x\") package p\nfun f() = 1\n");
  // The report is placed at the annotation, since the clause starts there. The function after the
  // misplaced clause is still parsed, as the next check shows.
  EXPECT_EQ(parsed->diagnostics(),
            "test.vesk:2:1: error: the package clause must come before the imports and declarations\n");
  EXPECT_EQ(parsed->file->declarations.size(), 1u);
}

TEST(VeskParser, SpansAreUtf16Offsets) {
  // "😀" takes two UTF-16 units, "é" one; the name after them is placed by units.
  std::unique_ptr<Parsed> parsed = parseText("fun f() = \"\xF0\x9F\x98\x80\xC3\xA9\" + name\n");
  ASSERT_EQ(parsed->diagnostics(), "");
  const auto& body = *parsed->file->declarations.at(0)->as<Declaration::Function>().expressionBody;
  const auto& binary = body.as<Expression::Binary>();
  // The opening quote is at 10, the emoji takes 11 and 12, the accented letter 13 and the closing
  // quote 14, so the span ends at 15. Counting UTF-8 bytes would give 18 instead.
  EXPECT_EQ(binary.left->span, (Span{10, 15}));
  EXPECT_EQ(binary.right->span, (Span{18, 22}));
  EXPECT_EQ(binary.span, (Span{10, 22}));
  // The span of the file includes the final line end, one past the end of the name.
  EXPECT_EQ(parsed->file->span, (Span{0, 23}));

  std::unique_ptr<Parsed> crlf = parseText("fun f() {\r\n  x y\r\n}\r\n");
  EXPECT_EQ(crlf->diagnostics(), "test.vesk:2:5: error: expected a line break or ';', found 'y'\n");
}

TEST(VeskParser, RecoveryReportsEachFaultAndKeepsTheDeclarationsAfterIt) {
  std::unique_ptr<Parsed> parsed = parseText(
      "fun a(x: Integer, y) {\n"  // parameter without a type
      "  val v = (1 +\n"          // unclosed group
      "  val w = 2\n"
      "  call(v w)\n"  // missing comma
      "}\n"
      "class B {\n"
      "  fun c() {\n"
      "    if (x) {\n"  // the class loses two closing braces
      "  }\n"
      "  fun d() = 1 +\n"  // missing operand at the end of a line
      "  val e = 2\n"
      "}\n"
      "} stray\n"
      "fun f(): Integer = 3\n");
  EXPECT_EQ(parsed->diagnostics(),
            "test.vesk:1:20: error: expected ':' and the parameter's type, found ')'\n"
            "test.vesk:2:15: error: expected an expression\n"
            "test.vesk:4:10: error: expected ',' or ')', found 'w'\n"
            "test.vesk:9:4: error: expected '}'\n"
            "test.vesk:10:16: error: expected an expression\n"
            "test.vesk:13:1: error: expected a declaration, found '}'\n");
  // Collects the names in order of declaration. The "B." prefix is fixed text, which works because
  // the source has one class.
  std::vector<std::string> names;
  for (const DeclPtr& declaration : parsed->file->declarations) {
    if (declaration->is<Declaration::Function>()) names.push_back(declaration->as<Declaration::Function>().name.text);
    if (declaration->is<Declaration::Aggregate>()) {
      const auto& aggregate = declaration->as<Declaration::Aggregate>();
      names.push_back(aggregate.name.text);
      for (const DeclPtr& member : aggregate.members) {
        if (member->is<Declaration::Function>()) names.push_back("B." + member->as<Declaration::Function>().name.text);
        if (member->is<Declaration::Field>()) names.push_back("B." + member->as<Declaration::Field>().name.text);
      }
    }
  }
  // d and e as members of B show that the unclosed body of c did not swallow them, and f shows
  // that parsing resumes after the stray brace.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "B.c", "B.d", "B.e", "f"}));
  // The statement after the faulty one is whole.
  const auto& a = parsed->file->declarations[0]->as<Declaration::Function>();
  // Both faulty statements stay in the list next to the good one: v, w and the call. The check
  // also guards the index below.
  ASSERT_EQ(a.block->statements.size(), 3u);
  EXPECT_EQ(testing::prefixForm(*a.block->statements[1]), "(val w 2)");
}

TEST(VeskParser, AStringCutByALineEndIsReportedOnlyByTheLexer) {
  // The lexer closes the string and its template at the line end; the parser
  // says nothing more about the closers it added.
  std::unique_ptr<Parsed> parsed = parseText("fun f() {\n  val s = \"${a +\n  val t = 1\n}\n");
  // Column 11 is the opening quote of the string, not the line end where it was cut.
  EXPECT_EQ(parsed->diagnostics(), "test.vesk:2:11: error: unterminated string literal\n");
  const auto& body = *parsed->file->declarations.at(0)->as<Declaration::Function>().block;
  // The cut string stays inside its own statement, so `val t` is parsed as the second one.
  ASSERT_EQ(body.statements.size(), 2u);
  EXPECT_EQ(testing::prefixForm(*body.statements[1]), "(val t 1)");
}

TEST(VeskParser, ModuleDeclarationFiles) {
  // The file kind makes the parser expect a single call instead of a list of declarations. The
  // comment in front of it must be skipped.
  std::unique_ptr<Parsed> parsed = parseText(
      "// module\nmodule(name: \"m\", version: 1,\n  dependencies: [dependency(\"workspace\", \"std\", 1)])\n",
      FileKind::ModuleDeclaration, "module.vesk");
  EXPECT_EQ(parsed->diagnostics(), "");
  ASSERT_TRUE(parsed->file->moduleDeclaration);
  // The module declaration is kept as an expression, so the same printer shows its named arguments
  // and the nested list.
  EXPECT_EQ(testing::prefixForm(*parsed->file->moduleDeclaration),
            "(call module name:\"m\" version:1 dependencies:[(call dependency \"workspace\" \"std\" 1)])");
  EXPECT_TRUE(parsed->file->declarations.empty());

  // The first call is complete, so the report is placed directly after its eight characters, at
  // column 9, and not at the function on the next line.
  EXPECT_EQ(parseText("module()\nfun f() {}\n", FileKind::ModuleDeclaration, "module.vesk")->diagnostics(),
            "module.vesk:1:9: error: expected the end of the module declaration\n");
  EXPECT_EQ(parseText("// nothing\n", FileKind::ModuleDeclaration, "module.vesk")->diagnostics(),
            "module.vesk:2:1: error: expected a module declaration, found end of file\n");
  // The same text as a source file is no declaration.
  EXPECT_EQ(parseText("module()\n")->diagnostics(), "test.vesk:1:1: error: expected a declaration, found 'module'\n");
}

// Every node's height is one more than its highest child's; checked without
// recursion, so a broken bound would show here and not as a crash.
std::int32_t checkHeights(const Node& root) {
  // Holds plain pointers into the tree, which has to stay alive and unchanged during the walk. The
  // explicit stack grows on the heap, whatever the depth of the tree.
  std::vector<const Node*> stack{&root};
  std::int32_t highest = 0;
  while (!stack.empty()) {
    const Node* node = stack.back();
    stack.pop_back();
    // Stays 0 for a node without children, so a leaf must have height 1.
    std::int32_t children = 0;
    node->visitChildren([&](const Node& child) {
      // Uses the stored height of the child before it has been verified. That is sound because the
      // child is also pushed and gets its own check later.
      children = std::max(children, child.height);
      stack.push_back(&child);
    });
    EXPECT_EQ(node->height, children + 1);
    // With consistent heights the maximum is that of the root; taking it over all nodes keeps the
    // result meaningful when one of them is wrong.
    highest = std::max(highest, node->height);
  }
  return highest;
}

TEST(VeskParser, NestingIsBoundedAndReportedOnce) {
  const auto repeat = [](const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  // Far above both limits, so that a parser which recursed freely would be likely to run out of
  // stack on these texts.
  const int n = 20000;
  // The first limit is for constructs that are nested in the text, such as brackets. The second is
  // for trees that become high without them: `a + a + a` has no nesting, yet each operator puts
  // one more node on top.
  const std::string deep = "nesting is too deep (more than 256 levels)";
  const std::string high = "expression is nested too deeply (more than 1000 levels)";
  // The last row stays under both limits in each of its parts and still has to fail. Its 200
  // groups add three nodes each, one for the parentheses and two for the sums, and the 900
  // additions outside them bring the height to about 1500, above 1000.
  const struct {
    std::string body;
    std::string message;
  } cases[] = {
      {repeat("(", n) + "x" + repeat(")", n), deep},
      {repeat("[", n) + repeat("]", n), deep},
      {repeat("if (a) ", n) + "x", deep},
      {repeat("while (a) ", n) + "x", deep},
      {repeat("f { ", n) + repeat("}", n), deep},
      {repeat("\"${", n) + repeat("}\"", n), deep},
      {repeat("throw ", n) + "x", deep},
      {"val x: " + repeat("List<", n) + "T" + repeat(">", n) + " = 1", deep},
      {"val x: " + repeat("(", n) + "T" + repeat(")", n) + " = 1", deep},
      {"when (x) { " + repeat("A(", n) + "_" + repeat(")", n) + " -> 1 }", deep},
      {"x = [" + repeat("if (a) ", n) + "1]", deep},
      {"a" + repeat(" + a", n), high},
      {"a" + repeat(".b", n), high},
      {"a" + repeat("!!", n), high},
      {"a" + repeat("[0]", n), high},
      {"a" + repeat(" ?: a", n), high},
      {"a" + repeat(" is T", n), high},
      {repeat("-", n) + "a", high},
      {repeat("!", n) + "a", high},
      {repeat("(a + ", 200) + "a" + repeat(" + a)", 200) + repeat(" + a", 900), high},
  };
  for (const auto& c : cases) {
    // The function after the deep one shows that the parser finds its way back to the next
    // declaration.
    std::unique_ptr<Parsed> parsed = parseText("fun f() {\n" + c.body + "\n}\nfun after() = 1\n");
    const std::string diagnostics = parsed->diagnostics();
    // The message shows just the first 40 characters of the body, since some rows are hundreds of
    // thousands of characters long.
    EXPECT_NE(diagnostics.find(c.message), std::string::npos) << c.body.substr(0, 40) << "\n" << diagnostics;
    // Each report ends with a line break, so one line break means one report: the limit must not
    // be reported again at every level on the way out.
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.body.substr(0, 40) << "\n"
                                                                           << diagnostics;
    // ASSERT ends the whole test and not just this row, which protects the index on the next line.
    ASSERT_EQ(parsed->file->declarations.size(), 2u) << c.body.substr(0, 40);
    EXPECT_EQ(parsed->file->declarations[1]->as<Declaration::Function>().name.text, "after");
    // The limits bound the finished tree as well. The allowance of eight nodes for each nesting
    // level covers the blocks, statements and other nodes that a level can add besides
    // expressions.
    EXPECT_LE(checkHeights(*parsed->file), kMaxTreeHeight + 8 * kMaxNesting) << c.body.substr(0, 40);
    // Dumping walks the shortened tree, so it has to be complete enough to print.
    EXPECT_FALSE(dumpTree(*parsed->file, *parsed->source).empty());
  }
  // Deep but within the bounds: no report.
  std::unique_ptr<Parsed> fine =
      parseText("fun f() = " + repeat("(", 100) + "x" + repeat(")", 100) + repeat(" + a", 500));
  // The 100 parentheses and 500 additions give a height of about 601, so both counts are well
  // below their limits.
  EXPECT_EQ(fine->diagnostics(), "");
}

// Mixes many node kinds in valid code: generics, a default value with a lambda, templates, list
// elements, a delegating constructor, patterns and an enum. A kind whose height is not computed
// from its children would fail in checkHeights.
TEST(VeskParser, HeightsAreConsistentOnOrdinaryCode) {
  std::unique_ptr<Parsed> parsed = parseText(
      "class A<T>(val x: T = f { y -> y }) : B(x) {\n"
      "  fun g(): String = \"a${x}b$x\" + [if (c) 1 else 2, for (i in xs) -i].size()\n"
      "  constructor() : this(T::class) { when (x) { is T t -> t; V.W(_) -> 0; else -> {} } }\n"
      "}\n"
      "enum E<T> { P(t: T), Q }\n");
  EXPECT_EQ(parsed->diagnostics(), "");
  // The lower bound makes sure that the walk really went down into the tree; a walk that stopped
  // at the root's own children could otherwise pass unnoticed.
  EXPECT_GT(checkHeights(*parsed->file), 10);
}

}  // namespace
}  // namespace vesk::compiler
