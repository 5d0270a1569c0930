// The tool-server service the facade builds when none is given: the client's
// own, whose runtime preparation this build has no manifest for.

#include <chrono>
#include <thread>

#include "qorvex/runtime/facade/tests/facade_test_support.hpp"

namespace qorvex::runtime::testing {
namespace {

TEST_F(FacadeTest, TheClientsOwnToolServerReportsThatThisBuildHasNoRuntime) {
  NativeServices::Options chosen = options();
  chosen.mcp = {};
  NativeServices facade(std::move(chosen));

  JsonValue before = Json::read(facade.tools(std::string("overview")));
  EXPECT_EQ(before["mcp"].textOrEmpty(), "已停止");
  EXPECT_EQ(before["endpoint"].textOrEmpty(), NativeServices::kMcpEndpoint);

  facade.tools(std::string("mcp-start"));
  std::string error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (error.empty() && std::chrono::steady_clock::now() < deadline) {
    error = Json::read(facade.tools(std::string("overview")))["error"].textOrEmpty();
    if (error.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(error, "此构建缺少 Windows MCP 运行包清单，请重新构建客户端");
  EXPECT_FALSE(std::filesystem::exists(stateFolder / "runtime" / "windows-mcp" / "install.lock"));
  facade.close();
}

}  // namespace
}  // namespace qorvex::runtime::testing
