#pragma once
// One HTTP exchange with the local tool server: a POST of a JSON-RPC body to
// its endpoint with the bearer key, over the process's shared service client
// (HTTP/1.1, no redirects, no proxy, 10 s to connect). The call is never
// repeated. `limit` bounds the whole exchange, the answer's body included, so
// a server that stalls mid-answer cannot hold the caller past it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

struct ToolServerCall {
  enum class Failure : std::uint8_t {
    None,
    Unavailable,     // no connection was made (refused, connect time-out)
    TimedOut,        // `limit` ran out
    Cancelled,       // the calling thread was interrupted; its flag is set again
    ConnectionLost,  // any other input/output failure after connecting
    TooLarge,        // the answer's body went beyond the bound
  };

  Failure failure = Failure::None;
  std::int32_t status = 0;
  std::string body;  // the answer decoded in its charset (UTF-8 when none is named)
  vesk::core::FailurePtr cause;

  // Failures of other kinds than input/output failures are raised as they are.
  static ToolServerCall post(const std::string& endpoint, std::string_view body, const std::string& key,
                             std::chrono::nanoseconds limit, std::optional<std::size_t> maximumBodyBytes);
};

}  // namespace qorvex::runtime
