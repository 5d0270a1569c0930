/*
 * Encodes the core model as canonical tokens: definitions, types, references, annotations and
 * conformances. The CoreCodec functions are thin entries that set up a detail::Encoder over a
 * writer and an optional link mapper; the encoder then walks the model recursively and appends as
 * it goes. Lists whose order carries no meaning are sorted by the encoded bytes of a key, so equal
 * content gives equal bytes, while other lists keep their order. The whole-definition and
 * whole-group encoders also turn on a table of types already written, which must happen before the
 * walk starts.
 */
#include "runtime/core/encoding/core_codec.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

#include "runtime/core/encoding/encoder_internal.hpp"

namespace vesk::core::encoding {

// Orders by unsigned bytes, then by length: {7F} comes before {80}, and {01, 02} before {01, 02,
// 00}. The result is exactly -1, 0 or 1. Without common bytes memcmp is skipped, as an empty span
// may have a null data pointer.
int compareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  if (common != 0) {
    const int order = std::memcmp(a.data(), b.data(), common);  // compares as unsigned char
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace detail {

void absentComponent(const char* component) { throw NullPointerFailure(component); }

namespace {

// The positions of `items` in the order of their keys; equal keys keep their
// list order.
template <class T, class KeyOf>
std::vector<std::size_t> sortedPositions(const std::vector<T>& items, KeyOf keyOf) {
  std::vector<std::vector<std::uint8_t>> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.push_back(keyOf(item));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compareKeys(keys[a], keys[b]) < 0; });
  return order;
}

}  // namespace

// Writes the length that precedes a list as an int32. Sizes up to 2147483647 pass; a larger one
// would turn negative in the cast, and the reader refuses negative counts.
void Encoder::count(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw InvalidArgumentFailure("list is too long for the canonical encoding");
  }
  out_.writeInt(static_cast<std::int32_t>(size));
}

// Encodes into a writer of its own but with the same mapper, so elements are sorted by their links
// as mapped, which is how they are written. A mapper must therefore give the same answer each time
// for the same link, or the sorted order would not match the bytes.
std::vector<std::uint8_t> Encoder::referenceKey(const ids::CoreDefinitionLinkPtr& link) const {
  CanonicalWriter writer;
  Encoder(writer, links_).reference(link);
  return writer.takeBytes();
}

// Works as referenceKey does, for a whole type. The separate encoder is needed because offsets
// remembered by this one refer to its own output.
std::vector<std::uint8_t> Encoder::typeKey(const ir::CoreTypePtr& type) const {
  CanonicalWriter writer;
  Encoder(writer, links_).type(type);
  return writer.takeBytes();
}

// Writes a link after passing it through the mapper, if there is one. Null is refused both before
// and after mapping. A pending link may come in as long as the mapper turns it into an external or
// recursive one.
void Encoder::reference(const ids::CoreDefinitionLinkPtr& link) {
  if (!link) throw NullPointerFailure("reference");
  // Owns the mapped link until the function returns; `mapped` is a plain pointer and would dangle
  // without it.
  ids::CoreDefinitionLinkPtr mappedLink;
  const ids::CoreDefinitionLink* mapped = link.get();
  if (links_) {
    mappedLink = (*links_)(link);
    if (!mappedLink) throw NullPointerFailure("reference");
    mapped = mappedLink.get();
  }
  switch (mapped->kind()) {
    case ids::CoreDefinitionLink::Kind::EXTERNAL: {
      const auto& definition = static_cast<const ids::DefinitionReference::External&>(*mapped).definition();
      // An external definition is named by the hash of its group and its position there, so the
      // reference does not depend on any name.
      symbol("external-definition");
      out_.writeBytes(definition.group().hash().bytes());
      out_.writeInt(definition.member());
      return;
    }
    case ids::CoreDefinitionLink::Kind::RECURSIVE_MEMBER:
      symbol("recursive-member");
      // Only the index is written, so the bytes mean something only within the group whose members
      // it counts. Reordering the group changes them.
      out_.writeInt(static_cast<const ids::DefinitionReference::RecursiveMember&>(*mapped).memberIndex());
      return;
    case ids::CoreDefinitionLink::Kind::PENDING:
      throw IllegalStateFailure("pending definition reference cannot be encoded");
  }
  throw NoMatchingCaseFailure("unknown CoreDefinitionLink case");
}

// With a mapper the table stays off: each occurrence of a type is written out in full and its
// links go through the mapper again. The new slots start out empty, so no type matches one yet.
void Encoder::rememberTypes() {
  if (!links_) typeSlots_ = std::make_unique<TypeSlot[]>(kTypeSlots);
}

// Writes a type, or copies its earlier bytes when the same object was written before. The table is
// keyed by address, so equal types in different objects are each encoded in full, and the types
// must stay alive and unchanged while the encoder is in use.
void Encoder::type(const ir::CoreTypePtr& typePtr) {
  const ir::CoreType& type = present(typePtr, "type");
  if (!typeSlots_) {
    writeType(type);
    return;
  }
  // The low four address bits are dropped because alignment makes them much alike. Different types
  // may share a slot; the full address is compared next, so a collision only costs a fresh
  // encoding.
  TypeSlot& slot = typeSlots_[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % kTypeSlots];
  if (slot.type == &type) {
    out_.repeat(slot.offset, slot.length);
    return;
  }
  // Offsets are kept instead of pointers because the buffer may move as it grows. A type written
  // from byte 40 to byte 65 is stored as offset 40, length 25, and its next occurrence copies
  // those 25 bytes.
  const std::size_t start = out_.size();
  writeType(type);
  // Nested types may have taken the slot meanwhile; the outer type wins.
  slot = TypeSlot{&type, start, out_.size() - start};
}

// Each case starts with a symbol that names it, which tells a decoder what follows. Nested types
// go back through type(), so they can be found in the table as well.
void Encoder::writeType(const ir::CoreType& type) {
  switch (type.kind()) {
    case ir::CoreType::Kind::DECLARED: {
      const auto& declared = static_cast<const ir::CoreType::Declared&>(type);
      symbol("declared-type");
      const ir::CoreTypeConstructor& head = present(declared.constructor(), "constructor");
      switch (head.kind()) {
        case ir::CoreTypeConstructor::Kind::BUILTIN:
          symbol("builtin-type");
          out_.writeString(static_cast<const ir::CoreTypeConstructor::Builtin&>(head).id().value());
          break;
        case ir::CoreTypeConstructor::Kind::USER:
          symbol("user-type");
          reference(static_cast<const ir::CoreTypeConstructor::User&>(head).definition());
          break;
        default: throw NoMatchingCaseFailure("unknown CoreTypeConstructor case");
      }
      // Category and nullability are written by constant name, so renaming a constant changes the
      // bytes while reordering the constants does not.
      symbol(enumName(declared.category()));
      symbol(enumName(declared.nullability()));
      types(declared.arguments());
      return;
    }
    case ir::CoreType::Kind::FUNCTION: {
      const auto& function = static_cast<const ir::CoreType::Function&>(type);
      symbol("function-type");
      symbol(enumName(function.nullability()));
      // The parameter `type` hides the member function of that name, hence the explicit this.
      this->type(function.returnType());
      types(function.parameterTypes());
      return;
    }
    case ir::CoreType::Kind::PARAMETER: {
      const auto& parameter = static_cast<const ir::CoreType::Parameter&>(type);
      symbol("type-parameter");
      out_.writeInt(parameter.index());
      symbol(enumName(parameter.nullability()));
      return;
    }
    case ir::CoreType::Kind::REFERENCE:
      symbol("reference-type");
      this->type(static_cast<const ir::CoreType::Reference&>(type).target());
      return;
    case ir::CoreType::Kind::SPECIAL:
      symbol("special-type");
      symbol(enumName(static_cast<const ir::CoreType::Special&>(type).specialKind()));
      return;
  }
  throw NoMatchingCaseFailure("unknown CoreType case");
}

void Encoder::types(const std::vector<ir::CoreTypePtr>& list) {
  count(list.size());
  for (const auto& item : list) type(item);
}

// The boolean is written in both cases, so an absent type still takes two bytes, 02 00, and the
// tokens after it stay in a known place.
void Encoder::optionalType(const std::optional<ir::CoreTypePtr>& value) {
  out_.writeBoolean(value.has_value());
  if (value) type(*value);
}

// A parameter with neither bound nor default takes 5 + 2 + 2 = 9 bytes. The entries carry no
// symbol of their own; the count and the fixed layout are enough to separate them.
void Encoder::typeParameters(const std::vector<ir::CoreTypeParameter>& parameters) {
  count(parameters.size());
  for (const auto& parameter : parameters) {
    out_.writeInt(parameter.index());
    optionalType(parameter.upperBound());
    optionalType(parameter.defaultType());
  }
}

// Interceptors keep their list order, as do their values, so swapping two of them gives a
// different encoding.
void Encoder::interceptors(const std::vector<ir::CoreInterceptor>& list) {
  count(list.size());
  for (const ir::CoreInterceptor& interceptor : list) {
    symbol("interceptor");
    reference(interceptor.annotation());
    count(interceptor.values().size());
    for (const auto& value : interceptor.values()) annotationValue(value);
  }
}

void Encoder::noInterceptors(const std::vector<ir::CoreInterceptor>& list) {
  // Call interception has no production.
  if (!list.empty()) throw UnsupportedOperationFailure("callable interceptors have no canonical encoding");
  // The empty list still writes its zero count, since the layout of a callable has a place for it.
  out_.writeInt(0);
}

// Writes the type of the value first, then a symbol for the kind of content, then the content.
// Lists recurse, so each item carries its own type too.
void Encoder::annotationValue(const ir::CoreAnnotationValue& value) {
  using V = ir::CoreAnnotationValue;
  using R = ir::CoreAnnotationReference;
  type(value.type());
  const V::Content& content = *value.value();
  switch (content.kind()) {
    case V::Content::Kind::LITERAL: {
      symbol("literal");
      const auto& scalar = static_cast<const V::Literal&>(content).value();
      // The cases follow the position of the alternatives in the variant, so inserting or moving
      // an alternative means renumbering them here.
      switch (scalar.index()) {
        case 0: out_.writeKnownTag("boolean").writeBoolean(std::get<0>(scalar)); break;
        case 1: out_.writeKnownTag("integer").writeInt(std::get<1>(scalar)); break;
        case 2: out_.writeKnownTag("long").writeLong(std::get<2>(scalar)); break;
        // The bits are written, not the number: 1.0f goes out as the int32 3F800000. Zero and
        // negative zero therefore differ, and NaN payloads survive.
        case 3: out_.writeKnownTag("float").writeInt(std::bit_cast<std::int32_t>(std::get<3>(scalar))); break;
        case 4: out_.writeKnownTag("double").writeLong(std::bit_cast<std::int64_t>(std::get<4>(scalar))); break;
        case 5: out_.writeKnownTag("string").writeString(std::get<5>(scalar)); break;
        default: throw NoMatchingCaseFailure("unknown annotation literal case");
      }
      return;
    }
    case V::Content::Kind::LIST_VALUE: {
      symbol("list-value");
      const auto& items = static_cast<const V::ListValue&>(content).values();
      count(items.size());
      for (const auto& item : items) annotationValue(item);
      return;
    }
    case V::Content::Kind::NULL_VALUE: symbol("null-value"); return;
    case V::Content::Kind::CLASS_REFERENCE:
      symbol("class-reference");
      type(static_cast<const R::ClassReference&>(content).reflectedType());
      return;
    case V::Content::Kind::CALLABLE_REFERENCE: {
      const auto& callable = static_cast<const R::CallableReference&>(content);
      symbol("callable-reference");
      // The two lists of runtime types follow each other, each with its own count, so one may be
      // empty without being mistaken for the other.
      reference(callable.callable());
      runtimeTypes(callable.receiverTypeArguments());
      runtimeTypes(callable.reifiedArguments());
      out_.writeBoolean(callable.isVirtual());
      return;
    }
    case V::Content::Kind::FIELD_REFERENCE: {
      const auto& field = static_cast<const R::FieldReference&>(content);
      symbol("field-reference");
      out_.writeInt(field.ordinal());
      type(field.ownerType());
      type(field.valueType());
      return;
    }
    case V::Content::Kind::ENUM_REFERENCE: {
      const auto& variant = static_cast<const R::EnumReference&>(content);
      symbol("enum-reference");
      type(variant.enumType());
      out_.writeString(variant.variantKey());
      return;
    }
  }
  throw NoMatchingCaseFailure("unknown CoreAnnotationValue.Content case");
}

// The template comes first, then the captures as pairs of type parameter index and local index, 10
// bytes a pair, in list order.
void Encoder::runtimeType(const ir::CoreRuntimeType& runtimeType) {
  type(runtimeType.templateType());
  count(runtimeType.captures().size());
  for (const auto& capture : runtimeType.captures()) {
    out_.writeInt(capture.typeParameterIndex());
    out_.writeInt(capture.localIndex());
  }
}

void Encoder::runtimeTypes(const std::vector<ir::CoreRuntimeType>& list) {
  count(list.size());
  for (const auto& item : list) runtimeType(item);
}

// The module version, visibility and private source path are part of the key, so types with the
// same name that differ in one of them encode differently.
void Encoder::nominal(const ir::CoreNominalTypeKey& key) {
  symbol("nominal-type");
  out_.writeString(key.module().name());
  out_.writeInt(key.module().version());
  out_.writeString(key.packageName());
  out_.writeString(key.name());
  symbol(enumName(key.visibility()));
  // The flag tells an absent path from a present but empty one.
  out_.writeBoolean(key.privateSourcePath().has_value());
  if (key.privateSourcePath()) out_.writeString(*key.privateSourcePath());
}

// Because the position of the visibility constant is written, reordering that enum changes the
// encoding of fields. In nominal() the visibility goes out by name instead.
void Encoder::field(const ir::CoreField& field) {
  // The visibility is written as the constant's position, not its name.
  out_.writeInt(static_cast<std::int32_t>(field.visibility()));
  out_.writeString(field.name());
  out_.writeInt(field.ordinal());
  type(field.type());
  interceptors(field.interceptors());
  out_.writeBoolean(field.initializer().has_value());
  // Only the target of the initializer is written, as a reference; its body is not embedded in the
  // field.
  if (field.initializer()) reference(present(*field.initializer(), "initializer").target());
}

void Encoder::fields(const std::vector<ir::CoreField>& list) {
  count(list.size());
  for (const auto& item : list) field(item);
}

// Sorts by the encoded requirement, so the order in which witnesses were gathered does not show in
// the bytes. Witnesses with the same requirement key keep their list order, so for those the order
// does show.
void Encoder::witnesses(const std::vector<ir::CoreWitness>& list) {
  const auto order = sortedPositions(list, [&](const ir::CoreWitness& w) { return referenceKey(w.requirement()); });
  count(list.size());
  for (std::size_t position : order) {
    const ir::CoreWitness& witness = list[position];
    reference(witness.requirement());
    const ir::CoreWitnessTarget& target = present(witness.implementation(), "implementation");
    switch (target.kind()) {
      case ir::CoreWitnessTarget::Kind::CALLABLE:
        symbol("callable-witness");
        reference(static_cast<const ir::CoreWitnessTarget::Callable&>(target).definition());
        break;
      case ir::CoreWitnessTarget::Kind::INTRINSIC:
        symbol("intrinsic-witness");
        symbol(enumName(static_cast<const ir::CoreWitnessTarget::Intrinsic&>(target).intrinsic()));
        break;
      default: throw NoMatchingCaseFailure("unknown CoreWitnessTarget case");
    }
  }
}

// Writes no symbol of its own: in an aggregate the count before the list already tells what
// follows.
void Encoder::conformance(const ir::CoreConformance& conformance) {
  type(conformance.interfaceType());
  witnesses(conformance.witnesses());
}

// The order of the writes below is the format, so moving one changes the bytes of each aggregate.
// Dispatch entries and conformances are sorted; fields and constructors keep their list order,
// which is thereby part of what is encoded.
void Encoder::aggregate(const ir::CoreDefinition::Aggregate& aggregate) {
  symbol("aggregate");
  nominal(aggregate.nominalType());
  symbol(enumName(aggregate.aggregateKind()));
  symbol(enumName(aggregate.valueCategory()));
  typeParameters(aggregate.typeParameters());
  optionalType(aggregate.parentType());
  // Written in addition to the count that fields() puts before its list; the two come from
  // separate members and are not compared here.
  out_.writeInt(aggregate.fieldCount());
  fields(aggregate.fields());

  const auto& dispatch = aggregate.dispatch();
  const auto dispatchOrder =
      sortedPositions(dispatch, [&](const ir::CoreMethodDispatch& entry) { return referenceKey(entry.slot()); });
  count(dispatch.size());
  for (std::size_t position : dispatchOrder) {
    reference(dispatch[position].slot());
    reference(dispatch[position].target());
    type(dispatch[position].receiverType());
  }

  count(aggregate.constructors().size());
  // No sorting here, so exchanging two constructors gives different bytes.
  for (const auto& constructor : aggregate.constructors()) reference(constructor);

  const auto& conformances = aggregate.conformances();
  const auto conformanceOrder =
      sortedPositions(conformances, [&](const ir::CoreConformance& c) { return typeKey(c.interfaceType()); });
  count(conformances.size());
  for (std::size_t position : conformanceOrder) conformance(conformances[position]);
}

// Writes the signature, then the locals, then the body. Nothing here is sorted, as captures,
// parameters and locals keep their list order.
void Encoder::callable(const ir::CoreDefinition::Callable& callable) {
  symbol("callable");
  optionalType(callable.receiverType());
  typeParameters(callable.typeParameters());
  types(callable.captureTypes());
  count(callable.captureLocals().size());
  for (std::int32_t local : callable.captureLocals()) out_.writeInt(local);
  count(callable.parameters().size());
  for (const auto& parameter : callable.parameters()) {
    out_.writeString(parameter.name());
    type(parameter.type());
    out_.writeInt(parameter.localIndex());
    interceptors(parameter.interceptors());
  }
  count(callable.reifiedTypeLocals().size());
  for (std::int32_t local : callable.reifiedTypeLocals()) out_.writeInt(local);
  // Fails if the callable has interceptors of its own; those of its parameters were written above
  // and are allowed.
  noInterceptors(callable.interceptors());
  type(callable.returnType());
  count(callable.locals().size());
  for (const auto& local : callable.locals()) {
    // The kind comes before the type.
    out_.writeInt(local.index());
    symbol(enumName(local.kind()));
    type(local.type());
  }
  block(callable.body());
}

// Chooses the layout by kind, and each layout opens with its own symbol. A kind without a case
// falls through to the failure at the end instead of producing bytes.
void Encoder::definition(const ir::CoreDefinitionPtr& definitionPtr) {
  const ir::CoreDefinition& definition = present(definitionPtr, "definition");
  switch (definition.kind()) {
    case ir::CoreDefinition::Kind::CALLABLE:
      callable(static_cast<const ir::CoreDefinition::Callable&>(definition));
      return;
    case ir::CoreDefinition::Kind::AGGREGATE:
      aggregate(static_cast<const ir::CoreDefinition::Aggregate&>(definition));
      return;
    case ir::CoreDefinition::Kind::ENUM: {
      const auto& enumeration = static_cast<const ir::CoreDefinition::Enum&>(definition);
      symbol("enum");
      nominal(enumeration.nominalType());
      typeParameters(enumeration.typeParameters());
      count(enumeration.variants().size());
      // Variants keep their list order, and each is its key followed by a counted list of fields.
      for (const auto& variant : enumeration.variants()) {
        out_.writeString(variant.key());
        fields(variant.fields());
      }
      return;
    }
    case ir::CoreDefinition::Kind::INTERFACE: {
      const auto& interface = static_cast<const ir::CoreDefinition::Interface&>(definition);
      symbol("interface");
      nominal(interface.nominalType());
      typeParameters(interface.typeParameters());
      const auto& parents = interface.directParents();
      // Parents are sorted by the bytes that type() then writes for them. Methods are treated the
      // same way through their references, so both lists come out in ascending byte order.
      const auto parentOrder = sortedPositions(parents, [&](const ir::CoreTypePtr& t) { return typeKey(t); });
      count(parents.size());
      for (std::size_t position : parentOrder) type(parents[position]);
      const auto& methods = interface.declaredMethods();
      const auto methodOrder =
          sortedPositions(methods, [&](const ids::DefinitionReferencePtr& r) { return referenceKey(r); });
      count(methods.size());
      for (std::size_t position : methodOrder) reference(methods[position]);
      return;
    }
    // A signature has parameter types but no parameter names, so it is the same whatever the
    // parameters are called.
    case ir::CoreDefinition::Kind::METHOD_SIGNATURE: {
      const auto& signature = static_cast<const ir::CoreDefinition::MethodSignature&>(definition);
      symbol("method-signature");
      out_.writeString(signature.name());
      type(signature.receiverType());
      typeParameters(signature.typeParameters());
      types(signature.parameterTypes());
      type(signature.returnType());
      return;
    }
    case ir::CoreDefinition::Kind::BUILTIN_CONFORMANCE: {
      const auto& builtin = static_cast<const ir::CoreDefinition::BuiltinConformance&>(definition);
      symbol("builtin-conformance");
      typeParameters(builtin.typeParameters());
      type(builtin.concreteBuiltinType());
      // The concrete type and the interface are both needed, as this definition has no nominal key
      // that would tell it from others.
      type(builtin.interfaceType());
      witnesses(builtin.witnesses());
      return;
    }
  }
  throw NoMatchingCaseFailure("unknown CoreDefinition case");
}

}  // namespace detail

// The writer is local, so a failure halfway leaves no partial bytes behind. The table of types
// must be switched on before the definition is walked, or nothing would be remembered.
std::vector<std::uint8_t> CoreCodec::encodeDefinition(const ir::CoreDefinitionPtr& definition,
                                                      const LinkMapper& links) {
  CanonicalWriter writer(32);
  detail::Encoder encoder(writer, links);
  encoder.rememberTypes();
  encoder.definition(definition);
  return writer.takeBytes();
}

// One encoder serves all the definitions, so without a mapper a type object shared by two members
// is copied for the second. Members are written in the order given, which must already be the one
// their recursive indexes count by.
std::vector<std::uint8_t> CoreCodec::encodeGroup(const std::vector<ir::CoreDefinitionPtr>& definitions,
                                                 const LinkMapper& links) {
  CanonicalWriter writer(32);
  detail::Encoder encoder(writer, links);
  encoder.rememberTypes();
  // The symbol takes 5 + 10 bytes and the count 5, so an empty group is 20 bytes long. A group of
  // one therefore differs from the same definition encoded by encodeDefinition.
  writer.writeKnownTag("core-group");
  if (definitions.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw InvalidArgumentFailure("list is too long for the canonical encoding");
  }
  writer.writeInt(static_cast<std::int32_t>(definitions.size()));
  for (const auto& definition : definitions) encoder.definition(definition);
  return writer.takeBytes();
}

// Appends to the caller's writer. If encoding fails partway, the tokens written up to then stay in
// it. This also holds for the other write functions below, which likewise use an encoder for just
// one call and do not turn on the type table.
void CoreCodec::writeDefinition(CanonicalWriter& writer, const ir::CoreDefinitionPtr& definition,
                                const LinkMapper& links) {
  detail::Encoder(writer, links).definition(definition);
}

void CoreCodec::writeType(CanonicalWriter& writer, const ir::CoreTypePtr& type, const LinkMapper& links) {
  detail::Encoder(writer, links).type(type);
}

// Unlike repeated calls to writeType, this puts the count in front of the types.
void CoreCodec::writeTypes(CanonicalWriter& writer, const std::vector<ir::CoreTypePtr>& types,
                           const LinkMapper& links) {
  detail::Encoder(writer, links).types(types);
}

void CoreCodec::writeTypeParameters(CanonicalWriter& writer, const std::vector<ir::CoreTypeParameter>& typeParameters,
                                    const LinkMapper& links) {
  detail::Encoder(writer, links).typeParameters(typeParameters);
}

void CoreCodec::writeReference(CanonicalWriter& writer, const ids::CoreDefinitionLinkPtr& link,
                               const LinkMapper& links) {
  detail::Encoder(writer, links).reference(link);
}

void CoreCodec::writeConformance(CanonicalWriter& writer, const ir::CoreConformance& conformance,
                                 const LinkMapper& links) {
  detail::Encoder(writer, links).conformance(conformance);
}

void CoreCodec::writeRuntimeType(CanonicalWriter& writer, const ir::CoreRuntimeType& runtimeType,
                                 const LinkMapper& links) {
  detail::Encoder(writer, links).runtimeType(runtimeType);
}

void CoreCodec::writeBlock(CanonicalWriter& writer, const ir::CoreBlockPtr& block, const LinkMapper& links) {
  detail::Encoder(writer, links).block(block);
}

void CoreCodec::writeStatement(CanonicalWriter& writer, const ir::CoreStatementPtr& statement,
                               const LinkMapper& links) {
  detail::Encoder(writer, links).statement(statement);
}

void CoreCodec::writeExpression(CanonicalWriter& writer, const ir::CoreExpressionPtr& expression,
                                const LinkMapper& links) {
  detail::Encoder(writer, links).expression(expression);
}

void CoreCodec::writeCollectionElement(CanonicalWriter& writer, const ir::CoreCollectionElementPtr& element,
                                       const LinkMapper& links) {
  detail::Encoder(writer, links).element(element);
}

void CoreCodec::writePattern(CanonicalWriter& writer, const ir::CorePatternPtr& pattern, const LinkMapper& links) {
  detail::Encoder(writer, links).pattern(pattern);
}

// Returns the bytes that serve as a sort key. As the length of a symbol precedes its text,
// "recursive-member" (16 bytes) sorts before "external-definition" (19 bytes), although its first
// letter comes later. Recursive members then follow their index, since big-endian numbers that are
// not negative compare like their bytes.
std::vector<std::uint8_t> CoreCodec::referenceBytes(const ids::CoreDefinitionLinkPtr& link, const LinkMapper& links) {
  CanonicalWriter writer(32);
  detail::Encoder(writer, links).reference(link);
  return writer.takeBytes();
}

// The key covers the whole type with its arguments and nullability, so two uses of one constructor
// with different arguments have different keys.
std::vector<std::uint8_t> CoreCodec::typeKey(const ir::CoreTypePtr& type, const LinkMapper& links) {
  CanonicalWriter writer(32);
  detail::Encoder(writer, links).type(type);
  return writer.takeBytes();
}

}  // namespace vesk::core::encoding
