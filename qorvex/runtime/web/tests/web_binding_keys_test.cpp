// The host-call keys of the web framework's binding modules, as vesk-bindgen
// makes them from their declaration files: each module's members with their
// kinds, owners and descriptors, and one module hash per module.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"

namespace qorvex::runtime::web {
namespace {

namespace bindgen = vesk::compiler::bindgen;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in.good()) << path;
  return text.str();
}

// Field `index` (from 0) of a key's seven ":"-separated fields.
std::string keyField(const std::string& key, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = key.find(':', start) + 1;
  return key.substr(start, key.find(':', start) - start);
}

using Call = std::tuple<std::string, std::string, std::string, std::string>;  // kind, owner, member, descriptor

TEST(WebBindingKeys, EachModuleDeclaresTheFrameworkMembersItsGuestCodeCalls) {
  const std::string root = QORVEX_WEB_BINDINGS;
  const std::string platform = QORVEX_PLATFORM_BINDINGS;
  struct Module {
    std::vector<std::string> files;
    std::set<Call> calls;
  };
  const std::vector<Module> modules = {
      {{"micronaut_inject/micronaut_inject_context.bindings"},
       {{"instance_method", "io.micronaut.context.LifeCycle", "close", "()V"},
        {"instance_method", "io.micronaut.context.BeanLocator", "getBean", "(Ljava/lang/Class;)Ljava/lang/Object;"},
        {"instance_method", "io.micronaut.context.BeanContext", "inject", "(Ljava/lang/Object;)Ljava/lang/Object;"},
        {"static_method", "io.micronaut.context.ApplicationContext", "run",
         "()Lio/micronaut/context/ApplicationContext;"},
        {"static_method", "io.micronaut.context.ApplicationContext", "run",
         "(Ljava/util/Map;[Ljava/lang/String;)Lio/micronaut/context/ApplicationContext;"},
        {"array_constructor", "[Ljava/lang/String;", "<array>", "(I)[Ljava/lang/String;"},
        {"array_length", "[Ljava/lang/String;", "length", "()I"},
        {"array_get", "[Ljava/lang/String;", "get", "(I)Ljava/lang/String;"},
        {"array_set", "[Ljava/lang/String;", "set", "(ILjava/lang/String;)V"}}},
      {{"micronaut_runtime/micronaut_runtime_context.bindings",
        "micronaut_runtime/micronaut_runtime_application.bindings",
        "micronaut_runtime/micronaut_runtime_server.bindings"},
       {// The injection view's member again, under this module's key.
        {"instance_method", "io.micronaut.context.LifeCycle", "close", "()V"},
        {"instance_method", "io.micronaut.runtime.server.EmbeddedServer", "getPort", "()I"},
        {"instance_method", "io.micronaut.runtime.server.EmbeddedServer", "isServer", "()Z"},
        {"instance_method", "io.micronaut.runtime.server.EmbeddedServer", "getURI", "()Ljava/net/URI;"},
        {"instance_method", "io.micronaut.runtime.server.EmbeddedServer", "getHost", "()Ljava/lang/String;"},
        {"instance_method", "java.net.URI", "toString", "()Ljava/lang/String;"}}},
      {{"micronaut_http/micronaut_http_response.bindings"},
       {{"static_method", "io.micronaut.http.HttpResponse", "ok", "()Lio/micronaut/http/MutableHttpResponse;"},
        {"static_method", "io.micronaut.http.HttpResponse", "unauthorized",
         "()Lio/micronaut/http/MutableHttpResponse;"},
        {"static_method", "io.micronaut.http.HttpResponse", "ok",
         "(Ljava/lang/Object;)Lio/micronaut/http/MutableHttpResponse;"}}},
  };
  std::vector<bindgen::DeclarationSource> sources;
  for (const char* name : {"util.bindings", "lang.bindings", "io.bindings", "concurrent.bindings"}) {
    sources.push_back({name, fileText(platform + "/" + name)});
  }
  for (const Module& module : modules) {
    for (const std::string& file : module.files) sources.push_back({file, fileText(root + "/" + file)});
  }
  const std::vector<bindgen::DeclarationFile> files = bindgen::parseDeclarationSet(sources);
  auto parsed = [&](const std::string& name) -> const bindgen::DeclarationFile& {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (sources[i].name == name) return files[i];
    }
    throw std::logic_error("no file " + name);
  };
  std::set<std::string> allHashes;
  for (const Module& module : modules) {
    std::set<Call> found;
    std::set<std::string> hashes;
    for (const std::string& file : module.files) {
      for (const auto& call : bindgen::generateGuestModule(parsed(file)).calls) {
        found.emplace(call.kind, call.owner, call.member, call.descriptor);
        hashes.insert(keyField(call.key, 1));
      }
    }
    EXPECT_EQ(found, module.calls) << module.files.front();
    EXPECT_EQ(hashes.size(), 1u) << module.files.front();
    allHashes.insert(hashes.begin(), hashes.end());
  }
  EXPECT_EQ(allHashes.size(), modules.size());
}

}  // namespace
}  // namespace qorvex::runtime::web
