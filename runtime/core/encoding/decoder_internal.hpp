#pragma once
// The decoder behind CoreDecoder and the artifact loader. Not part of the
// public interface.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/canonical_reader.hpp"
#include "runtime/core/encoding/core_decoder.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/conformance.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::encoding::detail {

// Decoded types by their bytes. Equal bytes denote equal types (a recursive
// member reference is kept as its index, never resolved), so one decoded
// value serves every occurrence; the program's types repeat a great deal.
// The keys point into the input, which must outlive the cache.
class TypeCache {
 public:
  struct Entry {
    ir::CoreTypePtr type;
    std::int32_t largestMember;  // the largest recursive-member index inside, or -1
    std::uint32_t depth;         // nesting levels of the type itself
  };

  const Entry* find(std::string_view bytes) const {
    auto found = entries_.find(bytes);
    return found == entries_.end() ? nullptr : &found->second;
  }
  void insert(std::string_view bytes, Entry entry) { entries_.emplace(bytes, std::move(entry)); }

 private:
  std::unordered_map<std::string_view, Entry> entries_;
};

// Room for a decoded list. The count is bounded by the bytes left, not by what
// they decode to, so a large count only reserves a little; the list grows as
// its elements actually arrive.
template <class T>
void reserveFor(std::vector<T>& list, std::int32_t count) {
  list.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 1024));
}

class Decoder {
 public:
  Decoder(CanonicalReader& in, TypeCache& types) : in_(in), types_(types) {}

  CanonicalReader& in() noexcept { return in_; }

  // Recursive-member references must stay below `size` (the group's size).
  void limitMembers(std::optional<std::int32_t> size) noexcept { memberLimit_ = size; }
  // The external references decoded so far, with the offset of each.
  void collectExternals(std::vector<std::pair<ids::DefinitionId, std::size_t>>* sink) noexcept { externals_ = sink; }

  // A "core-group" production, definitions numbered.
  std::vector<ir::CoreDefinitionPtr> group();
  // One definition, numbered.
  ir::CoreDefinitionPtr numberedDefinition();

  ir::CoreTypePtr type();
  std::optional<ir::CoreTypePtr> optionalType();
  std::vector<ir::CoreTypePtr> types();
  ids::DefinitionReferencePtr reference();
  ir::CoreRuntimeType runtimeType();
  std::vector<ir::CoreRuntimeType> runtimeTypes();
  ids::DefinitionId definitionId();
  // One annotation value, as the encoder's `annotationValue` writes it.
  ir::CoreAnnotationValue annotationValue();

  // A constant of an enumeration by its name; `parse` answers an optional.
  template <class Parse>
  auto constant(Parse parse, std::string_view what) -> typename decltype(parse(std::string_view()))::value_type {
    const std::size_t at = in_.offset();
    const std::string_view name = in_.readSymbol();
    auto value = parse(name);
    if (!value) in_.failAt(at, "unknown " + std::string(what) + " \"" + CanonicalReader::shown(name) + "\"");
    return *value;
  }

  // Runs a model constructor; its failure becomes a decoding failure at `at`.
  template <class Build>
  auto build(std::size_t at, std::string_view what, Build&& make) -> decltype(make()) {
    try {
      return make();
    } catch (const CanonicalDecodingFailure&) {
      throw;
    } catch (const Failure& failure) {
      in_.failAt(at, "invalid " + std::string(what) + ": " + failure.toString(), failure.clone());
    }
  }

  // Depth of value nesting (types, patterns, annotation values).
  class ValueLevel {
   public:
    ValueLevel(Decoder& decoder, std::size_t at);
    ~ValueLevel() { --decoder_.valueDepth_; }
    ValueLevel(const ValueLevel&) = delete;
    ValueLevel& operator=(const ValueLevel&) = delete;

   private:
    Decoder& decoder_;
  };

 private:
  friend class ValueLevel;

  class NodeLevel {
   public:
    NodeLevel(Decoder& decoder, std::size_t at);
    ~NodeLevel() { --decoder_.nodeDepth_; }
    NodeLevel(const NodeLevel&) = delete;
    NodeLevel& operator=(const NodeLevel&) = delete;

   private:
    Decoder& decoder_;
  };

  ir::CoreDefinitionPtr definition();
  ir::CoreDefinitionPtr callable(std::size_t at);
  ir::CoreDefinitionPtr aggregate(std::size_t at);
  ir::CoreDefinitionPtr enumeration(std::size_t at);
  ir::CoreDefinitionPtr interface(std::size_t at);
  ir::CoreDefinitionPtr methodSignature(std::size_t at);
  ir::CoreDefinitionPtr builtinConformance(std::size_t at);

  ir::CoreTypePtr freshType(std::size_t at);
  struct Skipped {
    std::size_t end;
    std::uint32_t height;
  };
  std::optional<Skipped> skipType(std::size_t position, std::size_t depth) const;
  std::optional<std::size_t> skipReference(std::size_t position) const;
  std::vector<ir::CoreTypeParameter> typeParameters();
  ir::CoreNominalTypeKey nominal();
  std::vector<ir::CoreField> fields();
  void noInterceptors();
  std::vector<ir::CoreInterceptor> interceptors();
  std::vector<ir::CoreWitness> witnesses();
  ir::CoreConformance conformance();

  ir::CoreBlockPtr block();
  ir::CoreStatementPtr statement();
  ir::CoreExpressionPtr expression();
  ir::CoreExpressionPtr optionalExpression();
  ir::CoreCollectionElementPtr element();
  ir::CorePatternPtr pattern();
  ir::CoreLiteralValue literal();
  std::vector<ir::CoreArgument> arguments();
  ir::CoreFieldReference fieldReference();
  ir::CoreIterationPtr iteration();
  std::optional<std::int32_t> optionalInt();
  std::int32_t localIndex();

  // Sorted lists: the key of each element must not fall below the one before.
  struct KeyOrder {
    std::span<const std::uint8_t> previous;
    bool first = true;
  };
  void checkOrder(KeyOrder& order, std::size_t from, std::size_t to, std::string_view list);

  CanonicalReader& in_;
  TypeCache& types_;
  std::optional<std::int32_t> memberLimit_;
  std::vector<std::pair<ids::DefinitionId, std::size_t>>* externals_ = nullptr;
  std::size_t nodeDepth_ = 0;
  std::size_t valueDepth_ = 0;
  // While a type is decoded fresh: the largest recursive member inside it.
  std::int32_t largestMember_ = -1;
  bool insideFreshType_ = false;
};

}  // namespace vesk::core::encoding::detail
