#pragma once
// The encoder behind CoreCodec; shared by the definition and body halves of
// the grammar. Not part of the public interface.

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/encoding/core_codec.hpp"

namespace vesk::core::encoding::detail {

class Encoder {
 public:
  Encoder(CanonicalWriter& writer, const LinkMapper& links) : out_(writer), links_(links ? &links : nullptr) {}
  // `links` is null for the identity.
  Encoder(CanonicalWriter& writer, const LinkMapper* links) : out_(writer), links_(links) {}

  CanonicalWriter& out() noexcept { return out_; }

  // Remember where each type was written, so that a type object met again is
  // copied rather than walked: programs share their type objects widely, and
  // walking them is mostly waiting for memory. Only without a link mapper,
  // whose answers could differ between two calls.
  void rememberTypes();

  // Definitions and their parts.
  void definition(const ir::CoreDefinitionPtr& definition);
  void type(const ir::CoreTypePtr& type);
  void types(const std::vector<ir::CoreTypePtr>& types);
  void optionalType(const std::optional<ir::CoreTypePtr>& type);
  void typeParameters(const std::vector<ir::CoreTypeParameter>& parameters);
  void reference(const ids::CoreDefinitionLinkPtr& link);
  void conformance(const ir::CoreConformance& conformance);
  void runtimeType(const ir::CoreRuntimeType& runtimeType);
  void runtimeTypes(const std::vector<ir::CoreRuntimeType>& runtimeTypes);
  // A field's or a parameter's interceptors: each the symbol "interceptor",
  // the annotation reference, then its values as annotation values.
  void interceptors(const std::vector<ir::CoreInterceptor>& interceptors);
  // A callable's list, which must be empty.
  void noInterceptors(const std::vector<ir::CoreInterceptor>& interceptors);
  // One annotation value: its type, then its content.
  void annotationValue(const ir::CoreAnnotationValue& value);

  // Bodies.
  void block(const ir::CoreBlockPtr& block);
  void statement(const ir::CoreStatementPtr& statement);
  void expression(const ir::CoreExpressionPtr& expression);
  void expression(const ir::CoreExpression& expression);
  void element(const ir::CoreCollectionElementPtr& element);
  void pattern(const ir::CorePatternPtr& pattern);
  void literal(const ir::CoreLiteralValue& value);

  // The sort keys, through the same mapper.
  std::vector<std::uint8_t> referenceKey(const ids::CoreDefinitionLinkPtr& link) const;
  std::vector<std::uint8_t> typeKey(const ir::CoreTypePtr& type) const;

 private:
  void symbol(std::string_view ascii) { out_.writeKnownTag(ascii); }
  void count(std::size_t size);
  void witnesses(const std::vector<ir::CoreWitness>& witnesses);
  void field(const ir::CoreField& field);
  void fields(const std::vector<ir::CoreField>& fields);
  void nominal(const ir::CoreNominalTypeKey& key);
  void arguments(const std::vector<ir::CoreArgument>& arguments);
  void optionalExpression(const ir::CoreExpressionPtr& expression);
  void iteration(const ir::CoreIterationPtr& iteration);
  void fieldReference(const ir::CoreFieldReference& field);

  void aggregate(const ir::CoreDefinition::Aggregate& aggregate);
  void callable(const ir::CoreDefinition::Callable& callable);

  struct TypeSlot {
    const ir::CoreType* type = nullptr;
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  static constexpr std::size_t kTypeSlots = 512;

  void writeType(const ir::CoreType& type);

  CanonicalWriter& out_;
  const LinkMapper* links_;
  std::unique_ptr<TypeSlot[]> typeSlots_;
};

[[noreturn]] void absentComponent(const char* component);

// Fails with a null-pointer failure naming `component` when `value` is absent.
template <class T>
const T& present(const std::shared_ptr<T>& value, const char* component) {
  if (!value) [[unlikely]]
    absentComponent(component);
  return *value;
}

}  // namespace vesk::core::encoding::detail
