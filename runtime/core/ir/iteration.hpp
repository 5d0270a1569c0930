#pragma once
// How a for statement and a repeated collection element obtain the elements
// of their iterable:
//
//   Builtin:   the iteration intrinsic of the iterable's builtin type opens a
//              native iterator (ARRAY_ITERATOR for Array, LIST_ITERATOR for
//              List, MAP_ITERATOR, SET_ITERATOR, STACK_ITERATOR,
//              QUEUE_ITERATOR, DEQUE_ITERATOR, RANGE_ITERATOR).
//   Interface: `iterator` of Iterable is called on the iterable, then
//              `hasNext` and `next` of Iterator on the iterator it answers,
//              each without arguments and dispatched on the value's class.
//
// Every producer supplies the components; an absent requirement of the
// interface case is refused with a null-pointer failure naming it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"

namespace vesk::core::ir {

class CoreIteration;
using CoreIterationPtr = std::shared_ptr<const CoreIteration>;

class CoreIteration {
 public:
  enum class Kind : std::uint8_t { BUILTIN, INTERFACE };
  static constexpr std::array kKinds{Kind::BUILTIN, Kind::INTERFACE};

  class Builtin;
  class Interface;

  virtual ~CoreIteration() = default;
  CoreIteration(const CoreIteration&) = delete;
  CoreIteration& operator=(const CoreIteration&) = delete;

  Kind kind() const noexcept { return kind_; }
  std::size_t hash() const noexcept { return hash_; }
  // By value: kind, then the components in order.
  bool operator==(const CoreIteration& other) const;
  virtual std::string toString() const = 0;

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  explicit CoreIteration(Kind kind) noexcept : kind_(kind) {}
  // Called once, at the end of the case's constructor.
  void setHash(std::size_t hash) noexcept { hash_ = hash; }

 private:
  Kind kind_;
  std::size_t hash_ = 0;
};

std::string_view enumName(CoreIteration::Kind value) noexcept;

class CoreIteration::Builtin final : public CoreIteration {
 public:
  static constexpr Kind kKind = Kind::BUILTIN;
  explicit Builtin(abi::IntrinsicId intrinsic);

  abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }

  // "Builtin[intrinsic=LIST_ITERATOR]"
  std::string toString() const override;

 private:
  abi::IntrinsicId intrinsic_;
};

class CoreIteration::Interface final : public CoreIteration {
 public:
  static constexpr Kind kKind = Kind::INTERFACE;
  // Checks, in order: "iteratorRequirement", "hasNextRequirement", "nextRequirement".
  Interface(ids::DefinitionReferencePtr iteratorRequirement, ids::DefinitionReferencePtr hasNextRequirement,
            ids::DefinitionReferencePtr nextRequirement);

  const ids::DefinitionReferencePtr& iteratorRequirement() const noexcept { return iteratorRequirement_; }
  const ids::DefinitionReferencePtr& hasNextRequirement() const noexcept { return hasNextRequirement_; }
  const ids::DefinitionReferencePtr& nextRequirement() const noexcept { return nextRequirement_; }

  // "Interface[iteratorRequirement=..., hasNextRequirement=..., nextRequirement=...]"
  std::string toString() const override;

 private:
  ids::DefinitionReferencePtr iteratorRequirement_;
  ids::DefinitionReferencePtr hasNextRequirement_;
  ids::DefinitionReferencePtr nextRequirement_;
};

}  // namespace vesk::core::ir
