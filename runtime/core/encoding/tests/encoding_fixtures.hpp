/*
 * Builds the two sides that encoding tests compare: expected bytes, written token by token, and
 * model records to hand to the code under test. Tokens appends to one byte vector and returns
 * itself, so chained calls read in stream order. The free functions fill in plain defaults and
 * build on one another, as aggregateWithDispatch does on nominal. expectFailureContaining checks
 * that a call fails with the right kind and text.
 */
#pragma once
// Shared helpers of the encoding tests: a hand-made token builder for the
// expected bytes (written from the token table, not through the writer under
// test) and small builders of model records.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::encoding::testing {

using Bytes = std::vector<std::uint8_t>;

// Expected token streams, byte by byte.
class Tokens {
 public:
  // Symbols and strings share one layout and differ only in the tag, 1 against 5, which is what
  // lets a reader tell them apart.
  Tokens& sym(std::string_view text) { return text_(1, text); }
  Tokens& str(std::string_view text) { return text_(5, text); }
  Tokens& boolean(bool value) {
    // A boolean has no length field: false is 02 00 and true is 02 01.
    bytes_.push_back(2);
    bytes_.push_back(value ? 1 : 0);
    return *this;
  }
  Tokens& i32(std::int32_t value) {
    // Negative values keep their two's complement bits, so -1 becomes 03 FF FF FF FF.
    bytes_.push_back(3);
    word(static_cast<std::uint32_t>(value));
    return *this;
  }
  Tokens& i64(std::int64_t value) {
    bytes_.push_back(4);
    // The high word goes first, which keeps the eight bytes in big-endian order: 2 to the power of
    // 40 gives the words 256 and 0.
    word(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32));
    word(static_cast<std::uint32_t>(value));
    return *this;
  }
  Tokens& raw(std::span<const std::uint8_t> payload) {
    bytes_.push_back(6);
    // The length counts payload bytes, so a 32-byte hash makes a token of 37 bytes whose payload
    // starts at offset 5.
    word(static_cast<std::uint32_t>(payload.size()));
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  // Any bytes, as they are.
  Tokens& plain(std::initializer_list<std::uint8_t> bytes) {
    // Adds neither tag nor length, so a test can write tokens the other methods cannot produce,
    // such as one whose length exceeds its text.
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Tokens& then(const Tokens& more) {
    // The argument must be a different builder, because a vector cannot insert a range of its own
    // elements.
    bytes_.insert(bytes_.end(), more.bytes_.begin(), more.bytes_.end());
    return *this;
  }

  // Common productions.
  Tokens& builtinType(std::string_view id, std::string_view category = "VALUE",
                      std::string_view nullability = "NON_NULL") {
    // The closing zero is the number of type arguments. For std.core.String with the default
    // category and nullability the whole type takes 83 bytes.
    return sym("declared-type").sym("builtin-type").str(id).sym(category).sym(nullability).i32(0);
  }
  // The index is written unchecked, so tests can name members that are negative or outside the
  // group. The pair of tokens takes 26 bytes.
  Tokens& recursive(std::int32_t member) { return sym("recursive-member").i32(member); }
  Tokens& special(std::string_view kind) { return sym("special-type").sym(kind); }

  // Refers into the builder. When called on a temporary chain, the result must be copied within
  // the same expression, as storing it in a Bytes value does.
  const Bytes& bytes() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return bytes_.size(); }

 private:
  Tokens& text_(std::uint8_t tag, std::string_view text) {
    bytes_.push_back(tag);
    // The length is in bytes, not characters. The symbol x becomes 01 00 00 00 01 78.
    word(static_cast<std::uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  void word(std::uint32_t value) {
    // Shifting writes the most significant byte first whatever the byte order of the machine.
    bytes_.push_back(static_cast<std::uint8_t>(value >> 24));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 16));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
  }

  Bytes bytes_;
};

inline std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    // The high half comes first and zeros are kept, so 0xA7 gives a7 and 0x05 gives 05.
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Model builders

inline ids::DefinitionGroupId groupOf(std::uint8_t fill) {
  ids::ContentHash::Bytes bytes{};
  // The id is one repeated byte and not computed from any definition, so two different fills give
  // two different ids without building a group.
  bytes.fill(fill);
  return ids::DefinitionGroupId(ids::ContentHash(bytes));
}

inline ids::DefinitionReferencePtr member(std::int32_t index) {
  // Counts within the group that holds the reference, so the same index names another definition
  // in another group.
  return ids::DefinitionReference::RecursiveMember::of(index);
}

inline ids::DefinitionReferencePtr external(std::uint8_t fill, std::int32_t index) {
  return ids::DefinitionReference::External::of(ids::DefinitionId(groupOf(fill), index));
}

inline ir::CoreTypePtr builtin(const std::string& id, std::vector<ir::CoreTypePtr> arguments = {},
                               ir::CoreNullability nullability = ir::CoreNullability::NON_NULL) {
  // The category is fixed to VALUE here; types of another category are built with user.
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(id)), std::move(arguments),
      ir::CoreValueCategory::VALUE, nullability);
}

// The category has no default and the type arguments come last, unlike in builtin.
inline ir::CoreTypePtr user(ids::DefinitionReferencePtr target, ir::CoreValueCategory category,
                            ir::CoreNullability nullability = ir::CoreNullability::NON_NULL,
                            std::vector<ir::CoreTypePtr> arguments = {}) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(std::move(target)), std::move(arguments), category,
      nullability);
}

inline ir::CoreTypePtr parameterType(std::int32_t index,
                                     ir::CoreNullability nullability = ir::CoreNullability::NON_NULL) {
  return std::make_shared<const ir::CoreType::Parameter>(index, nullability);
}

inline ir::CoreTypePtr special(ir::CoreType::SpecialKind kind) {
  return std::make_shared<const ir::CoreType::Special>(kind);
}

inline ir::CoreTypePtr booleanType() { return builtin("std.core.Boolean"); }
inline ir::CoreTypePtr textType() { return builtin("std.core.String"); }

inline ir::CoreBlockPtr block(std::vector<ir::CoreStatementPtr> statements, std::int32_t nodeIndex = 0) {
  return std::make_shared<const ir::CoreBlock>(nodeIndex, std::move(statements));
}

inline ir::CoreNominalTypeKey nominal(const std::string& name,
                                      ir::CoreVisibility visibility = ir::CoreVisibility::PUBLIC) {
  std::optional<std::string> path;
  // Only a private name gets a source path; for the other visibilities it stays unset.
  if (visibility == ir::CoreVisibility::PRIVATE) path = "app/model.vesk";
  return ir::CoreNominalTypeKey(source::ModuleCoordinate("app", 3), "app.model", name, visibility, std::move(path));
}

// A function without receiver, parameters or locals, returning `returnType`.
inline ir::CoreDefinitionPtr function(ir::CoreBlockPtr body,
                                      ir::CoreTypePtr returnType = special(ir::CoreType::SpecialKind::VOID),
                                      std::vector<ir::CoreLocal> locals = {}) {
  // The missing receiver and the six empty lists correspond to the false flag and the six zero
  // counts of a callable written by hand with Tokens.
  return std::make_shared<const ir::CoreDefinition::Callable>(
      std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{}, std::vector<std::int32_t>{},
      std::vector<ir::CoreCallableParameter>{}, std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{},
      std::move(returnType), std::move(locals), std::move(body));
}

inline ir::CoreDefinitionPtr aggregateWithDispatch(std::vector<ir::CoreMethodDispatch> dispatch,
                                                   std::vector<ir::CoreConformance> conformances = {}) {
  // Dispatch entries and conformances are passed on in the caller's order, so tests can build
  // lists that are not in canonical order.
  return std::make_shared<const ir::CoreDefinition::Aggregate>(
      nominal("Widget"), ir::CoreAggregateKind::CLASS, ir::CoreValueCategory::IDENTITY,
      std::vector<ir::CoreTypeParameter>{}, std::nullopt, 0, std::vector<ir::CoreField>{}, std::move(dispatch),
      std::vector<ids::DefinitionReferencePtr>{}, std::move(conformances));
}

// The failure `body` raises must be of kind F and its message must contain `part`.
template <class F, class Body>
void expectFailureContaining(Body&& body, const std::string& part) {
  try {
    // If the call returns, the next line records that nothing was thrown. F is caught before
    // Failure, so a failure of another kind is reported and not taken for a match.
    body();
    ADD_FAILURE() << "expected a failure containing \"" << part << "\"";
  } catch (const F& failure) {
    // A part of the message is enough, so callers may leave out offsets or the text wrapped around
    // a cause.
    EXPECT_NE(failure.messageText().find(part), std::string::npos) << failure.messageText();
  } catch (const Failure& failure) {
    ADD_FAILURE() << "unexpected failure kind: " << failure.toString();
  }
}

}  // namespace vesk::core::encoding::testing
