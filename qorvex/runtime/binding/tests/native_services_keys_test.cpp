// The host-call keys of the binding module qorvex.runtime, as vesk-bindgen
// makes them from native_services.bindings: one static call per entry point
// of the facade class, one module hash, and signature hashes shared exactly by
// the entry points of one guest signature.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"

namespace qorvex::runtime::binding {
namespace {

using vesk::compiler::bindgen::GuestModule;

GuestModule nativeServicesModule() {
  std::ifstream in(QORVEX_NATIVE_SERVICES_BINDINGS, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in.good()) << QORVEX_NATIVE_SERVICES_BINDINGS;
  return vesk::compiler::bindgen::generateGuestModule(
      vesk::compiler::bindgen::parseDeclarations(text.str(), "native_services.bindings"));
}

// Field `index` (from 0) of a key's seven ":"-separated fields.
std::string keyField(const std::string& key, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = key.find(':', start) + 1;
  return key.substr(start, key.find(':', start) - start);
}

TEST(NativeServicesKeys, AreStaticCallsOfTheFacadeClassWithTheMembersDescriptors) {
  const std::map<std::string, std::string> descriptors{
      {"copyLink", "(Ljava/lang/String;)V"},
      {"copyMcpPrompt", "(Ljava/lang/String;)V"},
      {"copyText", "(Ljava/lang/String;)V"},
      {"controlPort", "()I"},
      {"mcpCall", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/Object;)V"},
      {"loadProxies", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"proxyCreate", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"settings", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"tools", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"saveProxies", "(Ljava/lang/String;Ljava/lang/String;)V"},
      {"auth", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"},
      {"remoteOperation", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"},
      {"attach", "(Ljava/lang/Runnable;Ljava/lang/Runnable;)V"},
      {"close", "()V"},
      {"open", "(Z)Z"},
      {"metrics", "()Ljava/lang/String;"},
      {"remoteRegister", "()Ljava/lang/String;"},
  };
  const GuestModule module = nativeServicesModule();
  std::map<std::string, std::string> found;
  std::set<std::string> moduleHashes;
  for (const auto& call : module.calls) {
    EXPECT_EQ(keyField(call.key, 0), "java-v19");
    EXPECT_EQ(call.kind, "static_method") << call.key;
    EXPECT_EQ(call.owner, "qorvex.runtime.NativeServices") << call.key;
    found[call.member] = call.descriptor;
    moduleHashes.insert(keyField(call.key, 1));
  }
  EXPECT_EQ(found, descriptors);
  EXPECT_EQ(moduleHashes.size(), 1u);
}

TEST(NativeServicesKeys, ShareASignatureHashExactlyAmongOneGuestSignature) {
  const std::set<std::set<std::string>> expected{
      {"copyLink", "copyMcpPrompt", "copyText"},
      {"loadProxies", "proxyCreate", "settings", "tools"},
      {"auth", "remoteOperation"},
      {"metrics", "remoteRegister"},
      {"controlPort"},
      {"mcpCall"},
      {"saveProxies"},
      {"attach"},
      {"close"},
      {"open"},
  };
  std::map<std::string, std::set<std::string>> bySignature;
  for (const auto& call : nativeServicesModule().calls) bySignature[keyField(call.key, 2)].insert(call.member);
  std::set<std::set<std::string>> groups;
  for (const auto& [hash, members] : bySignature) groups.insert(members);
  EXPECT_EQ(groups, expected);

  // The "()V" and "()String?" values are those of every other declaration of
  // that guest signature, whatever its kind, owner and module.
  const GuestModule other = vesk::compiler::bindgen::generateGuestModule(vesk::compiler::bindgen::parseDeclarations(
      "module other.view 1\npackage other.view\nclass other.Node\n  cpp Node node.hpp\n"
      "  method applyCss() void\n  method getId() java.lang.String\n",
      "node.bindings"));
  std::map<std::string, std::string> otherHash;
  for (const auto& call : other.calls) otherHash[call.member] = keyField(call.key, 2);
  for (const auto& [hash, members] : bySignature) {
    if (members.contains("close")) {
      EXPECT_EQ(hash, otherHash.at("applyCss"));
    }
    if (members.contains("metrics")) {
      EXPECT_EQ(hash, otherHash.at("getId"));
    }
  }
}

}  // namespace
}  // namespace qorvex::runtime::binding
