#pragma once
// The contract every generated binding stub keeps, walked over a program's
// linked calls as the host would call them: each stub is called with a null
// argument array, one element short, a wrong element class, a null
// primitive, a null receiver and extra elements, and must fail with the
// host's failure and text. The values a walk hands the stubs come from the
// program's own StubValues, so any program's tables can be walked.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/binding/linked_calls.hpp"
#include "runtime/core/execution/host_call_value.hpp"

namespace vesk::runner::contract {

class StubValues {
 public:
  virtual ~StubValues() = default;
  // A value of the declared type that the member accepts.
  virtual core::execution::HostValue good(const binding::JavaTypePtr& type) const = 0;
  // A value of another class than the declared one, with that class's name.
  virtual std::pair<core::execution::HostValue, std::string> wrong(const binding::JavaTypePtr& type) const = 0;
  // Whether the walk calls the member with good arguments and compares that
  // call with one given extra elements (a call that ends the run's toolkit
  // or starts it again is walked for its refusals only).
  virtual bool callsMember(const binding::LinkedCallEntry&) const { return true; }
};

// "ok", or the failure's host type and message.
std::string outcomeOf(const binding::LinkedCallEntry& entry, std::span<const core::execution::HostValue> arguments);

// Every breach of the contract by the calls, one line each ("KEY: what was
// expected, what came"); none when all keep it.
std::vector<std::string> contractBreaches(const binding::LinkedCalls& calls, const StubValues& values);

}  // namespace vesk::runner::contract
