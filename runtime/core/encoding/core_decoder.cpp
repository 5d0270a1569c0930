/*
 * Turns the canonical byte encoding of core definitions, types and references back into model
 * objects, failing at a byte offset when the input breaks a rule. Each CoreDecoder entry point
 * makes a reader, a type cache and a Decoder for one call, runs one production and then requires
 * the input to be used up. Productions read their parts strictly in encoding order and nest: a
 * group reads definitions, which read fields, types and references. Nesting depth, the group's
 * member limit and the largest recursive member seen are decoder state shared by these methods.
 * Whole types go through a cache keyed by their encoded bytes, so a repeated type is built once
 * and its context checks are run again.
 */
#include "runtime/core/encoding/core_decoder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>
#include <utility>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/decoder_internal.hpp"
#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/local.hpp"

namespace vesk::core::encoding {

namespace detail {

namespace {

// The shape walk compares raw tag bytes directly from the input instead of going through the
// reader, so it needs the token tags as plain bytes.
constexpr std::uint8_t kSymbol = static_cast<std::uint8_t>(TokenTag::SYMBOL);
constexpr std::uint8_t kString = static_cast<std::uint8_t>(TokenTag::STRING);
constexpr std::uint8_t kInt32 = static_cast<std::uint8_t>(TokenTag::INT32);
constexpr std::uint8_t kBytes = static_cast<std::uint8_t>(TokenTag::BYTES);

// A length-prefixed token of `tag` at `p`: its payload and the position after it.
struct Text {
  std::string_view payload;
  std::size_t next;
};

// Reads a tag byte, a four-byte big-endian length and the payload, answering nothing on a wrong
// tag or a short input. With p at 10 and length bytes 0, 0, 0, 3, the payload covers positions 15
// to 17 and next is 18.
std::optional<Text> textAt(std::span<const std::uint8_t> in, std::size_t p, std::uint8_t tag) {
  if (p + 5 > in.size() || in[p] != tag) return std::nullopt;
  const std::size_t length = (static_cast<std::size_t>(in[p + 1]) << 24) | (static_cast<std::size_t>(in[p + 2]) << 16) |
                             (static_cast<std::size_t>(in[p + 3]) << 8) | static_cast<std::size_t>(in[p + 4]);
  // The test above ensures that p + 5 does not exceed the size, so this subtraction cannot wrap.
  // Comparing the length with what remains, rather than adding it to p, keeps a huge length from
  // overflowing the sum.
  if (length > in.size() - p - 5) return std::nullopt;
  return Text{std::string_view(reinterpret_cast<const char*>(in.data() + p + 5), length), p + 5 + length};
}

// Gives the value of an INT32 token and the position after it, which is p + 5. The value stays
// unsigned, so an encoded -1 comes out as 4294967295; callers use it as a loop bound or ignore it.
std::optional<std::pair<std::uint32_t, std::size_t>> intAt(std::span<const std::uint8_t> in, std::size_t p) {
  if (p + 5 > in.size() || in[p] != kInt32) return std::nullopt;
  const std::uint32_t value = (static_cast<std::uint32_t>(in[p + 1]) << 24) |
                              (static_cast<std::uint32_t>(in[p + 2]) << 16) |
                              (static_cast<std::uint32_t>(in[p + 3]) << 8) | static_cast<std::uint32_t>(in[p + 4]);
  return std::make_pair(value, p + 5);
}

// Parser for the places where a declared type or an aggregate states its category: it turns
// DYNAMIC and VOID into no result, just like an unknown name. An empty result from the inner
// parser equals neither constant and is passed on unchanged.
std::optional<ir::CoreValueCategory> declaredCategory(std::string_view name) {
  auto category = ir::parseCoreValueCategory(name);
  if (category == ir::CoreValueCategory::DYNAMIC || category == ir::CoreValueCategory::VOID) return std::nullopt;
  return category;
}

}  // namespace

// ---------------------------------------------------------------------------
// Nesting

Decoder::ValueLevel::ValueLevel(Decoder& decoder, std::size_t at) : decoder_(decoder) {
  // Counts one more open level of types, patterns or annotation values. A constructor that throws
  // does not get its destructor run, so the count is taken back here before failing; otherwise the
  // level would stay counted.
  if (++decoder_.valueDepth_ > kMaxValueNesting) {
    --decoder_.valueDepth_;
    decoder_.in_.failAt(at,
                        "types and patterns are nested deeper than " + std::to_string(kMaxValueNesting) + " levels");
  }
}

// Same scheme as ValueLevel, but with a counter and a limit of its own, so node nesting and value
// nesting do not use up each other's allowance.
Decoder::NodeLevel::NodeLevel(Decoder& decoder, std::size_t at) : decoder_(decoder) {
  if (++decoder_.nodeDepth_ > ir::kMaxNodeDepth) {
    --decoder_.nodeDepth_;
    decoder_.in_.failAt(at, "nodes are nested deeper than " + std::to_string(ir::kMaxNodeDepth) + " levels");
  }
}

// Compares the encoded bytes of one list key with those of the key before it. Both bounds are
// positions in the input, not offsets, so the base offset is added for the error. The test looks
// for a decrease, so equal neighbours pass it.
void Decoder::checkOrder(KeyOrder& order, std::size_t from, std::size_t to, std::string_view list) {
  const std::span<const std::uint8_t> key = in_.input().subspan(from, to - from);
  if (!order.first && compareKeys(key, order.previous) < 0) {
    in_.failAt(in_.baseOffset() + from, std::string(list) + " are out of canonical order");
  }
  // This keeps a view of the input rather than a copy, which holds as long as the input outlives
  // the list being read.
  order.previous = key;
  order.first = false;
}

// ---------------------------------------------------------------------------
// References and types

ids::DefinitionId Decoder::definitionId() {
  const std::size_t at = in_.offset();
  const std::span<const std::uint8_t> hash = in_.readBytes();
  // The size is tested before ContentHash::of sees the bytes, so a wrong length is reported at the
  // hash with the size that was found. The member index has its own offset, so a problem there
  // points past the hash.
  if (hash.size() != ids::ContentHash::kSize) {
    in_.failAt(at, "a group hash holds " + std::to_string(hash.size()) + " bytes, not 32");
  }
  const std::size_t memberAt = in_.offset();
  const std::int32_t member = in_.readInt();
  return build(memberAt, "definition id",
               [&] { return ids::DefinitionId(ids::DefinitionGroupId(ids::ContentHash::of(hash)), member); });
}

// Reads one of two forms: an index into the group being decoded, or a group hash with a member
// index. It also feeds the state that outlives the call: largestMember_ for the type cache, and
// externals_ when a collector is set.
ids::DefinitionReferencePtr Decoder::reference() {
  const std::size_t at = in_.offset();
  const std::string_view kind = in_.readSymbol();
  if (kind == "recursive-member") {
    const std::int32_t index = in_.readInt();
    if (index < 0) in_.failAt(at, "recursive member index " + std::to_string(index) + " is negative");
    // The upper bound applies when a limit is set, as group() does. In a group of 3 definitions,
    // indexes 0 to 2 pass and 3 fails. With no limit set, the test for a negative index is the one
    // that remains.
    if (memberLimit_ && index >= *memberLimit_) {
      in_.failAt(at, "recursive member " + std::to_string(index) + " is outside its group of " +
                         std::to_string(*memberLimit_) + " definitions");
    }
    // type() reads this maximum to learn which member a type depends on most, so that a cached
    // type can be checked against the limit of a different group.
    largestMember_ = std::max(largestMember_, index);
    return ids::DefinitionReference::RecursiveMember::of(index);
  }
  if (kind == "external-definition") {
    ids::DefinitionId definition = definitionId();
    // The offset is stored with the id so that whoever owns the list can still point at the place
    // in the input where the definition was named.
    if (externals_) externals_->emplace_back(definition, at);
    return ids::DefinitionReference::External::of(definition);
  }
  in_.failAt(at, "unknown reference kind \"" + CanonicalReader::shown(kind) + "\"");
}

// Finds the end of a reference without building it or checking index ranges and hash size. It must
// accept the same token sequence as reference(); if the two drift apart, type() sees different end
// positions and stops caching the types concerned.
std::optional<std::size_t> Decoder::skipReference(std::size_t p) const {
  const auto in = in_.input();
  auto kind = textAt(in, p, kSymbol);
  if (!kind) return std::nullopt;
  if (kind->payload == "recursive-member") {
    auto index = intAt(in, kind->next);
    return index ? std::optional<std::size_t>(index->second) : std::nullopt;
  }
  if (kind->payload == "external-definition") {
    auto hash = textAt(in, kind->next, kBytes);
    if (!hash) return std::nullopt;
    auto member = intAt(in, hash->next);
    return member ? std::optional<std::size_t>(member->second) : std::nullopt;
  }
  return std::nullopt;
}

// Finds the end of the type at `p` by its shape alone, without building
// anything, and the number of levels it nests; `depth` bounds the walk.
// Answers nothing for anything that is not shaped like a type, which the full
// decode then reports.
std::optional<Decoder::Skipped> Decoder::skipType(std::size_t p, std::size_t depth) const {
  // Depth starts at 0 for the outermost type, so this stops the recursion after kMaxValueNesting
  // levels, before hostile or broken nesting can exhaust the stack. Token layouts below have to
  // follow freshType(), though names such as categories and nullabilities are matched as symbols
  // without being checked.
  if (depth >= kMaxValueNesting) return std::nullopt;
  const auto in = in_.input();
  auto kind = textAt(in, p, kSymbol);
  if (!kind) return std::nullopt;
  const std::string_view name = kind->payload;
  std::size_t next = kind->next;
  std::uint32_t height = 1;
  // Walks a counted list of types and raises the enclosing height as it goes. An element of height
  // 2 makes the enclosing type at least 3 high.
  auto skipList = [&](std::size_t at) -> std::optional<Skipped> {
    auto count = intAt(in, at);
    if (!count) return std::nullopt;
    std::size_t position = count->second;
    // An absurd count does not make this loop run long: each element must supply at least one
    // whole token, so the walk gives up at the first one that no longer fits in the input.
    for (std::uint32_t k = 0; k < count->first; ++k) {
      auto element = skipType(position, depth + 1);
      if (!element) return std::nullopt;
      position = element->end;
      height = std::max(height, element->height + 1);
    }
    return Skipped{position, height};
  };
  if (name == "declared-type") {
    auto head = textAt(in, next, kSymbol);
    if (!head) return std::nullopt;
    if (head->payload == "builtin-type") {
      auto id = textAt(in, head->next, kString);
      if (!id) return std::nullopt;
      next = id->next;
    } else if (head->payload == "user-type") {
      auto end = skipReference(head->next);
      if (!end) return std::nullopt;
      next = *end;
    } else {
      return std::nullopt;
    }
    auto category = textAt(in, next, kSymbol);
    if (!category) return std::nullopt;
    auto nullability = textAt(in, category->next, kSymbol);
    if (!nullability) return std::nullopt;
    return skipList(nullability->next);
  }
  if (name == "function-type") {
    auto nullability = textAt(in, next, kSymbol);
    if (!nullability) return std::nullopt;
    auto result = skipType(nullability->next, depth + 1);
    if (!result) return std::nullopt;
    // The height must be set before skipList runs, because the list only raises it. A result of
    // height 3 gives 4 here, and a parameter of height 1 then leaves it at 4, since max(4, 2) is
    // 4.
    height = result->height + 1;
    return skipList(result->end);
  }
  if (name == "type-parameter") {
    auto index = intAt(in, next);
    if (!index) return std::nullopt;
    auto nullability = textAt(in, index->second, kSymbol);
    if (!nullability) return std::nullopt;
    return Skipped{nullability->next, 1};
  }
  if (name == "reference-type") {
    auto target = skipType(next, depth + 1);
    if (!target) return std::nullopt;
    return Skipped{target->end, target->height + 1};
  }
  if (name == "special-type") {
    auto special = textAt(in, next, kSymbol);
    if (!special) return std::nullopt;
    return Skipped{special->next, 1};
  }
  return std::nullopt;
}

// Looks up a type by its bytes before decoding it. The shape walk finds where the type ends, which
// gives the cache key; a hit moves the reader past the type, and a miss decodes it and stores the
// result. When the walk finds no shape, the type is decoded without the cache and any error comes
// from there.
ir::CoreTypePtr Decoder::type() {
  const std::size_t start = in_.position();
  const std::size_t at = in_.offset();
  // Only whole types are looked up: the parts of a type that is being decoded
  // afresh are decoded with it, so the shape walk stays linear in the input.
  const std::optional<Skipped> shape = insideFreshType_ ? std::nullopt : skipType(start, 0);
  std::string_view key;
  if (shape) {
    key = std::string_view(reinterpret_cast<const char*>(in_.input().data() + start), shape->end - start);
    if (const TypeCache::Entry* hit = types_.find(key)) {
      // Equal bytes mean an equal type, but whether it may stand here depends on the surroundings.
      // Inside two open annotation values, valueDepth_ is 2, so a cached type of height 3 needs 5
      // levels, the same count that decoding it afresh would reach.
      if (valueDepth_ + hit->depth > kMaxValueNesting) {
        in_.failAt(at, "types and patterns are nested deeper than " + std::to_string(kMaxValueNesting) + " levels");
      }
      // The entry may have been stored under another member limit, so its largest index is
      // compared with the present one. A type without recursive members holds -1 and passes.
      if (memberLimit_ && hit->largestMember >= *memberLimit_) {
        in_.failAt(at, "recursive member " + std::to_string(hit->largestMember) + " is outside its group of " +
                           std::to_string(*memberLimit_) + " definitions");
      }
      // reference() does not run on a hit, so the members inside the cached type have to be added
      // to the running maximum here.
      largestMember_ = std::max(largestMember_, hit->largestMember);
      in_.seek(shape->end);
      return hit->type;
    }
  }
  // The running maximum is set aside and restarted at -1, meaning no member yet, so that
  // afterwards it describes this type alone. If the outer value is 2 and this type names member 0,
  // the entry records 0 and the running maximum goes back to 2.
  const std::int32_t outerLargest = largestMember_;
  largestMember_ = -1;
  const bool outerFresh = insideFreshType_;
  // While this is set, nested type() calls skip the shape walk and the lookup, and so store
  // nothing either. The old value is kept because those nested calls pass through here too and
  // must leave the flag set for their parent.
  insideFreshType_ = true;
  ir::CoreTypePtr decoded;
  try {
    decoded = freshType(at);
  } catch (...) {
    // Without this an exception would leave the flag set, and later type() calls on the same
    // decoder would bypass the cache.
    insideFreshType_ = outerFresh;
    throw;
  }
  insideFreshType_ = outerFresh;
  const std::int32_t mine = largestMember_;
  largestMember_ = std::max(outerLargest, mine);
  // The type is stored when the walk and the decoder agree on where it ends. Otherwise the key
  // would cover other bytes than those decoded, and a later hit would move the reader to the wrong
  // place.
  if (shape && in_.position() == shape->end) types_.insert(key, TypeCache::Entry{decoded, mine, shape->height});
  return decoded;
}

// Decodes a type from its tokens, holding one nesting level until it returns. Parts that are types
// go back through type(), which keeps the member bookkeeping correct at each level.
ir::CoreTypePtr Decoder::freshType(std::size_t at) {
  ValueLevel level(*this, at);
  const std::string_view kind = in_.readSymbol();
  if (kind == "declared-type") {
    const std::size_t headAt = in_.offset();
    const std::string_view head = in_.readSymbol();
    ir::CoreTypeConstructorPtr constructor;
    if (head == "builtin-type") {
      const std::size_t idAt = in_.offset();
      std::string id = in_.readString();
      constructor = build(idAt, "builtin type", [&] {
        return std::make_shared<const ir::CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(std::move(id)));
      });
    } else if (head == "user-type") {
      ids::DefinitionReferencePtr definition = reference();
      constructor = std::make_shared<const ir::CoreTypeConstructor::User>(std::move(definition));
    } else {
      in_.failAt(headAt, "unknown type constructor kind \"" + CanonicalReader::shown(head) + "\"");
    }
    // These reads stay in separate statements, in encoding order. C++ does not fix the order in
    // which function arguments are evaluated, so reading inside the constructor call could take
    // the tokens in the wrong order. The same holds for the other productions.
    const ir::CoreValueCategory category = constant(declaredCategory, "declared type category");
    const ir::CoreNullability nullability = constant(ir::parseCoreNullability, "nullability");
    std::vector<ir::CoreTypePtr> arguments = types();
    return build(at, "declared type", [&] {
      return std::make_shared<const ir::CoreType::Declared>(std::move(constructor), std::move(arguments), category,
                                                            nullability);
    });
  }
  if (kind == "function-type") {
    const ir::CoreNullability nullability = constant(ir::parseCoreNullability, "nullability");
    ir::CoreTypePtr returnType = type();
    std::vector<ir::CoreTypePtr> parameters = types();
    return build(at, "function type", [&] {
      return std::make_shared<const ir::CoreType::Function>(std::move(returnType), std::move(parameters), nullability);
    });
  }
  if (kind == "type-parameter") {
    const std::int32_t index = in_.readInt();
    const ir::CoreNullability nullability = constant(ir::parseCoreNullability, "nullability");
    return build(at, "type parameter",
                 [&] { return std::make_shared<const ir::CoreType::Parameter>(index, nullability); });
  }
  if (kind == "reference-type") {
    ir::CoreTypePtr target = type();
    return build(at, "reference type",
                 [&] { return std::make_shared<const ir::CoreType::Reference>(std::move(target)); });
  }
  if (kind == "special-type") {
    const ir::CoreType::SpecialKind special = constant(ir::parseSpecialKind, "special type kind");
    return std::make_shared<const ir::CoreType::Special>(special);
  }
  in_.failAt(at, "unknown type kind \"" + CanonicalReader::shown(kind) + "\"");
}

// A boolean comes first; when it is false, no type tokens follow and nothing more is read.
std::optional<ir::CoreTypePtr> Decoder::optionalType() {
  if (!in_.readBoolean()) return std::nullopt;
  return type();
}

std::vector<ir::CoreTypePtr> Decoder::types() {
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreTypePtr> out;
  reserveFor(out, count);
  for (std::int32_t k = 0; k < count; ++k) out.push_back(type());
  return out;
}

ir::CoreRuntimeType Decoder::runtimeType() {
  const std::size_t at = in_.offset();
  ir::CoreTypePtr templateType = type();
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreTypeCapture> captures;
  reserveFor(captures, count);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t captureAt = in_.offset();
    const std::int32_t parameter = in_.readInt();
    // Reading both numbers before the order test leaves captureAt pointing at the start of the
    // pair, which is where a failure is reported.
    const std::int32_t local = in_.readInt();
    // The model keeps captures sorted by type parameter; so does the encoding.
    if (!captures.empty() && parameter <= captures.back().typeParameterIndex()) {
      in_.failAt(captureAt, "run-time type captures are out of order");
    }
    captures.emplace_back(parameter, local);
  }
  return build(at, "run-time type", [&] { return ir::CoreRuntimeType(std::move(templateType), std::move(captures)); });
}

std::vector<ir::CoreRuntimeType> Decoder::runtimeTypes() {
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreRuntimeType> out;
  reserveFor(out, count);
  for (std::int32_t k = 0; k < count; ++k) out.push_back(runtimeType());
  return out;
}

// ---------------------------------------------------------------------------
// Parts of definitions

std::vector<ir::CoreTypeParameter> Decoder::typeParameters() {
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreTypeParameter> out;
  reserveFor(out, count);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t at = in_.offset();
    const std::int32_t index = in_.readInt();
    std::optional<ir::CoreTypePtr> upperBound = optionalType();
    std::optional<ir::CoreTypePtr> defaultType = optionalType();
    out.push_back(build(at, "type parameter",
                        [&] { return ir::CoreTypeParameter(index, std::move(upperBound), std::move(defaultType)); }));
  }
  return out;
}

// Reads the key that aggregates, enums and interfaces start with. Module name and version are two
// tokens that together form the module coordinate, and the source path is present only if the flag
// before it is true.
ir::CoreNominalTypeKey Decoder::nominal() {
  in_.expectSymbol("nominal-type", "a nominal type key");
  std::string module = in_.readString();
  const std::int32_t version = in_.readInt();
  std::string packageName = in_.readString();
  std::string name = in_.readString();
  const ir::CoreVisibility visibility = constant(ir::parseCoreVisibility, "visibility");
  std::optional<std::string> privateSourcePath;
  if (in_.readBoolean()) privateSourcePath = in_.readString();
  return ir::CoreNominalTypeKey(source::ModuleCoordinate(std::move(module), version), std::move(packageName),
                                std::move(name), visibility, std::move(privateSourcePath));
}

// The encoding has a place for a callable's interceptor list but accepts just a zero count there.
// The count still has to be read, or the reader would be left in front of it when the return type
// is due.
void Decoder::noInterceptors() {
  const std::size_t at = in_.offset();
  if (in_.readCount() != 0) in_.failAt(at, "callable interceptor lists must be empty");
}

// Reads counted interceptors, each an annotation reference with its argument values. The list
// keeps the input order, with no canonical order check, as the entries are not treated as keyed.
std::vector<ir::CoreInterceptor> Decoder::interceptors() {
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreInterceptor> out;
  reserveFor(out, count);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t at = in_.offset();
    in_.expectSymbol("interceptor", "an interceptor");
    ids::DefinitionReferencePtr annotation = reference();
    const std::int32_t valueCount = in_.readCount();
    std::vector<ir::CoreAnnotationValue> values;
    reserveFor(values, valueCount);
    for (std::int32_t v = 0; v < valueCount; ++v) values.push_back(annotationValue());
    out.push_back(
        build(at, "interceptor", [&] { return ir::CoreInterceptor(std::move(annotation), std::move(values)); }));
  }
  return out;
}

// Reads the value's type, then a content kind and its payload. List values recurse, so each
// annotation value takes a level from the same allowance as types. For a list holding one literal,
// the list is level 1, the literal level 2 and the literal's type level 3.
ir::CoreAnnotationValue Decoder::annotationValue() {
  using V = ir::CoreAnnotationValue;
  using R = ir::CoreAnnotationReference;
  const std::size_t at = in_.offset();
  ValueLevel level(*this, at);
  ir::CoreTypePtr valueType = type();
  const std::size_t contentAt = in_.offset();
  const std::string_view kind = in_.readSymbol();
  V::ContentPtr content;
  if (kind == "literal") {
    const std::size_t scalarAt = in_.offset();
    const std::string_view scalar = in_.readSymbol();
    V::Literal::Scalar held;
    if (scalar == "boolean") {
      held = in_.readBoolean();
    } else if (scalar == "integer") {
      held = in_.readInt();
    } else if (scalar == "long") {
      held = in_.readLong();
    } else if (scalar == "float") {
      // Floats travel as their raw bits in an integer token. Copying the bits, rather than
      // converting the number, keeps negative zero and NaN payloads intact: 0x3F800000 becomes
      // 1.0, not 1065353216.0.
      held = std::bit_cast<float>(in_.readInt());
    } else if (scalar == "double") {
      held = std::bit_cast<double>(in_.readLong());
    } else if (scalar == "string") {
      held = in_.readString();
    } else {
      in_.failAt(scalarAt, "unknown annotation literal kind \"" + CanonicalReader::shown(scalar) + "\"");
    }
    content = std::make_shared<const V::Literal>(std::move(held));
  } else if (kind == "list-value") {
    const std::int32_t count = in_.readCount();
    std::vector<ir::CoreAnnotationValue> items;
    reserveFor(items, count);
    for (std::int32_t k = 0; k < count; ++k) items.push_back(annotationValue());
    content = std::make_shared<const V::ListValue>(std::move(items));
  } else if (kind == "null-value") {
    content = V::Null::instance();
  } else if (kind == "class-reference") {
    ir::CoreTypePtr reflected = type();
    content = std::make_shared<const R::ClassReference>(std::move(reflected));
  } else if (kind == "callable-reference") {
    ids::DefinitionReferencePtr callable = reference();
    std::vector<ir::CoreRuntimeType> receiverArguments = runtimeTypes();
    std::vector<ir::CoreRuntimeType> reified = runtimeTypes();
    const bool isVirtual = in_.readBoolean();
    // Failures of the content are placed at contentAt and those of the finished value at the start
    // of the value, so an error separates a bad callable reference from a type and content that do
    // not go together.
    content = build(contentAt, "callable reference", [&] {
      return std::make_shared<const R::CallableReference>(std::move(callable), std::move(receiverArguments),
                                                          std::move(reified), isVirtual);
    });
  } else if (kind == "field-reference") {
    const std::int32_t ordinal = in_.readInt();
    ir::CoreTypePtr owner = type();
    ir::CoreTypePtr fieldType = type();
    content = std::make_shared<const R::FieldReference>(ordinal, std::move(owner), std::move(fieldType));
  } else if (kind == "enum-reference") {
    ir::CoreTypePtr enumType = type();
    std::string variantKey = in_.readString();
    content = std::make_shared<const R::EnumReference>(std::move(enumType), std::move(variantKey));
  } else {
    in_.failAt(contentAt, "unknown annotation value kind \"" + CanonicalReader::shown(kind) + "\"");
  }
  return build(at, "annotation value", [&] { return V(std::move(valueType), std::move(content)); });
}

std::vector<ir::CoreField> Decoder::fields() {
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreField> out;
  reserveFor(out, count);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t at = in_.offset();
    const std::int32_t visibilityOrdinal = in_.readInt();
    // Field visibility is a number here, unlike the symbol in a nominal type key. The test must
    // come before the cast to the enum further down, which would accept any integer.
    if (visibilityOrdinal != 0 && visibilityOrdinal != 1) {
      in_.failAt(at, "field visibility " + std::to_string(visibilityOrdinal) + " is neither 0 nor 1");
    }
    std::string name = in_.readString();
    const std::int32_t ordinal = in_.readInt();
    ir::CoreTypePtr fieldType = type();
    std::vector<ir::CoreInterceptor> fieldInterceptors = interceptors();
    std::optional<ir::CoreFieldInitializerPtr> initializer;
    if (in_.readBoolean()) {
      ids::DefinitionReferencePtr target = reference();
      // The first argument is the constant 0 and is not read from the input; the encoding holds
      // just the presence flag and the target reference.
      initializer = std::make_shared<const ir::CoreFieldInitializer>(0, std::move(target));
    }
    out.push_back(build(at, "field", [&] {
      return ir::CoreField(static_cast<ir::CoreVisibility>(visibilityOrdinal), std::move(name), ordinal,
                           std::move(fieldType), std::move(fieldInterceptors), std::move(initializer));
    }));
  }
  return out;
}

// Reads witnesses keyed by their requirement. Just the bytes of the requirement reference take
// part in the order, so the check comes before the target is read, while the reader still stands
// at the end of the key.
std::vector<ir::CoreWitness> Decoder::witnesses() {
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreWitness> out;
  reserveFor(out, count);
  KeyOrder order;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t at = in_.offset();
    const std::size_t keyStart = in_.position();
    ids::DefinitionReferencePtr requirement = reference();
    checkOrder(order, keyStart, in_.position(), "witnesses");
    const std::size_t targetAt = in_.offset();
    const std::string_view kind = in_.readSymbol();
    ir::CoreWitnessTargetPtr target;
    if (kind == "callable-witness") {
      target = std::make_shared<const ir::CoreWitnessTarget::Callable>(reference());
    } else if (kind == "intrinsic-witness") {
      target = std::make_shared<const ir::CoreWitnessTarget::Intrinsic>(constant(abi::parseIntrinsicId, "intrinsic"));
    } else {
      in_.failAt(targetAt, "unknown witness kind \"" + CanonicalReader::shown(kind) + "\"");
    }
    out.push_back(build(at, "witness", [&] { return ir::CoreWitness(std::move(requirement), std::move(target)); }));
  }
  return out;
}

// Reads an interface type and its witnesses in one go. aggregate() reads the same two parts
// itself, because it has to know where the interface type ends to check the order of its
// conformances.
ir::CoreConformance Decoder::conformance() {
  const std::size_t at = in_.offset();
  ir::CoreTypePtr interfaceType = type();
  std::vector<ir::CoreWitness> list = witnesses();
  return build(at, "conformance", [&] { return ir::CoreConformance(std::move(interfaceType), std::move(list)); });
}

// ---------------------------------------------------------------------------
// Definitions

ir::CoreDefinitionPtr Decoder::callable(std::size_t at) {
  std::optional<ir::CoreTypePtr> receiverType = optionalType();
  std::vector<ir::CoreTypeParameter> parameters = typeParameters();
  std::vector<ir::CoreTypePtr> captureTypes = types();
  // Shared by the two lists of local indexes, one for captures and one for reified types. An empty
  // list is a zero count with nothing after it.
  auto ints = [&] {
    const std::int32_t count = in_.readCount();
    std::vector<std::int32_t> out;
    reserveFor(out, count);
    for (std::int32_t k = 0; k < count; ++k) out.push_back(in_.readInt());
    return out;
  };
  std::vector<std::int32_t> captureLocals = ints();
  const std::int32_t parameterCount = in_.readCount();
  std::vector<ir::CoreCallableParameter> callableParameters;
  reserveFor(callableParameters, parameterCount);
  for (std::int32_t k = 0; k < parameterCount; ++k) {
    const std::size_t parameterAt = in_.offset();
    std::string name = in_.readString();
    ir::CoreTypePtr parameterType = type();
    const std::int32_t local = in_.readInt();
    std::vector<ir::CoreInterceptor> parameterInterceptors = interceptors();
    callableParameters.push_back(build(parameterAt, "callable parameter", [&] {
      return ir::CoreCallableParameter(std::move(name), std::move(parameterType), local,
                                       std::move(parameterInterceptors));
    }));
  }
  std::vector<std::int32_t> reifiedTypeLocals = ints();
  noInterceptors();
  ir::CoreTypePtr returnType = type();
  const std::int32_t localCount = in_.readCount();
  std::vector<ir::CoreLocal> locals;
  reserveFor(locals, localCount);
  for (std::int32_t k = 0; k < localCount; ++k) {
    const std::size_t localAt = in_.offset();
    const std::int32_t index = in_.readInt();
    const ir::CoreLocal::Kind kind = constant(ir::parseCoreLocalKind, "local kind");
    ir::CoreTypePtr localType = type();
    locals.push_back(build(localAt, "local", [&] { return ir::CoreLocal(index, std::move(localType), kind); }));
  }
  ir::CoreBlockPtr body = block();
  // The empty interceptor list passed here matches what noInterceptors() enforced above, so no
  // input is dropped.
  return build(at, "callable", [&] {
    return std::make_shared<const ir::CoreDefinition::Callable>(
        std::move(receiverType), std::move(parameters), std::move(captureTypes), std::move(captureLocals),
        std::move(callableParameters), std::move(reifiedTypeLocals), std::vector<ir::CoreInterceptor>{},
        std::move(returnType), std::move(locals), std::move(body));
  });
}

// Reads an aggregate in encoding order, from its nominal key to its conformances. Dispatch entries
// and conformances must be in key order; fields and constructors keep whatever order the input
// gives.
ir::CoreDefinitionPtr Decoder::aggregate(std::size_t at) {
  ir::CoreNominalTypeKey nominalType = nominal();
  const ir::CoreAggregateKind kind = constant(ir::parseCoreAggregateKind, "aggregate kind");
  const ir::CoreValueCategory category = constant(declaredCategory, "aggregate value category");
  std::vector<ir::CoreTypeParameter> parameters = typeParameters();
  std::optional<ir::CoreTypePtr> parentType = optionalType();
  // This number is a token of its own and not the length of the list after it: fields() reads a
  // separate count next. It is handed to the aggregate as it was read.
  const std::int32_t fieldCount = in_.readInt();
  std::vector<ir::CoreField> ownFields = fields();

  const std::int32_t dispatchCount = in_.readCount();
  std::vector<ir::CoreMethodDispatch> dispatch;
  reserveFor(dispatch, dispatchCount);
  KeyOrder slotOrder;
  for (std::int32_t k = 0; k < dispatchCount; ++k) {
    const std::size_t entryAt = in_.offset();
    const std::size_t keyStart = in_.position();
    ids::DefinitionReferencePtr slot = reference();
    // The slot reference alone is the key, so the position is taken before the target and receiver
    // are read. Including them would compare entries by more than their slot.
    checkOrder(slotOrder, keyStart, in_.position(), "dispatch entries");
    ids::DefinitionReferencePtr target = reference();
    ir::CoreTypePtr receiverType = type();
    dispatch.push_back(build(entryAt, "dispatch entry", [&] {
      return ir::CoreMethodDispatch(std::move(slot), std::move(target), std::move(receiverType));
    }));
  }

  const std::int32_t constructorCount = in_.readCount();
  std::vector<ids::DefinitionReferencePtr> constructors;
  reserveFor(constructors, constructorCount);
  for (std::int32_t k = 0; k < constructorCount; ++k) constructors.push_back(reference());

  const std::int32_t conformanceCount = in_.readCount();
  std::vector<ir::CoreConformance> conformances;
  reserveFor(conformances, conformanceCount);
  KeyOrder interfaceOrder;
  for (std::int32_t k = 0; k < conformanceCount; ++k) {
    const std::size_t keyStart = in_.position();
    const std::size_t conformanceAt = in_.offset();
    // The order check relies on type() leaving the reader right after the type, on a cache hit as
    // well, where it seeks to the recorded end. Reading the witnesses first would make them part
    // of the key.
    ir::CoreTypePtr interfaceType = type();
    checkOrder(interfaceOrder, keyStart, in_.position(), "conformances");
    std::vector<ir::CoreWitness> list = witnesses();
    conformances.push_back(build(conformanceAt, "conformance",
                                 [&] { return ir::CoreConformance(std::move(interfaceType), std::move(list)); }));
  }
  return build(at, "aggregate", [&] {
    return std::make_shared<const ir::CoreDefinition::Aggregate>(
        std::move(nominalType), kind, category, std::move(parameters), std::move(parentType), fieldCount,
        std::move(ownFields), std::move(dispatch), std::move(constructors), std::move(conformances));
  });
}

// Variants keep their input order, and no key order is imposed on them. Each carries its key and a
// field list in the same form that aggregates use.
ir::CoreDefinitionPtr Decoder::enumeration(std::size_t at) {
  ir::CoreNominalTypeKey nominalType = nominal();
  std::vector<ir::CoreTypeParameter> parameters = typeParameters();
  const std::int32_t count = in_.readCount();
  std::vector<ir::CoreEnumVariant> variants;
  reserveFor(variants, count);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::size_t variantAt = in_.offset();
    std::string key = in_.readString();
    std::vector<ir::CoreField> variantFields = fields();
    variants.push_back(build(variantAt, "enum variant",
                             [&] { return ir::CoreEnumVariant(std::move(key), std::move(variantFields)); }));
  }
  return build(at, "enum", [&] {
    return std::make_shared<const ir::CoreDefinition::Enum>(std::move(nominalType), std::move(parameters),
                                                            std::move(variants));
  });
}

// Parents and declared methods are both kept in byte order. Here the whole element is the key, so
// it can be stored first and checked afterwards; a failure throws, and the partly filled list is
// discarded.
ir::CoreDefinitionPtr Decoder::interface(std::size_t at) {
  ir::CoreNominalTypeKey nominalType = nominal();
  std::vector<ir::CoreTypeParameter> parameters = typeParameters();
  const std::int32_t parentCount = in_.readCount();
  std::vector<ir::CoreTypePtr> parents;
  reserveFor(parents, parentCount);
  KeyOrder parentOrder;
  for (std::int32_t k = 0; k < parentCount; ++k) {
    const std::size_t keyStart = in_.position();
    parents.push_back(type());
    checkOrder(parentOrder, keyStart, in_.position(), "direct parents");
  }
  const std::int32_t methodCount = in_.readCount();
  std::vector<ids::DefinitionReferencePtr> methods;
  reserveFor(methods, methodCount);
  KeyOrder methodOrder;
  for (std::int32_t k = 0; k < methodCount; ++k) {
    const std::size_t keyStart = in_.position();
    methods.push_back(reference());
    checkOrder(methodOrder, keyStart, in_.position(), "declared methods");
  }
  return build(at, "interface", [&] {
    return std::make_shared<const ir::CoreDefinition::Interface>(std::move(nominalType), std::move(parameters),
                                                                 std::move(parents), std::move(methods));
  });
}

// Unlike a callable, a signature lists bare parameter types, without names or locals, and has no
// body. The receiver type is mandatory here, with no presence flag before it.
ir::CoreDefinitionPtr Decoder::methodSignature(std::size_t at) {
  std::string name = in_.readString();
  ir::CoreTypePtr receiverType = type();
  std::vector<ir::CoreTypeParameter> parameters = typeParameters();
  std::vector<ir::CoreTypePtr> parameterTypes = types();
  ir::CoreTypePtr returnType = type();
  return build(at, "method signature", [&] {
    return std::make_shared<const ir::CoreDefinition::MethodSignature>(std::move(name), std::move(receiverType),
                                                                       std::move(parameters), std::move(parameterTypes),
                                                                       std::move(returnType));
  });
}

// Has no nominal key: the type parameters come first, then the concrete type and the interface
// type. Both have the same encoded form, so nothing in the tokens would reveal them being read in
// swapped order.
ir::CoreDefinitionPtr Decoder::builtinConformance(std::size_t at) {
  std::vector<ir::CoreTypeParameter> parameters = typeParameters();
  ir::CoreTypePtr concrete = type();
  ir::CoreTypePtr interfaceType = type();
  std::vector<ir::CoreWitness> list = witnesses();
  return build(at, "builtin conformance", [&] {
    return std::make_shared<const ir::CoreDefinition::BuiltinConformance>(std::move(parameters), std::move(concrete),
                                                                          std::move(interfaceType), std::move(list));
  });
}

// Picks the production by the leading symbol and passes on the offset of that symbol. A new kind
// of definition needs a branch here, as an unknown symbol ends in an error.
ir::CoreDefinitionPtr Decoder::definition() {
  const std::size_t at = in_.offset();
  const std::string_view kind = in_.readSymbol();
  if (kind == "callable") return callable(at);
  if (kind == "aggregate") return aggregate(at);
  if (kind == "enum") return enumeration(at);
  if (kind == "interface") return interface(at);
  if (kind == "method-signature") return methodSignature(at);
  if (kind == "builtin-conformance") return builtinConformance(at);
  in_.failAt(at, "unknown definition kind \"" + CanonicalReader::shown(kind) + "\"");
}

// Numbering runs on the finished definition, after all its parts have been read. Both decodeGroup
// and decodeDefinition come through here, so their results are numbered alike.
ir::CoreDefinitionPtr Decoder::numberedDefinition() {
  const std::size_t at = in_.offset();
  ir::CoreDefinitionPtr decoded = definition();
  return build(at, "definition", [&] { return ir::numberDefinition(decoded); });
}

std::vector<ir::CoreDefinitionPtr> Decoder::group() {
  in_.expectSymbol("core-group", "a definition group");
  const std::size_t countAt = in_.offset();
  const std::int32_t count = in_.readCount();
  // A zero count has to fail here, as the loop below would otherwise return an empty group without
  // complaint.
  if (count == 0) in_.failAt(countAt, "definition group has no definitions");
  const std::optional<std::int32_t> outer = memberLimit_;
  // The limit is set before the first member is read, so references may point forward: in a group
  // of 3, member 0 can name member 2. The earlier limit is put back once the members are done.
  memberLimit_ = count;
  std::vector<ir::CoreDefinitionPtr> out;
  reserveFor(out, count);
  for (std::int32_t k = 0; k < count; ++k) out.push_back(numberedDefinition());
  memberLimit_ = outer;
  return out;
}

}  // namespace detail

namespace {

// Decodes the whole of `bytes` as the one production `read` takes from the
// decoder; `what` names it when bytes are left after it.
template <class Read>
auto decodeWhole(std::span<const std::uint8_t> bytes, std::string_view what, Read read) {
  // The decoder works on the reader and the cache, so both are declared before it and destroyed
  // after it. The cache lasts for one call, which means repeated types are shared within a single
  // input and not between calls.
  CanonicalReader reader(bytes);
  detail::TypeCache types;
  detail::Decoder decoder(reader, types);
  auto decoded = read(decoder);
  // Checked after the production succeeds: a valid encoding followed by extra bytes is refused
  // rather than cut short.
  reader.expectEnd(what);
  return decoded;
}

}  // namespace

std::vector<ir::CoreDefinitionPtr> CoreDecoder::decodeGroup(std::span<const std::uint8_t> bytes) {
  return decodeWhole(bytes, "the definition group", [](detail::Decoder& decoder) { return decoder.group(); });
}

// Decodes a definition on its own, outside group(), so no group size is set as the upper bound for
// its recursive member indexes.
ir::CoreDefinitionPtr CoreDecoder::decodeDefinition(std::span<const std::uint8_t> bytes) {
  return decodeWhole(bytes, "the definition", [](detail::Decoder& decoder) { return decoder.numberedDefinition(); });
}

ir::CoreTypePtr CoreDecoder::decodeType(std::span<const std::uint8_t> bytes) {
  return decodeWhole(bytes, "the type", [](detail::Decoder& decoder) { return decoder.type(); });
}

ids::DefinitionReferencePtr CoreDecoder::decodeReference(std::span<const std::uint8_t> bytes) {
  return decodeWhole(bytes, "the reference", [](detail::Decoder& decoder) { return decoder.reference(); });
}

}  // namespace vesk::core::encoding
