#include "qorvex/runtime/signin/auth_service.hpp"

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/httpserver/http_server.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/service/http.hpp"
#include "qorvex/runtime/service/instant.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/utf16.hpp"

namespace qorvex::runtime {

using vesk::core::Failure;
using vesk::core::FailurePtr;
using vesk::core::IllegalStateFailure;

struct AuthService::Pending {
  std::unique_ptr<HttpServer> server;
  std::shared_ptr<vesk::core::CompletableFuture<JsonValue>> result = vesk::core::CompletableFuture<JsonValue>::create();
  std::string origin;
  std::uint16_t port = 0;
  std::string callbackAddress;
  std::string page;
  std::uint64_t generation = 0;
};

struct AuthService::Core {
  std::mutex lock;
  std::shared_ptr<KvStore> store;
  std::shared_ptr<const WindowsPlatform> platform;
  std::shared_ptr<const DataProtection> protection;
  Options options;
  std::shared_ptr<Pending> pending;
  std::uint64_t generation = 0;

  // Lock held. The stored session, validated; a session that can never be
  // read is removed. Protection that is only unavailable for now passes its
  // failure through and keeps the session.
  std::optional<JsonValue> readStored() {
    std::optional<std::string> stored = store->get(kSessionKey);
    if (!stored) return std::nullopt;
    std::string clear;
    try {
      Bytes sealed = base64Decode(*stored);
      Bytes plain = protection->unprotect(sealed);
      clear.assign(plain.begin(), plain.end());
      wipe(plain);
      JsonValue document = Json::read(clear);
      wipe(clear);
      Http::origin(document["server"].text());
      if (vesk::core::isBlank(document["accessToken"].text())) throw IllegalStateFailure("blank access token");
      return document;
    } catch (const ProtectionUnavailableFailure&) {
      wipe(clear);
      throw;
    } catch (const Failure&) {
      wipe(clear);
      store->remove(kSessionKey);
      return std::nullopt;
    }
  }

  // Lock held. Stores the session protected, the clear bytes wiped at once.
  void storeSession(const JsonValue& session) {
    std::string text = Json::write(session);
    Bytes plain(text.begin(), text.end());
    wipe(text);
    Bytes sealed;
    try {
      sealed = protection->protect(plain);
    } catch (...) {
      wipe(plain);
      throw;
    }
    wipe(plain);
    store->put(kSessionKey, base64Encode(sealed));
  }

  // Lock held. Ends a pending sign-in with `message`.
  void cancelPending(const std::string& message) {
    if (!pending) return;
    pending->result->fail(IllegalStateFailure(message).clone());
    pending->server->stop();
    pending.reset();
  }
};

namespace {

void reply(HttpExchange& exchange, int status, const std::string& text) {
  exchange.reply(status, {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}, text);
}

std::string messageOrNull(const Failure& failure) {
  return failure.message() ? *failure.message() : std::string("null");
}

void callback(const std::shared_ptr<AuthService::Core>& core, const std::weak_ptr<AuthService::Pending>& weak,
              HttpExchange& exchange);

JsonValue identityOf(const JsonValue& session) {
  std::string server = session["server"].text();
  JsonValue answer = Http::request(server, "/apim/auth/status?platform=cli", "GET", session["accessToken"].text(), "");
  std::string accountId = answer["accountId"].text();
  std::string displayName = answer["displayName"].text();
  const char* refused = "服务器返回了无效或过期的管理员身份";
  if (vesk::core::isBlank(accountId) || vesk::core::isBlank(displayName)) throw IllegalStateFailure(refused);
  Instant expires = parseInstant(answer["expiresAt"].text());
  if (!(expires > currentInstant())) throw IllegalStateFailure(refused);
  return JsonValue::object({{"valid", JsonValue::boolean(true)},
                            {"displayName", JsonValue::string(displayName)},
                            {"avatar", JsonValue::string(answer["avatar"].textOrEmpty())},
                            {"server", JsonValue::string(server)}});
}

}  // namespace

AuthService::AuthService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
                         std::shared_ptr<const DataProtection> protection, Options options)
    : core_(std::make_shared<Core>()) {
  core_->store = std::move(store);
  core_->platform = std::move(platform);
  core_->protection = std::move(protection);
  core_->options = options;
}

AuthService::AuthService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
                         std::shared_ptr<const DataProtection> protection)
    : AuthService(std::move(store), std::move(platform), std::move(protection), Options{}) {}

AuthService::~AuthService() {
  try {
    close();
  } catch (...) {
    // Nothing to report to at destruction.
  }
}

JsonValue AuthService::signedOut() {
  return JsonValue::object({{"valid", JsonValue::boolean(false)},
                            {"displayName", JsonValue::string("")},
                            {"avatar", JsonValue::string("")},
                            {"server", JsonValue::string("")}});
}

bool AuthService::isAccessToken(std::string_view token) {
  int runs = 0;
  std::size_t length = 0;
  for (char c : token) {
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (allowed) {
      ++length;
    } else if (c == '.') {
      if (length == 0) return false;
      ++runs;
      length = 0;
    } else {
      return false;
    }
  }
  return runs == 2 && length > 0;
}

std::string AuthService::formEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                c == '*' || c == '_';
    if (keep) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string AuthService::handOverPage(const std::string& destination) {
  // The address goes into the script as a JSON string; "<" is written as an
  // escape so that no address can end the script element.
  std::string literal;
  for (char c : Json::write(JsonValue::string(destination))) {
    if (c == '<')
      literal += "\\u003c";
    else
      literal += c;
  }
  return "<!doctype html>\n"
         "<html lang=\"zh-CN\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<title>Qorvex 登录</title>\n"
         "<style>\n"
         "body{margin:0;background:#f6f7f8;color:#20252b;font:16px system-ui,-apple-system,\"Segoe UI\",sans-serif;"
         "display:grid;place-items:center;min-height:100vh}\n"
         "main{background:#fff;border-radius:16px;padding:40px;margin:24px;max-width:420px}\n"
         "h1{font-size:24px;margin:0 0 16px}\n"
         "p{line-height:1.7;color:#606975}\n"
         "a{color:#20252b;display:inline-block;margin-top:16px}\n"
         "</style>\n"
         "</head>\n"
         "<body>\n"
         "<main>\n"
         "<h1>Qorvex CLI</h1>\n"
         "<p id=\"status\" role=\"status\">正在接收登录授权，完成后自动返回管理后台。</p>\n"
         "<a id=\"return\" hidden>返回管理后台</a>\n"
         "</main>\n"
         "<script>\n"
         "(function () {\n"
         "  var destination = " +
         literal +
         ";\n"
         "  var status = document.getElementById(\"status\");\n"
         "  var link = document.getElementById(\"return\");\n"
         "  link.href = destination;\n"
         "  var token = new URLSearchParams(location.hash.slice(1)).get(\"access_token\");\n"
         "  history.replaceState(null, \"\", location.pathname);\n"
         "  function failed() {\n"
         "    status.textContent = \"未能完成授权，请返回客户端重新点击登录。\";\n"
         "    link.hidden = false;\n"
         "  }\n"
         // Under the page's no-referrer policy a browser may send "Origin: null"
         // with the post; a same-origin policy for it keeps the real origin.
         "  fetch(location.pathname, {method: \"POST\", referrerPolicy: \"same-origin\", credentials: \"omit\",\n"
         "    headers: {\"Content-Type\": \"application/json\"}, body: JSON.stringify({accessToken: token})})\n"
         "    .then(function (answer) { if (answer.ok) { location.replace(destination); } else { failed(); } }, "
         "failed);\n"
         "})();\n"
         "</script>\n"
         "</body>\n"
         "</html>\n";
}

JsonValue AuthService::identity(const JsonValue& session) const { return identityOf(session); }

std::optional<JsonValue> AuthService::session() {
  std::lock_guard lock(core_->lock);
  return core_->readStored();
}

std::optional<std::string> AuthService::pendingPage() const {
  std::lock_guard lock(core_->lock);
  if (!core_->pending) return std::nullopt;
  return core_->pending->page;
}

JsonValue AuthService::login(const std::string& server) {
  std::string origin = Http::origin(server);
  std::shared_ptr<Pending> pending;
  {
    std::lock_guard lock(core_->lock);
    if (core_->pending) {
      pending = core_->pending;
      core_->platform->browse(pending->page);
    } else {
      try {
        pending = std::make_shared<Pending>();
        pending->origin = origin;
        std::weak_ptr<Pending> weak = pending;
        auto core = core_;
        HttpServer::Options options;
        options.path = kCallbackPath;
        options.threadName = "cli-signin-callback";
        pending->server = std::make_unique<HttpServer>(
            std::move(options), [core, weak](HttpExchange& exchange) { callback(core, weak, exchange); });
        ++core_->generation;
        pending->generation = core_->generation;
        pending->port = pending->server->port();
        pending->callbackAddress = "http://127.0.0.1:" + std::to_string(pending->port) + kCallbackPath;
        pending->page = origin + "/manage/login?platform=cli&callback=" + formEncode(pending->callbackAddress);
        core_->pending = pending;
        pending->server->start();
        core_->platform->browse(pending->page);
      } catch (...) {
        FailurePtr failure = vesk::core::currentFailure();
        if (core_->pending) {
          core_->pending->server->stop();
          core_->pending.reset();
        } else if (pending && pending->server) {
          pending->server->stop();
        }
        throw IllegalStateFailure("无法启动浏览器登录：" + messageOrNull(*failure), failure);
      }
    }
  }

  std::optional<vesk::core::Outcome<JsonValue>> outcome;
  bool interrupted = false;
  try {
    outcome = pending->result->awaitFor(core_->options.signInLimit);
  } catch (const vesk::core::InterruptionFailure&) {
    interrupted = true;
  }
  {
    std::lock_guard lock(core_->lock);
    if (core_->pending == pending) core_->pending.reset();
    pending->server->stop();
  }
  if (interrupted) {
    vesk::core::interruption::set();
    throw IllegalStateFailure("登录已取消");
  }
  if (outcome && outcome->succeeded()) return outcome->value();
  FailurePtr cause = outcome ? outcome->failure() : vesk::core::TimeoutFailure().clone();
  throw IllegalStateFailure("登录未完成，请重试", cause);
}

JsonValue AuthService::check() {
  std::optional<JsonValue> stored = session();
  if (!stored) return signedOut();
  try {
    return identity(*stored);
  } catch (const Http::Unauthorized&) {
    std::lock_guard lock(core_->lock);
    std::optional<JsonValue> now = core_->readStored();
    if (now && *now == *stored) core_->store->remove(kSessionKey);
    return signedOut();
  }
}

JsonValue AuthService::logout() {
  std::lock_guard lock(core_->lock);
  ++core_->generation;
  core_->cancelPending("登录已取消");
  core_->store->remove(kSessionKey);
  return signedOut();
}

void AuthService::close() {
  std::lock_guard lock(core_->lock);
  core_->cancelPending("客户端已关闭");
}

void AuthService::reopen() {
  std::lock_guard lock(core_->lock);
  if (!core_->pending) throw IllegalStateFailure("登录页面已失效，请重新登录");
  core_->platform->browse(core_->pending->page);
}

namespace {

void callback(const std::shared_ptr<AuthService::Core>& core, const std::weak_ptr<AuthService::Pending>& weak,
              HttpExchange& exchange) {
  std::shared_ptr<AuthService::Pending> pending = weak.lock();
  const std::string refusedSource = "请求来源无效";
  if (!pending) {
    reply(exchange, 409, "登录已取消");
    return;
  }
  std::string port = std::to_string(pending->port);
  if (exchange.target() != AuthService::kCallbackPath) return reply(exchange, 403, refusedSource);
  if (exchange.header("Host") != "127.0.0.1:" + port) return reply(exchange, 403, refusedSource);
  if (exchange.method() == "GET") {
    return reply(exchange, 200,
                 AuthService::handOverPage(pending->origin + "/manage/dravik-workstation?cliAuthorized=1"));
  }
  if (exchange.method() != "POST") return reply(exchange, 403, refusedSource);
  if (exchange.header("Origin") != "http://127.0.0.1:" + port) return reply(exchange, 403, refusedSource);
  if (exchange.header("Content-Type").value_or("").rfind("application/json", 0) != 0) {
    return reply(exchange, 403, refusedSource);
  }

  try {
    std::optional<std::string> body = exchange.readBody(AuthService::kMaximumBody);
    if (!body) return reply(exchange, 413, "请求过大");
    JsonValue value = Json::read(*body);
    const JsonValue& token = value["accessToken"];
    if (!value.isObject() || value.members().size() != 1 || token.isAbsent() ||
        !AuthService::isAccessToken(token.text())) {
      return reply(exchange, 400, "授权格式无效");
    }
    JsonValue session = JsonValue::object(
        {{"server", JsonValue::string(pending->origin)}, {"accessToken", JsonValue::string(token.text())}});
    JsonValue identity = identityOf(session);

    std::lock_guard lock(core->lock);
    if (core->pending != pending || core->generation != pending->generation || pending->result->isDone()) {
      return reply(exchange, 409, "登录已取消");
    }
    core->storeSession(session);
    // The browser hears of the success before the waiting sign-in ends and
    // stops this server.
    try {
      reply(exchange, 200, "{\"valid\":true}");
    } catch (...) {
      // The session is stored; a browser that went away does not undo that.
    }
    pending->result->complete(identity);
  } catch (const Failure&) {
    reply(exchange, 400, "授权无效，请重试");
  }
}

}  // namespace

}  // namespace qorvex::runtime
