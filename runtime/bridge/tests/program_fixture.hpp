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

// A method: local 0 the receiver, then the parameters. `body` gets the
// class's own type and the layout ordinal and owner of a field by name.
struct FieldSlot {
  std::int32_t ordinal;
  DefinitionReferencePtr owner;
};
struct MethodSpec {
  std::string name;
  std::vector<std::pair<std::string, CoreTypePtr>> parameters;
  CoreTypePtr returnType;
  std::function<std::vector<CoreStatementPtr>(const CoreTypePtr& self,
                                              const std::function<FieldSlot(const std::string&)>& slot)>
      body;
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
  std::vector<MethodSpec> methods = {};
};

class ProgramFixture {
 public:
  // Adds a class; answers its id.
  DefinitionId addClass(const ClassSpec& spec);
  DefinitionId addEnum(const std::string& packageName, const std::string& name, std::vector<std::string> variants,
                       const std::string& module = "std");
  DefinitionId addInterface(const std::string& packageName, const std::string& name);

  // The program id of a method added with its class (members after the
  // constructors, in order).
  DefinitionId methodOf(const DefinitionId& type, const std::string& name) const { return methods_.at({type, name}); }
  // The program id of the constructor `index` of a class.
  static DefinitionId constructorOf(const DefinitionId& type, std::int32_t index) {
    return DefinitionId(type.group(), index + 1);
  }
  // The runtime identity text of a member or type, as shells name it.
  std::string identityOf(const DefinitionId& id) const;
  const std::shared_ptr<const interpreter::PreparedProgram>& prepared() const { return prepared_; }
  // Replaces the run's execution context (before the first state()).
  void setContext(std::shared_ptr<const core::execution::ExecutionContext> context) { context_ = std::move(context); }
  // The setup's bridge installer (before prepare()).
  void setBridge(std::shared_ptr<const interpreter::BridgeInstaller> bridge) { bridge_ = std::move(bridge); }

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
  std::map<std::pair<DefinitionId, std::string>, DefinitionId> methods_;
  std::shared_ptr<const interpreter::PreparedProgram> prepared_;
  std::shared_ptr<const core::execution::ExecutionContext> context_;
  std::shared_ptr<const interpreter::BridgeInstaller> bridge_;
  std::shared_ptr<const GuestValues> values_;
  std::shared_ptr<const interpreter::ExecutableProgram> program_;
  std::shared_ptr<const interpreter::ExecutionState> state_;
};

// The text form of the failure `body` raises, or "no failure".
std::string failureOf(const std::function<void()>& body);

}  // namespace vesk::bridge::testing
