#pragma once
// One entry of a callable's local table. The table is numbered from 0 and the
// k-th local has index k; expressions, statements, patterns and run-time type
// captures name locals by that index.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/ir/core_type.hpp"

namespace vesk::core::ir {

class CoreLocal {
 public:
  // What a local holds, and so which part of the callable binds it.
  //   RECEIVER      the receiver of a constructor or method; local 0, at most one
  //   CAPTURE       one captured value of a lambda
  //   PARAMETER     one argument
  //   REIFIED_TYPE  the run-time type bound to one type parameter (type DYNAMIC)
  //   VARIABLE      a variable of the body (declarations, let and pattern
  //                 bindings, catch variables, loop elements and positions)
  //   ITERATOR      the running iteration of a loop or repeated element (DYNAMIC)
  enum class Kind : std::uint8_t { RECEIVER, CAPTURE, PARAMETER, REIFIED_TYPE, VARIABLE, ITERATOR };
  static constexpr std::array kKinds{Kind::RECEIVER,     Kind::CAPTURE,  Kind::PARAMETER,
                                     Kind::REIFIED_TYPE, Kind::VARIABLE, Kind::ITERATOR};

  // Checks, in order: a negative index fails with "local index must not be
  // negative"; a missing type with a null-pointer failure "type".
  CoreLocal(std::int32_t index, CoreTypePtr type, Kind kind);

  std::int32_t index() const noexcept { return index_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  Kind kind() const noexcept { return kind_; }

  bool operator==(const CoreLocal& other) const;
  std::size_t hash() const noexcept;
  // "CoreLocal[index=0, type=..., kind=RECEIVER]"
  std::string toString() const;

 private:
  std::int32_t index_;
  CoreTypePtr type_;
  Kind kind_;
};

std::string_view enumName(CoreLocal::Kind value);
std::optional<CoreLocal::Kind> parseCoreLocalKind(std::string_view name);

}  // namespace vesk::core::ir
