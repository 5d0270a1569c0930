#pragma once
// What the native services call on the MCP tool-server service, and the HTTP
// response that an MCP call fills in. Both are implemented elsewhere: the tool
// server by its own service, the response by the control interface.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qorvex/runtime/service/json.hpp"

namespace qorvex::runtime {

class KvStore;
class WindowsPlatform;
class DataProtection;

// The local MCP tool server as the native services use it.
class McpToolServer {
 public:
  struct Answer {
    int status = 0;
    std::string body;
  };

  virtual ~McpToolServer() = default;
  // Runs one tool action ("overview", "mcp-start", "mcp-stop", "mcp-copy-base",
  // "mcp-copy-key", "mcp-copy-url") and answers the tool-status document as
  // JSON text; any other action fails with "未知工具操作".
  virtual std::string action(const std::string& action) = 0;
  // Puts the instruction text for a remote agent reaching the tool server
  // through `remoteUrl` on the clipboard.
  virtual void copyPrompt(const std::string& remoteUrl) = 0;
  // Relays one JSON-RPC body to the tool server's fixed local endpoint within
  // `limit`, and answers the HTTP status and body text it got.
  virtual Answer exchange(const std::string& body, std::chrono::milliseconds limit) = 0;
};

// What the tool-server service is built on.
struct McpToolServerContext {
  std::filesystem::path folder;  // the local state folder
  std::shared_ptr<KvStore> store;
  std::shared_ptr<const WindowsPlatform> platform;
  std::shared_ptr<const DataProtection> protection;
  // The stored sign-in session, read afresh at every call; none when signed out.
  std::function<std::optional<JsonValue>()> session;
  // The one address calls are relayed to.
  std::string endpoint;
};

using McpToolServerFactory = std::function<std::unique_ptr<McpToolServer>(const McpToolServerContext&)>;

// An HTTP response that is still being written.
class MutableHttpResponse {
 public:
  virtual ~MutableHttpResponse() = default;
  virtual void setStatus(int status) = 0;
  // Sets a header, replacing earlier values of that name.
  virtual void setHeader(const std::string& name, const std::string& value) = 0;
  virtual void setBody(std::string body) = 0;
};

}  // namespace qorvex::runtime
