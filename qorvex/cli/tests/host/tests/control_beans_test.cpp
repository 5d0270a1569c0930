// The control interface's bean definitions and the check program's generated
// application stubs of its controller, called directly as the framework and
// the bridge would: the method table's lookup and its bounds, and the
// controller stub's refusal of arguments of another class.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qorvex/cli/host/cli_management_beans.hpp"
#include "qorvex/runtime/web/application_context.hpp"
#include "qorvex_cli_control_program_shells.hpp"
#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/runner/generated_links.hpp"

namespace qorvex::cli::host {
namespace {

namespace classes = vesk::core::execution::host_classes;
using vesk::core::execution::HostClassPtr;
using vesk::core::execution::HostValue;

// Member name -> identity text of the manifest's members of `type`.
std::map<std::string, std::string> manifestMembers(const std::string& type) {
  std::ifstream in(QORVEX_CLI_SHELL_MANIFEST);
  std::map<std::string, std::string> members;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "type") {
      std::string kind;
      std::string name;
      words >> kind >> name;
      inside = name == type;
    } else if (inside && keyword == "method") {
      std::string identity;
      std::string name;
      words >> identity >> name;
      members[name] = identity;
    }
  }
  return members;
}

template <class Action>
std::string outcome(Action&& action) {
  try {
    action();
    return "ok";
  } catch (const vesk::core::Failure& failure) {
    return failure.toString();
  }
}

TEST(CliManagementBeans, TheTwoDefinitionsAndTheMethodTable) {
  const auto definitions = cliManagementBeanDefinitions();
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions[0]->beanType()->typeName(), "qorvex.cli.CliManagementService");
  EXPECT_EQ(definitions[1]->beanType()->typeName(), "qorvex.cli.CliManagementController");
  for (const auto& definition : definitions) {
    EXPECT_TRUE(definition->isSingleton());
    EXPECT_TRUE(definition->isEnabled());
  }

  const auto controller = cliManagementControllerDefinition();
  const std::vector<std::string> names = {"call",    "command", "create", "delete", "docs",   "logout", "logs",  "mcp",
                                          "metrics", "proxies", "quick",  "start",  "status", "stop",   "update"};
  ASSERT_EQ(controller->methods().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(controller->methods()[i].name, names[i]) << i;

  const HostClassPtr text = classes::string();
  const HostClassPtr integer = classes::primitive('I');
  struct Lookup {
    std::string name;
    std::vector<HostClassPtr> types;
    int row;  // -1 for none
  };
  const std::vector<Lookup> lookups = {
      {"call", {text, text, text}, 0},
      {"command", {integer, text, text}, 1},
      {"delete", {integer, text}, 3},
      {"quick", {integer, text}, 10},
      {"update", {integer, text, text}, 14},
      {"status", {text}, 12},
      {"delete", {text, text}, -1},
      {"delete", {integer}, -1},
      {"status", {}, -1},
      {"restart", {integer, text}, -1},
      {"update", {integer, text, integer}, -1},
  };
  for (const Lookup& lookup : lookups) {
    const auto* found = controller->findMethod(lookup.name, lookup.types);
    const int row = found ? static_cast<int>(found - controller->methods().data()) : -1;
    EXPECT_EQ(row, lookup.row) << lookup.name;
  }

  auto bean = std::make_shared<vesk::shells::qorvex_cli::CliManagementController>(
      vesk::bridge::JavaApplicationBridge::SuperCall{});
  const std::vector<HostValue> none;
  EXPECT_EQ(outcome([&] { controller->dispatch(*bean, 15, none); }),
            "java.lang.IndexOutOfBoundsException: Unknown executable method index: 15");
  // Arguments are cast to the table's classes before the controller is called.
  const std::vector<HostValue> textId = {HostValue("3"), HostValue("Bearer t")};
  EXPECT_EQ(outcome([&] { controller->dispatch(*bean, 3, textId); }),
            "java.lang.ClassCastException: class java.lang.String cannot be cast to class java.lang.Integer");
  const std::vector<HostValue> wideId = {HostValue(std::int64_t{1} << 40), HostValue("Bearer t")};
  EXPECT_EQ(outcome([&] { controller->dispatch(*bean, 3, wideId); }),
            "java.lang.IllegalArgumentException: Integer argument out of range: 1099511627776");
  const std::vector<HostValue> numberAuth = {HostValue(std::int32_t{3}), HostValue(std::int32_t{4})};
  EXPECT_EQ(outcome([&] { controller->dispatch(*bean, 3, numberAuth); }),
            "java.lang.ClassCastException: class java.lang.Integer cannot be cast to class java.lang.String");
  EXPECT_EQ(outcome([&] { controller->dispatch(*bean, 4, textId); }),
            "java.lang.IllegalArgumentException: Method docs takes 1 arguments, not 2");
}

TEST(CliManagementBeans, TheControllerStubRefusesAnIdOfAnotherClass) {
  auto runtime = std::dynamic_pointer_cast<vesk::binding::JvmJarBindingRuntime>(
      vesk::runner::generatedLinkTables()->closedWorld());
  ASSERT_TRUE(runtime);
  const auto calls = runtime->applicationCalls();
  const auto members = manifestMembers("qorvex.cli.CliManagementController");
  ASSERT_EQ(members.size(), 15u);
  const auto found = calls.find(members.at("delete"));
  ASSERT_NE(found, calls.end());
  const auto& remove = *found->second;

  auto bean = std::make_shared<vesk::shells::qorvex_cli::CliManagementController>(
      vesk::bridge::JavaApplicationBridge::SuperCall{});
  const HostValue receiver{vesk::core::execution::HostObjectPtr(bean)};
  const std::vector<HostValue> longId = {receiver, HostValue(std::int64_t{3}), HostValue("Bearer t")};
  EXPECT_EQ(outcome([&] { (void)remove.invoke(longId); }),
            "java.lang.ClassCastException: class java.lang.Long cannot be cast to class java.lang.Integer");
  const std::vector<HostValue> nullId = {receiver, HostValue(), HostValue("Bearer t")};
  EXPECT_EQ(outcome([&] { (void)remove.invoke(nullId); }), "java.lang.NullPointerException");
  runtime->close();
}

}  // namespace
}  // namespace qorvex::cli::host
