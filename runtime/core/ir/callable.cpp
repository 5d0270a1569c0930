// Callables and their parameters, with the check that the ABI and the local
// table agree.

#include "runtime/core/ir/callable.hpp"

#include <string>
#include <unordered_set>
#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::ir {

namespace {

[[noreturn]] void invalid(const char* message) { throw InvalidArgumentFailure(message); }

// The pointer is tested first, so a type that is not a Special gives false.
bool isDynamic(const CoreType& type) {
  const CoreType::Special* special = type.as<CoreType::Special>();
  return special && special->specialKind() == CoreType::SpecialKind::DYNAMIC;
}

}  // namespace

// ---------------------------------------------------------------------------
// CoreCallableParameter

CoreCallableParameter::CoreCallableParameter(std::string name, CoreTypePtr type, std::int32_t localIndex,
                                             std::vector<CoreInterceptor> interceptors)
    : name_(std::move(name)), localIndex_(localIndex) {
  // The type is assigned in the body, not in the initializer list, so that a blank name is
  // reported before a null type, and a null type before a negative local.
  if (isBlank(name_)) invalid("parameter name must not be blank");
  type_ = requireNonNull(std::move(type), "type");
  // Only the lower bound can be checked here, since a parameter does not know its local table.
  // Callable checks the upper bound with requireLocal.
  if (localIndex < 0) invalid("parameter local must not be negative");
  interceptors_ = std::move(interceptors);
}

bool CoreCallableParameter::operator==(const CoreCallableParameter& other) const {
  // The types are compared by value, not by pointer. The constructor rejects a null type, so both
  // dereferences are valid.
  return name_ == other.name_ && *type_ == *other.type_ && localIndex_ == other.localIndex_ &&
         interceptors_ == other.interceptors_;
}

std::size_t CoreCallableParameter::hash() const noexcept { return hashAll(name_, type_, localIndex_, interceptors_); }

std::string CoreCallableParameter::toString() const {
  return RecordText("CoreCallableParameter")
      .field("name", name_)
      .field("type", type_)
      .field("localIndex", localIndex_)
      .field("interceptors", interceptors_)
      .str();
}

// ---------------------------------------------------------------------------
// Callable

void CoreDefinition::Callable::requireLocal(std::int32_t index, std::int32_t localCount) {
  // Valid indexes run from 0 to localCount - 1: with 3 locals, 2 passes and 3 fails. With an empty
  // table every binding fails.
  if (index < 0 || index >= localCount) invalid("callable local binding is outside its local table");
}

void CoreDefinition::Callable::requireDistinct(const std::vector<std::int32_t>& bindings, std::string_view label) {
  // The set drops repeats, so a smaller size reveals a duplicate: bindings 1, 2, 1 leave 2 values
  // against 3. An empty list passes.
  const std::unordered_set<std::int32_t> values(bindings.begin(), bindings.end());
  if (values.size() != bindings.size()) {
    throw InvalidArgumentFailure(std::string(label) + " bindings must be unique");
  }
}

CoreDefinition::Callable::Callable(std::optional<CoreTypePtr> receiverType,
                                   std::vector<CoreTypeParameter> typeParameters, std::vector<CoreTypePtr> captureTypes,
                                   std::vector<std::int32_t> captureLocals,
                                   std::vector<CoreCallableParameter> parameters,
                                   std::vector<std::int32_t> reifiedTypeLocals,
                                   std::vector<CoreInterceptor> interceptors, CoreTypePtr returnType,
                                   std::vector<CoreLocal> locals, CoreBlockPtr body)
    : CoreDefinition(kKind) {
  // 1-3: the receiver and the numbering of the own type parameters after it.
  if (receiverType && !*receiverType) throw NullPointerFailure("receiverType");
  // Presence of the optional alone tells a method from a function, because a present but null
  // pointer has just been rejected.
  const bool hasReceiver = receiverType.has_value();
  // The count is used twice: to number the own type parameters, and in step 12 as part of the
  // reified total. A receiver that brings 2 and 1 own parameter call for 3 reified locals.
  const std::int32_t receiverParameters = hasReceiver ? receiverParameterCount(*receiverType) : 0;
  typeParameters_ = requireTypeParameters(std::move(typeParameters), receiverParameters);

  // 4-6: the ABI lists, the return type and the table.
  captureTypes_ = copyElements(std::move(captureTypes));
  captureLocals_ = std::move(captureLocals);
  parameters_ = std::move(parameters);
  reifiedTypeLocals_ = std::move(reifiedTypeLocals);
  interceptors_ = std::move(interceptors);
  returnType_ = requireNonNull(std::move(returnType), "returnType");
  locals_ = std::move(locals);

  // 7-8: shapes.
  if (captureTypes_.size() != captureLocals_.size()) invalid("capture types and local bindings must have equal size");
  // Each local must stand at the position its own index names: indexes 0, 1, 2 pass, while 0, 2, 1
  // fail at k = 1. Later steps rely on this when they use a binding as a subscript.
  for (std::size_t k = 0; k < locals_.size(); ++k) {
    if (locals_[k].index() != static_cast<std::int64_t>(k)) invalid("core locals must be dense and ordered");
  }
  // Past this point local k is locals_[k]; table sizes stay far below 2^31.
  const auto localCount = static_cast<std::int32_t>(locals_.size());

  // 9: every binding lies inside the table.
  for (const CoreCallableParameter& parameter : parameters_) requireLocal(parameter.localIndex(), localCount);
  // The range checks of this step must come before steps 16-18, which subscript locals_ with the
  // same values and do not test them again.
  for (std::int32_t local : captureLocals_) requireLocal(local, localCount);
  for (std::int32_t local : reifiedTypeLocals_) requireLocal(local, localCount);

  // 10-11: the receiver local.
  if (hasReceiver) {
    // The empty test comes first so that locals_[0] is not read from an empty table.
    if (locals_.empty() || locals_[0].kind() != CoreLocal::Kind::RECEIVER)
      invalid("methods require receiver local zero");
  } else {
    for (const CoreLocal& local : locals_) {
      if (local.kind() == CoreLocal::Kind::RECEIVER) invalid("functions cannot declare a receiver local");
    }
  }
  std::size_t receiverLocals = 0;
  for (const CoreLocal& local : locals_) {
    if (local.kind() == CoreLocal::Kind::RECEIVER) ++receiverLocals;
  }
  // By now the count is 0 without a receiver and at least 1 with one, so this catches a method
  // with a further receiver local, say at index 3.
  if (receiverLocals > 1) invalid("callables cannot declare multiple receiver locals");

  // 12-13: one reified local per type parameter in scope; the receiver's type.
  if (typeParameters_.size() + static_cast<std::size_t>(receiverParameters) != reifiedTypeLocals_.size()) {
    invalid("callable type parameters do not match reified parameters");
  }
  // Step 10 has shown that local zero exists. The double dereference goes through the optional and
  // then the pointer, so the types are compared by value.
  if (hasReceiver && !(*locals_[0].type() == **receiverType)) {
    invalid("receiver local does not match the receiver ABI type");
  }

  // 14: no two bindings of one kind share a local.
  std::vector<std::int32_t> parameterLocals;
  parameterLocals.reserve(parameters_.size());
  for (const CoreCallableParameter& parameter : parameters_) parameterLocals.push_back(parameter.localIndex());
  requireDistinct(parameterLocals, "parameter local");
  // Repeats within one list must be found before step 15, where inserting a repeated capture into
  // `bound` would be reported as an overlap with a parameter.
  requireDistinct(captureLocals_, "capture local");
  requireDistinct(reifiedTypeLocals_, "reified type local");

  // 15: nor do bindings of different kinds.
  std::unordered_set<std::int32_t> bound(parameterLocals.begin(), parameterLocals.end());
  // insert reports false for a local already in the set. The set starts with the parameter locals,
  // and each new capture joins it for the next loop and for step 19.
  for (std::int32_t local : captureLocals_) {
    if (!bound.insert(local).second) invalid("capture and parameter local bindings overlap");
  }
  for (std::int32_t local : reifiedTypeLocals_) {
    // `bound` holds the captures as well by now, so a reified local shared with a capture also
    // fails here: captures {3} and reified {3} clash.
    if (!bound.insert(local).second) invalid("parameter and reified local bindings overlap");
  }

  // 16-18: each binding names a local of its kind and type.
  for (const CoreCallableParameter& parameter : parameters_) {
    const CoreLocal& local = locals_[static_cast<std::size_t>(parameter.localIndex())];
    if (local.kind() != CoreLocal::Kind::PARAMETER || !(*local.type() == *parameter.type())) {
      invalid("parameter local does not match its ABI type");
    }
  }
  // Entry k of both capture lists describes one capture, and step 7 made their sizes equal. If
  // captureLocals_[0] is 4, locals_[4] must be a CAPTURE local of type captureTypes_[0].
  for (std::size_t k = 0; k < captureLocals_.size(); ++k) {
    const CoreLocal& local = locals_[static_cast<std::size_t>(captureLocals_[k])];
    if (local.kind() != CoreLocal::Kind::CAPTURE || !(*local.type() == *captureTypes_[k])) {
      invalid("capture local does not match its ABI type");
    }
  }
  for (std::int32_t index : reifiedTypeLocals_) {
    const CoreLocal& local = locals_[static_cast<std::size_t>(index)];
    // A reified local has no ABI type of its own to match, so the type required is DYNAMIC for
    // each of them.
    if (local.kind() != CoreLocal::Kind::REIFIED_TYPE || !isDynamic(*local.type())) {
      invalid("reified type binding must reference a reified local");
    }
  }

  // 19: and each local of those kinds is bound. `bound` now holds exactly the
  // bound locals, and by 16-18 each of them has the kind of its binding, so a
  // local of a bound kind that is missing from it is unbound.
  for (const CoreLocal& local : locals_) {
    // With PARAMETER locals 1 and 2 but a parameter only for 1, local 2 is missing from `bound`
    // and the callable is rejected.
    const bool isBound = bound.contains(local.index());
    switch (local.kind()) {
      case CoreLocal::Kind::PARAMETER:
        if (!isBound) invalid("parameter local is absent from the callable ABI");
        break;
      case CoreLocal::Kind::CAPTURE:
        if (!isBound) invalid("capture local is absent from the callable ABI");
        break;
      case CoreLocal::Kind::REIFIED_TYPE:
        if (!isBound) invalid("reified local is absent from the callable ABI");
        break;
      // The receiver local was settled in steps 10-13. Variables and iterators have no binding
      // list, so they are accepted unbound.
      case CoreLocal::Kind::RECEIVER:
      case CoreLocal::Kind::VARIABLE:
      case CoreLocal::Kind::ITERATOR: break;
    }
  }

  // Moved only now because step 13 still reads the argument. An earlier move would leave it
  // comparing against a moved-from pointer.
  receiverType_ = std::move(receiverType);
  // A null body is reported last, after any failure in the ABI lists or the local table.
  body_ = requireNonNull(std::move(body), "body");
  // Must follow the last member assignment, since it hashes the stored members. It covers the kind
  // and the same ten components that sameDefinition compares, so equal callables hash alike.
  setHash(hashAll(kKind, receiverType_, typeParameters_, captureTypes_, captureLocals_, parameters_, reifiedTypeLocals_,
                  interceptors_, returnType_, locals_, body_));
}

bool CoreDefinition::Callable::sameDefinition(const CoreDefinition& other) const {
  // The cast is unchecked: `other` must already be known to be a Callable.
  const auto& that = static_cast<const Callable&>(other);
  // The return type and body are dereferenced directly because the constructor rejects null for
  // both.
  return sameValue(receiverType_, that.receiverType_) && typeParameters_ == that.typeParameters_ &&
         sameValue(captureTypes_, that.captureTypes_) && captureLocals_ == that.captureLocals_ &&
         parameters_ == that.parameters_ && reifiedTypeLocals_ == that.reifiedTypeLocals_ &&
         interceptors_ == that.interceptors_ && *returnType_ == *that.returnType_ && locals_ == that.locals_ &&
         *body_ == *that.body_;
}

std::string CoreDefinition::Callable::toString() const {
  return RecordText("Callable")
      .field("receiverType", receiverType_)
      .field("typeParameters", typeParameters_)
      .field("captureTypes", captureTypes_)
      .field("captureLocals", captureLocals_)
      .field("parameters", parameters_)
      .field("reifiedTypeLocals", reifiedTypeLocals_)
      .field("interceptors", interceptors_)
      .field("returnType", returnType_)
      .field("locals", locals_)
      .field("body", body_)
      .str();
}

}  // namespace vesk::core::ir
