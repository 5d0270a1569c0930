/*
 * Maps each run-time error code to its enumerator name and to its user-visible text through two
 * parallel switches, and implements the guest frame's hash and text along with the constructor of
 * the exception that carries code, position and frames out of a run.
 */
#include "runtime/core/execution/error_codes.hpp"

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::execution {

std::string_view enumName(RuntimeErrorCode value) noexcept {
  switch (value) {
    case RuntimeErrorCode::INDEX_OUT_OF_BOUNDS: return "INDEX_OUT_OF_BOUNDS";
    case RuntimeErrorCode::MISSING_MAP_KEY: return "MISSING_MAP_KEY";
    case RuntimeErrorCode::EMPTY_COLLECTION: return "EMPTY_COLLECTION";
    case RuntimeErrorCode::DIVISION_BY_ZERO: return "DIVISION_BY_ZERO";
    case RuntimeErrorCode::CANCELLED: return "CANCELLED";
    case RuntimeErrorCode::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
    case RuntimeErrorCode::UNCAUGHT_EXCEPTION: return "UNCAUGHT_EXCEPTION";
    case RuntimeErrorCode::JAR_BINDING: return "JAR_BINDING";
    case RuntimeErrorCode::JAVA_MIGRATION_REQUIRED: return "JAVA_MIGRATION_REQUIRED";
  }
  // Reached only by a value outside the enumerators, such as 9 cast to the type; with no default
  // label, compilers can warn when a new enumerator lacks a case.
  return "?";
}

// The texts are spelled out rather than computed, so reordering the enumerators cannot change what
// users see: INDEX_OUT_OF_BOUNDS has value 0 but gives "VESK-RUNTIME-0001".
std::string_view code(RuntimeErrorCode value) noexcept {
  switch (value) {
    case RuntimeErrorCode::INDEX_OUT_OF_BOUNDS: return "VESK-RUNTIME-0001";
    case RuntimeErrorCode::MISSING_MAP_KEY: return "VESK-RUNTIME-0002";
    case RuntimeErrorCode::EMPTY_COLLECTION: return "VESK-RUNTIME-0003";
    case RuntimeErrorCode::DIVISION_BY_ZERO: return "VESK-RUNTIME-0004";
    case RuntimeErrorCode::CANCELLED: return "VESK-RUNTIME-0005";
    case RuntimeErrorCode::INVALID_ARGUMENT: return "VESK-RUNTIME-0006";
    case RuntimeErrorCode::UNCAUGHT_EXCEPTION: return "VESK-RUNTIME-0007";
    case RuntimeErrorCode::JAR_BINDING: return "VESK-RUNTIME-0008";
    case RuntimeErrorCode::JAVA_MIGRATION_REQUIRED: return "VESK-RUNTIME-0009";
  }
  return "?";
}

// Must cover no field that the defaulted operator== ignores, or equal frames could hash
// differently; both use the same four.
std::size_t GuestStackFrame::hash() const noexcept { return hashAll(name_, uri_, line_, column_); }

std::string GuestStackFrame::toString() const {
  return RecordText("GuestStackFrame")
      .field("name", name_)
      .field("uri", uri_)
      .field("line", line_)
      .field("column", column_)
      .str();
}

// Message and cause go to the base; position and frames are stored as given, without checks.
VeskExecutionException::VeskExecutionException(RuntimeErrorCode code, std::optional<std::string> message,
                                               source::Uri uri, std::int32_t line, std::int32_t column,
                                               std::vector<GuestStackFrame> frames, FailurePtr cause)
    : FailureKind(std::move(message), std::move(cause)),
      code_(code),
      uri_(std::move(uri)),
      line_(line),
      column_(column),
      guestFrames_(std::move(frames)) {}

}  // namespace vesk::core::execution
