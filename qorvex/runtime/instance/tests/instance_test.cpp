#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "qorvex/runtime/instance/single_instance.hpp"
#include "qorvex/runtime/testing/fifo_guard.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {
namespace {

using testing::Child;
using testing::ScopedEnv;
using testing::TempFolder;

std::string messageOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vesk::core::Failure& failure) {
    return failure.messageText();
  }
  return "<no failure>";
}

TEST(InstanceIdentityTest, IsTheNameBasedUuidOfTheLowerCasedCanonicalPath) {
  EXPECT_EQ(DesktopSession::identity("/home/user/.local/share/qorvex-cli"), "56d6fc26-bb35-34bb-b772-f8bfeea9141a");
  for (const char* same : {"/HOME/User/.local/share/Qorvex-CLI", "/home/user/.local/share/qorvex-cli/",
                           "/home//user/./x/../.local/share/qorvex-cli"}) {
    EXPECT_EQ(DesktopSession::identity(same), "56d6fc26-bb35-34bb-b772-f8bfeea9141a") << same;
  }
  // Lower-casing is Unicode's, not ASCII's.
  EXPECT_EQ(DesktopSession::identity("/SRV/STRAßE/QORVEX-CLI"), "51275c0c-c63e-3009-9651-c0d7b8c1481f");
  EXPECT_EQ(DesktopSession::signalName("x"), "Qorvex.CLI.x");
}

TEST(CanonicalPathTest, ResolvesRelativeAndDottedPaths) {
  EXPECT_EQ(canonicalPath("/a/b/../c/./d//"), "/a/c/d");
  EXPECT_EQ(canonicalPath("/"), "/");
  EXPECT_EQ(canonicalPath("rel/x"), canonicalPath(std::filesystem::current_path().string() + "/rel/x"));
}

class InstanceTest : public ::testing::Test {
 protected:
  TempFolder runtimeFolder;
  TempFolder state;
  ScopedEnv env{"XDG_RUNTIME_DIR", runtimeFolder.path().string()};
  std::string folder() const { return state / "qorvex-cli"; }

  // Whether a signal is pending in the pipe (taking it).
  bool takeSignal(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    char byte;
    bool any = ::read(fd, &byte, 1) == 1;
    ::close(fd);
    return any;
  }
};

TEST_F(InstanceTest, OnlyOneGuardHoldsTheLockAndASecondStartSignals) {
  DesktopSession first(folder());
  EXPECT_TRUE(first.claim(false));
  EXPECT_TRUE(std::filesystem::exists(state / "qorvex-cli/instance.lock"));

  DesktopSession quiet(folder());
  EXPECT_FALSE(quiet.claim(true));
  EXPECT_FALSE(takeSignal(first.signalPath()));

  DesktopSession byHand(folder());
  EXPECT_FALSE(byHand.claim(false));
  EXPECT_TRUE(takeSignal(first.signalPath()));

  // Closing a guard that never held the lock releases nothing.
  byHand.close();
  byHand.close();
  DesktopSession again(folder());
  EXPECT_FALSE(again.claim(true));

  first.close();
  EXPECT_TRUE(again.claim(true));
}

TEST_F(InstanceTest, ListenIsOnlyForTheRunningInstance) {
  DesktopSession secondary(folder());
  DesktopSession running(folder());
  ASSERT_TRUE(running.claim(false));
  ASSERT_FALSE(secondary.claim(true));
  EXPECT_EQ(messageOf([&] { secondary.listen([] {}); }), "客户端实例未就绪");
  running.listen([] {});
  EXPECT_EQ(messageOf([&] { running.listen([] {}); }), "客户端实例未就绪");
  running.close();
  EXPECT_EQ(messageOf([&] { running.listen([] {}); }), "客户端实例未就绪");
}

TEST_F(InstanceTest, SignalsBeforeListenStayPendingAndCoalesce) {
  DesktopSession running(folder());
  ASSERT_TRUE(running.claim(false));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(DesktopSession(folder()).claim(false));

  std::mutex mutex;
  std::condition_variable changed;
  int shown = 0;
  running.listen([&] {
    std::lock_guard lock(mutex);
    ++shown;
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return shown >= 1; }));
  EXPECT_EQ(shown, 1);
  lock.unlock();

  // A later start by hand wakes the listener again.
  EXPECT_FALSE(DesktopSession(folder()).claim(false));
  lock.lock();
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return shown >= 2; }));
  lock.unlock();
  running.close();
}

TEST_F(InstanceTest, TheLockFileKeepsItsContent) {
  std::filesystem::create_directories(folder());
  testing::writeFile(state / "qorvex-cli/instance.lock", "left by an earlier run");
  DesktopSession session(folder());
  EXPECT_TRUE(session.claim(false));
  session.close();
  EXPECT_EQ(testing::readFile(state / "qorvex-cli/instance.lock"), "left by an earlier run");
}

TEST_F(InstanceTest, AFolderThatCannotBeMadeFailsTheConstructor) {
  testing::writeFile(state / "file", "");
  EXPECT_EQ(messageOf([&] { DesktopSession session(state / "file/qorvex-cli"); }), "无法打开客户端实例锁");
}

TEST_F(InstanceTest, AFifoInTheLockFilesPlaceFailsTheConstructorAtOnce) {
  std::filesystem::create_directories(folder());
  const auto lock = state / "qorvex-cli/instance.lock";
  ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
  auto [waited, outcome] =
      testing::runBesideFifo(lock, [&] { return messageOf([&] { DesktopSession session(folder()); }); });
  EXPECT_FALSE(waited);
  EXPECT_EQ(outcome, "无法打开客户端实例锁");
}

// Real processes: the running instance and second starts, by hand and at logon.
class InstanceProcessTest : public InstanceTest {
 protected:
  std::vector<std::string> probe(const std::string& mode, bool automatic = false) {
    std::vector<std::string> args{QORVEX_INSTANCE_PROBE, folder(), mode};
    if (automatic) args.push_back("--autostart");
    return args;
  }

  // Runs a second start to its end; answers its exit status and output.
  std::pair<int, std::string> secondStart(bool automatic) {
    Child child(probe("start", automatic));
    child.closeInput();
    std::string output = child.rest();
    return {child.wait(), output};
  }
};

TEST_F(InstanceProcessTest, ASecondStartByHandWakesTheRunningInstance) {
  Child running(probe("serve"));
  ASSERT_EQ(running.line(), "claimed");
  ASSERT_EQ(running.line(), "listening");

  auto [status, output] = secondStart(false);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(running.line(), "shown");

  running.closeInput();
  EXPECT_EQ(running.rest(), "");
  EXPECT_EQ(running.wait(), 0);
}

TEST_F(InstanceProcessTest, AStartAtLogonLeavesQuietlyAndSignalsNothing) {
  Child running(probe("late"));
  ASSERT_EQ(running.line(), "claimed");
  auto [status, output] = secondStart(true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "");

  // Signals from starts by hand made before the instance listens stay pending
  // and are served as one; the start at logon left none.
  secondStart(false);
  secondStart(false);
  running.send("listen\n");
  EXPECT_EQ(running.line(), "listening");
  EXPECT_EQ(running.line(), "shown");
  running.closeInput();
  EXPECT_EQ(running.rest(), "");
  EXPECT_EQ(running.wait(), 0);
}

TEST_F(InstanceProcessTest, ACrashedInstanceDoesNotBlockTheNextStart) {
  {
    Child running(probe("serve"));
    ASSERT_EQ(running.line(), "claimed");
  }  // killed
  auto [status, output] = secondStart(false);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "running\n");
}

TEST_F(InstanceProcessTest, ASecondStartNeverWaitsForAStuckInstance) {
  Child running(probe("late"));
  ASSERT_EQ(running.line(), "claimed");
  // The instance never listens; fill the pipe far beyond its capacity.
  for (int i = 0; i < 3; ++i) {
    auto [status, output] = secondStart(false);
    EXPECT_EQ(status, 0);
  }
  DesktopSession here(folder());
  for (int i = 0; i < 70000; ++i) ASSERT_FALSE(here.claim(false));
}

}  // namespace
}  // namespace qorvex::runtime
