#pragma once
// The syntax tree of one source file: every construct of the language as it
// was written, with exact spans (UTF-16 offsets). Nodes own their children.
// The tree says nothing about names, types or meaning; later stages resolve
// and check it and lower it into the core IR.
//
// Families follow the house pattern: an abstract base with a kind tag and the
// cases as nested classes (`Expression::Binary`). Parts that are not families
// (parameters, arguments, annotations ...) are plain node classes held by value.
//
// Every node knows its height (1 for a leaf); the parser keeps heights below
// a fixed bound, so walks over the tree may recurse.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/source.hpp"

namespace vesk::compiler::syntax {

class Node;
using ChildVisitor = std::function<void(const Node&)>;

// A name as written, with its own span.
struct Identifier {
  std::string text;
  Span span;
};

// A dotted name such as `std.core.List`.
struct QualifiedName {
  std::vector<Identifier> parts;
  Span span;
  std::string text() const;  // the parts joined by "."
};

class Node {
 public:
  Node() = default;
  Node(Node&&) = default;
  Node& operator=(Node&&) = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node() = default;

  // Calls `visit` for each direct child node, in source order.
  virtual void visitChildren(const ChildVisitor& visit) const = 0;

  Span span;
  std::int32_t height = 1;
};

// Downcast of a family member to one of its cases; a wrong case is an
// internal error (illegal-state failure).
[[noreturn]] void wrongCase(std::string_view expected);

template <class Family>
class FamilyNode : public Node {
 public:
  template <class Case>
  bool is() const noexcept {
    return static_cast<const Family*>(this)->kind() == Case::kKind;
  }
  template <class Case>
  const Case& as() const {
    if (!is<Case>()) wrongCase(Case::kName);
    return static_cast<const Case&>(*this);
  }
};

// --- types ------------------------------------------------------------------

class TypeNode : public FamilyNode<TypeNode> {
 public:
  enum class Kind : std::uint8_t { Named, Nullable, Function, Existential, Reference, Error };
  class Named;
  class Nullable;
  class Function;
  class Existential;
  class Reference;
  class Error;

  Kind kind() const noexcept { return kind_; }

 protected:
  explicit TypeNode(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};
using TypePtr = std::unique_ptr<TypeNode>;

// `Name`, `a.b.Name<A, B>`; arguments may be `?` (Existential).
class TypeNode::Named final : public TypeNode {
 public:
  static constexpr Kind kKind = Kind::Named;
  static constexpr std::string_view kName = "NamedType";
  Named() noexcept : TypeNode(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  QualifiedName name;
  std::vector<TypePtr> arguments;
};

// `T?`
class TypeNode::Nullable final : public TypeNode {
 public:
  static constexpr Kind kKind = Kind::Nullable;
  static constexpr std::string_view kName = "NullableType";
  Nullable() noexcept : TypeNode(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  TypePtr inner;
};

// `(A, B) -> R`; the result may be `?` (Existential).
class TypeNode::Function final : public TypeNode {
 public:
  static constexpr Kind kKind = Kind::Function;
  static constexpr std::string_view kName = "FunctionType";
  Function() noexcept : TypeNode(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  std::vector<TypePtr> parameters;
  TypePtr result;
};

// `?`: a type argument or function result left unknown.
class TypeNode::Existential final : public TypeNode {
 public:
  static constexpr Kind kKind = Kind::Existential;
  static constexpr std::string_view kName = "ExistentialType";
  Existential() noexcept : TypeNode(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// `&T` (reserved).
class TypeNode::Reference final : public TypeNode {
 public:
  static constexpr Kind kKind = Kind::Reference;
  static constexpr std::string_view kName = "ReferenceType";
  Reference() noexcept : TypeNode(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  TypePtr target;
};

// A type that could not be read; its fault has been reported.
class TypeNode::Error final : public TypeNode {
 public:
  static constexpr Kind kKind = Kind::Error;
  static constexpr std::string_view kName = "ErrorType";
  Error() noexcept : TypeNode(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// --- shared parts -------------------------------------------------------------

class Expression;
using ExprPtr = std::unique_ptr<Expression>;
class Block;
using BlockPtr = std::unique_ptr<Block>;

// `name: value` or `value` in a call, an annotation or a delegation.
class Argument final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  std::optional<Identifier> name;
  ExprPtr value;
};

// The parenthesised arguments of a call; `span` covers the parentheses.
struct ArgumentList {
  std::vector<Argument> arguments;
  Span span;
};

// `@Name` or `@a.b.Name(arguments)`.
class Annotation final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  QualifiedName name;
  std::optional<ArgumentList> arguments;
};

enum class ModifierKind : std::uint8_t { Public, Private, Override };
std::string_view enumName(ModifierKind kind) noexcept;

struct Modifier {
  ModifierKind kind;
  Span span;
};

// `T` or `T: Bound`.
class TypeParameter final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier name;
  TypePtr bound;  // absent without a bound
};

// `val` / `var` on a primary constructor parameter makes it a field.
enum class ParameterBinding : std::uint8_t { None, Val, Var };
std::string_view enumName(ParameterBinding binding) noexcept;

class Parameter final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  std::vector<Annotation> annotations;
  std::vector<Modifier> modifiers;  // only before `val` / `var`
  ParameterBinding binding = ParameterBinding::None;
  Identifier name;
  TypePtr type;
  ExprPtr defaultValue;  // absent without a default
};

// The parenthesised parameters of a declaration; `span` covers the parentheses.
struct ParameterList {
  std::vector<Parameter> parameters;
  Span span;
};

// --- expressions ------------------------------------------------------------

class Statement;
using StmtPtr = std::unique_ptr<Statement>;
class Pattern;
using PatternPtr = std::unique_ptr<Pattern>;
class CollectionElement;
using ElementPtr = std::unique_ptr<CollectionElement>;

enum class LiteralKind : std::uint8_t { Integer, Long, Double, Boolean, Char, Null };
std::string_view enumName(LiteralKind kind) noexcept;

enum class UnaryOperator : std::uint8_t { Negate, Not, NonNull };
std::string_view enumName(UnaryOperator op) noexcept;

enum class BinaryOperator : std::uint8_t {
  Add,
  Subtract,
  Multiply,
  Divide,
  Remainder,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Equal,
  NotEqual,
  And,
  Or,
  Coalesce,
  RangeUntil,
};
std::string_view enumName(BinaryOperator op) noexcept;

class Expression : public FamilyNode<Expression> {
 public:
  enum class Kind : std::uint8_t {
    Literal,
    String,
    Name,
    This,
    Super,
    Member,
    Call,
    Index,
    Unary,
    Binary,
    Is,
    SafeCast,
    If,
    When,
    Lambda,
    List,
    FunctionReference,
    ClassLiteral,
    Throw,
    Parenthesized,
    AddressOf,
    Dereference,
    Copy,
    Error,
  };
  class Literal;
  class String;
  class Name;
  class This;
  class Super;
  class Member;
  class Call;
  class Index;
  class Unary;
  class Binary;
  class Is;
  class SafeCast;
  class If;
  class When;
  class Lambda;
  class List;
  class FunctionReference;
  class ClassLiteral;
  class Throw;
  class Parenthesized;
  class AddressOf;
  class Dereference;
  class Copy;
  class Error;

  Kind kind() const noexcept { return kind_; }

 protected:
  explicit Expression(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

// A scalar literal. A minus sign written before a number belongs to the
// literal (so -2147483648 is an Integer literal).
class Expression::Literal final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Literal;
  static constexpr std::string_view kName = "Literal";
  Literal() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}

  LiteralKind literalKind = LiteralKind::Null;
  std::int64_t integer = 0;  // Integer (in 32-bit range), Long, Char (the code point)
  double real = 0;           // Double
  bool boolean = false;      // Boolean
};

// One piece of a string literal: literal text, or a template (`$name` or `${expression}`).
class StringPart final : public Node {
 public:
  enum class Kind : std::uint8_t { Text, Template };
  void visitChildren(const ChildVisitor& visit) const override;

  Kind kind = Kind::Text;
  std::string text;        // Text: the characters, escapes decoded (UTF-8)
  ExprPtr expression;      // Template
  bool shortForm = false;  // Template written `$name`
};

class Expression::String final : public Expression {
 public:
  static constexpr Kind kKind = Kind::String;
  static constexpr std::string_view kName = "String";
  String() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  std::vector<StringPart> parts;  // none for ""
};

// A simple name, possibly with type arguments: `x`, `List<T>`.
class Expression::Name final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Name;
  static constexpr std::string_view kName = "Name";
  Name() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier name;
  std::vector<TypePtr> typeArguments;
};

class Expression::This final : public Expression {
 public:
  static constexpr Kind kKind = Kind::This;
  static constexpr std::string_view kName = "This";
  This() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// `super`, only as the receiver of a member access.
class Expression::Super final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Super;
  static constexpr std::string_view kName = "Super";
  Super() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// `receiver.name`, `receiver?.name`, `receiver.name<T>`.
class Expression::Member final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Member;
  static constexpr std::string_view kName = "Member";
  Member() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr receiver;
  Identifier name;
  std::vector<TypePtr> typeArguments;
  bool nullSafe = false;
};

// `callee(arguments)`, `callee(arguments) { lambda }`, `callee { lambda }`.
class Expression::Call final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Call;
  static constexpr std::string_view kName = "Call";
  Call() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr callee;
  std::optional<ArgumentList> arguments;  // absent for `callee { ... }`
  ExprPtr trailingLambda;                 // an Expression::Lambda, or absent
};

// `receiver[index]`
class Expression::Index final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Index;
  static constexpr std::string_view kName = "Index";
  Index() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr receiver;
  ExprPtr index;
};

// `-x`, `!x`, `x!!`
class Expression::Unary final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Unary;
  static constexpr std::string_view kName = "Unary";
  Unary() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  UnaryOperator op = UnaryOperator::Not;
  Span operatorSpan;
  ExprPtr operand;
};

class Expression::Binary final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Binary;
  static constexpr std::string_view kName = "Binary";
  Binary() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  BinaryOperator op = BinaryOperator::Add;
  Span operatorSpan;
  ExprPtr left;
  ExprPtr right;
};

// `x is T`, and `x is T name`, which binds the value under the type.
class Expression::Is final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Is;
  static constexpr std::string_view kName = "Is";
  Is() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr operand;
  TypePtr type;
  std::optional<Identifier> binding;
};

// `x as? T`
class Expression::SafeCast final : public Expression {
 public:
  static constexpr Kind kKind = Kind::SafeCast;
  static constexpr std::string_view kName = "SafeCast";
  SafeCast() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr operand;
  TypePtr type;
};

// `if (condition) then else otherwise`, as a statement or as a value. A branch
// written without braces is a block of its one statement (`braced` false);
// `else if` is an else block holding the inner if.
class Expression::If final : public Expression {
 public:
  static constexpr Kind kKind = Kind::If;
  static constexpr std::string_view kName = "If";
  If() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr condition;
  BlockPtr thenBranch;
  BlockPtr elseBranch;  // absent without `else`
};

// `pattern -> body` or `else -> body`.
class WhenEntry final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  PatternPtr pattern;  // absent for `else`
  BlockPtr body;
};

// `when (subject) { entries }`
class Expression::When final : public Expression {
 public:
  static constexpr Kind kKind = Kind::When;
  static constexpr std::string_view kName = "When";
  When() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr subject;
  std::vector<WhenEntry> entries;
};

// A lambda parameter: `x`, `x: T` or `_`.
class LambdaParameter final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier name;  // "_" for an unused parameter
  bool underscore = false;
  TypePtr type;  // absent when inferred
};

// `{ a, b -> body }` or `{ body }`.
class Expression::Lambda final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Lambda;
  static constexpr std::string_view kName = "Lambda";
  Lambda() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  std::vector<LambdaParameter> parameters;
  bool arrow = false;  // `->` written (also `{ -> body }`)
  BlockPtr body;       // spans the braces
};

// `[element, if (c) element, for (x in xs) element]`
class Expression::List final : public Expression {
 public:
  static constexpr Kind kKind = Kind::List;
  static constexpr std::string_view kName = "List";
  List() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  std::vector<ElementPtr> elements;
};

// `::name` (receiver absent) or `receiver::name`.
class Expression::FunctionReference final : public Expression {
 public:
  static constexpr Kind kKind = Kind::FunctionReference;
  static constexpr std::string_view kName = "FunctionReference";
  FunctionReference() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr receiver;
  Identifier name;
};

// `Type::class`
class Expression::ClassLiteral final : public Expression {
 public:
  static constexpr Kind kKind = Kind::ClassLiteral;
  static constexpr std::string_view kName = "ClassLiteral";
  ClassLiteral() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  TypePtr type;
};

// `throw exception`: a statement, or a value (after `?:`).
class Expression::Throw final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Throw;
  static constexpr std::string_view kName = "Throw";
  Throw() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr exception;
};

// `(inner)`
class Expression::Parenthesized final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Parenthesized;
  static constexpr std::string_view kName = "Parenthesized";
  Parenthesized() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr inner;
};

// `&x`, `&o.f` (reserved).
class Expression::AddressOf final : public Expression {
 public:
  static constexpr Kind kKind = Kind::AddressOf;
  static constexpr std::string_view kName = "AddressOf";
  AddressOf() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr operand;
};

// `*r` (reserved).
class Expression::Dereference final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Dereference;
  static constexpr std::string_view kName = "Dereference";
  Dereference() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr operand;
};

// `copy x`, `copy? x` (reserved).
class Expression::Copy final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Copy;
  static constexpr std::string_view kName = "Copy";
  Copy() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr operand;
  bool nullSafe = false;
};

// An expression that could not be read; its fault has been reported.
class Expression::Error final : public Expression {
 public:
  static constexpr Kind kKind = Kind::Error;
  static constexpr std::string_view kName = "ErrorExpression";
  Error() noexcept : Expression(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// --- collection elements ---------------------------------------------------------

class CollectionElement : public FamilyNode<CollectionElement> {
 public:
  enum class Kind : std::uint8_t { Expression, Conditional, Repeated };
  class Expression;
  class Conditional;
  class Repeated;

  Kind kind() const noexcept { return kind_; }

 protected:
  explicit CollectionElement(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

class CollectionElement::Expression final : public CollectionElement {
 public:
  static constexpr Kind kKind = Kind::Expression;
  static constexpr std::string_view kName = "ExpressionElement";
  Expression() noexcept : CollectionElement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr expression;
};

// `if (condition) element else element`
class CollectionElement::Conditional final : public CollectionElement {
 public:
  static constexpr Kind kKind = Kind::Conditional;
  static constexpr std::string_view kName = "ConditionalElement";
  Conditional() noexcept : CollectionElement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr condition;
  ElementPtr thenElement;
  ElementPtr elseElement;  // absent without `else`
};

// `for (x in xs) element`, `for (x at i in xs) element`
class CollectionElement::Repeated final : public CollectionElement {
 public:
  static constexpr Kind kKind = Kind::Repeated;
  static constexpr std::string_view kName = "RepeatedElement";
  Repeated() noexcept : CollectionElement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier variable;
  std::optional<Identifier> index;
  ExprPtr iterable;
  ElementPtr element;
};

// --- patterns ---------------------------------------------------------------

class Pattern : public FamilyNode<Pattern> {
 public:
  enum class Kind : std::uint8_t { Wildcard, Binding, TypeTest, Literal, Variant, Error };
  class Wildcard;
  class Binding;
  class TypeTest;
  class Literal;
  class Variant;
  class Error;

  Kind kind() const noexcept { return kind_; }

 protected:
  explicit Pattern(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

// `_`
class Pattern::Wildcard final : public Pattern {
 public:
  static constexpr Kind kKind = Kind::Wildcard;
  static constexpr std::string_view kName = "WildcardPattern";
  Wildcard() noexcept : Pattern(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// A bare name inside a variant pattern: binds the field.
class Pattern::Binding final : public Pattern {
 public:
  static constexpr Kind kKind = Kind::Binding;
  static constexpr std::string_view kName = "BindingPattern";
  Binding() noexcept : Pattern(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}

  Identifier name;
};

// `is T` or `is T name`.
class Pattern::TypeTest final : public Pattern {
 public:
  static constexpr Kind kKind = Kind::TypeTest;
  static constexpr std::string_view kName = "TypeTestPattern";
  TypeTest() noexcept : Pattern(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  TypePtr type;
  std::optional<Identifier> binding;
};

// A literal: a number (with its sign), a string, a character, true, false or null.
class Pattern::Literal final : public Pattern {
 public:
  static constexpr Kind kKind = Kind::Literal;
  static constexpr std::string_view kName = "LiteralPattern";
  Literal() noexcept : Pattern(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr literal;  // an Expression::Literal or Expression::String
};

// `Shape.Circle(r, _)`, `Shape.Empty`; at the top of an entry also a bare `Empty`.
class Pattern::Variant final : public Pattern {
 public:
  static constexpr Kind kKind = Kind::Variant;
  static constexpr std::string_view kName = "VariantPattern";
  Variant() noexcept : Pattern(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  QualifiedName path;  // the enum's name (if written) and the variant's name last
  bool hasArguments = false;
  std::vector<PatternPtr> arguments;
};

class Pattern::Error final : public Pattern {
 public:
  static constexpr Kind kKind = Kind::Error;
  static constexpr std::string_view kName = "ErrorPattern";
  Error() noexcept : Pattern(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// --- statements ---------------------------------------------------------------

// `{ statements }`, or the one statement of a branch written without braces.
class Block final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  std::vector<StmtPtr> statements;
  bool braced = true;
};

enum class AssignmentOperator : std::uint8_t { Assign, Add, Subtract, Multiply, Divide, Remainder };
std::string_view enumName(AssignmentOperator op) noexcept;

class CatchClause final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier name;
  TypePtr type;
  BlockPtr body;
};

class Statement : public FamilyNode<Statement> {
 public:
  enum class Kind : std::uint8_t {
    LocalDeclaration,
    Assignment,
    Expression,
    For,
    While,
    Break,
    Continue,
    Return,
    Try,
    Error,
  };
  class LocalDeclaration;
  class Assignment;
  class Expression;
  class For;
  class While;
  class Break;
  class Continue;
  class Return;
  class Try;
  class Error;

  Kind kind() const noexcept { return kind_; }

 protected:
  explicit Statement(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

// `val x = e`, `var x: T = e`
class Statement::LocalDeclaration final : public Statement {
 public:
  static constexpr Kind kKind = Kind::LocalDeclaration;
  static constexpr std::string_view kName = "LocalDeclaration";
  LocalDeclaration() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  bool isVar = false;
  Identifier name;
  TypePtr type;  // absent when inferred
  ExprPtr initializer;
};

// `target = value`, `target += value` ...
class Statement::Assignment final : public Statement {
 public:
  static constexpr Kind kKind = Kind::Assignment;
  static constexpr std::string_view kName = "Assignment";
  Assignment() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  AssignmentOperator op = AssignmentOperator::Assign;
  Span operatorSpan;
  ExprPtr target;
  ExprPtr value;
};

class Statement::Expression final : public Statement {
 public:
  static constexpr Kind kKind = Kind::Expression;
  static constexpr std::string_view kName = "ExpressionStatement";
  Expression() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr expression;
};

// `for (x in xs) body`, `for (x at i in xs) body`
class Statement::For final : public Statement {
 public:
  static constexpr Kind kKind = Kind::For;
  static constexpr std::string_view kName = "For";
  For() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier variable;
  std::optional<Identifier> index;
  ExprPtr iterable;
  BlockPtr body;
};

class Statement::While final : public Statement {
 public:
  static constexpr Kind kKind = Kind::While;
  static constexpr std::string_view kName = "While";
  While() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr condition;
  BlockPtr body;
};

class Statement::Break final : public Statement {
 public:
  static constexpr Kind kKind = Kind::Break;
  static constexpr std::string_view kName = "Break";
  Break() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// `continue` (reserved).
class Statement::Continue final : public Statement {
 public:
  static constexpr Kind kKind = Kind::Continue;
  static constexpr std::string_view kName = "Continue";
  Continue() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

class Statement::Return final : public Statement {
 public:
  static constexpr Kind kKind = Kind::Return;
  static constexpr std::string_view kName = "Return";
  Return() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ExprPtr value;  // absent for a bare `return`
};

class Statement::Try final : public Statement {
 public:
  static constexpr Kind kKind = Kind::Try;
  static constexpr std::string_view kName = "Try";
  Try() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  BlockPtr body;
  std::vector<CatchClause> catches;
  BlockPtr finallyBlock;  // absent without `finally`
};

class Statement::Error final : public Statement {
 public:
  static constexpr Kind kKind = Kind::Error;
  static constexpr std::string_view kName = "ErrorStatement";
  Error() noexcept : Statement(kKind) {}
  void visitChildren(const ChildVisitor&) const override {}
};

// --- declarations -------------------------------------------------------------

class Declaration;
using DeclPtr = std::unique_ptr<Declaration>;

enum class AggregateKind : std::uint8_t { Class, Value, Annotation };
std::string_view enumName(AggregateKind kind) noexcept;

// A parent class or an interface after `:`; a parent class may be called with
// constructor arguments right there.
class SuperType final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  TypePtr type;
  std::optional<ArgumentList> arguments;
};

enum class DelegationKind : std::uint8_t { This, Super };
std::string_view enumName(DelegationKind kind) noexcept;

// `: this(arguments)` or `: super(arguments)` after a constructor's parameters.
class ConstructorDelegation final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  DelegationKind kind = DelegationKind::This;
  ArgumentList arguments;
};

// One variant of an enum: `Empty`, `Circle(radius: Double)`.
class EnumVariant final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier name;
  std::optional<ParameterList> fields;
};

enum class FunctionBodyKind : std::uint8_t { None, Block, Expression };
std::string_view enumName(FunctionBodyKind kind) noexcept;

class Declaration : public FamilyNode<Declaration> {
 public:
  enum class Kind : std::uint8_t { Aggregate, Enum, Interface, Function, Field, Constructor };
  class Aggregate;
  class Enum;
  class Interface;
  class Function;
  class Field;
  class Constructor;

  Kind kind() const noexcept { return kind_; }

  std::vector<Annotation> annotations;
  std::vector<Modifier> modifiers;

 protected:
  explicit Declaration(Kind kind) noexcept : kind_(kind) {}
  void visitAnnotations(const ChildVisitor& visit) const;

 private:
  Kind kind_;
};

// `class`, `value` or `annotation`, with an optional primary constructor.
class Declaration::Aggregate final : public Declaration {
 public:
  static constexpr Kind kKind = Kind::Aggregate;
  static constexpr std::string_view kName = "Aggregate";
  Aggregate() noexcept : Declaration(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  AggregateKind aggregateKind = AggregateKind::Class;
  Identifier name;
  std::vector<TypeParameter> typeParameters;
  std::optional<ParameterList> primaryConstructor;
  std::vector<SuperType> superTypes;
  bool hasBody = false;
  std::vector<DeclPtr> members;  // fields, methods and constructors
};

class Declaration::Enum final : public Declaration {
 public:
  static constexpr Kind kKind = Kind::Enum;
  static constexpr std::string_view kName = "Enum";
  Enum() noexcept : Declaration(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier name;
  std::vector<TypeParameter> typeParameters;
  std::vector<EnumVariant> variants;
};

class Declaration::Interface final : public Declaration {
 public:
  static constexpr Kind kKind = Kind::Interface;
  static constexpr std::string_view kName = "Interface";
  Interface() noexcept : Declaration(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  Identifier name;
  std::vector<TypeParameter> typeParameters;
  std::vector<SuperType> superTypes;
  std::vector<DeclPtr> members;  // methods, with or without a default body
};

// `fun` and `extension fun`: top-level functions, methods and interface
// methods alike.
class Declaration::Function final : public Declaration {
 public:
  static constexpr Kind kKind = Kind::Function;
  static constexpr std::string_view kName = "Function";
  Function() noexcept : Declaration(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  bool extension = false;
  Identifier name;
  std::vector<TypeParameter> typeParameters;
  ParameterList parameters;
  TypePtr returnType;  // absent when not written
  FunctionBodyKind bodyKind = FunctionBodyKind::None;
  BlockPtr block;          // bodyKind Block
  ExprPtr expressionBody;  // bodyKind Expression: `= expression`
};

// `val name: T = initializer` in a class body.
class Declaration::Field final : public Declaration {
 public:
  static constexpr Kind kKind = Kind::Field;
  static constexpr std::string_view kName = "Field";
  Field() noexcept : Declaration(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  bool isVar = false;
  Identifier name;
  TypePtr type;         // absent when inferred
  ExprPtr initializer;  // absent without one
};

// `constructor(parameters) : this(arguments) { body }`
class Declaration::Constructor final : public Declaration {
 public:
  static constexpr Kind kKind = Kind::Constructor;
  static constexpr std::string_view kName = "Constructor";
  Constructor() noexcept : Declaration(kKind) {}
  void visitChildren(const ChildVisitor& visit) const override;

  ParameterList parameters;
  std::optional<ConstructorDelegation> delegation;
  BlockPtr body;  // absent without a body
};

// --- files ------------------------------------------------------------------

// `@Document("...") package a.b`: the annotations apply to the package.
class PackageClause final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  std::vector<Annotation> annotations;
  QualifiedName name;
};

enum class ImportKind : std::uint8_t { Single, Wildcard, Group };
std::string_view enumName(ImportKind kind) noexcept;

// `import a.b.Name`, `import a.b.*`, `import a.b.{x, y}`.
class Import final : public Node {
 public:
  void visitChildren(const ChildVisitor&) const override {}

  ImportKind kind = ImportKind::Single;
  QualifiedName path;             // Single: up to and including the name
  std::vector<Identifier> names;  // Group
};

class File final : public Node {
 public:
  void visitChildren(const ChildVisitor& visit) const override;

  FileKind kind = FileKind::Source;
  std::optional<PackageClause> package;
  std::vector<Import> imports;
  std::vector<DeclPtr> declarations;
  ExprPtr moduleDeclaration;  // FileKind::ModuleDeclaration: the module expression
};

}  // namespace vesk::compiler::syntax
