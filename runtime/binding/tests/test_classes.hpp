#pragma once
// The host classes of the binding runtime's tests: a counter class, a
// closable handle, two enumerations, an application shell, an array of
// counters and three callback interfaces, in one registry, and the
// linked-class table that maps the guest views of some of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/binding/linked_classes.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::binding::testing {

struct Classes {
  core::execution::HostClassPtr closeable;   // java.io.Closeable
  core::execution::HostClassPtr counter;     // test.Counter
  core::execution::HostClassPtr handle;      // test.Handle, closable
  core::execution::HostClassPtr color;       // test.Color: RED, GREEN
  core::execution::HostClassPtr shade;       // test.Shade: an enumeration no guest enum maps
  core::execution::HostClassPtr shell;       // qorvex.cli.LocalProxies, an application shell
  core::execution::HostClassPtr counters;    // [Ltest.Counter;
  core::execution::HostClassPtr runnable;    // java.lang.Runnable
  core::execution::HostClassPtr consumer;    // java.util.function.Consumer
  core::execution::HostClassPtr comparator;  // java.util.Comparator
  core::execution::ClassRegistryPtr registry;
};

const Classes& classes();

class Counter final : public core::execution::HostObject {
 public:
  core::execution::HostClassPtr hostClass() const override { return classes().counter; }
  std::int32_t total = 0;
};

class Handle final : public core::execution::HostObject {
 public:
  core::execution::HostClassPtr hostClass() const override { return classes().handle; }
  bool closed = false;
};

class CounterArray final : public core::execution::HostObject {
 public:
  core::execution::HostClassPtr hostClass() const override { return classes().counters; }
  std::vector<std::shared_ptr<Counter>> elements;
};

// Guest views of the test tables (module "test", version 1).
core::execution::JarBindingClassReferencePtr counterView();
core::execution::JarBindingClassReferencePtr closeableView();
core::execution::JarBindingClassReference::Nominal colorView();

LinkedJavaClasses linkedClasses();

inline core::execution::HostValue object(core::execution::HostObjectPtr value) {
  return core::execution::HostValue(std::move(value));
}

// The refusal `body` raises; a test failure when it raises none.
template <class Body>
core::execution::JarBindingRuntimeException refusal(Body&& body) {
  try {
    body();
  } catch (const core::execution::JarBindingRuntimeException& failure) {
    return failure;
  }
  ADD_FAILURE() << "no JarBindingRuntimeException";
  return core::execution::JarBindingRuntimeException(core::execution::RuntimeErrorCode::JAR_BINDING, "none");
}

}  // namespace vesk::binding::testing
