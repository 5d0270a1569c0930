#include "runtime/core/ir/iteration.hpp"

#include <utility>

#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

namespace {

std::size_t iterationSeed(CoreIteration::Kind kind) noexcept { return detail::kindSeed(0x40, kind); }

}  // namespace

bool CoreIteration::operator==(const CoreIteration& other) const {
  if (this == &other) return true;
  if (kind_ != other.kind_ || hash_ != other.hash_) return false;
  switch (kind_) {
    case Kind::BUILTIN:
      return static_cast<const Builtin&>(*this).intrinsic() == static_cast<const Builtin&>(other).intrinsic();
    case Kind::INTERFACE: {
      const auto& a = static_cast<const Interface&>(*this);
      const auto& b = static_cast<const Interface&>(other);
      return sameValue(a.iteratorRequirement(), b.iteratorRequirement()) &&
             sameValue(a.hasNextRequirement(), b.hasNextRequirement()) &&
             sameValue(a.nextRequirement(), b.nextRequirement());
    }
  }
  detail::unknownCase("CoreIteration");
}

std::string_view enumName(CoreIteration::Kind value) noexcept {
  switch (value) {
    case CoreIteration::Kind::BUILTIN: return "BUILTIN";
    case CoreIteration::Kind::INTERFACE: return "INTERFACE";
  }
  return "?";
}

CoreIteration::Builtin::Builtin(abi::IntrinsicId intrinsic) : CoreIteration(Kind::BUILTIN), intrinsic_(intrinsic) {
  setHash(hashAll(iterationSeed(Kind::BUILTIN), intrinsic_));
}

std::string CoreIteration::Builtin::toString() const {
  return RecordText("Builtin").field("intrinsic", intrinsic_).str();
}

CoreIteration::Interface::Interface(ids::DefinitionReferencePtr iteratorRequirement,
                                    ids::DefinitionReferencePtr hasNextRequirement,
                                    ids::DefinitionReferencePtr nextRequirement)
    : CoreIteration(Kind::INTERFACE),
      iteratorRequirement_(detail::required(std::move(iteratorRequirement), "iteratorRequirement")),
      hasNextRequirement_(detail::required(std::move(hasNextRequirement), "hasNextRequirement")),
      nextRequirement_(detail::required(std::move(nextRequirement), "nextRequirement")) {
  setHash(hashAll(iterationSeed(Kind::INTERFACE), iteratorRequirement_, hasNextRequirement_, nextRequirement_));
}

std::string CoreIteration::Interface::toString() const {
  return RecordText("Interface")
      .field("iteratorRequirement", iteratorRequirement_)
      .field("hasNextRequirement", hasNextRequirement_)
      .field("nextRequirement", nextRequirement_)
      .str();
}

}  // namespace vesk::core::ir
