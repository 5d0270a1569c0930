/*
 * Builds, compares and prints the statement nodes and the catch clause. Each node constructor
 * passes its kind and checked node index to the CoreStatement base, moves its parts into fields,
 * checking the required ones, and last gives setHash a value computed from those fields.
 * sameStatement compares just the fields a type adds, and a node's toString writes the node index
 * followed by those fields in declaration order. Constructor hash, equality and text cover the
 * same fields, so a new field has to be added to all three.
 */
#include "runtime/core/ir/statement.hpp"

#include <utility>

#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

namespace {

constexpr auto kStatementFamily = static_cast<std::uint8_t>(CoreNode::Family::STATEMENT);

// Starts a node's hash from its family and kind, so that kinds with the same component types, such
// as LocalDeclaration and LocalAssignment, do not hash from identical input.
std::size_t seed(CoreStatement::Kind kind) noexcept { return detail::kindSeed(kStatementFamily, kind); }

// Returns its argument so that it can sit in a member initialiser. An empty optional passes
// untouched, 0 passes, and -1 fails as it would for a required local.
std::optional<std::int32_t> requireOptionalLocal(std::optional<std::int32_t> local) {
  if (local) detail::requireLocalIndex(*local);
  return local;
}

}  // namespace

// ---------------------------------------------------------------------------
// LocalDeclaration

CoreStatement::LocalDeclaration::LocalDeclaration(std::int32_t nodeIndex, std::int32_t localIndex,
                                                  CoreExpressionPtr initializer)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      localIndex_(detail::requireLocalIndex(localIndex)),
      initializer_(detail::required(std::move(initializer), "initializer")) {
  // Reads the fields, not the parameters: `initializer` was moved from above, so hashing it here
  // would miss the expression. The node index is a plain integer and is still intact. The base is
  // initialised before the fields, which is why a bad node index is reported ahead of a bad local
  // index.
  setHash(hashAll(seed(kKind), nodeIndex, localIndex_, initializer_));
}

// The cast is unchecked, so the caller must already know that `other` is a LocalDeclaration. The
// node index is part of the hash but is not compared here; equality as a whole has to cover it, or
// equal nodes could hash differently.
bool CoreStatement::LocalDeclaration::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const LocalDeclaration&>(other);
  // The integers are compared first: locals 3 and 4 give false at once, without descending into
  // the initializer expressions.
  return localIndex_ == that.localIndex_ && sameValue(initializer_, that.initializer_);
}

std::string CoreStatement::LocalDeclaration::toString() const {
  return RecordText("LocalDeclaration")
      .field("nodeIndex", nodeIndex())
      .field("localIndex", localIndex_)
      .field("initializer", initializer_)
      .str();
}

// ---------------------------------------------------------------------------
// LocalAssignment

CoreStatement::LocalAssignment::LocalAssignment(std::int32_t nodeIndex, std::int32_t localIndex,
                                                CoreExpressionPtr value)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      localIndex_(detail::requireLocalIndex(localIndex)),
      value_(detail::required(std::move(value), "value")) {
  // Takes the same component types as a LocalDeclaration; with equal node index, local and
  // expression, the kind in the seed is the one input that differs.
  setHash(hashAll(seed(kKind), nodeIndex, localIndex_, value_));
}

// Expects `other` to be a LocalAssignment already. A declaration with the same local and
// expression must be told apart by kind before this call.
bool CoreStatement::LocalAssignment::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const LocalAssignment&>(other);
  return localIndex_ == that.localIndex_ && sameValue(value_, that.value_);
}

std::string CoreStatement::LocalAssignment::toString() const {
  return RecordText("LocalAssignment")
      .field("nodeIndex", nodeIndex())
      .field("localIndex", localIndex_)
      .field("value", value_)
      .str();
}

// ---------------------------------------------------------------------------
// FieldAssignment

CoreStatement::FieldAssignment::FieldAssignment(std::int32_t nodeIndex, CoreExpressionPtr receiver,
                                                CoreFieldReference field, CoreExpressionPtr value)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      receiver_(detail::required(std::move(receiver), "receiver")),
      field_(std::move(field)),
      value_(detail::required(std::move(value), "value")) {
  // The field reference was moved as well, so it too is read from its member. It enters the hash
  // between receiver and value, matching the constructor's parameter order.
  setHash(hashAll(seed(kKind), nodeIndex, receiver_, field_, value_));
}

// The field reference is tested first; when it differs, neither the receiver nor the value
// expression is walked.
bool CoreStatement::FieldAssignment::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const FieldAssignment&>(other);
  return field_ == that.field_ && sameValue(receiver_, that.receiver_) && sameValue(value_, that.value_);
}

std::string CoreStatement::FieldAssignment::toString() const {
  return RecordText("FieldAssignment")
      .field("nodeIndex", nodeIndex())
      .field("receiver", receiver_)
      .field("field", field_)
      .field("value", value_)
      .str();
}

// ---------------------------------------------------------------------------
// IntrinsicAssignment

CoreStatement::IntrinsicAssignment::IntrinsicAssignment(std::int32_t nodeIndex, abi::IntrinsicId intrinsic,
                                                        CoreExpressionPtr receiver, CoreExpressionPtr index,
                                                        CoreExpressionPtr value)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      intrinsic_(intrinsic),
      receiver_(detail::required(std::move(receiver), "receiver")),
      index_(std::move(index)),
      value_(detail::required(std::move(value), "value")) {
  // index_ is null for a member store and still takes its place in the hash, so hashAll has to
  // accept an empty pointer here. The receiver and value were checked above and are present.
  setHash(hashAll(seed(kKind), nodeIndex, intrinsic_, receiver_, index_, value_));
}

// index_ can be null on either side, so it is handed to sameValue as a pointer and not
// dereferenced here.
bool CoreStatement::IntrinsicAssignment::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const IntrinsicAssignment&>(other);
  return intrinsic_ == that.intrinsic_ && sameValue(receiver_, that.receiver_) && sameValue(index_, that.index_) &&
         sameValue(value_, that.value_);
}

// index_ alone goes through optionalText, because it is the one pointer here that the constructor
// lets through as null.
std::string CoreStatement::IntrinsicAssignment::toString() const {
  return RecordText("IntrinsicAssignment")
      .field("nodeIndex", nodeIndex())
      .field("intrinsic", intrinsic_)
      .field("receiver", receiver_)
      .field("index", detail::optionalText(index_))
      .field("value", value_)
      .str();
}

// ---------------------------------------------------------------------------
// ReferenceAssignment

CoreStatement::ReferenceAssignment::ReferenceAssignment(std::int32_t nodeIndex, CoreExpressionPtr reference,
                                                        CoreExpressionPtr value)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      reference_(detail::required(std::move(reference), "reference")),
      value_(detail::required(std::move(value), "value")) {
  // Both operands are expressions, so their order in the hash is what marks which one is the
  // reference and which the value.
  setHash(hashAll(seed(kKind), nodeIndex, reference_, value_));
}

// Compares the operands pairwise by role: a node whose reference and value are exchanged is a
// different statement unless the two expressions are equal.
bool CoreStatement::ReferenceAssignment::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const ReferenceAssignment&>(other);
  return sameValue(reference_, that.reference_) && sameValue(value_, that.value_);
}

std::string CoreStatement::ReferenceAssignment::toString() const {
  return RecordText("ReferenceAssignment")
      .field("nodeIndex", nodeIndex())
      .field("reference", reference_)
      .field("value", value_)
      .str();
}

// ---------------------------------------------------------------------------
// ExpressionStatement

CoreStatement::ExpressionStatement::ExpressionStatement(std::int32_t nodeIndex, CoreExpressionPtr expression)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      expression_(detail::required(std::move(expression), "expression")) {
  setHash(hashAll(seed(kKind), nodeIndex, expression_));
}

// With a single field to compare, the unchecked cast is made inline; it relies on matching kinds
// just as the longer versions do.
bool CoreStatement::ExpressionStatement::sameStatement(const CoreStatement& other) const {
  return sameValue(expression_, static_cast<const ExpressionStatement&>(other).expression_);
}

std::string CoreStatement::ExpressionStatement::toString() const {
  return RecordText("ExpressionStatement").field("nodeIndex", nodeIndex()).field("expression", expression_).str();
}

// ---------------------------------------------------------------------------
// IfStatement

CoreStatement::IfStatement::IfStatement(std::int32_t nodeIndex, CoreExpressionPtr condition, CoreBlockPtr thenBlock,
                                        CoreBlockPtr elseBlock)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      condition_(detail::required(std::move(condition), "condition")),
      thenBlock_(std::move(thenBlock)),
      elseBlock_(std::move(elseBlock)) {
  // Only the condition was checked for presence. The two blocks are hashed as given, then before
  // else, so the branch a block belongs to affects the order of the input.
  setHash(hashAll(seed(kKind), nodeIndex, condition_, thenBlock_, elseBlock_));
}

bool CoreStatement::IfStatement::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const IfStatement&>(other);
  return sameValue(condition_, that.condition_) && sameValue(thenBlock_, that.thenBlock_) &&
         sameValue(elseBlock_, that.elseBlock_);
}

// The else block is printed as a plain block and not as an optional, since an if without an else
// carries an empty block and not a null pointer.
std::string CoreStatement::IfStatement::toString() const {
  return RecordText("IfStatement")
      .field("nodeIndex", nodeIndex())
      .field("condition", condition_)
      .field("thenBlock", thenBlock_)
      .field("elseBlock", elseBlock_)
      .str();
}

// ---------------------------------------------------------------------------
// ConditionalForStatement

CoreStatement::ConditionalForStatement::ConditionalForStatement(std::int32_t nodeIndex, CoreExpressionPtr condition,
                                                                CoreBlockPtr body)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      condition_(detail::required(std::move(condition), "condition")),
      body_(std::move(body)) {
  // The body enters the hash as given, with no presence check before it; a null condition has
  // already thrown by this point.
  setHash(hashAll(seed(kKind), nodeIndex, condition_, body_));
}

// Covers the condition and the body; the loop has no locals of its own to compare, unlike
// ForStatement.
bool CoreStatement::ConditionalForStatement::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const ConditionalForStatement&>(other);
  return sameValue(condition_, that.condition_) && sameValue(body_, that.body_);
}

std::string CoreStatement::ConditionalForStatement::toString() const {
  return RecordText("ConditionalForStatement")
      .field("nodeIndex", nodeIndex())
      .field("condition", condition_)
      .field("body", body_)
      .str();
}

// ---------------------------------------------------------------------------
// ForStatement

CoreStatement::ForStatement::ForStatement(std::int32_t nodeIndex, std::int32_t iteratorLocal,
                                          std::int32_t variableLocal, std::optional<std::int32_t> indexLocal,
                                          CoreExpressionPtr iterable, CoreBlockPtr body, CoreIterationPtr iteration)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      iteratorLocal_(detail::requireLocalIndex(iteratorLocal)),
      variableLocal_(detail::requireLocalIndex(variableLocal)),
      indexLocal_(requireOptionalLocal(indexLocal)),
      iterable_(detail::required(std::move(iterable), "iterable")),
      body_(std::move(body)),
      iteration_(detail::required(std::move(iteration), "iteration")) {
  // Fields are initialised in the order the class declares them, whatever order the initialiser
  // list uses, so moving a field in the class can change which failure is reported. For example,
  // iteratorLocal 2, variableLocal -1 and a null iterable fail on the local index, before the
  // iterable is looked at.
  setHash(hashAll(seed(kKind), nodeIndex, iteratorLocal_, variableLocal_, indexLocal_, iterable_, body_, iteration_));
}

// The three locals are compared before the larger parts. For indexLocal_, two empty optionals are
// equal, while an empty one differs from a present 0.
bool CoreStatement::ForStatement::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const ForStatement&>(other);
  return iteratorLocal_ == that.iteratorLocal_ && variableLocal_ == that.variableLocal_ &&
         indexLocal_ == that.indexLocal_ && sameValue(iterable_, that.iterable_) && sameValue(body_, that.body_) &&
         sameValue(iteration_, that.iteration_);
}

// indexLocal_ is a std::optional, not a nullable pointer, so it is passed directly and needs no
// optionalText.
std::string CoreStatement::ForStatement::toString() const {
  return RecordText("ForStatement")
      .field("nodeIndex", nodeIndex())
      .field("iteratorLocal", iteratorLocal_)
      .field("variableLocal", variableLocal_)
      .field("indexLocal", indexLocal_)
      .field("iterable", iterable_)
      .field("body", body_)
      .field("iteration", iteration_)
      .str();
}

// ---------------------------------------------------------------------------
// CoreCatchClause

CoreCatchClause::CoreCatchClause(CoreTypePtr type, std::int32_t localIndex, CoreBlockPtr body)
    : type_(detail::required(std::move(type), "type")),
      localIndex_(detail::requireLocalIndex(localIndex)),
      body_(std::move(body)) {}

// A clause is not a node and has no kind or node index, so this compares the whole of it and needs
// no cast.
bool CoreCatchClause::operator==(const CoreCatchClause& other) const {
  return localIndex_ == other.localIndex_ && sameValue(type_, other.type_) && sameValue(body_, other.body_);
}

// Computed afresh on each call, since a clause has no setHash to store a result in. It uses the
// same three fields as operator==, which keeps equal clauses on equal hashes.
std::size_t CoreCatchClause::hash() const noexcept { return hashAll(type_, localIndex_, body_); }

std::string CoreCatchClause::toString() const {
  return RecordText("CoreCatchClause").field("type", type_).field("localIndex", localIndex_).field("body", body_).str();
}

// ---------------------------------------------------------------------------
// TryStatement

CoreStatement::TryStatement::TryStatement(std::int32_t nodeIndex, CoreBlockPtr body,
                                          std::vector<CoreCatchClause> catches, CoreBlockPtr finallyBlock)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      body_(std::move(body)),
      catches_(std::move(catches)),
      finallyBlock_(std::move(finallyBlock)) {
  // The clauses need no checks here, because each one verified its type and local index when it
  // was constructed. An empty catch list and a null finally block are both accepted and hashed as
  // they are.
  setHash(hashAll(seed(kKind), nodeIndex, body_, catches_, finallyBlock_));
}

// finallyBlock_ may be null in either statement, so sameValue receives the pointers themselves.
bool CoreStatement::TryStatement::sameStatement(const CoreStatement& other) const {
  const auto& that = static_cast<const TryStatement&>(other);
  return sameValue(body_, that.body_) && sameValue(catches_, that.catches_) &&
         sameValue(finallyBlock_, that.finallyBlock_);
}

// A missing finally block is shown as an empty optional, unlike the else branch of an if, because
// here absence is a null pointer.
std::string CoreStatement::TryStatement::toString() const {
  return RecordText("TryStatement")
      .field("nodeIndex", nodeIndex())
      .field("body", body_)
      .field("catches", catches_)
      .field("finallyBlock", detail::optionalText(finallyBlock_))
      .str();
}

// ---------------------------------------------------------------------------
// ThrowStatement

CoreStatement::ThrowStatement::ThrowStatement(std::int32_t nodeIndex, CoreExpressionPtr exception)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)),
      exception_(detail::required(std::move(exception), "exception")) {
  // The exception was checked for null above, so the hash covers a present expression.
  setHash(hashAll(seed(kKind), nodeIndex, exception_));
}

bool CoreStatement::ThrowStatement::sameStatement(const CoreStatement& other) const {
  return sameValue(exception_, static_cast<const ThrowStatement&>(other).exception_);
}

std::string CoreStatement::ThrowStatement::toString() const {
  return RecordText("ThrowStatement").field("nodeIndex", nodeIndex()).field("exception", exception_).str();
}

// ---------------------------------------------------------------------------
// ReturnStatement

CoreStatement::ReturnStatement::ReturnStatement(std::int32_t nodeIndex, CoreExpressionPtr value)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)), value_(std::move(value)) {
  // Unlike YieldStatement, a return accepts a null value, and that null is hashed in the value's
  // place.
  setHash(hashAll(seed(kKind), nodeIndex, value_));
}

// Either value may be null, so the comparison goes through sameValue instead of dereferencing
// here.
bool CoreStatement::ReturnStatement::sameStatement(const CoreStatement& other) const {
  return sameValue(value_, static_cast<const ReturnStatement&>(other).value_);
}

// A return at node 5 without a value reads "ReturnStatement[nodeIndex=5, value=Optional.empty]".
std::string CoreStatement::ReturnStatement::toString() const {
  return RecordText("ReturnStatement")
      .field("nodeIndex", nodeIndex())
      .field("value", detail::optionalText(value_))
      .str();
}

// ---------------------------------------------------------------------------
// YieldStatement

CoreStatement::YieldStatement::YieldStatement(std::int32_t nodeIndex, CoreExpressionPtr value)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)), value_(detail::required(std::move(value), "value")) {
  // A null value has already thrown, so a yield has no empty form to hash. The seed's kind sets it
  // apart from a return with the same node index and value.
  setHash(hashAll(seed(kKind), nodeIndex, value_));
}

bool CoreStatement::YieldStatement::sameStatement(const CoreStatement& other) const {
  return sameValue(value_, static_cast<const YieldStatement&>(other).value_);
}

// The value is required, so it is printed bare, whereas a return wraps its value as an optional.
std::string CoreStatement::YieldStatement::toString() const {
  return RecordText("YieldStatement").field("nodeIndex", nodeIndex()).field("value", value_).str();
}

// ---------------------------------------------------------------------------
// BreakStatement

CoreStatement::BreakStatement::BreakStatement(std::int32_t nodeIndex)
    : CoreStatement(kKind, requireNodeIndex(nodeIndex)) {
  // A break has no components, so its hash depends on the kind and the node index alone.
  setHash(hashAll(seed(kKind), nodeIndex));
}

// Nothing is left to compare once the kinds match, so the argument goes unused. A field added to
// this type would have to be compared here.
bool CoreStatement::BreakStatement::sameStatement(const CoreStatement&) const { return true; }

std::string CoreStatement::BreakStatement::toString() const {
  return RecordText("BreakStatement").field("nodeIndex", nodeIndex()).str();
}

}  // namespace vesk::core::ir
