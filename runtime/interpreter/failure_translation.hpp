#pragma once
// Turning a guest failure that escapes the run into the execution failure the
// launcher reports: error code, message, the source position where the failure
// arose and one guest stack frame per interpreter frame it passed through,
// innermost first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/source/uri.hpp"
#include "runtime/interpreter/source_map.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter {

// One element of the interpreter's stack trace of a guest failure, recorded
// while the failure unwinds through a guest call.
class GuestTraceElement {
 public:
  // `location`: the node at which the frame was executing (the raising node in
  // the innermost frame, the call node in the others), or nullptr. `root`: the
  // root node of the frame's call target when it has a place in the prepared
  // tree, else nullptr. `rootName`: the root's name ("main"); roots made at run
  // time have none.
  GuestTraceElement(const values::RuntimeLocation* location, const values::RuntimeLocation* root,
                    std::optional<std::string> rootName)
      : location_(location), root_(root), rootName_(std::move(rootName)) {}

  const values::RuntimeLocation* location() const noexcept { return location_; }
  const values::RuntimeLocation* root() const noexcept { return root_; }
  const std::optional<std::string>& rootName() const noexcept { return rootName_; }

 private:
  const values::RuntimeLocation* location_;
  const values::RuntimeLocation* root_;
  std::optional<std::string> rootName_;
};

// Innermost frame first.
using GuestStackTrace = std::vector<GuestTraceElement>;

class TruffleExecutionBackend {
 public:
  class GuestLocation;

  // The name of the one frame reported for a failure without a stack trace.
  static constexpr const char* kAnonymousFrame = "<guest>";

  // The position of a node. A node of the prepared tree is looked up in the
  // source map when there is one. A node the map does not know, an absent node
  // and an absent map give the unknown location: a position that cannot be
  // found must never replace the failure being reported.
  static GuestLocation location(const values::RuntimeLocation* node, const RuntimeSourceMap* map);

  // The execution failure for a guest failure and the stack trace it recorded.
  // `cause` is the failure to report as the cause; when absent, the guest
  // failure itself.
  static core::execution::VeskExecutionException translate(const values::VeskGuestException& failure,
                                                           const GuestStackTrace& trace, const RuntimeSourceMap* map,
                                                           core::FailurePtr cause = nullptr);
};

class TruffleExecutionBackend::GuestLocation {
 public:
  GuestLocation(core::source::Uri uri, std::int32_t line, std::int32_t column, bool known)
      : uri_(std::move(uri)), line_(line), column_(column), known_(known) {}

  // ("vesk:unknown", 0, 0, false)
  static GuestLocation unknown();

  const core::source::Uri& uri() const noexcept { return uri_; }
  std::int32_t line() const noexcept { return line_; }
  std::int32_t column() const noexcept { return column_; }
  bool known() const noexcept { return known_; }

  bool operator==(const GuestLocation&) const = default;
  std::size_t hash() const noexcept;
  // "GuestLocation[uri=..., line=..., column=..., known=...]"
  std::string toString() const;

 private:
  core::source::Uri uri_;
  std::int32_t line_;
  std::int32_t column_;
  bool known_;
};

}  // namespace vesk::interpreter
