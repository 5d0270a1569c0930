/*
 * Checks the failure and operation tables of the HTTP, WebSocket and time ABIs against a naming
 * rule computed here, so the expected text isn't copied from the tables. Two helpers derive the
 * variant and the code from a platform constant, and one template applies them to each listed key.
 * The remaining tests cover the message of a refused lookup and the equality and hash of a row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/abi/exception_abi.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::core::abi {
namespace {

// Upper camel case of an upper snake name, and the code from a prefix: the
// pattern every row follows, checked against the stored rows.
std::string camel(const std::string& key) {
  std::string out;
  bool start = true;
  for (char c : key) {
    if (c == '_') {
      start = true;
      continue;
    }
    // Assumes letters A to Z: the first of each word is kept and the others are shifted to lower
    // case, so TOO_LARGE gives TooLarge. A digit inside a word would be shifted too and come out
    // as a letter.
    out += start ? c : static_cast<char>(c - 'A' + 'a');
    start = false;
  }
  return out;
}

// The key is taken by value because it is edited in place: VESK-WS- with MESSAGE_TOO_LARGE gives
// VESK-WS-MESSAGE-TOO-LARGE.
std::string code(const std::string& prefix, std::string key) {
  for (char& c : key)
    if (c == '_') c = '-';
  return prefix + key;
}

// The prefix applies to failures alone, since operations are checked for their variant and not for
// a code.
template <class Abi>
void expectRows(const std::vector<std::string>& failures, const std::vector<std::string>& operations,
                const std::string& prefix) {
  for (const auto& key : failures) {
    const auto& row = Abi::failure(key);
    EXPECT_EQ(row.variant(), camel(key)) << key;
    EXPECT_EQ(row.code(), code(prefix, key)) << key;
  }
  for (const auto& key : operations) EXPECT_EQ(Abi::operationVariant(key), camel(key)) << key;
}

TEST(ExceptionAbi, EveryPlatformConstantHasItsRow) {
  expectRows<HttpExceptionAbi>(
      {"INVALID_REQUEST", "CONNECT", "TIMEOUT", "CANCELLED", "TLS", "PROTOCOL", "CLOSED", "IO"},
      {"SEND", "READ", "CLOSE"}, "VESK-HTTP-");
  expectRows<WebSocketExceptionAbi>({"INVALID_REQUEST", "CONNECT", "TLS", "HANDSHAKE", "PROTOCOL", "TIMEOUT",
                                     "CANCELLED", "CLOSED", "BUSY", "MESSAGE_TOO_LARGE", "IO"},
                                    {"CONNECT", "SEND", "RECEIVE", "CLOSE"}, "VESK-WS-");
  expectRows<TimeExceptionAbi>({"CLOCK_UNAVAILABLE"}, {"NOW"}, "VESK-TIME-");
  EXPECT_EQ(WebSocketExceptionAbi::failure("MESSAGE_TOO_LARGE").toString(),
            "Failure[variant=MessageTooLarge, code=VESK-WS-MESSAGE-TOO-LARGE]");
}

TEST(ExceptionAbi, UnknownNamesAreRefusedWithTheirPrefix) {
  struct Case {
    void (*lookup)();
    const char* message;
  };
  // Lookups are exact and per table: timeout differs from a real HTTP row only in case, and
  // TIMEOUT exists for HTTP and WebSocket but not for time. The message repeats the name as it was
  // given.
  const Case cases[] = {
      {[] { HttpExceptionAbi::failure("timeout"); }, "unknown http failure timeout"},
      {[] { HttpExceptionAbi::operationVariant("GET"); }, "unknown http operation GET"},
      {[] { WebSocketExceptionAbi::failure("PING"); }, "unknown webSocket failure PING"},
      {[] { WebSocketExceptionAbi::operationVariant("PING"); }, "unknown webSocket operation PING"},
      {[] { TimeExceptionAbi::failure("TIMEOUT"); }, "unknown time failure TIMEOUT"},
      {[] { TimeExceptionAbi::operationVariant("Now"); }, "unknown time operation Now"},
  };
  for (const auto& c : cases) {
    try {
      c.lookup();
      ADD_FAILURE() << "no failure for " << c.message;
    } catch (const InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.message);
    }
  }
}

TEST(ExceptionAbi, RowsCompareByBothComponents) {
  const auto& timeout = HttpExceptionAbi::failure("TIMEOUT");
  EXPECT_EQ(timeout, HttpExceptionAbi::Failure("Timeout", "VESK-HTTP-TIMEOUT"));
  EXPECT_EQ(timeout.hash(), HttpExceptionAbi::Failure("Timeout", "VESK-HTTP-TIMEOUT").hash());
  // The same variant with another code is a different row.
  EXPECT_FALSE(timeout == HttpExceptionAbi::Failure("Timeout", "VESK-WS-TIMEOUT"));
}

}  // namespace
}  // namespace vesk::core::abi
