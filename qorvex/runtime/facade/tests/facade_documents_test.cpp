// The facade's documents and refusals: saved proxies, the clipboard, the
// control port, the signed-in operations, the control interface's operations
// and the MCP call relay.

#include <netinet/in.h>
#include <sys/socket.h>

#include <regex>

#include "qorvex/runtime/facade/tests/facade_test_support.hpp"

namespace qorvex::runtime::testing {
namespace {

class RecordingResponse final : public MutableHttpResponse {
 public:
  void setStatus(int value) override { status = value; }
  void setHeader(const std::string& name, const std::string& value) override { headers[name] = value; }
  void setBody(std::string value) override { body = std::move(value); }
  int status = 0;
  std::map<std::string, std::string> headers;
  std::optional<std::string> body;
};

TEST_F(FacadeTest, SavedProxiesComeBackByteForByteForEveryAddressOfTheSameOrigin) {
  NativeServices facade(options());
  std::string origin = service.origin();
  EXPECT_EQ(facade.loadProxies(origin), "{\"proxies\":[]}");

  const std::string text = "{ \"proxies\" : [ {\"id\":\"a\",\"name\":\"代理 🚀\"} ],\n  \"extra\": 1.50 }";
  facade.saveProxies(origin + "/", text);
  for (const std::string& address : {origin, origin + "/"}) EXPECT_EQ(facade.loadProxies(address), text) << address;
  EXPECT_EQ(stored(NativeServices::proxyKey(origin)), text);
  EXPECT_EQ(NativeServices::proxyKey("https://EXAMPLE.com/"),
            "proxy/server/100680ad546ce6a577f42f52df33b4cfdca756859e664b8d7de329b150d09ce9");
  facade.saveProxies("https://Example.COM", "{\"proxies\":[1]}");
  EXPECT_EQ(facade.loadProxies("https://example.com/"), "{\"proxies\":[1]}");
  EXPECT_EQ(facade.loadProxies("http://localhost:9"), "{\"proxies\":[]}");

  // Addresses that are not an origin fail with the origin's message, documents without an array with their own.
  for (const std::string& address :
       std::vector<std::string>{origin + "/path", origin + "/?q=1", "http://user@127.0.0.1:9", "http://example.com"}) {
    EXPECT_EQ(messageOf([&] { facade.loadProxies(address); }), "服务地址必须为 HTTPS 地址或本机 HTTP 地址") << address;
    EXPECT_EQ(messageOf([&] { facade.saveProxies(address, "{\"proxies\":[]}"); }),
              "服务地址必须为 HTTPS 地址或本机 HTTP 地址")
        << address;
  }
  const std::vector<std::pair<std::optional<std::string>, std::string>> refused = {
      {"{\"proxies\":{}}", "代理配置格式无效"}, {"[{\"proxies\":[]}]", "代理配置格式无效"},
      {"{\"other\":[]}", "代理配置格式无效"},   {"", "代理配置格式无效"},
      {"{\"proxies\":[", "数据格式无效"},       {"proxies", "数据格式无效"},
      {std::nullopt, "数据格式无效"},
  };
  for (const auto& [json, message] : refused) {
    EXPECT_EQ(messageOf([&] { facade.saveProxies(origin, json); }), message) << json.value_or("null");
  }
  EXPECT_EQ(facade.loadProxies(origin), text);
}

TEST_F(FacadeTest, CopiesReachTheClipboardAndLinksMustBeWebSockets) {
  NativeServices facade(options());
  facade.copyText(std::string("Prompt ✓"));
  EXPECT_EQ(clipboard->content, "Prompt ✓");
  for (std::string link : {"ws://127.0.0.1:8080/ws/proxy/a?role=client", "wss://relay.example.com/x"}) {
    facade.copyLink(link);
    EXPECT_EQ(clipboard->content, link);
  }
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"WS://relay.example.com/x", "代理地址无效"},
      {"https://relay.example.com/x", "代理地址无效"},
      {"relay.example.com/x", "代理地址无效"},
      {"//relay.example.com", "代理地址无效"},
      {"", "代理地址无效"},
      {"ws://relay example", "Illegal character at index 10: ws://relay example"},
      {"ws://a/%zz", "Malformed escape pair at index 7: ws://a/%zz"},
      {"ws:", "Expected scheme-specific part at index 3: ws:"},
  };
  for (const auto& [link, message] : refused) {
    EXPECT_EQ(messageOf([&] { facade.copyLink(link); }), message) << link;
  }
  EXPECT_EQ(clipboard->content, "wss://relay.example.com/x");

  facade.copyMcpPrompt(std::string("wss://relay.example.com/ws/proxy/mcp?role=client"));
  EXPECT_EQ(tools->prompts, std::vector<std::string>{"wss://relay.example.com/ws/proxy/mcp?role=client"});

  clipboard->outcome = RecordingClipboard::Outcome::Busy;
  EXPECT_NE(messageOf([&] { facade.copyText(std::string("x")); }), "<no failure>");
}

TEST_F(FacadeTest, TheControlPortIsAFreeLoopbackPort) {
  NativeServices facade(options());
  std::int32_t port = facade.controlPort();
  ASSERT_GT(port, 0);
  ASSERT_LE(port, 65535);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST_F(FacadeTest, SignedInOperationsNeedASessionAndAnswerTheServiceDocuments) {
  NativeServices facade(options());
  EXPECT_EQ(messageOf([&] { facade.remoteRegister(); }), "请先登录");
  EXPECT_EQ(messageOf([&] { facade.metrics(); }), "请先登录");
  EXPECT_EQ(messageOf([&] { facade.remoteOperation(std::string("metrics"), std::nullopt); }), "请先登录");
  EXPECT_EQ(messageOf([&] { facade.proxyCreate(std::string("8080")); }), "请先登录");
  for (const char* port : {"0", "65536", "-1"}) {
    EXPECT_EQ(messageOf([&] { facade.proxyCreate(std::string(port)); }), "代理操作失败：端口必须在 1–65535 之间");
  }
  EXPECT_TRUE(service.requests().empty());

  signIn();
  std::string id = MachineIdentity(machine).id();
  std::string registration = facade.remoteRegister();
  EXPECT_EQ(Json::read(registration)["token"].isString(), true) << registration;
  std::string proxy = facade.proxyCreate(std::string("65535"));
  EXPECT_TRUE(Json::read(proxy)["remoteUrl"].isString()) << proxy;
  service.setPerformance(
      "{\"data\":{\"cpuLoadRatio\":0.1234,\"memoryUsedByte\":8589934592,\"memoryTotalByte\":17179869184,"
      "\"diskUsedByte\":0,\"diskTotalByte\":0,\"hostName\":\"srv\",\"osFamily\":\"Linux\"},"
      "\"sampledAt\":\"2025-01-31T08:00:00Z\"}");
  JsonValue metrics = Json::read(facade.remoteOperation(std::string("metrics"), std::string("ignored")));
  EXPECT_EQ(metrics["cpu"].text(), "12.3 %");
  EXPECT_EQ(metrics["memoryDetail"].text(), "8.0 / 16.0 GB");
  EXPECT_EQ(metrics["disk"].text(), "—");
  EXPECT_EQ(metrics.members().size(), 8u);

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method + " " + requests[0].target, "PUT /apim/cli/installations/" + id);
  EXPECT_EQ(Json::read(requests[0].body), Json::read("{\"deviceName\":\"DESK-1\",\"operatingSystem\":\"Windows 11\","
                                                     "\"version\":\"0.2.9\"}"));
  EXPECT_EQ(requests[1].method + " " + requests[1].target, "PUT /apim/cli/proxy/" + id + "/65535");
  EXPECT_EQ(requests[2].method + " " + requests[2].target, "GET /apim/system/performance");
  for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer aaa.bbb.ccc");
}

TEST_F(FacadeTest, RemoteOperationsAnswerStatusLogsAndTheToolServer) {
  NativeServices facade(options());
  EXPECT_EQ(facade.remoteOperation(std::string("status"), std::nullopt),
            "{\"application\":\"Qorvex CLI\",\"version\":\"0.2.9\",\"deviceName\":\"DESK-1\"}");
  EXPECT_EQ(messageOf([&] { facade.remoteOperation(std::string("STATUS"), std::nullopt); }), "Unknown operation");
  EXPECT_EQ(messageOf([&] { facade.remoteOperation(std::nullopt, std::nullopt); }), "<none>");

  // Logs: without the launcher's folder only the tool server's log is read.
  JsonValue none = Json::read(facade.remoteOperation(std::string("logs"), std::nullopt));
  EXPECT_EQ(Json::write(none["cliStdout"]), "{\"available\":false,\"truncated\":false,\"text\":\"\"}");
  TempFolder launcher;
  std::filesystem::create_directories(launcher.path() / "20250131T080000000-1");
  writeFile(launcher / "20250131T080000000-1/stdout.log", "started\n");
  std::filesystem::create_directories(stateFolder / "logs");
  writeFile((stateFolder / "logs/windows-mcp.log").string(), "mcp up\n");
  {
    ScopedEnv folder{"VESK_WINDOWED_LOG_DIRECTORY", launcher.path().string()};
    JsonValue tails = Json::read(facade.remoteOperation(std::string("logs"), std::nullopt));
    EXPECT_EQ(tails["cliStdout"]["text"].text(), "started\n");
    EXPECT_EQ(tails["cliStderr"]["available"].text(), "false");
    EXPECT_EQ(tails["windowsMcp"]["text"].text(), "mcp up\n");
  }

  for (const auto& [operation, action] : std::vector<std::pair<std::string, std::string>>{
           {"mcp-status", "overview"}, {"mcp-start", "mcp-start"}, {"mcp-stop", "mcp-stop"}}) {
    JsonValue document = Json::read(facade.remoteOperation(operation, std::nullopt));
    EXPECT_EQ(tools->actionList().back(), action);
    EXPECT_FALSE(document["rdpMessage"].isAbsent());
  }
}

TEST_F(FacadeTest, McpCallsTakeTheirLimitFromTheTextAndOnlyFailuresAreLogged) {
  NativeServices facade(options());
  const std::vector<std::pair<std::optional<std::string>, long>> accepted = {
      {std::nullopt, 45000}, {"", 45000}, {" \t", 45000}, {"300000", 300000}, {"1", 1}, {"+250", 250}};
  for (const auto& [text, millis] : accepted) {
    RecordingResponse response;
    facade.mcpCall(std::string("{\"id\":1}"), text, &response);
    EXPECT_EQ(tools->exchanges.back().second.count(), millis) << text.value_or("null");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"jsonrpc\":\"2.0\"}");
  }
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(tools->exchanges.back().first, "{\"id\":1}");

  std::size_t relayed = tools->exchanges.size();
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"300001", "请求时限无效"},
      {"0", "请求时限无效"},
      {"-1", "请求时限无效"},
      {"ten", "For input string: \"ten\""},
      {"1.5", "For input string: \"1.5\""},
      {" 5", "For input string: \" 5\""},
      {"99999999999999999999", "For input string: \"99999999999999999999\""},
  };
  for (const auto& [text, message] : refused) {
    RecordingResponse response;
    EXPECT_EQ(messageOf([&] { facade.mcpCall(std::string("{}"), text, &response); }), message) << text;
    EXPECT_EQ(response.status, 0);
  }
  EXPECT_EQ(tools->exchanges.size(), relayed);

  // A failing status is logged with the time since the call began.
  tools->answer = {502, "{\"error\":\"down\"}"};
  tools->delay = std::chrono::milliseconds(40);
  RecordingResponse response;
  facade.mcpCall(std::string("{}"), std::string("1000"), &response);
  EXPECT_EQ(response.status, 502);
  EXPECT_EQ(response.body, "{\"error\":\"down\"}");
  std::smatch match;
  std::string line = errors.str();
  ASSERT_TRUE(std::regex_match(line, match, std::regex("MCP_CALL status=502 durationMs=(\\d+)\n"))) << line;
  EXPECT_GE(std::stol(match[1].str()), 40);

  EXPECT_EQ(messageOf([&] { facade.mcpCall(std::string("{}"), std::nullopt, nullptr); }), "<none>");
}

}  // namespace
}  // namespace qorvex::runtime::testing
