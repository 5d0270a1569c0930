// Calls, construction, closures, intrinsics, collection literals and the two
// non-expression collection elements.

#include <utility>

#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

namespace {

// Both seed overloads start from the collection-element family, including the one for expression
// kinds: an expression can itself be an element of a collection literal, so the expression nodes
// and the two non-expression elements share one family.
constexpr auto kElementFamily = static_cast<std::uint8_t>(CoreNode::Family::COLLECTION_ELEMENT);

// Chosen by overload when a constructor passes its kKind. The kind goes into the hash, so two node
// classes with equal components, such as a null receiver and empty lists, still start from
// different seeds.
std::size_t seed(CoreExpression::Kind kind) noexcept { return detail::kindSeed(kElementFamily, kind); }
// Conditional and Repeated are numbered by a separate enum whose values can coincide with those of
// the expression kinds. Adding 0x20 to the family value gives kindSeed a different first argument
// for them, so an equal kind number does not by itself lead to an equal seed.
std::size_t seed(CoreCollectionElement::Kind kind) noexcept { return detail::kindSeed(kElementFamily + 0x20, kind); }

}  // namespace

// ---------------------------------------------------------------------------
// CollectionLiteral

CoreExpression::CollectionLiteral::CollectionLiteral(std::int32_t nodeIndex,
                                                     std::vector<CoreCollectionElementPtr> elements,
                                                     abi::IntrinsicId materializer, CoreRuntimeType runtimeType,
                                                     CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      elements_(detail::copied(std::move(elements))),
      materializer_(materializer),
      runtimeType_(std::move(runtimeType)),
      type_(detail::required(std::move(type), "type")) {
  // The hash is computed once, after every check in the initializer list has passed, and no member
  // function changes a component later, so the stored value stays valid. It must read the members
  // and not the parameters, because the parameters have been moved from by now; nodeIndex is a
  // plain integer and is still usable. A new component has to be added here, in sameExpression and
  // in toString together, or equality, hash and text will disagree.
  setHash(hashAll(seed(kKind), nodeIndex, elements_, materializer_, runtimeType_, type_));
}

// Compares only the components this class adds. The node index is part of the hash and the text
// but is not looked at here, so a true result alone does not establish that two nodes are equal.
bool CoreExpression::CollectionLiteral::sameExpression(const CoreExpression& other) const {
  // The downcast is unchecked: the caller must already know that `other` has the same kind,
  // otherwise the member reads below are undefined behaviour. The same precondition holds for
  // every sameExpression and sameElement in this group.
  const auto& that = static_cast<const CollectionLiteral&>(other);
  // The single-value materializer is compared first, so a list and an array literal with the same
  // elements differ without their elements being walked. Pointer and list components go through
  // sameValue, since a plain == on pointers would compare addresses instead of the nodes behind
  // them.
  return materializer_ == that.materializer_ && sameValue(elements_, that.elements_) &&
         runtimeType_ == that.runtimeType_ && sameValue(type_, that.type_);
}

std::string CoreExpression::CollectionLiteral::toString() const {
  // The labels are the record's component names in constructor order. They are written as
  // literals, so renaming a C++ member leaves the text form unchanged.
  return RecordText("CollectionLiteral")
      .field("nodeIndex", nodeIndex())
      .field("elements", elements_)
      .field("materializer", materializer_)
      .field("runtimeType", runtimeType_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// EnumConstruct

CoreExpression::EnumConstruct::EnumConstruct(std::int32_t nodeIndex, ids::DefinitionReferencePtr target,
                                             std::string variantKey, CoreRuntimeType runtimeType,
                                             std::vector<CoreArgument> arguments, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      target_(detail::required(std::move(target), "target")),
      variantKey_(detail::requireVariantKey(std::move(variantKey))),
      runtimeType_(std::move(runtimeType)),
      arguments_(std::move(arguments)),
      type_(detail::required(std::move(type), "type")) {
  // Members are initialized in the order the class declares them, not in the order of the
  // initializer list, and that order decides which failure is reported. With a null target and a
  // blank key, the target is declared first, so the failure names "target". Moving a field in the
  // class would silently change this.
  setHash(hashAll(seed(kKind), nodeIndex, target_, variantKey_, runtimeType_, arguments_, type_));
}

bool CoreExpression::EnumConstruct::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const EnumConstruct&>(other);
  // The key is compared before the target and the lists, so two variants of the same enum are told
  // apart by one string comparison.
  return variantKey_ == that.variantKey_ && sameValue(target_, that.target_) && runtimeType_ == that.runtimeType_ &&
         sameValue(arguments_, that.arguments_) && sameValue(type_, that.type_);
}

std::string CoreExpression::EnumConstruct::toString() const {
  return RecordText("EnumConstruct")
      .field("nodeIndex", nodeIndex())
      .field("target", target_)
      .field("variantKey", variantKey_)
      .field("runtimeType", runtimeType_)
      .field("arguments", arguments_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Closure

CoreExpression::Closure::Closure(std::int32_t nodeIndex, ids::DefinitionReferencePtr target, CoreExpressionPtr receiver,
                                 std::vector<CoreExpressionPtr> captures, std::vector<CoreRuntimeType> reifiedArguments,
                                 std::vector<CoreRuntimeType> receiverTypeArguments, bool isVirtual, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      target_(detail::required(std::move(target), "target")),
      receiver_(std::move(receiver)),
      captures_(detail::copied(std::move(captures))),
      reifiedArguments_(std::move(reifiedArguments)),
      receiverTypeArguments_(std::move(receiverTypeArguments)),
      virtual_(isVirtual),
      type_(detail::required(std::move(type), "type")) {
  // A null receiver is stored without a check, because it stands for an absent one, and it still
  // takes part in the hash. Captures are pointers and pass through detail::copied, which rejects
  // an absent element; the two type-argument lists hold values that cannot be null, so they are
  // simply moved. With both a null capture and a null type, the capture failure comes first.
  setHash(hashAll(seed(kKind), nodeIndex, target_, receiver_, captures_, reifiedArguments_, receiverTypeArguments_,
                  virtual_, type_));
}

bool CoreExpression::Closure::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Closure&>(other);
  // The receiver can be null on either side, so it has to be compared through sameValue and must
  // not be dereferenced here.
  return virtual_ == that.virtual_ && sameValue(target_, that.target_) && sameValue(receiver_, that.receiver_) &&
         sameValue(captures_, that.captures_) && sameValue(reifiedArguments_, that.reifiedArguments_) &&
         sameValue(receiverTypeArguments_, that.receiverTypeArguments_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Closure::toString() const {
  // The receiver goes through optionalText because a null pointer is how an empty optional is
  // held, and the text has to show it as "Optional.empty". The label "virtual" is the component's
  // name, which C++ reserves as a keyword, hence the different member name.
  return RecordText("Closure")
      .field("nodeIndex", nodeIndex())
      .field("target", target_)
      .field("receiver", detail::optionalText(receiver_))
      .field("captures", captures_)
      .field("reifiedArguments", reifiedArguments_)
      .field("receiverTypeArguments", receiverTypeArguments_)
      .field("virtual", virtual_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Invoke

CoreExpression::Invoke::Invoke(std::int32_t nodeIndex, CoreExpressionPtr callee, std::vector<CoreArgument> arguments,
                               CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      callee_(detail::required(std::move(callee), "callee")),
      arguments_(std::move(arguments)),
      type_(detail::required(std::move(type), "type")) {
  // The callee is an expression that yields the function value, not a definition reference, so it
  // is hashed as a child node. Arguments are held by value and need no check for absent elements.
  setHash(hashAll(seed(kKind), nodeIndex, callee_, arguments_, type_));
}

bool CoreExpression::Invoke::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Invoke&>(other);
  // No flags or enum components exist here, so the comparison starts with the callee and reaches
  // the argument list only when the callees match.
  return sameValue(callee_, that.callee_) && sameValue(arguments_, that.arguments_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Invoke::toString() const {
  return RecordText("Invoke")
      .field("nodeIndex", nodeIndex())
      .field("callee", callee_)
      .field("arguments", arguments_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Call

CoreExpression::Call::Call(std::int32_t nodeIndex, ids::DefinitionReferencePtr target, CoreExpressionPtr receiver,
                           std::vector<CoreArgument> arguments, std::vector<CoreRuntimeType> reifiedArguments,
                           std::vector<CoreRuntimeType> receiverTypeArguments, bool isVirtual, bool nullSafe,
                           CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      target_(detail::required(std::move(target), "target")),
      receiver_(std::move(receiver)),
      arguments_(std::move(arguments)),
      reifiedArguments_(std::move(reifiedArguments)),
      receiverTypeArguments_(std::move(receiverTypeArguments)),
      virtual_(isVirtual),
      nullSafe_(nullSafe),
      type_(detail::required(std::move(type), "type")) {
  // Only the target and the type can be reported as missing: a null receiver is accepted and means
  // a function call. With target and type both null, the failure names "target", since target_ is
  // declared first and type_ last.
  setHash(hashAll(seed(kKind), nodeIndex, target_, receiver_, arguments_, reifiedArguments_, receiverTypeArguments_,
                  virtual_, nullSafe_, type_));
}

bool CoreExpression::Call::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Call&>(other);
  // Both flags are tested before any child, so a direct and a virtual call to the same target, or
  // a plain and a null-safe one, differ without the receiver or the arguments being compared.
  return virtual_ == that.virtual_ && nullSafe_ == that.nullSafe_ && sameValue(target_, that.target_) &&
         sameValue(receiver_, that.receiver_) && sameValue(arguments_, that.arguments_) &&
         sameValue(reifiedArguments_, that.reifiedArguments_) &&
         sameValue(receiverTypeArguments_, that.receiverTypeArguments_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Call::toString() const {
  // Unlike the receiver of an InterfaceCall, this one may be null and therefore needs
  // optionalText.
  return RecordText("Call")
      .field("nodeIndex", nodeIndex())
      .field("target", target_)
      .field("receiver", detail::optionalText(receiver_))
      .field("arguments", arguments_)
      .field("reifiedArguments", reifiedArguments_)
      .field("receiverTypeArguments", receiverTypeArguments_)
      .field("virtual", virtual_)
      .field("nullSafe", nullSafe_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// InterfaceCall

CoreExpression::InterfaceCall::InterfaceCall(std::int32_t nodeIndex, ids::DefinitionReferencePtr requirement,
                                             CoreExpressionPtr receiver, std::vector<CoreArgument> arguments,
                                             std::vector<CoreRuntimeType> reifiedArguments, bool nullSafe,
                                             CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      requirement_(detail::required(std::move(requirement), "requirement")),
      receiver_(detail::required(std::move(receiver), "receiver")),
      arguments_(std::move(arguments)),
      reifiedArguments_(std::move(reifiedArguments)),
      nullSafe_(nullSafe),
      type_(detail::required(std::move(type), "type")) {
  // The receiver is required here, because dispatch depends on it; its check follows that of the
  // requirement and precedes that of the type. There is no virtual flag to hash, as an interface
  // call is always dispatched.
  setHash(hashAll(seed(kKind), nodeIndex, requirement_, receiver_, arguments_, reifiedArguments_, nullSafe_, type_));
}

bool CoreExpression::InterfaceCall::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const InterfaceCall&>(other);
  // The requirement is compared before the receiver, so calls to different interface methods are
  // told apart before the receiver is compared.
  return nullSafe_ == that.nullSafe_ && sameValue(requirement_, that.requirement_) &&
         sameValue(receiver_, that.receiver_) && sameValue(arguments_, that.arguments_) &&
         sameValue(reifiedArguments_, that.reifiedArguments_) && sameValue(type_, that.type_);
}

std::string CoreExpression::InterfaceCall::toString() const {
  // The receiver is passed directly, without optionalText: the constructor has ruled out null, and
  // the component is not an optional one in the text form.
  return RecordText("InterfaceCall")
      .field("nodeIndex", nodeIndex())
      .field("requirement", requirement_)
      .field("receiver", receiver_)
      .field("arguments", arguments_)
      .field("reifiedArguments", reifiedArguments_)
      .field("nullSafe", nullSafe_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Construct

CoreExpression::Construct::Construct(std::int32_t nodeIndex, ids::DefinitionReferencePtr target,
                                     ids::DefinitionReferencePtr initializer, CoreRuntimeType runtimeType,
                                     std::vector<CoreArgument> arguments, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      target_(detail::required(std::move(target), "target")),
      initializer_(detail::required(std::move(initializer), "initializer")),
      runtimeType_(std::move(runtimeType)),
      arguments_(std::move(arguments)),
      type_(detail::required(std::move(type), "type")) {
  // Target and initializer have the same C++ type, so the compiler does not notice if a caller
  // swaps them; the first names the aggregate, the second the constructor to run on the new
  // object. Only their absence is checked, not whether the constructor belongs to the aggregate.
  setHash(hashAll(seed(kKind), nodeIndex, target_, initializer_, runtimeType_, arguments_, type_));
}

bool CoreExpression::Construct::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Construct&>(other);
  // Both references have to match: the same aggregate built through another constructor is a
  // different node, even with equal arguments.
  return sameValue(target_, that.target_) && sameValue(initializer_, that.initializer_) &&
         runtimeType_ == that.runtimeType_ && sameValue(arguments_, that.arguments_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Construct::toString() const {
  return RecordText("Construct")
      .field("nodeIndex", nodeIndex())
      .field("target", target_)
      .field("initializer", initializer_)
      .field("runtimeType", runtimeType_)
      .field("arguments", arguments_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Intrinsic

CoreExpression::Intrinsic::Intrinsic(std::int32_t nodeIndex, abi::IntrinsicId intrinsic, CoreExpressionPtr receiver,
                                     std::vector<CoreArgument> arguments, std::optional<CoreRuntimeType> runtimeType,
                                     std::vector<CoreTypePtr> runtimeDependencies, bool nullSafe, CoreTypePtr type)
    : CoreExpression(kKind, requireNodeIndex(nodeIndex)),
      intrinsic_(intrinsic),
      receiver_(std::move(receiver)),
      arguments_(std::move(arguments)),
      runtimeType_(std::move(runtimeType)),
      runtimeDependencies_(detail::copied(std::move(runtimeDependencies))),
      nullSafe_(nullSafe),
      type_(detail::required(std::move(type), "type")) {
  // The operation and the flag are plain values, and the receiver and the runtime type may be
  // absent, so after the node index only a null dependency or a null type can fail. Dependencies
  // are checked first, because runtimeDependencies_ is declared before type_.
  setHash(hashAll(seed(kKind), nodeIndex, intrinsic_, receiver_, arguments_, runtimeType_, runtimeDependencies_,
                  nullSafe_, type_));
}

bool CoreExpression::Intrinsic::sameExpression(const CoreExpression& other) const {
  const auto& that = static_cast<const Intrinsic&>(other);
  // The operation id comes first as the cheapest test that separates most unlike nodes. An absent
  // receiver or runtime type is a legal value on either side and is compared like the others.
  return intrinsic_ == that.intrinsic_ && nullSafe_ == that.nullSafe_ && sameValue(receiver_, that.receiver_) &&
         sameValue(arguments_, that.arguments_) && sameValue(runtimeType_, that.runtimeType_) &&
         sameValue(runtimeDependencies_, that.runtimeDependencies_) && sameValue(type_, that.type_);
}

std::string CoreExpression::Intrinsic::toString() const {
  // Two forms of optional meet here: the receiver is a nullable pointer and is converted by
  // optionalText, while runtimeType_ is already a std::optional and is passed as it is.
  return RecordText("Intrinsic")
      .field("nodeIndex", nodeIndex())
      .field("intrinsic", intrinsic_)
      .field("receiver", detail::optionalText(receiver_))
      .field("arguments", arguments_)
      .field("runtimeType", runtimeType_)
      .field("runtimeDependencies", runtimeDependencies_)
      .field("nullSafe", nullSafe_)
      .field("type", type_)
      .str();
}

// ---------------------------------------------------------------------------
// Conditional

namespace {

// Returns its argument so that it can be called inside the base-class initializer, which runs
// before any member is initialized; this puts the index check ahead of "condition". It exists
// beside requireNodeIndex because the message differs. An index of 0 passes, -1 throws.
std::int32_t requireConditionalIndex(std::int32_t nodeIndex) {
  if (nodeIndex < 0) throw InvalidArgumentFailure("negative node index");
  return nodeIndex;
}

// The three indexes of a repeated element are checked together, before its
// other components.
std::int32_t requireRepeatedIndexes(std::int32_t nodeIndex, std::int32_t iteratorLocal, std::int32_t variableLocal) {
  // One failure covers all three, so the message does not tell which index was negative: (3, -1,
  // 0) and (-1, 2, 0) fail alike, while (0, 0, 0) passes.
  if (nodeIndex < 0 || iteratorLocal < 0 || variableLocal < 0) {
    throw InvalidArgumentFailure("negative collection node or local index");
  }
  // Only the node index is returned, since this call supplies the base constructor's argument; the
  // two locals are stored from the unchanged parameters afterwards.
  return nodeIndex;
}

// Kept apart from the other three because an absent index local is legal: an empty optional passes
// through unchanged, 0 passes, and -1 throws the same message. It runs while indexLocal_ is
// initialized, before iterable_, so a negative value is reported ahead of a missing iterable.
std::optional<std::int32_t> requireRepeatedIndexLocal(std::optional<std::int32_t> indexLocal) {
  if (indexLocal && *indexLocal < 0) throw InvalidArgumentFailure("negative collection node or local index");
  return indexLocal;
}

}  // namespace

// The else element is the one component that may be null, which means that a false condition
// contributes nothing. Both branches are collection elements and not just expressions, so
// conditionals and loops can be nested in them.
CoreCollectionElement::Conditional::Conditional(std::int32_t nodeIndex, CoreExpressionPtr condition,
                                                CoreCollectionElementPtr thenElement,
                                                CoreCollectionElementPtr elseElement)
    : CoreCollectionElement(kElementKind, requireConditionalIndex(nodeIndex)),
      condition_(detail::required(std::move(condition), "condition")),
      thenElement_(detail::required(std::move(thenElement), "thenElement")),
      elseElement_(std::move(elseElement)) {
  setHash(hashAll(seed(kElementKind), nodeIndex, condition_, thenElement_, elseElement_));
}

bool CoreCollectionElement::Conditional::sameElement(const CoreCollectionElement& other) const {
  const auto& that = static_cast<const Conditional&>(other);
  // Two nodes without an else branch match on that component, while one with and one without do
  // not.
  return sameValue(condition_, that.condition_) && sameValue(thenElement_, that.thenElement_) &&
         sameValue(elseElement_, that.elseElement_);
}

std::string CoreCollectionElement::Conditional::toString() const {
  // The else branch is printed as an optional, so a missing one appears as "Optional.empty".
  return RecordText("Conditional")
      .field("nodeIndex", nodeIndex())
      .field("condition", condition_)
      .field("thenElement", thenElement_)
      .field("elseElement", detail::optionalText(elseElement_))
      .str();
}

// ---------------------------------------------------------------------------
// Repeated

CoreCollectionElement::Repeated::Repeated(std::int32_t nodeIndex, std::int32_t iteratorLocal,
                                          std::int32_t variableLocal, std::optional<std::int32_t> indexLocal,
                                          CoreExpressionPtr iterable, CoreIterationPtr iteration,
                                          CoreCollectionElementPtr element)
    : CoreCollectionElement(kElementKind, requireRepeatedIndexes(nodeIndex, iteratorLocal, variableLocal)),
      iteratorLocal_(iteratorLocal),
      variableLocal_(variableLocal),
      indexLocal_(requireRepeatedIndexLocal(indexLocal)),
      iterable_(detail::required(std::move(iterable), "iterable")),
      iteration_(detail::required(std::move(iteration), "iteration")),
      element_(detail::required(std::move(element), "element")) {
  // The locals are hashed as numbers, so two loops that differ only in the slots they use are
  // different nodes, even if they would produce the same elements.
  setHash(hashAll(seed(kElementKind), nodeIndex, iteratorLocal_, variableLocal_, indexLocal_, iterable_, iteration_,
                  element_));
}

bool CoreCollectionElement::Repeated::sameElement(const CoreCollectionElement& other) const {
  const auto& that = static_cast<const Repeated&>(other);
  // The three locals are compared before the subtrees. Comparing indexLocal_ with == is correct
  // because it is a std::optional of an integer: two empty ones are equal, and an empty one
  // differs from one that holds 0.
  return iteratorLocal_ == that.iteratorLocal_ && variableLocal_ == that.variableLocal_ &&
         indexLocal_ == that.indexLocal_ && sameValue(iterable_, that.iterable_) &&
         sameValue(iteration_, that.iteration_) && sameValue(element_, that.element_);
}

std::string CoreCollectionElement::Repeated::toString() const {
  // The index local is passed as a std::optional and needs no optionalText, which serves the
  // nullable pointers.
  return RecordText("Repeated")
      .field("nodeIndex", nodeIndex())
      .field("iteratorLocal", iteratorLocal_)
      .field("variableLocal", variableLocal_)
      .field("indexLocal", indexLocal_)
      .field("iterable", iterable_)
      .field("iteration", iteration_)
      .field("element", element_)
      .str();
}

}  // namespace vesk::core::ir
