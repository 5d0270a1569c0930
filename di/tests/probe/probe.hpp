#pragma once
// The container checks' bean: a singleton of every application context of
// the check program (the program's bean definitions are defined here), which
// remembers the properties of its context and counts the closes of the beans.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "qorvex/runtime/web/application_context.hpp"

namespace di::tests {

class Probe final : public qorvex::runtime::web::LifeCycle {
 public:
  static const vesk::core::execution::HostClassPtr& javaClass();
  vesk::core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit Probe(std::string properties) : properties_(std::move(properties)) {}

  // "key=value (class)" for each property of the context, in order, joined by ", ".
  std::optional<std::string> properties() const { return properties_; }
  void close() override { ++closed(); }
  // How often a context has closed a probe in this run.
  static std::int32_t closes() { return closed().load(); }

 private:
  static std::atomic<std::int32_t>& closed();
  std::string properties_;
};

}  // namespace di::tests
