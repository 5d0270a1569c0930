#pragma once
// Constructor checks shared by the records: required components and the
// copying of list, set and map components.

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace vesk::core {

// A required reference component: absent fails with a null-pointer failure
// whose message is the component's name.
template <class T>
const std::shared_ptr<T>& requireNonNull(const std::shared_ptr<T>& value, std::string_view component) {
  if (!value) throw NullPointerFailure(std::string(component));
  return value;
}

template <class T>
std::shared_ptr<T> requireNonNull(std::shared_ptr<T>&& value, std::string_view component) {
  if (!value) throw NullPointerFailure(std::string(component));
  return std::move(value);
}

// A list component whose elements are all present; an absent element fails
// with the copy's own null-pointer failure, which carries no message.
template <class T>
void requireNonNullElements(const std::vector<std::shared_ptr<T>>& values) {
  for (const auto& value : values) {
    if (!value) throw NullPointerFailure();
  }
}

// Copies a list component, checked as requireNonNullElements checks it.
template <class T>
std::vector<std::shared_ptr<T>> copyElements(std::vector<std::shared_ptr<T>> values) {
  requireNonNullElements(values);
  return values;
}

template <class K, class V, class C>
std::map<K, std::shared_ptr<V>, C> copyElements(std::map<K, std::shared_ptr<V>, C> values) {
  for (const auto& entry : values) {
    if (!entry.second) throw NullPointerFailure();
  }
  return values;
}

// Node indexes of bodies are never negative.
inline void checkNodeIndex(int nodeIndex) {
  if (nodeIndex < 0) throw InvalidArgumentFailure("node index must not be negative");
}

}  // namespace vesk::core
