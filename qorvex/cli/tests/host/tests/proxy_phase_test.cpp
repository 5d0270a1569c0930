// The host form of the proxy list's phase: a host enumeration whose
// constants stand in alphabetical order, not in the guest's order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorvex_cli_control_program_shells.hpp"
#include "runtime/core/base/failure.hpp"

namespace {

using Phase = vesk::shells::qorvex_cli::ProxyPhase;

TEST(ProxyPhaseShell, ConstantsInAlphabeticalOrder) {
  EXPECT_EQ(
      std::vector<std::string>(Phase::javaClass()->enumConstantNames()),
      (std::vector<std::string>{"Connecting", "Disconnected", "Disconnecting", "Ready", "Reconnecting", "Waiting"}));
  const auto values = Phase::values();
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[0]->toString(), "Connecting");
  EXPECT_EQ(Phase::valueOf("Waiting"), values[5]);
  EXPECT_EQ(Phase::constant("Ready"), values[3]);
  EXPECT_EQ(Phase::constant("ready"), nullptr);
  EXPECT_THROW((void)Phase::valueOf("ready"), vesk::core::InvalidArgumentFailure);
}

}  // namespace
