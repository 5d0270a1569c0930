// The keys of the application's own views of the web framework's life
// cycles and server (qorvex/cli/bindings): its server's start, and one close
// for every view of the runtime module, the injection view's apart.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"

namespace {

namespace bindgen = vesk::compiler::bindgen;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in.good()) << path;
  return text.str();
}

TEST(ApplicationBindingKeys, TheServersStartAndOneCloseForEveryRuntimeView) {
  const std::string web = QORVEX_WEB_BINDINGS;
  const std::string cli = QORVEX_CLI_BINDINGS;
  const std::vector<std::string> application = {cli + "/micronaut_context.bindings",
                                                cli + "/micronaut_runtime.bindings", cli + "/managed_server.bindings"};
  std::vector<bindgen::DeclarationSource> sources;
  for (const std::string& path :
       {web + "/micronaut_inject/micronaut_inject_context.bindings",
        web + "/micronaut_runtime/micronaut_runtime_context.bindings",
        web + "/micronaut_runtime/micronaut_runtime_application.bindings",
        web + "/micronaut_runtime/micronaut_runtime_server.bindings", application[0], application[1], application[2]}) {
    sources.push_back({path, fileText(path)});
  }
  for (const char* name : {"util.bindings", "lang.bindings", "io.bindings", "concurrent.bindings"}) {
    const std::string path = std::string(QORVEX_PLATFORM_BINDINGS) + "/" + name;
    sources.push_back({path, fileText(path)});
  }
  const std::vector<bindgen::DeclarationFile> files = bindgen::parseDeclarationSet(sources);

  // Per file: its close keys with how many declarations give each, and its
  // other calls.
  std::map<std::string, int> injectionCloses;
  std::map<std::string, int> runtimeCloses;
  std::set<std::string> applicationCalls;
  std::string start;
  for (std::size_t i = 0; i < 7; ++i) {
    for (const auto& call : bindgen::generateGuestModule(files[i]).calls) {
      if (call.member == "close") {
        EXPECT_EQ(call.owner, "io.micronaut.context.LifeCycle");
        ++(i == 0 ? injectionCloses : runtimeCloses)[call.key];
      }
      if (i >= 4) applicationCalls.insert(call.key);
      if (call.member == "start") {
        EXPECT_EQ(i, 6u) << "start is the application server's alone";
        EXPECT_EQ(call.owner, "io.micronaut.context.ApplicationContextLifeCycle");
        EXPECT_EQ(call.descriptor, "()Lio/micronaut/context/ApplicationContextLifeCycle;");
        EXPECT_EQ(call.signature, "()qorvex.cli.ManagedServer?");
        start = call.key;
      }
    }
  }
  ASSERT_EQ(runtimeCloses.size(), 1u);
  EXPECT_EQ(runtimeCloses.begin()->second, 8);
  ASSERT_EQ(injectionCloses.size(), 1u);
  EXPECT_EQ(injectionCloses.begin()->second, 3);
  EXPECT_NE(injectionCloses.begin()->first, runtimeCloses.begin()->first);
  const std::string runtimeHash = bindgen::moduleHash("micronaut.runtime", 1);
  EXPECT_NE(runtimeCloses.begin()->first.find(runtimeHash), std::string::npos);
  EXPECT_NE(start.find(runtimeHash), std::string::npos);
  EXPECT_EQ(applicationCalls, (std::set<std::string>{start, runtimeCloses.begin()->first}));
  // The application's views are its own module's guest types.
  for (std::size_t i = 4; i < 7; ++i) EXPECT_EQ(files[i].guestModuleName(), "qorvex.cli") << files[i].name;
}

}  // namespace
