/*
 * Parses a text into a Parsed and turns the resulting syntax tree into short strings that tests
 * can compare. The prefixForm overloads for types, patterns, expressions and statements call one
 * another and the helpers in the unnamed namespace, recursing from a node into its children. Every
 * helper returns its own string and changes nothing in the tree. statementsOf joins the two
 * halves: it wraps a body in a function, parses it and prints the statements one per line. Error
 * nodes print as "<error>", and several optional children print as "?" when absent, so the tree
 * left by a faulty text can be printed too.
 */
#include "parse_support.hpp"

#include "runtime/core/base/text_form.hpp"

namespace vesk::compiler::testing {

using namespace syntax;

std::unique_ptr<Parsed> parseText(const std::string& text, FileKind kind, const std::string& name) {
  auto parsed = std::make_unique<Parsed>();
  parsed->source = std::make_shared<const SourceText>(name, text);
  // The source must be set before this call, which reads it. Reports go to the sink inside the
  // same Parsed, so the caller can ask for diagnostics() at any time after the return.
  parsed->file = parseFile(parsed->source, kind, parsed->sink);
  return parsed;
}

namespace {

// The brackets tell how the block was written: `{ b }` prints "{b}", while the bare branch of `if
// (a) b` prints "[b]". An empty braced block gives "{}".
std::string blockForm(const Block& block) {
  std::string out = block.braced ? "{" : "[";
  for (std::size_t i = 0; i < block.statements.size(); ++i) {
    if (i > 0) out += "; ";
    out += prefixForm(*block.statements[i]);
  }
  return out + (block.braced ? "}" : "]");
}

// An empty list gives an empty string, so a plain name stays plain. Arguments are joined by a
// comma without a space: `Map<K, V>` ends in "<K,V>".
std::string typeArguments(const std::vector<TypePtr>& arguments) {
  if (arguments.empty()) return "";
  std::string out = "<";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += ",";
    out += prefixForm(*arguments[i]);
  }
  return out + ">";
}

// Each argument brings its own leading space, so the caller can append the result straight after
// the callee and an empty list adds nothing. The arguments of `f(a, n: b)` give " a n:b".
std::string argumentsForm(const ArgumentList& list) {
  std::string out;
  for (const Argument& argument : list.arguments) {
    out += ' ';
    if (argument.name) out += argument.name->text + ":";
    // The value may be null; it then prints as "?" instead of being dereferenced.
    out += argument.value ? prefixForm(*argument.value) : "?";
  }
  return out;
}

// Recurses through nested elements down to a plain expression. `if (c) 1 else 2` inside a list
// gives "(if-element c 1 2)", which keeps it apart from an if expression, printed as "(if c [1]
// [2])".
std::string elementForm(const CollectionElement& element) {
  switch (element.kind()) {
    case CollectionElement::Kind::Expression:
      return prefixForm(*element.as<CollectionElement::Expression>().expression);
    case CollectionElement::Kind::Conditional: {
      const auto& conditional = element.as<CollectionElement::Conditional>();
      std::string out =
          "(if-element " + prefixForm(*conditional.condition) + " " + elementForm(*conditional.thenElement);
      // A missing else adds nothing, so `[if (c) 1]` holds "(if-element c 1)".
      if (conditional.elseElement) out += " " + elementForm(*conditional.elseElement);
      return out + ")";
    }
    case CollectionElement::Kind::Repeated: {
      const auto& repeated = element.as<CollectionElement::Repeated>();
      std::string out = "(for-element " + repeated.variable.text;
      if (repeated.index) out += " at " + repeated.index->text;
      return out + " " + prefixForm(*repeated.iterable) + " " + elementForm(*repeated.element) + ")";
    }
  }
  // Each case above returns, so this is reached just for a kind that has no case.
  return "?";
}

}  // namespace

std::string prefixForm(const TypeNode& type) {
  switch (type.kind()) {
    case TypeNode::Kind::Named: {
      const auto& named = type.as<TypeNode::Named>();
      return named.name.text() + typeArguments(named.arguments);
    }
    case TypeNode::Kind::Nullable: {
      const TypeNode& inner = *type.as<TypeNode::Nullable>().inner;
      // A nullable function type needs the outer parentheses. Without them `((A) -> R)?` would
      // print as "(A)->R?", the same text as a function whose result is nullable.
      return inner.is<TypeNode::Function>() ? "(" + prefixForm(inner) + ")?" : prefixForm(inner) + "?";
    }
    case TypeNode::Kind::Function: {
      const auto& function = type.as<TypeNode::Function>();
      std::string out = "(";
      for (std::size_t i = 0; i < function.parameters.size(); ++i) {
        if (i > 0) out += ",";
        out += prefixForm(*function.parameters[i]);
      }
      // The result is printed without parentheses, so a chain reads to the right: `(A) -> (B) ->
      // C` gives "(A)->(B)->C".
      return out + ")->" + prefixForm(*function.result);
    }
    // Written `?` in the source, but printed as "*" so that it can't be confused with the nullable
    // suffix or with the "?" that marks an absent child.
    case TypeNode::Kind::Existential: return "*";
    case TypeNode::Kind::Reference: return "&" + prefixForm(*type.as<TypeNode::Reference>().target);
    case TypeNode::Kind::Error: return "<error>";
  }
  return "?";
}

// The prefixes show how the parser read a name. `Box(v)` gives "variant:Box(bind:v)": the outer
// name refers to a variant, the inner one introduces a variable.
std::string prefixForm(const Pattern& pattern) {
  switch (pattern.kind()) {
    case Pattern::Kind::Wildcard: return "_";
    case Pattern::Kind::Binding: return "bind:" + pattern.as<Pattern::Binding>().name.text;
    case Pattern::Kind::TypeTest: {
      const auto& test = pattern.as<Pattern::TypeTest>();
      return "(is " + prefixForm(*test.type) + (test.binding ? " " + test.binding->text : "") + ")";
    }
    case Pattern::Kind::Literal: return prefixForm(*pattern.as<Pattern::Literal>().literal);
    case Pattern::Kind::Variant: {
      const auto& variant = pattern.as<Pattern::Variant>();
      std::string out = "variant:" + variant.path.text();
      // The flag is needed because the argument vector is empty in both cases: a variant without
      // parentheses stops here, one with an empty pair goes on to print "()".
      if (!variant.hasArguments) return out;
      out += "(";
      for (std::size_t i = 0; i < variant.arguments.size(); ++i) {
        if (i > 0) out += ",";
        out += prefixForm(*variant.arguments[i]);
      }
      return out + ")";
    }
    case Pattern::Kind::Error: return "<error>";
  }
  return "?";
}

// Operators and most compound forms are put in parentheses with the operator or keyword first, so
// the grouping chosen by the parser is visible without knowing any precedence. Strings and lists
// keep their own delimiters instead.
std::string prefixForm(const Expression& expression) {
  switch (expression.kind()) {
    case Expression::Kind::Literal: {
      const auto& literal = expression.as<Expression::Literal>();
      // Integer, Long and Char all take their value from the same integer field, so the suffix or
      // quotes are what tells them apart: 2 and 2L print as "2" and "2L".
      switch (literal.literalKind) {
        case LiteralKind::Integer: return std::to_string(literal.integer);
        case LiteralKind::Long: return std::to_string(literal.integer) + "L";
        case LiteralKind::Double: return core::javaDoubleText(literal.real);
        case LiteralKind::Boolean: return literal.boolean ? "true" : "false";
        // The number is written in decimal: 'x' has the code 120 and prints as 'U+120'.
        case LiteralKind::Char: return "'U+" + std::to_string(literal.integer) + "'";
        case LiteralKind::Null: return "null";
      }
      return "?";
    }
    case Expression::Kind::String: {
      std::string out = "\"";
      for (const StringPart& part : expression.as<Expression::String>().parts) {
        // Both template spellings print with braces, so `$a` and `${a}` give the same "${a}". Text
        // parts are copied as they are, without escaping.
        out += part.kind == StringPart::Kind::Text ? part.text : "${" + prefixForm(*part.expression) + "}";
      }
      return out + "\"";
    }
    case Expression::Kind::Name: {
      const auto& name = expression.as<Expression::Name>();
      return name.name.text + typeArguments(name.typeArguments);
    }
    case Expression::Kind::This: return "this";
    case Expression::Kind::Super: return "super";
    case Expression::Kind::Member: {
      const auto& member = expression.as<Expression::Member>();
      // The inner std::string is needed because two character pointers can't be added. `o?.a`
      // gives "(?. o a)".
      return "(" + std::string(member.nullSafe ? "?." : ".") + " " + prefixForm(*member.receiver) + " " +
             member.name.text + typeArguments(member.typeArguments) + ")";
    }
    case Expression::Kind::Call: {
      const auto& call = expression.as<Expression::Call>();
      // The argument list and the trailing lambda are both optional. A missing list and an empty
      // one print alike, so `f {}` and `f() {}` both give "(call f trailing:(lambda {}))".
      std::string out = "(call " + prefixForm(*call.callee);
      if (call.arguments) out += argumentsForm(*call.arguments);
      if (call.trailingLambda) out += " trailing:" + prefixForm(*call.trailingLambda);
      return out + ")";
    }
    case Expression::Kind::Index: {
      const auto& index = expression.as<Expression::Index>();
      return "(index " + prefixForm(*index.receiver) + " " + prefixForm(*index.index) + ")";
    }
    case Expression::Kind::Unary: {
      const auto& unary = expression.as<Expression::Unary>();
      return "(" + std::string(enumName(unary.op)) + " " + prefixForm(*unary.operand) + ")";
    }
    case Expression::Kind::Binary: {
      const auto& binary = expression.as<Expression::Binary>();
      return "(" + std::string(enumName(binary.op)) + " " + prefixForm(*binary.left) + " " + prefixForm(*binary.right) +
             ")";
    }
    case Expression::Kind::Is: {
      const auto& test = expression.as<Expression::Is>();
      // The binding is optional and comes last: `x is Foo f` gives "(is x Foo f)".
      return "(is " + prefixForm(*test.operand) + " " + prefixForm(*test.type) +
             (test.binding ? " " + test.binding->text : "") + ")";
    }
    case Expression::Kind::SafeCast: {
      const auto& cast = expression.as<Expression::SafeCast>();
      return "(as? " + prefixForm(*cast.operand) + " " + prefixForm(*cast.type) + ")";
    }
    case Expression::Kind::If: {
      const auto& conditional = expression.as<Expression::If>();
      std::string out = "(if " + prefixForm(*conditional.condition) + " " + blockForm(*conditional.thenBranch);
      // A missing else prints nothing, whereas an empty one prints "{}", so the two stay distinct.
      if (conditional.elseBranch) out += " " + blockForm(*conditional.elseBranch);
      return out + ")";
    }
    case Expression::Kind::When: {
      const auto& choice = expression.as<Expression::When>();
      std::string out = "(when " + prefixForm(*choice.subject);
      for (const WhenEntry& entry : choice.entries) {
        // An entry without a pattern is the else branch. A missing body prints as "?".
        out += " " + (entry.pattern ? prefixForm(*entry.pattern) : std::string("else")) + "->" +
               (entry.body ? blockForm(*entry.body) : std::string("?"));
      }
      return out + ")";
    }
    case Expression::Kind::Lambda: {
      const auto& lambda = expression.as<Expression::Lambda>();
      std::string out = "(lambda";
      for (const LambdaParameter& parameter : lambda.parameters) {
        out += " " + parameter.name.text;
        if (parameter.type) out += ":" + prefixForm(*parameter.type);
      }
      // The arrow is printed from its own flag, not from the parameter count, so `{ -> run() }`
      // and `{ run() }` give different results although neither has parameters.
      if (lambda.arrow) out += " ->";
      return out + " " + blockForm(*lambda.body) + ")";
    }
    case Expression::Kind::List: {
      std::string out = "[";
      const auto& list = expression.as<Expression::List>();
      for (std::size_t i = 0; i < list.elements.size(); ++i) {
        if (i > 0) out += ", ";
        out += elementForm(*list.elements[i]);
      }
      return out + "]";
    }
    case Expression::Kind::FunctionReference: {
      const auto& reference = expression.as<Expression::FunctionReference>();
      return "(:: " + (reference.receiver ? prefixForm(*reference.receiver) + " " : std::string()) +
             reference.name.text + ")";
    }
    case Expression::Kind::ClassLiteral:
      return "(class " + prefixForm(*expression.as<Expression::ClassLiteral>().type) + ")";
    case Expression::Kind::Throw: return "(throw " + prefixForm(*expression.as<Expression::Throw>().exception) + ")";
    case Expression::Kind::Parenthesized:
      // Parentheses from the source have their own node and the word "paren", which sets them
      // apart from those this printer adds: `(a + b) * c` gives "(* (paren (+ a b)) c)".
      return "(paren " + prefixForm(*expression.as<Expression::Parenthesized>().inner) + ")";
    case Expression::Kind::AddressOf: return "(& " + prefixForm(*expression.as<Expression::AddressOf>().operand) + ")";
    case Expression::Kind::Dereference:
      return "(deref " + prefixForm(*expression.as<Expression::Dereference>().operand) + ")";
    case Expression::Kind::Copy: {
      const auto& copy = expression.as<Expression::Copy>();
      return std::string(copy.nullSafe ? "(copy? " : "(copy ") + prefixForm(*copy.operand) + ")";
    }
    case Expression::Kind::Error: return "<error>";
  }
  return "?";
}

std::string prefixForm(const Statement& statement) {
  switch (statement.kind()) {
    case Statement::Kind::LocalDeclaration: {
      const auto& declaration = statement.as<Statement::LocalDeclaration>();
      // Type and initializer are each printed when present: `var b: Integer? = null` gives "(var
      // b:Integer? null)".
      std::string out = std::string(declaration.isVar ? "(var " : "(val ") + declaration.name.text;
      if (declaration.type) out += ":" + prefixForm(*declaration.type);
      if (declaration.initializer) out += " " + prefixForm(*declaration.initializer);
      return out + ")";
    }
    case Statement::Kind::Assignment: {
      const auto& assignment = statement.as<Statement::Assignment>();
      return "(" + std::string(enumName(assignment.op)) + " " + prefixForm(*assignment.target) + " " +
             (assignment.value ? prefixForm(*assignment.value) : std::string("?")) + ")";
    }
    // No wrapper is added, so the statement `a` prints as plain "a" and an expression test can use
    // statementsOf directly.
    case Statement::Kind::Expression: return prefixForm(*statement.as<Statement::Expression>().expression);
    case Statement::Kind::For: {
      const auto& loop = statement.as<Statement::For>();
      std::string out = "(for " + loop.variable.text;
      if (loop.index) out += " at " + loop.index->text;
      // The body is checked for null here, unlike the variable and the iterable, and prints as "?"
      // when absent.
      return out + " " + prefixForm(*loop.iterable) + " " + (loop.body ? blockForm(*loop.body) : "?") + ")";
    }
    case Statement::Kind::While: {
      const auto& loop = statement.as<Statement::While>();
      return "(while " + prefixForm(*loop.condition) + " " + (loop.body ? blockForm(*loop.body) : "?") + ")";
    }
    case Statement::Kind::Break: return "break";
    case Statement::Kind::Continue: return "continue";
    case Statement::Kind::Return: {
      const auto& value = statement.as<Statement::Return>().value;
      return value ? "(return " + prefixForm(*value) + ")" : "(return)";
    }
    case Statement::Kind::Try: {
      const auto& attempt = statement.as<Statement::Try>();
      std::string out = "(try " + blockForm(*attempt.body);
      for (const CatchClause& clause : attempt.catches) {
        out += " (catch " + clause.name.text + ":" + prefixForm(*clause.type) + " " + blockForm(*clause.body) + ")";
      }
      if (attempt.finallyBlock) out += " (finally " + blockForm(*attempt.finallyBlock) + ")";
      return out + ")";
    }
    case Statement::Kind::Error: return "<error>";
  }
  return "?";
}

std::string statementsOf(const std::string& body, std::string* diagnostics) {
  std::unique_ptr<Parsed> parsed = parseText("fun f() {\n" + body + "\n}\n");
  // Copied before the early returns below, so the caller gets the reports even when no function
  // came out. The string is overwritten, not appended to, which lets a caller reuse one string for
  // several texts.
  if (diagnostics) *diagnostics = parsed->diagnostics();
  std::string out;
  // front() on an empty vector is undefined, so this check has to come first.
  if (parsed->file->declarations.empty()) return "<no function>";
  const auto& function = parsed->file->declarations.front()->as<Declaration::Function>();
  if (!function.block) return "<no body>";
  for (const StmtPtr& statement : function.block->statements) {
    // Testing the output instead of an index puts the line break between statements and none
    // before the first or after the last.
    if (!out.empty()) out += "\n";
    out += prefixForm(*statement);
  }
  return out;
}

}  // namespace vesk::compiler::testing
