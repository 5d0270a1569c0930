// The facade's slots: the runtime state's making and remaking, open, attach and
// close in their order, and the entry points that drive the sign-in, the logon
// task and the tool server.

#include <fstream>
#include <future>

#include "qorvex/runtime/facade/tests/facade_test_support.hpp"
#include "qorvex/runtime/instance/single_instance.hpp"
#include "qorvex/runtime/testing/signin_test_support.hpp"

namespace qorvex::runtime::testing {
namespace {

constexpr const char* kSignedOut = "{\"valid\":false,\"displayName\":\"\",\"avatar\":\"\",\"server\":\"\"}";

bool anotherGuardCanClaim(const std::filesystem::path& folder) {
  DesktopSession probe(folder.string());
  bool claimed = probe.claim(true);
  probe.close();
  return claimed;
}

bool callbackRefused(std::uint16_t port) {
  try {
    rawExchange(port, pageGet(port));
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

TEST_F(FacadeTest, TheRuntimeStateIsMadeOnFirstNeedAndMadeAgainAfterAFailure) {
  NativeServices facade(options());
  // The store cannot be opened: the state is not kept, and the action is not even looked at.
  std::filesystem::create_directories(local.path());
  std::ofstream(stateFolder).put('x');
  EXPECT_EQ(messageOf([&] { facade.auth(std::string("no-such-action"), std::nullopt); }), "无法打开本地数据库");
  EXPECT_EQ(tools->built(), 0u);

  std::filesystem::remove(stateFolder);
  EXPECT_EQ(messageOf([&] { facade.auth(std::string("no-such-action"), std::nullopt); }), "未知登录操作");
  ASSERT_EQ(tools->built(), 1u);
  McpToolServerContext context = tools->contexts.at(0);
  EXPECT_EQ(context.folder, stateFolder);
  EXPECT_EQ(context.endpoint, "http://127.0.0.1:18768/mcp");
  EXPECT_FALSE(context.session());
  context.store->put("probe", "value");  // the tool server shares the open store
  EXPECT_EQ(stored("probe"), "value");

  // Exact action names; a missing one fails without message text.
  EXPECT_EQ(messageOf([&] { facade.auth(std::string("CHECK"), std::nullopt); }), "未知登录操作");
  EXPECT_EQ(messageOf([&] { facade.auth(std::nullopt, std::nullopt); }), "<none>");
  EXPECT_EQ(facade.auth(std::string("check"), std::string("ignored")), kSignedOut);
  signIn();
  EXPECT_EQ(context.session().value()["accessToken"].text(), "aaa.bbb.ccc");
  EXPECT_EQ(tools->built(), 1u);

  // The folder was fixed on first use.
  TempFolder elsewhere;
  ScopedEnv moved{"LOCALAPPDATA", elsewhere.path().string()};
  EXPECT_EQ(facade.folder(), stateFolder);
}

TEST_F(FacadeTest, OnlyTheEntryPointsThatNeedItMakeTheRuntimeState) {
  NativeServices facade(options());
  EXPECT_TRUE(facade.open(false));
  facade.attach([] {}, [] {});
  facade.settings(std::string("read"));
  facade.controlPort();
  facade.remoteOperation(std::string("status"), std::nullopt);
  facade.remoteOperation(std::string("logs"), std::nullopt);
  EXPECT_EQ(messageOf([&] { facade.copyLink(std::string("https://example.com")); }), "代理地址无效");
  facade.close();
  EXPECT_EQ(tools->built(), 0u);
  EXPECT_FALSE(std::filesystem::exists(KvStore::databaseFile(stateFolder)));
}

TEST_F(FacadeTest, CloseEndsTheSignInThenStopsTheToolServerThenClosesTheStoreTrayAndGuard) {
  NativeServices facade(options());
  ASSERT_TRUE(facade.open(false));
  facade.attach([] {}, [] {});
  std::future<std::string> login =
      std::async(std::launch::async, [&] { return facade.auth(std::string("login"), service.origin()); });
  for (int i = 0; i < 500 && opener->opened().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(opener->opened().size(), 1u);
  std::string page = opener->opened().at(0);
  auto port = static_cast<std::uint16_t>(std::stoi(page.substr(page.find("127.0.0.1%3A") + 12)));

  // What each step finds when it runs.
  std::string atStop, atTray;
  tools->onAction = [&](const McpToolServerContext& context, const std::string& action) {
    if (action != "mcp-stop") return;
    context.store->put("still", "open");
    atStop = callbackRefused(port) ? "sign-in ended" : "pending";
  };
  tray->onClose = [&] {
    atTray = messageOf([&] { tools->contexts.at(0).store->get("still"); }) +
             " / guard held: " + (anotherGuardCanClaim(stateFolder) ? "no" : "yes");
  };
  facade.close();

  // The waiting sign-in ends, its cause naming the close.
  try {
    login.get();
    ADD_FAILURE() << "the sign-in went on";
  } catch (const vesk::core::Failure& failure) {
    EXPECT_EQ(failure.messageText(), "登录未完成，请重试");
    EXPECT_EQ(failure.cause() ? failure.cause()->messageText() : "", "客户端已关闭");
  }
  EXPECT_EQ(tools->actionList(), std::vector<std::string>{"mcp-stop"});
  EXPECT_EQ(atStop, "sign-in ended");
  EXPECT_EQ(atTray, "读取本地配置失败 / guard held: yes");
  EXPECT_EQ(tray->closed.load(), 1);
  EXPECT_TRUE(anotherGuardCanClaim(stateFolder));
  EXPECT_EQ(stored("still"), "open");

  // A second close finds nothing to close.
  facade.close();
  EXPECT_EQ(tools->actionList().size(), 1u);
  EXPECT_EQ(tray->closed.load(), 1);

  // The next entry point that needs the runtime state makes a new one.
  EXPECT_EQ(facade.loadProxies(service.origin()), NativeServices::kNoProxies);
  EXPECT_EQ(tools->built(), 2u);
}

TEST_F(FacadeTest, AnEntryPointThatNeedsTheRuntimeStateWaitsForARunningClose) {
  NativeServices facade(options());
  facade.loadProxies(service.origin());
  std::promise<void> stopping;
  tools->onAction = [&](const McpToolServerContext&, const std::string& action) {
    if (action != "mcp-stop") return;
    stopping.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  };
  auto closing = std::async(std::launch::async, [&] { facade.close(); });
  stopping.get_future().wait();
  // Served by a new runtime state, not by the one being closed.
  EXPECT_EQ(facade.loadProxies(service.origin()), NativeServices::kNoProxies);
  EXPECT_EQ(tools->built(), 2u);
  closing.get();
}

TEST_F(FacadeTest, AFailingCloseStepLeavesItsSlotAndStillRunsTheLaterSteps) {
  NativeServices facade(options());
  ASSERT_TRUE(facade.open(false));
  facade.attach([] {}, [] {});
  facade.tools(std::string("overview"));
  std::atomic<int> stopFailures{1}, trayFailures{1};
  tools->onAction = [&](const McpToolServerContext&, const std::string& action) {
    if (action == "mcp-stop" && stopFailures-- > 0) throw vesk::core::IllegalStateFailure(std::string("stop broke"));
  };
  tray->onClose = [&] {
    if (trayFailures-- > 0) throw vesk::core::IllegalStateFailure(std::string("tray broke"));
  };

  // The last failure is raised, after the store and the guard were closed.
  EXPECT_EQ(messageOf([&] { facade.close(); }), "tray broke");
  EXPECT_EQ(messageOf([&] { tools->contexts.at(0).store->get("x"); }), "读取本地配置失败");
  EXPECT_TRUE(anotherGuardCanClaim(stateFolder));

  // The failed slots stayed filled: a second close closes them, and the
  // runtime state is not made again meanwhile.
  facade.close();
  EXPECT_EQ(tools->actionList(), (std::vector<std::string>{"overview", "mcp-stop", "mcp-stop"}));
  EXPECT_EQ(tray->closed.load(), 1);
  EXPECT_EQ(tools->built(), 1u);
  facade.close();
  EXPECT_EQ(tools->actionList().size(), 3u);
}

TEST_F(FacadeTest, AttachNeedsTheExecutableAndAnOpenedGuardAndWiresShowToActivation) {
  {
    NativeServices facade(options());
    ScopedEnv unset{"VESK_APPLICATION_EXECUTABLE", std::nullopt};
    EXPECT_EQ(messageOf([&] { facade.attach([] {}, [] {}); }), "<none>");
    EXPECT_EQ(tray->attached.load(), 0);
  }
  {
    NativeServices facade(options());
    EXPECT_EQ(messageOf([&] { facade.attach([] {}, [] {}); }), "<none>");
    facade.close();
  }

  NativeServices facade(options());
  ASSERT_TRUE(facade.open(true));
  std::atomic<int> shown{0};
  facade.attach([&] { ++shown; }, [] {});
  // A second start by hand asks this instance to show itself; a quiet one does not.
  DesktopSession quiet(stateFolder.string());
  EXPECT_FALSE(quiet.claim(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(shown.load(), 0);
  NativeServices second(options());
  EXPECT_FALSE(second.open(false));
  for (int i = 0; i < 500 && shown == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(shown.load(), 1);
  second.close();
  quiet.close();
  facade.close();
}

TEST_F(FacadeTest, LoginAnswersTheIdentityAndLogoutAlwaysRemovesTheSession) {
  NativeServices facade(options());
  // The browser stand-in follows the sign-in page to the callback and posts the token.
  opener->onOpen = [](const std::string& address) {
    auto at = address.find("127.0.0.1%3A");
    auto port = static_cast<std::uint16_t>(std::stoi(address.substr(at + 12)));
    std::thread([port] { rawExchange(port, pagePost(port, "{\"accessToken\":\"aaa.bbb.ccc\"}")); }).detach();
  };
  std::string identity = facade.auth(std::string("login"), service.origin() + "/");
  EXPECT_EQ(identity, "{\"valid\":true,\"displayName\":\"Stand-in Admin\",\"avatar\":\"\",\"server\":\"" +
                          service.origin() + "\"}");
  EXPECT_EQ(facade.auth(std::string("check"), std::nullopt), identity);

  // Sign-out sends the de-registration with the session it removes, without waiting for it.
  service.clearRequests();
  service.respond("DELETE", "/apim/cli/installations/" + MachineIdentity(machine).id(),
                  StandInAnswer{204, "", {}, std::chrono::milliseconds(1500)});
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(facade.auth(std::string("logout"), std::nullopt), kSignedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_FALSE(stored(AuthService::kSessionKey));
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(5)));
  EXPECT_EQ(service.requests().at(0).method, "DELETE");
  EXPECT_EQ(service.requests().at(0).header("Authorization"), "Bearer aaa.bbb.ccc");

  // Without an installation id there is no de-registration, but sign-out still happens.
  signIn();
  machine = []() -> std::string { throw vesk::core::IoFailure(std::string("no machine identity")); };
  service.clearRequests();
  EXPECT_EQ(facade.auth(std::string("logout"), std::nullopt), kSignedOut);
  EXPECT_FALSE(stored(AuthService::kSessionKey));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(service.requests().empty());
  facade.close();
}

TEST_F(FacadeTest, SettingsDriveTheLogonTaskOfThisInstallation) {
  NativeServices facade(options());
  for (const char* blank : {static_cast<const char*>(nullptr), " \t"}) {
    ScopedEnv variable{"VESK_APPLICATION_EXECUTABLE",
                       blank ? std::optional<std::string>(blank) : std::optional<std::string>()};
    for (const char* action : {"read", "no-such-action"}) {
      EXPECT_EQ(messageOf([&] { facade.settings(std::string(action)); }), "请通过 qorvex-cli.exe 设置自启动");
    }
  }
  EXPECT_EQ(facade.settings(std::string("read")), "{\"enabled\":false,\"version\":\"0.2.9\"}");
  EXPECT_EQ(facade.settings(std::string("enable")), "{\"enabled\":true,\"version\":\"0.2.9\"}");
  EXPECT_EQ(logonTasks->names(),
            std::vector<std::string>{"Qorvex CLI " + DesktopSession::identity(stateFolder.string())});
  EXPECT_EQ(facade.settings(std::string("repair")), "{\"enabled\":true,\"version\":\"0.2.9\"}");
  EXPECT_EQ(facade.settings(std::string("read")), "{\"enabled\":true,\"version\":\"0.2.9\"}");
  EXPECT_EQ(facade.settings(std::string("disable")), "{\"enabled\":false,\"version\":\"0.2.9\"}");
  EXPECT_TRUE(logonTasks->names().empty());
  EXPECT_EQ(messageOf([&] { facade.settings(std::string("Enable")); }), "未知设置操作");
  EXPECT_EQ(messageOf([&] { facade.settings(std::nullopt); }), "<none>");
}

TEST_F(FacadeTest, ToolsAddTheRemoteDesktopStateAndTransferOnlyWhenTheServerIsReady) {
  NativeServices facade(options());
  EXPECT_EQ(
      facade.tools(std::string("mcp-start")),
      "{\"mcp\":\"未启动\",\"endpoint\":\"http://127.0.0.1:18768\",\"error\":\"\",\"pending\":false,"
      "\"rdpAvailable\":true,\"rdpMessage\":\"断开后保留当前桌面，可通过 RDP 重新连接。自动锁屏后需重新解锁。\"}");

  tools->state = "启动中";
  EXPECT_EQ(messageOf([&] { facade.tools(std::string("mcp-disconnect-rdp")); }), "请先启动 Windows MCP 并等待服务就绪");
  EXPECT_EQ(terminal->transfers.load(), 0);

  // Ready: the session goes to the console, and the document shows the state after it.
  tools->state = "已就绪";
  std::string after = facade.tools(std::string("mcp-disconnect-rdp"));
  EXPECT_EQ(terminal->transfers.load(), 1);
  EXPECT_NE(after.find("\"rdpAvailable\":false,\"rdpMessage\":\"控制台暂不可用，请刷新后重试\""), std::string::npos)
      << after;
  EXPECT_EQ(tools->actionList(), (std::vector<std::string>{"mcp-start", "overview", "overview"}));
  EXPECT_EQ(messageOf([&] { facade.tools(std::nullopt); }), "<none>");
}

}  // namespace
}  // namespace qorvex::runtime::testing
