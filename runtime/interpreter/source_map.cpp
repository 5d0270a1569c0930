/*
 * Finds the source position of a prepared node in two steps: the definition occurrence selects an
 * entry, then the node index selects a position within it. The throwing and the null-returning
 * lookup refuse the same inputs and differ only in how they say so.
 */
#include "runtime/interpreter/source_map.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::interpreter {

std::size_t RuntimeSourceMap::Location::hash() const noexcept { return core::hashAll(uri_, line_, column_); }

std::string RuntimeSourceMap::Location::toString() const {
  return core::RecordText("Location").field("uri", uri_).field("line", line_).field("column", column_).str();
}

// With entries for nodes 0 and 3, index 3 gives its own position and index 1 gives the root's.
const RuntimeSourceMap::Location& RuntimeSourceMap::Occurrence::at(std::int32_t nodeIndex) const noexcept {
  auto node = nodes_.find(nodeIndex);
  return node != nodes_.end() ? node->second : root_;
}

std::size_t RuntimeSourceMap::Occurrence::hash() const noexcept { return core::hashAll(root_, nodes_); }

std::string RuntimeSourceMap::Occurrence::toString() const {
  return core::RecordText("Occurrence").field("root", root_).field("nodes", nodes_).str();
}

RuntimeSourceMap::RuntimeSourceMap(Occurrences occurrences) : occurrences_(std::move(occurrences)) {}

const RuntimeSourceMap::Location& RuntimeSourceMap::location(const core::ids::DefinitionOccurrenceId& occurrence,
                                                             std::int32_t nodeIndex) const {
  // Tested here because the occurrence would answer an unknown negative index with its root
  // position and hide the mistake.
  if (nodeIndex < 0) throw core::InvalidArgumentFailure("node index must not be negative");
  auto entry = occurrences_.find(occurrence);
  if (entry == occurrences_.end()) throw core::InvalidArgumentFailure("definition occurrence is absent");
  return entry->second.at(nodeIndex);
}

const RuntimeSourceMap::Location* RuntimeSourceMap::find(const core::ids::DefinitionOccurrenceId& occurrence,
                                                         std::int32_t nodeIndex) const noexcept {
  if (nodeIndex < 0) return nullptr;
  auto entry = occurrences_.find(occurrence);
  if (entry == occurrences_.end()) return nullptr;
  // Points into this map's own storage, so it must not outlive the source map.
  return &entry->second.at(nodeIndex);
}

}  // namespace vesk::interpreter
