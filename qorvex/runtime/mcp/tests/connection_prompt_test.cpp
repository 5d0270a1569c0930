#include <gtest/gtest.h>

#include "qorvex/runtime/mcp/connection_prompt.hpp"
#include "qorvex/runtime/mcp/tests/mcp_test_support.hpp"

namespace qorvex::runtime {
namespace {

using testing::failureMessage;
using testing::McpFixture;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ChannelAddressTest, EveryChannelOfTheProxyGrammarIsAccepted) {
  struct Case {
    std::string segment;  // as the address carries it
    std::string channel;
    std::string escaped;
  } cases[] = {
      {"windows-mcp_1", "windows-mcp_1", "windows-mcp_1"},
      {"mcp.local", "mcp.local", "mcp.local"},
      {"a~b", "a~b", "a~b"},
      {"a+b", "a+b", "a%2Bb"},
      {"a%2Bb", "a+b", "a%2Bb"},
      {"a%7Cb", "a|b", "a%7Cb"},
      {"%E9%80%9A%E9%81%93", "通道", "%E9%80%9A%E9%81%93"},
      {"通道", "通道", "%E9%80%9A%E9%81%93"},
      {"...", "...", "..."},
      {"a=b&c", "a=b&c", "a%3Db%26c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    EXPECT_TRUE(isChannelName(c.channel));
    EXPECT_EQ(escapeChannel(c.channel), c.escaped);
    auto parsed = parseChannelAddress("wss://relay.example.com:8443/ws/proxy/" + c.segment + "?role=server");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->channel, c.channel);
    EXPECT_EQ(parsed->address, "wss://relay.example.com:8443/ws/proxy/" + c.escaped + "?role=server");
  }
}

TEST(ChannelAddressTest, OtherAddressesAreRefused) {
  for (std::string address : {
           "https://relay.example.com/ws/proxy/mcp?role=server",
           "WS://relay.example.com/ws/proxy/mcp?role=server",
           "ws://relay.example.com/ws/proxy/mcp?role=client",
           "ws://relay.example.com/ws/proxy/mcp?role=server&x=1",
           "ws://relay.example.com/ws/proxy/mcp",
           "ws://relay.example.com/ws/proxy/mcp?role=server#part",
           "ws://relay.example.com/ws/proxy/mcp?role=server#",
           "ws://user@relay.example.com/ws/proxy/mcp?role=server",
           "ws:///ws/proxy/mcp?role=server",
           "ws:relay.example.com/ws/proxy/mcp?role=server",
           "ws://relay.example.com/ws/other/mcp?role=server",
           "ws://relay.example.com/ws/proxy/a/b?role=server",
           "ws://relay.example.com/ws/proxy/?role=server",
           "ws://relay.example.com/ws/proxy/.?role=server",
           "ws://relay.example.com/ws/proxy/%2E%2E?role=server",
           "ws://relay.example.com/ws/proxy/a%2Fb?role=server",
           "ws://relay.example.com/ws/proxy/a%3Ab?role=server",
           "ws://relay.example.com/ws/proxy/a%20b?role=server",
           "ws://relay.example.com/ws/proxy/a%25b?role=server",
           "ws://relay.example.com/ws/proxy/%FF?role=server",
           "ws://relay.example.com/ws/proxy/a:b?role=server",
           "/ws/proxy/mcp?role=server",
       }) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(parseChannelAddress(address));
  }
  for (std::string channel : {"", ".", "..", " a", "a ", "a\tb", "a/b", "a\\b", "a?b", "a#b", "a:b", "a@b", "a%b"}) {
    EXPECT_FALSE(isChannelName(channel)) << channel;
  }
}

TEST(ChannelAddressTest, TextThatIsNoUriFailsWithTheParsersMessage) {
  for (std::string address :
       {"ws://relay.example.com/ws/proxy/a b?role=server", "ws://relay.example.com/ws/proxy/a%zzb?role=server",
        "ws://relay/ws/proxy/a|b?role=server"}) {
    SCOPED_TRACE(address);
    try {
      parseChannelAddress(address);
      ADD_FAILURE();
    } catch (const vesk::core::InvalidArgumentFailure& failure) {
      EXPECT_NE(failure.messageText().find(address), std::string::npos) << failure.messageText();
    }
  }
}

TEST(ChannelAddressTest, TheCloneFolderIsTheRepositorysLastSegment) {
  EXPECT_EQ(cloneFolder("https://github.com/vantrolo/vantrolo-proxy.git"), "vantrolo-proxy");
  EXPECT_EQ(cloneFolder("https://example.com/tools/gateway/"), "gateway");
  EXPECT_EQ(cloneFolder("git@example.com:team/relay.git"), "relay");
}

class ConnectionPromptTest : public ::testing::Test, public McpFixture {};

TEST_F(ConnectionPromptTest, ThePromptNamesTheChannelTheEndpointAndTheKey) {
  auto service = make();
  std::string remote = "wss://relay.example.com/ws/proxy/windows-mcp?role=server";
  service->copyPrompt(remote);
  ASSERT_TRUE(clipboard->content);
  std::string key = service->key();
  std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/mcp";

  std::string expected =
      "请通过以下 Windows MCP 接口协助我操作 Windows。先连接并读取可用工具，根据我的任务执行操作；没有收到具体任务时，"
      "只检查连接，不操作桌面。\n"
      "\n"
      "远程 WS 接口：" +
      remote +
      "\n"
      "本机 MCP 地址：" +
      endpoint +
      "（仅在目标 Windows 电脑上可用）\n"
      "\n"
      "接入步骤：\n"
      "1. 保持目标电脑的 Qorvex CLI、Windows MCP 服务和代理运行。\n"
      "2. 这个 WS 地址使用 Vantrolo WebSocket Proxy 协议，不能直接作为 MCP URL。请在你的执行环境运行官方 Gateway"
      "（需要 Node.js 24.9 或更新版本）：\n"
      "\n"
      "```sh\n"
      "git clone https://example.com/team/relay-gateway.git\n"
      "cd relay-gateway\n"
      "npm ci\n"
      "npm run gateway -- \"" +
      remote +
      "\" 8765\n"
      "```\n"
      "\n"
      "3. 保持 Gateway 进程运行，等待出现 Vantrolo agent ready。在同一执行环境配置 HTTP MCP 客户端：\n"
      "\n"
      "```json\n"
      R"({"mcpServers":{"windows":{"url":"http://127.0.0.1:8765/mcp","headers":{"Authorization":"Bearer )" +
      key +
      R"("}}}})"
      "\n"
      "```\n"
      "\n"
      "这里的 127.0.0.1 指运行 Gateway 的环境。若 8765 端口被占用，同时修改 Gateway 命令和 MCP 配置中的端口。"
      "多个调用方共用同一个 Gateway，不要为同一 WS 通道重复启动网关。\n"
      "\n"
      "使用 Streamable HTTP MCP：向 /mcp 发送 initialize，随后发送 notifications/initialized，再调用 tools/list "
      "并根据返回的工具定义执行 tools/call。每个请求保留 Authorization 请求头，Accept 使用 application/json, "
      "text/event-stream；如果响应返回 Mcp-Session-Id，后续请求携带该会话头，并使用协商后的 MCP-Protocol-Version。"
      "此代理转发单次 HTTP 响应，不使用长连接 GET SSE 订阅。\n"
      "\n"
      "先用工具读取桌面或截图确认连接，再根据真实工具结果操作，不猜测工具参数。文件读写使用 FileSystem，命令执行使用 "
      "PowerShell，参数以 tools/list 返回的定义为准。若只有聊天能力、无法运行 Gateway 或调用 HTTP/MCP，请明确说明，"
      "不能声称已连接。遇到 401 检查密钥，503 或等待网关时检查 Windows MCP 服务、代理和网关是否在线。\n";
  EXPECT_EQ(*clipboard->content, expected);
  EXPECT_EQ(occurrences(expected, remote), 2u);
  EXPECT_EQ(occurrences(expected, key), 1u);
}

TEST_F(ConnectionPromptTest, AChannelOutsideTheNarrowGrammarIsNamedEscaped) {
  auto service = make();
  service->copyPrompt("ws://127.0.0.1:9000/ws/proxy/通道.mcp?role=server");
  ASSERT_TRUE(clipboard->content);
  EXPECT_EQ(occurrences(*clipboard->content, "ws://127.0.0.1:9000/ws/proxy/%E9%80%9A%E9%81%93.mcp?role=server"), 2u);
}

TEST_F(ConnectionPromptTest, AnAddressThatIsNoChannelABusyClipboardOrNoGatewayFails) {
  auto service = make();
  EXPECT_EQ(failureMessage([&] { service->copyPrompt("https://relay.example.com/ws/proxy/mcp?role=server"); }),
            "请先创建 Windows MCP 的远程代理");
  EXPECT_EQ(failureMessage([&] { service->copyPrompt(""); }), "请先创建 Windows MCP 的远程代理");
  EXPECT_FALSE(clipboard->content);
  clipboard->outcome = ClipboardAccess::Outcome::Busy;
  EXPECT_EQ(failureMessage([&] { service->copyPrompt("ws://relay.example.com/ws/proxy/mcp?role=server"); }),
            "剪贴板正被占用，请重试");

  auto settings = options();
  settings.gatewayRepository.clear();
  auto unconfigured = make(instantPrepare(), settings);
  EXPECT_EQ(failureMessage([&] { unconfigured->copyPrompt("ws://relay.example.com/ws/proxy/mcp?role=server"); }),
            "未配置 Gateway 代码仓库地址");
}

}  // namespace
}  // namespace qorvex::runtime
