#pragma once
// The source map of the prepared node tree: for every definition occurrence,
// the source position of the occurrence itself and of each of its nodes by
// node index. Built once with the prepared program; never changed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/source/uri.hpp"

namespace vesk::interpreter {

class RuntimeSourceMap {
 public:
  class Location;
  class Occurrence;
  using Occurrences = std::unordered_map<core::ids::DefinitionOccurrenceId, Occurrence>;

  explicit RuntimeSourceMap(Occurrences occurrences);
  RuntimeSourceMap(const RuntimeSourceMap&) = delete;
  RuntimeSourceMap& operator=(const RuntimeSourceMap&) = delete;

  const Occurrences& occurrences() const noexcept { return occurrences_; }

  // The location of one node: the occurrence's entry for `nodeIndex`, else the
  // occurrence's own location. Fails with an invalid-argument failure "node
  // index must not be negative" or "definition occurrence is absent".
  const Location& location(const core::ids::DefinitionOccurrenceId& occurrence, std::int32_t nodeIndex) const;
  // The same lookup answering nullptr where `location` fails.
  const Location* find(const core::ids::DefinitionOccurrenceId& occurrence, std::int32_t nodeIndex) const noexcept;

 private:
  Occurrences occurrences_;
};

// A position in a guest source: its URI ("stdlib:/std/...", "bootstrap:/module.vesk"
// or an absolute "file:" URI), 1-based line and column.
class RuntimeSourceMap::Location {
 public:
  Location(core::source::Uri uri, std::int32_t line, std::int32_t column)
      : uri_(std::move(uri)), line_(line), column_(column) {}

  const core::source::Uri& uri() const noexcept { return uri_; }
  std::int32_t line() const noexcept { return line_; }
  std::int32_t column() const noexcept { return column_; }

  bool operator==(const Location&) const = default;
  std::size_t hash() const noexcept;
  // "Location[uri=..., line=..., column=...]"
  std::string toString() const;

 private:
  core::source::Uri uri_;
  std::int32_t line_;
  std::int32_t column_;
};

// The positions of one definition occurrence: its own, the answer for every
// node index without an entry, and those of its nodes.
class RuntimeSourceMap::Occurrence {
 public:
  Occurrence(Location root, std::map<std::int32_t, Location> nodes)
      : root_(std::move(root)), nodes_(std::move(nodes)) {}

  const Location& root() const noexcept { return root_; }
  const std::map<std::int32_t, Location>& nodes() const noexcept { return nodes_; }
  const Location& at(std::int32_t nodeIndex) const noexcept;

  bool operator==(const Occurrence&) const = default;
  std::size_t hash() const noexcept;
  // "Occurrence[root=Location[...], nodes={0=Location[...], ...}]"
  std::string toString() const;

 private:
  Location root_;
  std::map<std::int32_t, Location> nodes_;
};

}  // namespace vesk::interpreter
