#include "runtime/core/ir/local.hpp"

#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::ir {

CoreLocal::CoreLocal(std::int32_t index, CoreTypePtr type, Kind kind) : index_(index), kind_(kind) {
  if (index < 0) throw InvalidArgumentFailure("local index must not be negative");
  type_ = requireNonNull(std::move(type), "type");
}

bool CoreLocal::operator==(const CoreLocal& other) const {
  return index_ == other.index_ && *type_ == *other.type_ && kind_ == other.kind_;
}

std::size_t CoreLocal::hash() const noexcept { return hashAll(index_, type_->hash(), kind_); }

std::string CoreLocal::toString() const {
  return RecordText("CoreLocal").field("index", index_).field("type", type_).field("kind", kind_).str();
}

std::string_view enumName(CoreLocal::Kind value) {
  switch (value) {
    case CoreLocal::Kind::RECEIVER: return "RECEIVER";
    case CoreLocal::Kind::CAPTURE: return "CAPTURE";
    case CoreLocal::Kind::PARAMETER: return "PARAMETER";
    case CoreLocal::Kind::REIFIED_TYPE: return "REIFIED_TYPE";
    case CoreLocal::Kind::VARIABLE: return "VARIABLE";
    case CoreLocal::Kind::ITERATOR: return "ITERATOR";
  }
  throw NoMatchingCaseFailure("unknown CoreLocal.Kind case");
}

std::optional<CoreLocal::Kind> parseCoreLocalKind(std::string_view name) {
  for (CoreLocal::Kind kind : CoreLocal::kKinds) {
    if (enumName(kind) == name) return kind;
  }
  return std::nullopt;
}

}  // namespace vesk::core::ir
