#pragma once
// Small programs for the factory tests, written in core IR: classes with
// parents, fields and constructors that store their parameters into the
// fields of the same names, enums and interfaces, under any module
// coordinate (the standard library's is "std", version 1), and a run state to
// make values in.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/guest_value_factory.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"

namespace vesk::bridge::testing {

using namespace vesk::interpreter::testing;  // NOLINT(google-build-using-namespace)

struct ConstructorSpec {
  std::vector<std::string> parameters = {};                          // each stored into the field of its name
  std::set<std::int32_t> defaulted = {};                             // stored only when provided
  std::vector<std::pair<std::string, std::int32_t>> constants = {};  // stored always
};

struct ClassSpec {
  std::string packageName;
  std::string name;
  std::vector<std::pair<std::string, CoreTypePtr>> fields;  // own fields
  std::vector<ConstructorSpec> constructors;
  std::optional<DefinitionId> parent = std::nullopt;
  std::int32_t typeParameters = 0;
  ir::CoreValueCategory category = ir::CoreValueCategory::IDENTITY;
  std::string module = "std";
};

class ProgramFixture {
 public:
  // Adds a class; answers its id.
  DefinitionId addClass(const ClassSpec& spec);
  DefinitionId addEnum(const std::string& packageName, const std::string& name, std::vector<std::string> variants,
                       const std::string& module = "std");
  DefinitionId addInterface(const std::string& packageName, const std::string& name);

  // The type of a class, enum or interface added here.
  CoreTypePtr typeOf(const DefinitionId& id) const { return types_.at(id); }

  // Prepares the program (with a `main` that does nothing) and its factory.
  void prepare(GuestValues::Providers providers = {});
  const GuestValues& values() const { return *values_; }
  const std::shared_ptr<const GuestValues>& sharedValues() const { return values_; }
  // A run of the prepared program, holding its execution lock; closed with the fixture.
  const interpreter::ExecutionState& state();

  ~ProgramFixture();

 private:
  struct Layout {
    std::vector<std::pair<std::string, DefinitionId>> fields;  // layout order: (name, declaring class)
    std::map<std::string, CoreTypePtr> types;
  };
  IrProgram ir_;
  std::map<DefinitionId, Layout> layouts_;
  std::map<DefinitionId, CoreTypePtr> types_;
  interpreter::ProgramAnnotationRuntime::Layouts constructorLayouts_;
  std::shared_ptr<const GuestValues> values_;
  std::shared_ptr<const interpreter::ExecutableProgram> program_;
  std::shared_ptr<const interpreter::ExecutionState> state_;
};

// The text form of the failure `body` raises, or "no failure".
std::string failureOf(const std::function<void()>& body);

}  // namespace vesk::bridge::testing
