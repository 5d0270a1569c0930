#pragma once
// The canonical encoding of definitions: which tokens a group, a definition,
// a type, a reference and a callable body become. The identity of a group is
// the hash of these bytes, so the grammar below is fixed byte for byte.
//
// Every record kind opens with its kind symbol and writes its fields in a fixed
// order, with no separators and no end marker. Lists are an int32 count and
// the elements; an optional is a boolean, then the value when true;
// enumeration constants are symbols holding the constant's name.
//
// Node indexes are never written: two definitions that differ only in node
// indexes encode alike. Every list keeps its model order except six, which are
// written sorted (stably) by the unsigned bytes of each element's key written
// alone: an aggregate's conformances (by interface type) and dispatch entries
// (by slot), the witnesses of a conformance and of a builtin conformance (by
// requirement), and an interface's direct parents and declared methods (by
// themselves). Keys are taken after the link mapper, so the written order is
// the order of the written bytes. The guest compiler emits these lists already
// sorted (canonical_order.hpp), so a decoded definition equals the compiled one.
//
// Kinds without a production are refused with a no-matching-case failure: the
// address, dereference and copy expressions and the reference assignment,
// which the compiler never produces.
//
// The interceptor lists of fields and parameters are a count and, for each
// interceptor, the symbol "interceptor", the annotation reference, then the
// count of its values and each value as the artifact's annotation values are
// written (its type, then its content). An empty list is the count 0 alone,
// so a program without interceptors encodes as it did before they existed. A
// callable's own interceptor list (call interception) has no production: a
// non-empty one is refused with an unsupported-operation failure, and it is
// written as the count 0.
//
// Every operation is a pure function of immutable records and the mapper, and
// may run on any thread. A failure ends the encoding and no bytes are returned.

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/core/encoding/canonical_writer.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/conformance.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::encoding {

// Maps every definition link before it is written. An empty mapper is the
// identity. The mapper must answer a DefinitionReference: an absent answer
// fails with a null-pointer failure "reference", and a pending reference with
// an illegal-state failure "pending definition reference cannot be encoded".
using LinkMapper = std::function<ids::CoreDefinitionLinkPtr(const ids::CoreDefinitionLinkPtr&)>;

class CoreCodec {
 public:
  CoreCodec() = delete;

  // A fresh buffer of initial capacity 32 holding one definition.
  static std::vector<std::uint8_t> encodeDefinition(const ir::CoreDefinitionPtr& definition,
                                                    const LinkMapper& links = {});
  // The stored bytes of a definition group: symbol "core-group", then the
  // definitions in member order.
  static std::vector<std::uint8_t> encodeGroup(const std::vector<ir::CoreDefinitionPtr>& definitions,
                                               const LinkMapper& links = {});

  static void writeDefinition(CanonicalWriter& writer, const ir::CoreDefinitionPtr& definition,
                              const LinkMapper& links = {});
  static void writeType(CanonicalWriter& writer, const ir::CoreTypePtr& type, const LinkMapper& links = {});
  static void writeTypes(CanonicalWriter& writer, const std::vector<ir::CoreTypePtr>& types,
                         const LinkMapper& links = {});
  static void writeTypeParameters(CanonicalWriter& writer, const std::vector<ir::CoreTypeParameter>& typeParameters,
                                  const LinkMapper& links = {});
  static void writeReference(CanonicalWriter& writer, const ids::CoreDefinitionLinkPtr& link,
                             const LinkMapper& links = {});
  static void writeConformance(CanonicalWriter& writer, const ir::CoreConformance& conformance,
                               const LinkMapper& links = {});
  static void writeRuntimeType(CanonicalWriter& writer, const ir::CoreRuntimeType& runtimeType,
                               const LinkMapper& links = {});

  // Bodies.
  static void writeBlock(CanonicalWriter& writer, const ir::CoreBlockPtr& block, const LinkMapper& links = {});
  static void writeStatement(CanonicalWriter& writer, const ir::CoreStatementPtr& statement,
                             const LinkMapper& links = {});
  static void writeExpression(CanonicalWriter& writer, const ir::CoreExpressionPtr& expression,
                              const LinkMapper& links = {});
  static void writeCollectionElement(CanonicalWriter& writer, const ir::CoreCollectionElementPtr& element,
                                     const LinkMapper& links = {});
  static void writePattern(CanonicalWriter& writer, const ir::CorePatternPtr& pattern, const LinkMapper& links = {});

  // The sort keys: one reference, or one type, written alone in a fresh buffer.
  static std::vector<std::uint8_t> referenceBytes(const ids::CoreDefinitionLinkPtr& link, const LinkMapper& links = {});
  static std::vector<std::uint8_t> typeKey(const ir::CoreTypePtr& type, const LinkMapper& links = {});
};

// The order of sort keys: unsigned bytes, lexicographically, a proper prefix first.
int compareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;

}  // namespace vesk::core::encoding
