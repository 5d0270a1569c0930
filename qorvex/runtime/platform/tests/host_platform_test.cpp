#include "qorvex/runtime/platform/host_platform.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "qorvex/runtime/testing/temp_folder.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::platform {
namespace {

using testing::ScopedVariable;
using testing::TempFolder;

TEST(HostPlatformTest, StateFolderFollowsTheVariablesInOrder) {
  struct Case {
    const char* local;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/w/local", "/w/xdg", "/w/home", "/w/local/qorvex-cli"},
      {nullptr, "/w/xdg", "/w/home", "/w/xdg/qorvex-cli"},
      {"", "/w/xdg", "/w/home", "/w/xdg/qorvex-cli"},
      {nullptr, "relative/xdg", "/w/home", "/w/home/.local/share/qorvex-cli"},
      {nullptr, nullptr, "/w/home", "/w/home/.local/share/qorvex-cli"},
  };
  for (const auto& c : cases) {
    ScopedVariable local("LOCALAPPDATA", c.local);
    ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(stateFolder(), std::filesystem::path(c.expected)) << c.expected;
  }
}

TEST(HostPlatformTest, ComputerName) {
  {
    ScopedVariable name("COMPUTERNAME", "DESK-7");
    EXPECT_EQ(computerName(), "DESK-7");
  }
  ScopedVariable name("COMPUTERNAME", nullptr);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(computerName(), host);
}

TEST(HostPlatformTest, MachineIdentityFromTheFirstExistingFile) {
  TempFolder temp;
  auto first = temp.path() / "machine-id";
  auto second = temp.path() / "dbus-machine-id";
  std::ofstream(second) << "  0123456789abcdef0123456789ABCDEF\n";
  EXPECT_EQ(machineIdentityText({first, second}), "0123456789abcdef0123456789ABCDEF");
  std::ofstream(first) << "fedcba9876543210fedcba9876543210\n";
  EXPECT_EQ(machineIdentityText({first, second}), "fedcba9876543210fedcba9876543210");
  EXPECT_THROW(machineIdentityText({temp.path() / "none"}), ::vesk::core::IoFailure);
}

TEST(HostPlatformTest, OperatingSystemFromOsRelease) {
  TempFolder temp;
  const std::pair<const char*, const char*> cases[] = {
      {"NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Single quoted'\n", "Single quoted"},
      {"PRETTY_NAME=\"Escaped \\\"name\\\" \\$x\"\n", "Escaped \"name\" $x"},
      {"PRETTY_NAME=Bare\n", "Bare"},
  };
  auto file = temp.path() / "os-release";
  for (const auto& [content, expected] : cases) {
    std::ofstream(file) << content;
    EXPECT_EQ(operatingSystemName({temp.path() / "missing", file}), expected);
  }
  std::ofstream(file) << "NAME=Only\n";
  EXPECT_EQ(operatingSystemName({file}), "Linux");
  EXPECT_FALSE(operatingSystemName().empty());
}

}  // namespace
}  // namespace qorvex::runtime::platform
