// Aggregates: classes, values and annotation types.

#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/ir/definition.hpp"

namespace vesk::core::ir {

// Stores the components, checks the parent and the field layout, and computes the hash last. A
// failure on the way throws, so no aggregate exists with a bad layout.
CoreDefinition::Aggregate::Aggregate(CoreNominalTypeKey nominalType, CoreAggregateKind kind,
                                     CoreValueCategory valueCategory, std::vector<CoreTypeParameter> typeParameters,
                                     std::optional<CoreTypePtr> parentType, std::int32_t fieldCount,
                                     std::vector<CoreField> fields, std::vector<CoreMethodDispatch> dispatch,
                                     std::vector<ids::DefinitionReferencePtr> constructors,
                                     std::vector<CoreConformance> conformances)
    : CoreDefinition(kKind),
      nominalType_(std::move(nominalType)),
      aggregateKind_(kind),
      valueCategory_(valueCategory),
      typeParameters_(requireTypeParameters(std::move(typeParameters), 0)),
      fieldCount_(fieldCount) {
  // An empty optional means there is no parent. An optional that holds a null pointer is a
  // different thing and is refused.
  if (parentType && !*parentType) throw NullPointerFailure("parentType");
  parentType_ = std::move(parentType);
  fields_ = std::move(fields);
  dispatch_ = std::move(dispatch);
  constructors_ = copyElements(std::move(constructors));
  conformances_ = std::move(conformances);
  // The declared fields take the last slots of the instance, in order.
  const std::int64_t first = static_cast<std::int64_t>(fieldCount_) - static_cast<std::int64_t>(fields_.size());
  // With fieldCount 5 and two declared fields, first is 3 and the ordinals must be 3 and 4. With
  // fieldCount 1 and two fields it is -1, which fails here. The 64-bit arithmetic keeps the
  // subtraction from overflowing. Without declared fields, any count from zero up passes.
  if (first < 0) throw InvalidArgumentFailure("aggregate fields must be dense and ordered");
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    if (fields_[k].ordinal() != first + static_cast<std::int64_t>(k)) {
      throw InvalidArgumentFailure("aggregate fields must be dense and ordered");
    }
  }
  // Must follow the assignments above, because it reads the members; the parameters have been
  // moved from by now. It covers the components that sameDefinition() compares, so a new component
  // belongs in both.
  setHash(hashAll(kKind, nominalType_, aggregateKind_, valueCategory_, typeParameters_, parentType_, fieldCount_,
                  fields_, dispatch_, constructors_, conformances_));
}

CoreTypePtr CoreDefinition::Aggregate::selfType(ids::DefinitionReferencePtr self) const {
  // The qualified name is needed: this method hides the base class's function of the same name,
  // which takes the parameter count and value category as well.
  return CoreDefinition::selfType(std::move(self), typeParameters_.size(), valueCategory_);
}

// The cast is unchecked, so the caller must already know that other is an Aggregate. The parent
// type and constructors are held through pointers and go through sameValue(), since == on shared
// pointers compares addresses.
bool CoreDefinition::Aggregate::sameDefinition(const CoreDefinition& other) const {
  const auto& that = static_cast<const Aggregate&>(other);
  return nominalType_ == that.nominalType_ && aggregateKind_ == that.aggregateKind_ &&
         valueCategory_ == that.valueCategory_ && typeParameters_ == that.typeParameters_ &&
         sameValue(parentType_, that.parentType_) && fieldCount_ == that.fieldCount_ && fields_ == that.fields_ &&
         dispatch_ == that.dispatch_ && sameValue(constructors_, that.constructors_) &&
         conformances_ == that.conformances_;
}

// Fields appear in the order of the constructor's parameters. The one labelled "kind" is the
// aggregate kind, not the definition kind that enters the hash.
std::string CoreDefinition::Aggregate::toString() const {
  return RecordText("Aggregate")
      .field("nominalType", nominalType_)
      .field("kind", aggregateKind_)
      .field("valueCategory", valueCategory_)
      .field("typeParameters", typeParameters_)
      .field("parentType", parentType_)
      .field("fieldCount", fieldCount_)
      .field("fields", fields_)
      .field("dispatch", dispatch_)
      .field("constructors", constructors_)
      .field("conformances", conformances_)
      .str();
}

}  // namespace vesk::core::ir
