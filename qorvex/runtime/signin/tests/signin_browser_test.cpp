// The hand-over page in a real browser: headless Chromium, offline, on the
// loopback interface only, with a profile of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/signin/auth_service.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"

namespace qorvex::runtime {
namespace {

using testing::ManagementStandIn;
using testing::RecordingOpener;
using testing::TempFolder;

std::optional<std::string> chromiumPath() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(candidate, X_OK) == 0) return std::string(candidate);
  }
  return std::nullopt;
}

// Headless Chromium in a process group of its own, ended with the test.
class Browser {
 public:
  Browser(const std::string& program, const std::string& profile, const std::vector<std::string>& extra,
          const std::string& address, const std::string& outputFile = "/dev/null") {
    std::vector<std::string> args{program,
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(address);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~Browser() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // Waits for the browser to end by itself; false when it did not within `limit`.
  bool waitForExit(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        kill(-pid_, SIGKILL);
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
};

class SignInBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser = chromiumPath();
    if (!browser)
      GTEST_SKIP() << "chromium is not installed (apt-get install -y chromium); the page's script is not run";
  }

  std::optional<std::string> browser;
  TempFolder state;
  TempFolder profile;
  ManagementStandIn service;
  std::shared_ptr<KvStore> store = std::make_shared<KvStore>(state.path());
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  AuthService auth{store, std::make_shared<WindowsPlatform>(opener),
                   std::make_shared<FileKeyDataProtection>(state.path() / "protection.key"),
                   AuthService::Options{std::chrono::seconds(90)}};

  // Starts a sign-in and answers it and the callback address.
  std::pair<std::future<JsonValue>, std::string> start() {
    auto login = std::async(std::launch::async, [this] { return auth.login(service.origin()); });
    for (int i = 0; i < 500 && !auth.pendingPage(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string page = auth.pendingPage().value_or("");
    auto at = page.find("127.0.0.1%3A");
    std::string port = page.substr(at + 12, page.find('%', at + 12) - at - 12);
    return {std::move(login), "http://127.0.0.1:" + port + "/manage/auth/callback"};
  }
};

TEST_F(SignInBrowserTest, ThePageReadsTheFragmentPostsTheTokenAndMovesOn) {
  auto [login, callback] = start();
  Browser chromium(*browser, profile.path().string(), {}, callback + "#state=x&access_token=aaa.bbb.ccc");

  ASSERT_EQ(login.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the page never posted the token";
  JsonValue identity = login.get();
  EXPECT_EQ(identity["valid"].text(), "true");
  EXPECT_EQ(identity["server"].text(), service.origin());
  EXPECT_EQ(auth.session().value()["accessToken"].text(), "aaa.bbb.ccc");

  // After the success the page replaces itself with the destination.
  auto destination = [&] {
    for (const auto& request : service.requests()) {
      if (request.target == "/manage/dravik-workstation?cliAuthorized=1") return true;
    }
    return false;
  };
  for (int i = 0; i < 600 && !destination(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(destination());
}

TEST_F(SignInBrowserTest, ARefusedTokenLeavesThePageWithItsFailureTextAndLink) {
  service.acceptOnly({"only.this.one"});
  auto [login, callback] = start();
  std::string dump = profile / "dom.html";
  {
    Browser chromium(*browser, (profile.path() / "p").string(), {"--virtual-time-budget=20000", "--dump-dom"},
                     callback + "#access_token=aaa.bbb.ccc", dump);
    ASSERT_TRUE(chromium.waitForExit(std::chrono::seconds(60)));
  }
  std::string dom = testing::readFile(dump);
  EXPECT_NE(dom.find("未能完成授权，请返回客户端重新点击登录。"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<a id=\"return\" href=\"" + service.origin() + "/manage/dravik-workstation?cliAuthorized=1\">"),
            std::string::npos)
      << dom;
  EXPECT_TRUE(login.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout);
  auth.close();
  EXPECT_ANY_THROW(login.get());
}

}  // namespace
}  // namespace qorvex::runtime
