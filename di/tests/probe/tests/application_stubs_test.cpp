// The container program's generated application stubs called directly, as
// the bridge would call them: the container's three members, and the five
// members of the embedded server's binding interface, which no host class
// implements, so that every call of them fails.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qorvex/runtime/web/embedded_server.hpp"
#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/runner/generated_links.hpp"

namespace di::tests {
namespace {

using vesk::core::execution::HostValue;

// Member name -> identity text of the manifest's members of `type`.
std::map<std::string, std::string> manifestMembers(const std::string& type) {
  std::ifstream in(DI_SHELL_MANIFEST);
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
    } else if (inside && (keyword == "method" || keyword == "abstract" || keyword == "default")) {
      std::string identity;
      std::string name;
      words >> identity >> name;
      members[name] = identity;
    }
  }
  return members;
}

// "ok", or the failure's text.
std::string outcome(const vesk::core::execution::JavaDirectCall& stub, const std::vector<HostValue>& arguments) {
  try {
    (void)stub.invoke(arguments);
    return "ok";
  } catch (const vesk::core::Failure& failure) {
    return failure.toString();
  }
}

TEST(ContainerStubs, TheContainersMembersAndTheEmbeddedServersFailingOnes) {
  auto runtime = std::dynamic_pointer_cast<vesk::binding::JvmJarBindingRuntime>(
      vesk::runner::generatedLinkTables()->closedWorld());
  ASSERT_TRUE(runtime);
  const auto calls = runtime->applicationCalls();
  auto stub = [&](const std::string& identity) -> const vesk::core::execution::JavaDirectCall& {
    auto found = calls.find(identity);
    if (found == calls.end()) throw std::logic_error("no stub " + identity);
    return *found->second;
  };

  const auto container = manifestMembers("di.Container");
  ASSERT_EQ(container.size(), 3u);
  for (const char* name : {"close", "get", "inject"}) EXPECT_TRUE(calls.contains(container.at(name))) << name;
  // A receiver of another class is refused before anything is called.
  EXPECT_EQ(outcome(stub(container.at("get")), {HostValue("not a container")}),
            "java.lang.ClassCastException: class java.lang.String cannot be cast to class di.Container");

  const auto server = manifestMembers("micronaut.runtime.runtime.server.EmbeddedServer");
  ASSERT_EQ(server.size(), 5u);
  auto real = std::make_shared<qorvex::runtime::web::LoopbackEmbeddedServer>(
      qorvex::runtime::web::ServerSettings{}, [] { return qorvex::runtime::web::RequestHandler{}; });
  for (const char* name : {"close", "getHost", "getPort", "getURI", "isServer"}) {
    const auto& call = stub(server.at(name));
    EXPECT_EQ(outcome(call, {HostValue()}), "java.lang.NullPointerException") << name;
    EXPECT_EQ(outcome(call, {HostValue(vesk::core::execution::HostObjectPtr(real))}),
              "java.lang.ClassCastException: class qorvex.runtime.web.LoopbackEmbeddedServer cannot be cast to "
              "class micronaut.runtime.runtime.server.EmbeddedServer")
        << name;
  }
  runtime->close();
}

}  // namespace
}  // namespace di::tests
