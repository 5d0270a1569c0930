/*
 * Indexes the declared host calls by key, then looks up the reachable keys in sorted order,
 * copying the matches and gathering the misses into one failure.
 */
#include "compiler/bindgen/linked_calls.hpp"

#include <map>
#include <set>

#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::bindgen {

std::vector<HostCall> linkedCalls(const std::vector<GuestModule>& modules, const std::vector<std::string>& reachable) {
  std::map<std::string, const HostCall*> declared;
  for (const auto& module : modules) {
    for (const auto& call : module.calls) {
      // A repeated key keeps its first declaration; later ones are only compared on ownership,
      // even when the key is not reachable.
      auto [at, fresh] = declared.emplace(call.key, &call);
      if (!fresh && at->second->borrowed != call.borrowed) {
        throw core::InvalidArgumentFailure("host-call key " + call.key + " is declared both borrowed and owned");
      }
    }
  }
  // The set also drops repeats, which would shift later stub numbers: b, a, b links a as 0 and b
  // as 1.
  const std::set<std::string> keys(reachable.begin(), reachable.end());
  std::vector<HostCall> linked;
  std::string missing;
  for (const std::string& key : keys) {
    auto found = declared.find(key);
    if (found == declared.end()) {
      missing +=
          (missing.empty() ? "" : "\n") + ("reachable host-call key " + key + " is declared by no binding module");
    } else {
      linked.push_back(*found->second);
    }
  }
  if (!missing.empty()) throw core::InvalidArgumentFailure(missing);
  return linked;
}

}  // namespace vesk::compiler::bindgen
