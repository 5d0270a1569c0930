#include "qorvex/runtime/mcp/connection_prompt.hpp"

#include "qorvex/runtime/service/json.hpp"
#include "qorvex/runtime/service/text_decoding.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

[[noreturn]] void notAUri(std::string_view what, std::size_t index, std::string_view address) {
  throw vesk::core::InvalidArgumentFailure(std::string(what) + " at index " + std::to_string(index) + ": " +
                                           std::string(address));
}

// What any URI may hold: unreserved and reserved characters, escapes, and
// characters beyond ASCII (taken as their UTF-8 escapes).
void checkUriCharacters(std::string_view address) {
  static constexpr std::string_view reserved = ":/?#[]@!$&'()*+,;=";
  for (std::size_t i = 0; i < address.size(); ++i) {
    char c = address[i];
    if (static_cast<unsigned char>(c) >= 0x80 || isUnreserved(c)) continue;
    if (c == '%') {
      if (i + 2 >= address.size() || !isHex(address[i + 1]) || !isHex(address[i + 2])) {
        notAUri("Malformed escape pair", i, address);
      }
      continue;
    }
    if (reserved.find(c) == std::string_view::npos) notAUri("Illegal character", i, address);
  }
}

bool isHostName(std::string_view host) {
  std::size_t label = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (i == label) return false;
      if (host[label] == '-' || host[i - 1] == '-') return false;
      label = i + 1;
      continue;
    }
    if (!isAlpha(host[i]) && !isDigit(host[i]) && host[i] != '-') return false;
  }
  return !host.empty();
}

bool isIpLiteral(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  for (char c : host.substr(1, host.size() - 2)) {
    if (!isHex(c) && c != ':' && c != '.') return false;
  }
  return host.find(':') != std::string_view::npos;
}

// host [":" port], with neither user information nor an empty host.
bool isServerAuthority(std::string_view authority) {
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      hasPort = true;
      port = host.substr(close + 2);
    }
    host = host.substr(0, close + 1);
    if (!isIpLiteral(host)) return false;
  } else {
    auto colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      hasPort = true;
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (!isHostName(host)) return false;
  }
  if (hasPort) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
      if (!isDigit(c)) return false;
    }
  }
  return true;
}

// The segment's characters as the UTF-8 text they stand for; none when an
// escape makes a byte sequence that is not UTF-8.
std::optional<std::string> decodeSegment(std::string_view segment) {
  std::string bytes;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%') {
      bytes += static_cast<char>(hexValue(segment[i + 1]) * 16 + hexValue(segment[i + 2]));
      i += 2;
    } else {
      bytes += segment[i];
    }
  }
  if (decodeUtf8Lossy(bytes) != bytes) return std::nullopt;
  return bytes;
}

constexpr std::string_view kIntroduction =
    "请通过以下 Windows MCP 接口协助我操作 Windows。先连接并读取可用工具，根据我的任务执行操作；"
    "没有收到具体任务时，只检查连接，不操作桌面。\n\n远程 WS 接口：";
constexpr std::string_view kLocalAddress = "\n本机 MCP 地址：";
constexpr std::string_view kGatewayUse =
    "\" 8765\n```\n\n3. 保持 Gateway 进程运行，等待出现 Vantrolo agent ready。在同一执行环境配置 HTTP MCP 客户端：\n\n"
    "```json\n";
constexpr std::string_view kClosingNotes =
    "\n```\n\n"
    "这里的 127.0.0.1 指运行 Gateway 的环境。若 8765 端口被占用，同时修改 Gateway 命令和 MCP 配置中的端口。"
    "多个调用方共用同一个 Gateway，不要为同一 WS 通道重复启动网关。\n\n"
    "使用 Streamable HTTP MCP：向 /mcp 发送 initialize，随后发送 notifications/initialized，再调用 tools/list "
    "并根据返回的工具定义执行 tools/call。每个请求保留 Authorization 请求头，Accept 使用 application/json, "
    "text/event-stream；如果响应返回 Mcp-Session-Id，后续请求携带该会话头，并使用协商后的 "
    "MCP-Protocol-Version。此代理转发单次 HTTP 响应，不使用长连接 GET SSE 订阅。\n\n"
    "先用工具读取桌面或截图确认连接，再根据真实工具结果操作，不猜测工具参数。文件读写使用 FileSystem，"
    "命令执行使用 PowerShell，参数以 tools/list 返回的定义为准。若只有聊天能力、无法运行 Gateway 或调用 "
    "HTTP/MCP，请明确说明，不能声称已连接。遇到 401 检查密钥，503 或等待网关时检查 Windows MCP "
    "服务、代理和网关是否在线。\n";

}  // namespace

bool isChannelName(std::string_view channel) {
  if (channel.empty() || channel == "." || channel == "..") return false;
  if (static_cast<unsigned char>(channel.front()) <= 0x20 || static_cast<unsigned char>(channel.back()) <= 0x20) {
    return false;
  }
  return channel.find_first_of(std::string_view("/\\?#:@% \t\n\r", 12)) == std::string_view::npos;
}

std::string escapeChannel(std::string_view channel) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : channel) {
    if (isUnreserved(c)) {
      out += c;
    } else {
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
  return out;
}

std::optional<ChannelAddress> parseChannelAddress(std::string_view address) {
  checkUriCharacters(address);
  auto colon = address.find(':');
  auto delimiter = address.find_first_of("/?#");
  if (colon == std::string_view::npos || (delimiter != std::string_view::npos && delimiter < colon)) {
    return std::nullopt;  // a relative reference
  }
  std::string_view scheme = address.substr(0, colon);
  if (scheme != "ws" && scheme != "wss") return std::nullopt;
  std::string_view rest = address.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  if (rest.find('#') != std::string_view::npos) return std::nullopt;
  auto queryAt = rest.find('?');
  if (queryAt == std::string_view::npos || rest.substr(queryAt + 1) != "role=server") return std::nullopt;
  std::string_view beforeQuery = rest.substr(0, queryAt);
  auto pathAt = beforeQuery.find('/');
  if (pathAt == std::string_view::npos) return std::nullopt;
  std::string_view authority = beforeQuery.substr(0, pathAt);
  std::string_view path = beforeQuery.substr(pathAt);
  if (!isServerAuthority(authority)) return std::nullopt;

  static constexpr std::string_view prefix = "/ws/proxy/";
  if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view segment = path.substr(prefix.size());
  if (segment.find('/') != std::string_view::npos) return std::nullopt;
  auto channel = decodeSegment(segment);
  if (!channel || !isChannelName(*channel)) return std::nullopt;

  std::string canonical(address.substr(0, colon + 3));
  canonical += authority;
  canonical += prefix;
  canonical += escapeChannel(*channel);
  canonical += "?role=server";
  return ChannelAddress{*channel, canonical};
}

std::string cloneFolder(std::string_view repository) {
  while (!repository.empty() && repository.back() == '/') repository.remove_suffix(1);
  auto slash = repository.find_last_of("/:");
  std::string_view last = slash == std::string_view::npos ? repository : repository.substr(slash + 1);
  if (last.size() > 4 && last.substr(last.size() - 4) == ".git") last.remove_suffix(4);
  return std::string(last);
}

std::string connectionPrompt(const std::string& remoteAddress, const std::string& endpoint, const std::string& key,
                             const std::string& gatewayRepository) {
  JsonValue configuration = JsonValue::object(
      {{"mcpServers",
        JsonValue::object(
            {{"windows",
              JsonValue::object(
                  {{"url", JsonValue::string("http://127.0.0.1:8765/mcp")},
                   {"headers", JsonValue::object({{"Authorization", JsonValue::string("Bearer " + key)}})}})}})}});
  std::string steps =
      "（仅在目标 Windows 电脑上可用）\n"
      "\n"
      "接入步骤：\n"
      "1. 保持目标电脑的 Qorvex CLI、Windows MCP 服务和代理运行。\n"
      "2. 这个 WS 地址使用 Vantrolo WebSocket Proxy 协议，不能直接作为 MCP URL。"
      "请在你的执行环境运行官方 Gateway（需要 Node.js 24.9 或更新版本）：\n"
      "\n"
      "```sh\n"
      "git clone " +
      gatewayRepository + "\ncd " + cloneFolder(gatewayRepository) +
      "\n"
      "npm ci\n"
      "npm run gateway -- \"";
  std::string text;
  text += kIntroduction;
  text += remoteAddress;
  text += kLocalAddress;
  text += endpoint;
  text += steps;
  text += remoteAddress;
  text += kGatewayUse;
  text += Json::write(configuration);
  text += kClosingNotes;
  return text;
}

}  // namespace qorvex::runtime
