/*
 * Turns one table row into a LinkedCall, leaving the row unchanged.
 */
#include "runtime/binding/linked_calls.hpp"

#include "runtime/binding/adapters.hpp"

namespace vesk::binding {

LinkedCall link(const LinkedCallEntry& entry) {
  const JavaBindingCallable& declaration = entry.declaration;
  // The same text LinkedCall builds as its description, handed to each adapter lookup so that a
  // refusal can name the member.
  const std::string member = declaration.owner + "." + declaration.name + declaration.descriptor;
  std::vector<ArgumentAdapterPtr> parameters;
  parameters.reserve(declaration.parameters.size());
  for (const auto& parameter : declaration.parameters) parameters.push_back(argumentAdapter(parameter, member));
  return LinkedCall(declaration, std::move(parameters), resultAdapter(declaration.returnType, member), entry.target);
}

}  // namespace vesk::binding
