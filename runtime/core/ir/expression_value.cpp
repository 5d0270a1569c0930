// Literals, locals, fields, indexing, references, copies, operators and switches.

#include <utility>

#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

namespace {

constexpr auto kExpressionFamily = static_cast<std::uint8_t>(CoreNode::Family::COLLECTION_ELEMENT);

// Starts the hash of every node built below with its kind. Without it, a LocalRead and an
// AddressLocal with the same node index, local index and type would feed identical values to the
// hash.
std::size_t valueSeed(CoreExpression::Kind kind) noexcept { return detail::kindSeed(kExpressionFamily, kind); }

}  // namespace

// ---------------------------------------------------------------------------
// Literal

CoreExpression::Literal::Literal(std::int32_t nodeIndex, CoreLiteralValue value, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      value_(std::move(value)),
      type_(detail::required(std::move(type), "type")) {
  // Set in the constructor body because all members must be initialised first. The hash reads the
  // members value_ and type_, since the parameters of those names have already been passed to
  // std::move; nodeIndex is a plain integer and still usable. Nothing here computes the hash
  // again, so a member changed later would leave it stale. The other constructors follow the same
  // pattern.
  setHash(hashAll(valueSeed(kKind), nodeIndex, value_, type_));
}

bool CoreExpression::Literal::sameExpression(const CoreExpression& other) const {
  // The cast is unchecked, so the caller must already know that other is a Literal. The node index
  // is part of the hash but is not compared here, so a caller that wants equality to agree with
  // the hash has to compare it separately. Both points hold for each sameExpression below.
  const auto& that = static_cast<const Literal&>(other);
  return value_ == that.value_ && sameValue(type_, that.type_);
}

std::string CoreExpression::Literal::toString() const {
  // Fields are listed by hand, in constructor order. An integer literal 5 at node 3 reads
  // "Literal[nodeIndex=3, value=5, type=...]". A field added to a class has to be added to its
  // text here too.
  return RecordText("Literal").field("nodeIndex", nodeIndex()).field("value", value_).field("type", type_).str();
}

// ---------------------------------------------------------------------------
// NullLiteral

CoreExpression::NullLiteral::NullLiteral(std::int32_t nodeIndex, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)), type_(detail::required(std::move(type), "type")) {
  // With no value to store, the type is all that tells one null from another at the same node
  // index, which is why it is required.
  setHash(hashAll(valueSeed(kKind), nodeIndex, type_));
}

// Two nulls of different types are different expressions, even though neither carries a value.
bool CoreExpression::NullLiteral::sameExpression(const CoreExpression& other) const {
  return sameValue(type_, static_cast<const NullLiteral&>(other).type_);
}

std::string CoreExpression::NullLiteral::toString() const {
  return RecordText("NullLiteral").field("nodeIndex", nodeIndex()).field("type", type_).str();
}

// ---------------------------------------------------------------------------
// LocalRead

CoreExpression::LocalRead::LocalRead(std::int32_t nodeIndex, std::int32_t localIndex, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      localIndex_(detail::requireLocalIndex(localIndex)),
      type_(detail::required(std::move(type), "type")) {
  // Uses the checked localIndex_. The type is the one the caller supplies; it is not compared here
  // with any declaration of the local.
  setHash(hashAll(valueSeed(kKind), nodeIndex, localIndex_, type_));
}

bool CoreExpression::LocalRead::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const LocalRead&>(other);
  // Both parts must agree: reading local 2 under two different types gives two different
  // expressions.
  return localIndex_ == that.localIndex_ && sameValue(type_, that.type_);
}

std::string CoreExpression::LocalRead::toString() const {
  return RecordText("LocalRead")
      .field("nodeIndex", nodeIndex())
      .field("localIndex", localIndex_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// ParameterProvided

CoreExpression::ParameterProvided::ParameterProvided(std::int32_t nodeIndex, std::int32_t parameterIndex)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)), parameterIndex_(parameterIndex) {
  // Checked in the body, after the base class has been given its node index, so a bad node index
  // is reported before a bad parameter index. Index 0 is accepted and -1 throws before a hash is
  // set. This node takes no type, unlike the reads around it.
  if (parameterIndex < 0) throw InvalidArgumentFailure("parameter index must not be negative");
  setHash(hashAll(valueSeed(kKind), nodeIndex, parameterIndex_));
}

bool CoreExpression::ParameterProvided::sameExpression(const CoreExpression& other) const {
  // The parameter index is the only content of this node, so two of them differ here only by that
  // number.
  return parameterIndex_ == static_cast<const ParameterProvided&>(other).parameterIndex_;
}

std::string CoreExpression::ParameterProvided::toString() const {
  return RecordText("ParameterProvided").field("nodeIndex", nodeIndex()).field("parameterIndex", parameterIndex_).str();
}

// ---------------------------------------------------------------------------
// Let

CoreExpression::Let::Let(std::int32_t nodeIndex, std::int32_t localIndex, CoreExpressionPtr initializer,
                         CoreExpressionPtr body)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      localIndex_(detail::requireLocalIndex(localIndex)),
      initializer_(detail::required(std::move(initializer), "initializer")),
      body_(detail::required(std::move(body), "body")) {
  // Both subexpressions are required, so neither pointer is null by the time it is hashed. Unlike
  // most nodes here, a Let is given no type of its own.
  setHash(hashAll(valueSeed(kKind), nodeIndex, localIndex_, initializer_, body_));
}

bool CoreExpression::Let::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Let&>(other);
  // Compares by the actual local number, not by binding structure: a Let that binds local 1 and
  // reads it in its body is unequal to one that does the same with local 2. The integer test comes
  // first so that a mismatch avoids comparing two subtrees.
  return localIndex_ == that.localIndex_ && sameValue(initializer_, that.initializer_) && sameValue(body_, that.body_);
}

std::string CoreExpression::Let::toString() const {
  return RecordText("Let")
      .field("nodeIndex", nodeIndex())
      .field("localIndex", localIndex_)
      .field("initializer", initializer_)
      .field("body", body_)
      .str();
}

// ---------------------------------------------------------------------------
// FieldRead

CoreExpression::FieldRead::FieldRead(std::int32_t nodeIndex, CoreExpressionPtr receiver, CoreFieldReference field,
                                     bool nullSafe, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      receiver_(detail::required(std::move(receiver), "receiver")),
      field_(std::move(field)),
      nullSafe_(nullSafe),
      type_(detail::required(std::move(type), "type")) {
  // The field reference is held by value and has already rejected a negative ordinal in its own
  // constructor, so only the receiver and the type need a presence check. nullSafe_ is hashed
  // because it also takes part in equality.
  setHash(hashAll(valueSeed(kKind), nodeIndex, receiver_, field_, nullSafe_, type_));
}

bool CoreExpression::FieldRead::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const FieldRead&>(other);
  // The flag and the field are tested before the receiver, which may be a whole subtree. A
  // null-safe read and a plain read of the same field are never equal.
  return nullSafe_ == that.nullSafe_ && field_ == that.field_ && sameValue(receiver_, that.receiver_) &&
         sameValue(type_, that.type_);
}

std::string CoreExpression::FieldRead::toString() const {
  return RecordText("FieldRead")
      .field("nodeIndex", nodeIndex())
      .field("receiver", receiver_)
      .field("field", field_)
      .field("nullSafe", nullSafe_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// AddressLocal

CoreExpression::AddressLocal::AddressLocal(std::int32_t nodeIndex, std::int32_t localIndex, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      localIndex_(detail::requireLocalIndex(localIndex)),
      type_(detail::required(std::move(type), "type")) {
  setHash(hashAll(valueSeed(kKind), nodeIndex, localIndex_, type_));
}

// The members match those of LocalRead one for one, so nothing in this comparison could reveal
// that a node of the wrong kind was passed in. Telling them apart is entirely the caller's task.
bool CoreExpression::AddressLocal::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const AddressLocal&>(other);
  return localIndex_ == that.localIndex_ && sameValue(type_, that.type_);
}

std::string CoreExpression::AddressLocal::toString() const {
  return RecordText("AddressLocal")
      .field("nodeIndex", nodeIndex())
      .field("localIndex", localIndex_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// AddressField

CoreExpression::AddressField::AddressField(std::int32_t nodeIndex, CoreExpressionPtr receiver, CoreFieldReference field,
                                           CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      receiver_(detail::required(std::move(receiver), "receiver")),
      field_(std::move(field)),
      type_(detail::required(std::move(type), "type")) {
  // There is no null-safe flag here, in contrast to FieldRead, so receiver, field and type are the
  // whole content besides the node index.
  setHash(hashAll(valueSeed(kKind), nodeIndex, receiver_, field_, type_));
}

bool CoreExpression::AddressField::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const AddressField&>(other);
  // The field goes first because its ordinal test can settle a mismatch without descending into
  // the receiver.
  return field_ == that.field_ && sameValue(receiver_, that.receiver_) && sameValue(type_, that.type_);
}

std::string CoreExpression::AddressField::toString() const {
  return RecordText("AddressField")
      .field("nodeIndex", nodeIndex())
      .field("receiver", receiver_)
      .field("field", field_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Dereference

CoreExpression::Dereference::Dereference(std::int32_t nodeIndex, CoreExpressionPtr reference, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      reference_(detail::required(std::move(reference), "reference")),
      type_(detail::required(std::move(type), "type")) {
  // The result type is passed in and stored next to the reference; it is neither derived from the
  // reference nor checked against it here.
  setHash(hashAll(valueSeed(kKind), nodeIndex, reference_, type_));
}

bool CoreExpression::Dereference::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Dereference&>(other);
  return sameValue(reference_, that.reference_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Dereference::toString() const {
  return RecordText("Dereference")
      .field("nodeIndex", nodeIndex())
      .field("reference", reference_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// CopyObject

CoreExpression::CopyObject::CopyObject(std::int32_t nodeIndex, CoreExpressionPtr receiver, bool nullSafe,
                                       CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      receiver_(detail::required(std::move(receiver), "receiver")),
      nullSafe_(nullSafe),
      type_(detail::required(std::move(type), "type")) {
  // nullSafe_ must stay in both the hash and sameExpression: a null-safe copy and a plain copy of
  // one receiver are distinct expressions.
  setHash(hashAll(valueSeed(kKind), nodeIndex, receiver_, nullSafe_, type_));
}

bool CoreExpression::CopyObject::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const CopyObject&>(other);
  return nullSafe_ == that.nullSafe_ && sameValue(receiver_, that.receiver_) && sameValue(type_, that.type_);
}

std::string CoreExpression::CopyObject::toString() const {
  return RecordText("CopyObject")
      .field("nodeIndex", nodeIndex())
      .field("receiver", receiver_)
      .field("nullSafe", nullSafe_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Index

CoreExpression::Index::Index(std::int32_t nodeIndex, CoreExpressionPtr receiver, CoreExpressionPtr index,
                             abi::IntrinsicId readIntrinsic, std::optional<abi::IntrinsicId> writeIntrinsic,
                             CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      receiver_(detail::required(std::move(receiver), "receiver")),
      index_(detail::required(std::move(index), "index")),
      readIntrinsic_(readIntrinsic),
      writeIntrinsic_(writeIntrinsic),
      type_(detail::required(std::move(type), "type")) {
  // The read intrinsic is mandatory by its type, while the write intrinsic may be absent. The
  // optional is hashed as it stands, so absence is part of the node's identity.
  setHash(hashAll(valueSeed(kKind), nodeIndex, receiver_, index_, readIntrinsic_, writeIntrinsic_, type_));
}

bool CoreExpression::Index::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Index&>(other);
  // Comparing optionals covers every case: two absent write intrinsics are equal, an absent and a
  // present one are not, and two present ones compare by their ids. An element access without a
  // write intrinsic therefore never equals one that has it.
  return readIntrinsic_ == that.readIntrinsic_ && writeIntrinsic_ == that.writeIntrinsic_ &&
         sameValue(receiver_, that.receiver_) && sameValue(index_, that.index_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Index::toString() const {
  return RecordText("Index")
      .field("nodeIndex", nodeIndex())
      .field("receiver", receiver_)
      .field("index", index_)
      .field("readIntrinsic", readIntrinsic_)
      .field("writeIntrinsic", writeIntrinsic_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Unary

CoreExpression::Unary::Unary(std::int32_t nodeIndex, CoreUnaryOperator unaryOperator, CoreExpressionPtr operand,
                             CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      operator_(unaryOperator),
      operand_(detail::required(std::move(operand), "operand")),
      type_(detail::required(std::move(type), "type")) {
  // The constructor does not check that the operator suits the operand or the type; any
  // combination with both pointers present is accepted.
  setHash(hashAll(valueSeed(kKind), nodeIndex, operator_, operand_, type_));
}

bool CoreExpression::Unary::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Unary&>(other);
  return operator_ == that.operator_ && sameValue(operand_, that.operand_) && sameValue(type_, that.type_);
}

// The member needs its trailing underscore because operator is a C++ keyword, but the text can
// still show the field as "operator".
std::string CoreExpression::Unary::toString() const {
  return RecordText("Unary")
      .field("nodeIndex", nodeIndex())
      .field("operator", operator_)
      .field("operand", operand_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Binary

CoreExpression::Binary::Binary(std::int32_t nodeIndex, CoreExpressionPtr left, CoreBinaryOperator binaryOperator,
                               CoreExpressionPtr right, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      left_(detail::required(std::move(left), "left")),
      operator_(binaryOperator),
      right_(detail::required(std::move(right), "right")),
      type_(detail::required(std::move(type), "type")) {
  // The operands are passed in source order around the operator, the same order the text uses.
  setHash(hashAll(valueSeed(kKind), nodeIndex, left_, operator_, right_, type_));
}

bool CoreExpression::Binary::sameExpression(const CoreExpression& other) const {
  // Operands are compared side by side and never swapped, so ADD of 1 and 2 is unequal to ADD of 2
  // and 1, although the sum is the same. This also keeps SUBTRACT and the other order-dependent
  // operators correct.
  const auto& that = static_cast<const Binary&>(other);
  return operator_ == that.operator_ && sameValue(left_, that.left_) && sameValue(right_, that.right_) &&
         sameValue(type_, that.type_);
}

std::string CoreExpression::Binary::toString() const {
  return RecordText("Binary")
      .field("nodeIndex", nodeIndex())
      .field("left", left_)
      .field("operator", operator_)
      .field("right", right_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Switch

namespace {

// Takes and returns the vector by value so that the check can sit inside a member initializer: the
// list is moved in, tested and moved on without copying the cases. An empty list throws, and a
// single case is enough.
std::vector<CoreSwitchCase> requireCases(std::vector<CoreSwitchCase> cases) {
  if (cases.empty()) throw InvalidArgumentFailure("switch must declare a case");
  return cases;
}

}  // namespace

// Because the case list passes through requireCases on its way into cases_, no Switch can finish
// construction without a case. Only the count is checked here; the content of the cases, such as
// two alike, is not examined.
CoreExpression::Switch::Switch(std::int32_t nodeIndex, CoreExpressionPtr value, std::vector<CoreSwitchCase> cases,
                               CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      value_(detail::required(std::move(value), "value")),
      cases_(requireCases(std::move(cases))),
      type_(detail::required(std::move(type), "type")) {
  // cases_ is hashed after the move into the member; the parameter cases no longer holds the list
  // at this point.
  setHash(hashAll(valueSeed(kKind), nodeIndex, value_, cases_, type_));
}

bool CoreExpression::Switch::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Switch&>(other);
  // The switched value is compared first, so the case list is looked at only when both switches
  // test the same expression.
  return sameValue(value_, that.value_) && sameValue(cases_, that.cases_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Switch::toString() const {
  return RecordText("Switch")
      .field("nodeIndex", nodeIndex())
      .field("value", value_)
      .field("cases", cases_)
      .field("type", type_)
      .str();
}

}  // namespace vesk::core::ir
