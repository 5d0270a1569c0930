#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/service/http.hpp"
#include "qorvex/runtime/signin/auth_service.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "qorvex/runtime/testing/signin_test_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {
namespace {

using testing::ManagementStandIn;
using testing::pageGet;
using testing::pagePost;
using testing::rawExchange;
using testing::RecordingOpener;
using testing::TempFolder;

std::string messageOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vesk::core::Failure& failure) {
    return failure.messageText();
  }
  return "<no failure>";
}

std::string tokenBody(const std::string& token) { return "{\"accessToken\":\"" + token + "\"}"; }

class SignInTest : public ::testing::Test {
 protected:
  TempFolder state;
  ManagementStandIn service;
  std::shared_ptr<KvStore> store = std::make_shared<KvStore>(state.path());
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<const DataProtection> protection =
      std::make_shared<FileKeyDataProtection>(state.path() / "protection.key");
  std::unique_ptr<AuthService> auth = make();

  std::unique_ptr<AuthService> make(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return std::make_unique<AuthService>(store, std::make_shared<WindowsPlatform>(opener), protection,
                                         AuthService::Options{limit});
  }

  std::future<JsonValue> startLogin(const std::string& server) {
    std::size_t before = opener->opened().size();
    auto login = std::async(std::launch::async, [this, server] { return auth->login(server); });
    for (int i = 0; i < 500 && opener->opened().size() == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return login;
  }

  std::uint16_t callbackPort() const {
    std::string page = auth->pendingPage().value_or("");
    auto at = page.find("127.0.0.1%3A");
    if (at == std::string::npos) return 0;
    return static_cast<std::uint16_t>(std::stoi(page.substr(at + 12)));
  }

  JsonValue expectedIdentity() const {
    return JsonValue::object({{"valid", JsonValue::boolean(true)},
                              {"displayName", JsonValue::string("Stand-in Admin")},
                              {"avatar", JsonValue::string("")},
                              {"server", JsonValue::string(service.origin())}});
  }

  bool refusesConnections(std::uint16_t port) {
    try {
      rawExchange(port, pageGet(port));
      return false;
    } catch (const std::exception&) {
      return true;
    }
  }
};

TEST_F(SignInTest, AFullSignInStoresTheSessionProtectedAndAnswersTheIdentity) {
  auto login = startLogin(service.origin() + "/");
  std::uint16_t port = callbackPort();
  ASSERT_NE(port, 0);
  EXPECT_EQ(opener->opened().at(0), service.origin() + "/manage/login?platform=cli&callback=http%3A%2F%2F127.0.0.1%3A" +
                                        std::to_string(port) + "%2Fmanage%2Fauth%2Fcallback");

  // The browser loads the hand-over page, and its script posts the token.
  auto page = rawExchange(port, pageGet(port));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.header("Cache-Control"), "no-store");
  EXPECT_EQ(page.body, AuthService::handOverPage(service.origin() + "/manage/dravik-workstation?cliAuthorized=1"));
  auto posted = rawExchange(port, pagePost(port, tokenBody("aaa.bbb.c_-1"), "application/json;charset=UTF-8"));
  EXPECT_EQ(posted.status, 200);
  EXPECT_EQ(posted.body, "{\"valid\":true}");
  EXPECT_EQ(posted.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(posted.header("Content-Length"), "14");

  EXPECT_EQ(login.get(), expectedIdentity());
  EXPECT_FALSE(auth->pendingPage());
  EXPECT_TRUE(refusesConnections(port));

  // The verification call carried the token.
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/apim/auth/status?platform=cli");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer aaa.bbb.c_-1");

  // Stored protected: Base64 of bytes that hold neither the token nor the server.
  std::string stored = store->get(AuthService::kSessionKey).value_or("");
  Bytes sealed = base64Decode(stored);
  std::string sealedText(sealed.begin(), sealed.end());
  EXPECT_EQ(sealedText.find("aaa.bbb"), std::string::npos);
  EXPECT_EQ(sealedText.find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(stored.find("aaa.bbb"), std::string::npos);
  EXPECT_EQ(auth->session(), JsonValue::object({{"server", JsonValue::string(service.origin())},
                                                {"accessToken", JsonValue::string("aaa.bbb.c_-1")}}));
  EXPECT_EQ(auth->check(), expectedIdentity());
}

TEST_F(SignInTest, EveryCallbackAnswer) {
  service.acceptOnly({"good.token.here"});
  auto login = startLogin(service.origin());
  std::uint16_t port = callbackPort();
  ASSERT_NE(port, 0);
  std::string p = std::to_string(port);
  std::string padded = "{\"accessToken\":\"x.y\"}";
  padded += std::string(AuthService::kMaximumBody - padded.size(), ' ');
  struct Case {
    std::string name;
    std::string request;
    int status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"query", pageGet(port, "/manage/auth/callback?x=1"), 403, "请求来源无效"},
      {"deeper path", pageGet(port, "/manage/auth/callback/x"), 403, "请求来源无效"},
      {"longer name", pagePost(port, tokenBody("a.b.c"), "application/json", "/manage/auth/callbackx"), 403,
       "请求来源无效"},
      {"host localhost", pageGet(port, "/manage/auth/callback", "localhost:" + p), 403, "请求来源无效"},
      {"host without port", pageGet(port, "/manage/auth/callback", "127.0.0.1"), 403, "请求来源无效"},
      {"other method",
       "PUT /manage/auth/callback HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p +
           "\r\nContent-Length: 0\r\n\r\n",
       403, "请求来源无效"},
      {"no origin",
       "POST /manage/auth/callback HTTP/1.1\r\nHost: 127.0.0.1:" + p +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
       403, "请求来源无效"},
      {"plain text", pagePost(port, tokenBody("a.b.c"), "text/plain"), 403, "请求来源无效"},
      {"body of the largest size", pagePost(port, padded), 400, "授权格式无效"},
      {"body one byte larger", pagePost(port, padded + " "), 413, "请求过大"},
      {"chunked body one byte larger",
       "POST /manage/auth/callback HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nOrigin: http://127.0.0.1:" + p +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + std::string(4096, ' ') +
           "\r\n1001\r\n" + std::string(4097, ' ') + "\r\n0\r\n\r\n",
       413, "请求过大"},
      {"second member", pagePost(port, "{\"accessToken\":\"a.b.c\",\"x\":1}"), 400, "授权格式无效"},
      {"two parts", pagePost(port, tokenBody("a.b")), 400, "授权格式无效"},
      {"plus sign", pagePost(port, tokenBody("a+.b.c")), 400, "授权格式无效"},
      {"null token", pagePost(port, "{\"accessToken\":null}"), 400, "授权格式无效"},
      {"array", pagePost(port, "[\"a.b.c\"]"), 400, "授权格式无效"},
      {"empty body", pagePost(port, ""), 400, "授权格式无效"},
      {"not JSON", pagePost(port, "{accessToken:"), 400, "授权无效，请重试"},
      {"refused token", pagePost(port, tokenBody("bad.token.here")), 400, "授权无效，请重试"},
  };
  for (const Case& c : cases) {
    auto answer = rawExchange(port, c.request);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body, c.body) << c.name;
    EXPECT_EQ(answer.header("Content-Type"), "text/html; charset=utf-8") << c.name;
    EXPECT_EQ(answer.header("Cache-Control"), "no-store") << c.name;
  }
  EXPECT_EQ(rawExchange(port, pageGet(port, "/other")).status, 404);
  EXPECT_EQ(rawExchange(port, pageGet(port, "/manage/auth")).status, 404);
  EXPECT_FALSE(store->get(AuthService::kSessionKey));

  // The sign-in is still open after all of these, and a good token completes it.
  EXPECT_EQ(rawExchange(port, pagePost(port, tokenBody("good.token.here"))).status, 200);
  EXPECT_EQ(login.get(), expectedIdentity());
}

TEST_F(SignInTest, ASecondCallbackAfterSuccessIsTooLate) {
  service.respond("GET", "/apim/auth/status?platform=cli",
                  {200,
                   R"({"accountId":"a","displayName":"Stand-in Admin","expiresAt":"2999-01-01T00:00:00Z"})",
                   {},
                   std::chrono::milliseconds(300)});
  auto login = startLogin(service.origin());
  std::uint16_t port = callbackPort();
  auto first = std::async(std::launch::async, [&] { return rawExchange(port, pagePost(port, tokenBody("a.b.c"))); });
  auto second = std::async(std::launch::async, [&] { return rawExchange(port, pagePost(port, tokenBody("d.e.f"))); });
  std::vector<int> statuses{first.get().status, second.get().status};
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<int>{200, 409}));
  EXPECT_EQ(login.get()["displayName"].text(), "Stand-in Admin");
}

TEST_F(SignInTest, LogoutCancelsThePendingSignInAndALateCallbackIsRefused) {
  service.respond("GET", "/apim/auth/status?platform=cli",
                  {200,
                   R"({"accountId":"a","displayName":"b","expiresAt":"2999-01-01T00:00:00Z"})",
                   {},
                   std::chrono::milliseconds(400)});
  auto login = startLogin(service.origin());
  std::uint16_t port = callbackPort();
  auto late = std::async(std::launch::async, [&] { return rawExchange(port, pagePost(port, tokenBody("a.b.c"))); });
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  EXPECT_EQ(auth->logout(), AuthService::signedOut());
  EXPECT_EQ(messageOf([&] { login.get(); }), "登录未完成，请重试");
  auto answer = late.get();
  EXPECT_EQ(answer.status, 409);
  EXPECT_EQ(answer.body, "登录已取消");
  EXPECT_FALSE(store->get(AuthService::kSessionKey));
  EXPECT_TRUE(refusesConnections(port));
}

TEST_F(SignInTest, ASecondLoginOpensTheSamePageAndSharesTheOutcome) {
  auto first = startLogin(service.origin());
  std::uint16_t port = callbackPort();
  auto second = startLogin("https://ignored.example");
  auto opened = opener->opened();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], opened[1]);
  auth->reopen();
  EXPECT_EQ(opener->opened().size(), 3u);
  EXPECT_EQ(rawExchange(port, pagePost(port, tokenBody("a.b.c"))).status, 200);
  EXPECT_EQ(first.get(), expectedIdentity());
  EXPECT_EQ(second.get(), expectedIdentity());
  EXPECT_EQ(messageOf([&] { auth->reopen(); }), "登录页面已失效，请重新登录");
}

TEST_F(SignInTest, TheSignInEndsWhenItsTimeIsUp) {
  auth = make(std::chrono::milliseconds(200));
  auto login = startLogin(service.origin());
  std::uint16_t port = callbackPort();
  try {
    login.get();
    ADD_FAILURE() << "the sign-in must end";
  } catch (const vesk::core::Failure& failure) {
    EXPECT_EQ(failure.messageText(), "登录未完成，请重试");
    ASSERT_NE(failure.cause(), nullptr);
    EXPECT_NE(dynamic_cast<const vesk::core::TimeoutFailure*>(failure.cause().get()), nullptr);
  }
  EXPECT_FALSE(auth->pendingPage());
  EXPECT_TRUE(refusesConnections(port));
}

TEST_F(SignInTest, CloseCancelsWithItsOwnCause) {
  auto login = startLogin(service.origin());
  auth->close();
  try {
    login.get();
    ADD_FAILURE();
  } catch (const vesk::core::Failure& failure) {
    EXPECT_EQ(failure.messageText(), "登录未完成，请重试");
    ASSERT_NE(failure.cause(), nullptr);
    EXPECT_EQ(failure.cause()->messageText(), "客户端已关闭");
  }
}

TEST_F(SignInTest, StartFailuresAreReported) {
  EXPECT_EQ(messageOf([&] { auth->login("http://example.com"); }), "服务地址必须为 HTTPS 地址或本机 HTTP 地址");
  opener->code = 31;
  EXPECT_EQ(messageOf([&] { auth->login(service.origin()); }),
            "无法启动浏览器登录：Windows 无法打开默认浏览器，错误码 31");
  EXPECT_FALSE(auth->pendingPage());
  EXPECT_TRUE(opener->opened().size() == 1);
}

TEST_F(SignInTest, CheckKeepsOrRemovesTheStoredSession) {
  auto storeSession = [&](const std::string& server, const std::string& token) {
    auto login = startLogin(server);
    std::uint16_t port = callbackPort();
    rawExchange(port, pagePost(port, tokenBody(token)));
    login.get();
  };
  EXPECT_EQ(auth->check(), AuthService::signedOut());

  storeSession(service.origin(), "a.b.c");
  service.setIdentity("a", "b", "2000-01-01T00:00:00Z", "");
  EXPECT_EQ(messageOf([&] { auth->check(); }), "服务器返回了无效或过期的管理员身份");
  EXPECT_TRUE(store->get(AuthService::kSessionKey));

  service.setIdentity("a", "b", "2999-01-01T00:00:00Z", "");
  service.acceptOnly({});
  EXPECT_EQ(auth->check(), AuthService::signedOut());
  EXPECT_FALSE(store->get(AuthService::kSessionKey));
}

TEST_F(SignInTest, AnUnreachableServiceKeepsTheSession) {
  auto login = startLogin(service.origin());
  std::uint16_t port = callbackPort();
  rawExchange(port, pagePost(port, tokenBody("a.b.c")));
  login.get();
  std::string stored = *store->get(AuthService::kSessionKey);
  // The same session, but for a service that no longer listens.
  std::uint16_t closedPort;
  {
    ManagementStandIn gone;
    closedPort = gone.port();
  }
  std::string text = "{\"server\":\"http://127.0.0.1:" + std::to_string(closedPort) + "\",\"accessToken\":\"a.b.c\"}";
  store->put(AuthService::kSessionKey, base64Encode(protection->protect(Bytes(text.begin(), text.end()))));
  EXPECT_EQ(messageOf([&] { auth->check(); }), "无法连接服务器");
  EXPECT_TRUE(store->get(AuthService::kSessionKey));
}

TEST_F(SignInTest, AnUnreadableSessionIsRemoved) {
  FileKeyDataProtection otherUser(state.path() / "other.key");
  std::string text = "{\"server\":\"" + service.origin() + "\",\"accessToken\":\"a.b.c\"}";
  const std::vector<std::string> unreadable = {
      "not base64!",
      base64Encode(otherUser.protect(Bytes(text.begin(), text.end()))),
      base64Encode(protection->protect(Bytes{'[', ']'})),
  };
  std::string blank = "{\"server\":\"" + service.origin() + "\",\"accessToken\":\"  \"}";
  std::string refused = "{\"server\":\"http://example.com\",\"accessToken\":\"a.b.c\"}";
  std::vector<std::string> all = unreadable;
  all.push_back(base64Encode(protection->protect(Bytes(blank.begin(), blank.end()))));
  all.push_back(base64Encode(protection->protect(Bytes(refused.begin(), refused.end()))));
  for (const auto& value : all) {
    store->put(AuthService::kSessionKey, value);
    EXPECT_EQ(auth->check(), AuthService::signedOut()) << value;
    EXPECT_FALSE(store->get(AuthService::kSessionKey)) << value;
  }
}

TEST(SignInTextTest, FormEncodingAndTokenShape) {
  EXPECT_EQ(AuthService::formEncode("http://127.0.0.1:8080/a b*._-~中"),
            "http%3A%2F%2F127.0.0.1%3A8080%2Fa+b*._-%7E%E4%B8%AD");
  struct Token {
    std::string text;
    bool accepted;
  };
  for (const Token& t : {Token{"a.b.c", true}, Token{"A-_9.x.Y_", true}, Token{"a.b", false}, Token{"a..c", false},
                         Token{".a.b", false}, Token{"a.b.", false}, Token{"a.b.c.d", false}, Token{"a+.b.c", false},
                         Token{"", false}, Token{"a.b.c ", false}}) {
    EXPECT_EQ(AuthService::isAccessToken(t.text), t.accepted) << t.text;
  }
}

TEST(SignInTextTest, NoDestinationCanCloseThePageScript) {
  std::string page = AuthService::handOverPage("https://x.test/</script><script>alert(1)</script>");
  EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
  EXPECT_NE(page.find("\"https://x.test/\\u003c/script>\\u003cscript>alert(1)\\u003c/script>\""), std::string::npos);
  for (const char* text : {"<html lang=\"zh-CN\">", "<title>Qorvex 登录</title>", "content=\"no-referrer\"",
                           "id=\"status\" role=\"status\">正在接收登录授权，完成后自动返回管理后台。</p>",
                           "<a id=\"return\" hidden>返回管理后台</a>", "未能完成授权，请返回客户端重新点击登录。"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qorvex::runtime
