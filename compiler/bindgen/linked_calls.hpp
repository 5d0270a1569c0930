#pragma once
// The host calls a program links: every host-call key the compiled program can
// reach (veskc --host-call-keys), each declared by one of the binding
// modules, in ascending order of the key text (byte order; keys are ASCII).
// A call's position in that order is the number of its stub, so a key's stub
// is found from the key alone and the numbering changes only with the set of
// linked keys.

#include <string>
#include <vector>

#include "compiler/bindgen/guest_module.hpp"

namespace vesk::compiler::bindgen {

// Fails with InvalidArgumentFailure naming every reachable key that no module
// declares ("reachable host-call key K is declared by no binding module", one
// line each, in key order), or a key that two declarations give different
// ownership ("host-call key K is declared both borrowed and owned").
std::vector<HostCall> linkedCalls(const std::vector<GuestModule>& modules, const std::vector<std::string>& reachable);

}  // namespace vesk::compiler::bindgen
