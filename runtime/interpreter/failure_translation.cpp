/*
 * Turns a guest failure and its recorded trace into the failure reported outside the run.
 * translate places the failure itself first, then each trace element, and passes the error code
 * and message through unchanged. Both kinds of place come from location, which answers the unknown
 * place when there is no map, no node or no entry, so a gap in the map still leaves a full report.
 */
#include "runtime/interpreter/failure_translation.hpp"

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::interpreter {

TruffleExecutionBackend::GuestLocation TruffleExecutionBackend::GuestLocation::unknown() {
  return GuestLocation(core::source::Uri("vesk:unknown"), 0, 0, false);
}

std::size_t TruffleExecutionBackend::GuestLocation::hash() const noexcept {
  return core::hashAll(uri_, line_, column_, known_);
}

std::string TruffleExecutionBackend::GuestLocation::toString() const {
  return core::RecordText("GuestLocation")
      .field("uri", uri_)
      .field("line", line_)
      .field("column", column_)
      .field("known", known_)
      .str();
}

TruffleExecutionBackend::GuestLocation TruffleExecutionBackend::location(const values::RuntimeLocation* node,
                                                                         const RuntimeSourceMap* map) {
  if (map != nullptr && node != nullptr) {
    if (const auto* place = map->find(node->occurrence(), node->nodeIndex())) {
      return GuestLocation(place->uri(), place->line(), place->column(), true);
    }
  }
  return GuestLocation::unknown();
}

core::execution::VeskExecutionException TruffleExecutionBackend::translate(const values::VeskGuestException& failure,
                                                                           const GuestStackTrace& trace,
                                                                           const RuntimeSourceMap* map,
                                                                           core::FailurePtr cause) {
  GuestLocation failurePlace = location(failure.location(), map);
  std::vector<core::execution::GuestStackFrame> frames;
  frames.reserve(trace.empty() ? 1 : trace.size());
  for (const auto& element : trace) {
    // The element's own node wins over its root, and the root is used only when that node is
    // absent. If the chosen node has no place in the map, the frame borrows the failure's own
    // place, which may itself be unknown.
    const values::RuntimeLocation* node = element.location() != nullptr ? element.location() : element.root();
    GuestLocation where = location(node, map);
    const GuestLocation& place = where.known() ? where : failurePlace;
    // A root without a name keeps the empty name; frames are values, never absent.
    frames.emplace_back(element.rootName().value_or(std::string()), place.uri(), place.line(), place.column());
  }
  // An empty trace still gives one frame, which is why the reserve above asks for at least 1.
  if (frames.empty()) {
    frames.emplace_back(kAnonymousFrame, failurePlace.uri(), failurePlace.line(), failurePlace.column());
  }
  // The failure arrives by reference, so a copy is made for the result to keep as its cause.
  if (!cause) cause = failure.clone();
  return core::execution::VeskExecutionException(failure.code(), failure.message(), failurePlace.uri(),
                                                 failurePlace.line(), failurePlace.column(), std::move(frames),
                                                 std::move(cause));
}

}  // namespace vesk::interpreter
