/*
 * Gives the syntax tree's nodes their common operation, handing direct child nodes to a callback
 * in source order, and spells enum values as text. Each visitChildren passes its members to a few
 * helpers, chosen by how the children are held: a pointer that may be null, a vector of pointers,
 * or a vector of node values. No override descends by itself; a full walk happens when the
 * callback calls visitChildren on the node it receives. Names, modifiers, operators and flags are
 * not nodes, so a visitor has to read them from the node that holds them.
 */
#include "compiler/frontend/syntax.hpp"

#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::syntax {

namespace {

// For a child held by a pointer that may be null, such as the else branch of an `if`. An absent
// child is skipped without a call, so a visitor can't tell from the calls alone which member it
// was given.
template <class Ptr>
void visitOptional(const ChildVisitor& visit, const Ptr& child) {
  if (child) visit(*child);
}

// Elements are dereferenced without a null test, so every slot of such a vector must hold a node.
// An entry that could not be read needs a real node there, such as TypeNode::Error.
template <class Ptr>
void visitAll(const ChildVisitor& visit, const std::vector<Ptr>& children) {
  for (const auto& child : children) visit(*child);
}

// For nodes stored by value. The callback gets a reference into the vector itself, so a visitor
// that keeps the address depends on the vector not being resized or moved from.
template <class Part>
void visitParts(const ChildVisitor& visit, const std::vector<Part>& parts) {
  for (const Part& part : parts) visit(part);
}

// An ArgumentList is a plain struct, not a node, so its arguments are reported as direct children
// of whatever owns the list. The span of the parentheses is not seen by the visitor.
void visitArguments(const ChildVisitor& visit, const ArgumentList& list) { visitParts(visit, list.arguments); }

void visitParameters(const ChildVisitor& visit, const ParameterList& list) { visitParts(visit, list.parameters); }

}  // namespace

// The separator goes in only once something has been written, so std, core, List gives
// "std.core.List", one part gives just its own text, and no parts give an empty string.
std::string QualifiedName::text() const {
  std::string out;
  for (const Identifier& part : parts) {
    if (!out.empty()) out += '.';
    out += part.text;
  }
  return out;
}

// Called by FamilyNode::as when the kind tag does not match: as<Expression::Call>() on a Name node
// fails with "syntax node is not a Call". It is declared [[noreturn]], so it must throw on every
// path; as() goes straight on to its static_cast after this call.
void wrongCase(std::string_view expected) {
  throw core::IllegalStateFailure("syntax node is not a " + std::string(expected));
}

// The enumName overloads share one shape: a switch without a default, so that compilers can warn
// when a new enumerator has no case, and "?" for a value outside the enum. The views refer to
// string literals, so they stay valid for the whole run.
std::string_view enumName(ModifierKind kind) noexcept {
  switch (kind) {
    case ModifierKind::Public: return "public";
    case ModifierKind::Private: return "private";
    case ModifierKind::Override: return "override";
  }
  return "?";
}

std::string_view enumName(ParameterBinding binding) noexcept {
  switch (binding) {
    case ParameterBinding::None: return "none";
    case ParameterBinding::Val: return "val";
    case ParameterBinding::Var: return "var";
  }
  return "?";
}

// These are mostly type names rather than enumerator names: Char gives "CodePoint", and Null gives
// the keyword "null".
std::string_view enumName(LiteralKind kind) noexcept {
  switch (kind) {
    case LiteralKind::Integer: return "Integer";
    case LiteralKind::Long: return "Long";
    case LiteralKind::Double: return "Double";
    case LiteralKind::Boolean: return "Boolean";
    case LiteralKind::Char: return "CodePoint";
    case LiteralKind::Null: return "null";
  }
  return "?";
}

// Gives the operator as written in source. Negate shares "-" with BinaryOperator::Subtract, so the
// text alone does not tell the two apart.
std::string_view enumName(UnaryOperator op) noexcept {
  switch (op) {
    case UnaryOperator::Negate: return "-";
    case UnaryOperator::Not: return "!";
    case UnaryOperator::NonNull: return "!!";
  }
  return "?";
}

std::string_view enumName(BinaryOperator op) noexcept {
  switch (op) {
    case BinaryOperator::Add: return "+";
    case BinaryOperator::Subtract: return "-";
    case BinaryOperator::Multiply: return "*";
    case BinaryOperator::Divide: return "/";
    case BinaryOperator::Remainder: return "%";
    case BinaryOperator::Less: return "<";
    case BinaryOperator::LessEqual: return "<=";
    case BinaryOperator::Greater: return ">";
    case BinaryOperator::GreaterEqual: return ">=";
    case BinaryOperator::Equal: return "==";
    case BinaryOperator::NotEqual: return "!=";
    case BinaryOperator::And: return "&&";
    case BinaryOperator::Or: return "||";
    case BinaryOperator::Coalesce: return "?:";
    case BinaryOperator::RangeUntil: return "..<";
  }
  return "?";
}

std::string_view enumName(AssignmentOperator op) noexcept {
  switch (op) {
    case AssignmentOperator::Assign: return "=";
    case AssignmentOperator::Add: return "+=";
    case AssignmentOperator::Subtract: return "-=";
    case AssignmentOperator::Multiply: return "*=";
    case AssignmentOperator::Divide: return "/=";
    case AssignmentOperator::Remainder: return "%=";
  }
  return "?";
}

std::string_view enumName(AggregateKind kind) noexcept {
  switch (kind) {
    case AggregateKind::Class: return "class";
    case AggregateKind::Value: return "value";
    case AggregateKind::Annotation: return "annotation";
  }
  return "?";
}

std::string_view enumName(DelegationKind kind) noexcept {
  switch (kind) {
    case DelegationKind::This: return "this";
    case DelegationKind::Super: return "super";
  }
  return "?";
}

std::string_view enumName(FunctionBodyKind kind) noexcept {
  switch (kind) {
    case FunctionBodyKind::None: return "none";
    case FunctionBodyKind::Block: return "block";
    case FunctionBodyKind::Expression: return "expression";
  }
  return "?";
}

std::string_view enumName(ImportKind kind) noexcept {
  switch (kind) {
    case ImportKind::Single: return "single";
    case ImportKind::Wildcard: return "wildcard";
    case ImportKind::Group: return "group";
  }
  return "?";
}

// --- types ---

void TypeNode::Named::visitChildren(const ChildVisitor& visit) const { visitAll(visit, arguments); }
void TypeNode::Nullable::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, inner); }
// Parameters come before the result, as in `(A, B) -> R`: the callback sees A, B, then R.
void TypeNode::Function::visitChildren(const ChildVisitor& visit) const {
  visitAll(visit, parameters);
  visitOptional(visit, result);
}
void TypeNode::Reference::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, target); }

// --- parts ---

void Argument::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, value); }
// Absent arguments (`@Name`) and an empty list (`@Name()`) both report no children; only the
// optional itself tells them apart.
void Annotation::visitChildren(const ChildVisitor& visit) const {
  if (arguments) visitArguments(visit, *arguments);
}
void TypeParameter::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, bound); }
// Follows the written order: annotations, then the type, then the default. The modifiers, `val` or
// `var` and the name stand between them in the source but are not nodes.
void Parameter::visitChildren(const ChildVisitor& visit) const {
  visitParts(visit, annotations);
  visitOptional(visit, type);
  visitOptional(visit, defaultValue);
}

// --- expressions ---

void StringPart::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, expression); }
// Each piece is a child, plain text included. The expression of a template is one level further
// down, reached through its StringPart.
void Expression::String::visitChildren(const ChildVisitor& visit) const { visitParts(visit, parts); }
void Expression::Name::visitChildren(const ChildVisitor& visit) const { visitAll(visit, typeArguments); }
void Expression::Member::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, receiver);
  visitAll(visit, typeArguments);
}
// For `f(a) { b }` the callback sees f, the Argument holding a, then the lambda. In `f { b }` the
// argument list is absent and the lambda follows the callee directly.
void Expression::Call::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, callee);
  if (arguments) visitArguments(visit, *arguments);
  visitOptional(visit, trailingLambda);
}
void Expression::Index::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, receiver);
  visitOptional(visit, index);
}
void Expression::Unary::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, operand); }
void Expression::Binary::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, left);
  visitOptional(visit, right);
}
// The name bound by `x is T name` is an Identifier, so only x and T are reported.
void Expression::Is::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, operand);
  visitOptional(visit, type);
}
void Expression::SafeCast::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, operand);
  visitOptional(visit, type);
}
// The branches are Blocks even when written without braces, so a visitor meets a Block between the
// `if` and its statements. For `else if`, the inner If is found inside the else Block.
void Expression::If::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, condition);
  visitOptional(visit, thenBranch);
  visitOptional(visit, elseBranch);
}
// An `else` entry has a null pattern and reports its body alone.
void WhenEntry::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, pattern);
  visitOptional(visit, body);
}
// Entries are reported as WhenEntry nodes; their patterns and bodies are reached only by visiting
// each entry in turn.
void Expression::When::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, subject);
  visitParts(visit, entries);
}
void LambdaParameter::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, type); }
void Expression::Lambda::visitChildren(const ChildVisitor& visit) const {
  visitParts(visit, parameters);
  visitOptional(visit, body);
}
void Expression::List::visitChildren(const ChildVisitor& visit) const { visitAll(visit, elements); }
// The receiver is null for `::name`, which then has no children.
void Expression::FunctionReference::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, receiver); }
void Expression::ClassLiteral::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, type); }
void Expression::Throw::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, exception); }
void Expression::Parenthesized::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, inner); }
void Expression::AddressOf::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, operand); }
void Expression::Dereference::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, operand); }
void Expression::Copy::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, operand); }

// --- collection elements ---

void CollectionElement::Expression::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, expression); }
// The chosen parts are collection elements, not Blocks, so conditionals and loops can nest
// directly: `if (c) for (x in xs) x` reports c, then a Repeated element.
void CollectionElement::Conditional::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, condition);
  visitOptional(visit, thenElement);
  visitOptional(visit, elseElement);
}
// The loop variable and the optional index are Identifiers. A visitor that tracks scopes must take
// them from this node before it handles the element, which is reported after the iterable.
void CollectionElement::Repeated::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, iterable);
  visitOptional(visit, element);
}

// --- patterns ---

void Pattern::TypeTest::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, type); }
void Pattern::Literal::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, literal); }
// The path is plain data, so `Shape.Circle(r, _)` reports a Binding and a Wildcard, and
// `Shape.Empty` reports nothing.
void Pattern::Variant::visitChildren(const ChildVisitor& visit) const { visitAll(visit, arguments); }

// --- statements ---

void Block::visitChildren(const ChildVisitor& visit) const { visitAll(visit, statements); }
// The caught name is not reported; it has to be read from the clause itself before its body is
// visited.
void CatchClause::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, type);
  visitOptional(visit, body);
}
void Statement::LocalDeclaration::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, type);
  visitOptional(visit, initializer);
}
// The target comes first for compound operators too: `a += b` reports a once, then b, although the
// operator's meaning also involves the old value of a.
void Statement::Assignment::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, target);
  visitOptional(visit, value);
}
void Statement::Expression::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, expression); }
void Statement::For::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, iterable);
  visitOptional(visit, body);
}
void Statement::While::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, condition);
  visitOptional(visit, body);
}
void Statement::Return::visitChildren(const ChildVisitor& visit) const { visitOptional(visit, value); }
// Each catch is reported as a CatchClause node between the body and the `finally` block. The
// latter is skipped when null.
void Statement::Try::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, body);
  visitParts(visit, catches);
  visitOptional(visit, finallyBlock);
}

// --- declarations ---

void SuperType::visitChildren(const ChildVisitor& visit) const {
  visitOptional(visit, type);
  if (arguments) visitArguments(visit, *arguments);
}
// The list is held directly rather than in an optional, so it needs no presence test; `this()`
// simply has no children.
void ConstructorDelegation::visitChildren(const ChildVisitor& visit) const { visitArguments(visit, arguments); }
void EnumVariant::visitChildren(const ChildVisitor& visit) const {
  if (fields) visitParameters(visit, *fields);
}
void PackageClause::visitChildren(const ChildVisitor& visit) const { visitParts(visit, annotations); }
// Annotations live in the Declaration base, so each declaration case calls this first to report
// them ahead of its own members. A new case has to do the same, or its annotations will be missed
// by every walk.
void Declaration::visitAnnotations(const ChildVisitor& visit) const { visitParts(visit, annotations); }
// Primary constructor parameters become direct children, between the type parameters and the
// supertypes, as in `class A<T>(val x: T) : B { ... }`. Members come last, whatever their kind.
void Declaration::Aggregate::visitChildren(const ChildVisitor& visit) const {
  visitAnnotations(visit);
  visitParts(visit, typeParameters);
  if (primaryConstructor) visitParameters(visit, *primaryConstructor);
  visitParts(visit, superTypes);
  visitAll(visit, members);
}
void Declaration::Enum::visitChildren(const ChildVisitor& visit) const {
  visitAnnotations(visit);
  visitParts(visit, typeParameters);
  visitParts(visit, variants);
}
void Declaration::Interface::visitChildren(const ChildVisitor& visit) const {
  visitAnnotations(visit);
  visitParts(visit, typeParameters);
  visitParts(visit, superTypes);
  visitAll(visit, members);
}
// bodyKind is not consulted: whichever of block and expressionBody is set gets reported. A method
// without a body has neither and ends with its return type, if one was written.
void Declaration::Function::visitChildren(const ChildVisitor& visit) const {
  visitAnnotations(visit);
  visitParts(visit, typeParameters);
  visitParameters(visit, parameters);
  visitOptional(visit, returnType);
  visitOptional(visit, block);
  visitOptional(visit, expressionBody);
}
void Declaration::Field::visitChildren(const ChildVisitor& visit) const {
  visitAnnotations(visit);
  visitOptional(visit, type);
  visitOptional(visit, initializer);
}
void Declaration::Constructor::visitChildren(const ChildVisitor& visit) const {
  visitAnnotations(visit);
  visitParameters(visit, parameters);
  // The delegation is a node held by value in an optional, so it is passed on directly instead of
  // through visitOptional. It precedes the body, as in `constructor(x: T) : this(x) { ... }`.
  if (delegation) visit(*delegation);
  visitOptional(visit, body);
}

// The root of a walk. What is reported depends on which members are filled, not on kind: a source
// file gives its package, imports and declarations, a module file its module expression. An empty
// file reports nothing.
void File::visitChildren(const ChildVisitor& visit) const {
  if (package) visit(*package);
  visitParts(visit, imports);
  visitAll(visit, declarations);
  visitOptional(visit, moduleDeclaration);
}

}  // namespace vesk::compiler::syntax
