#pragma once
// The platform HTTP client beneath the HTTP transport: libcurl's multi
// interface driven by one I/O thread per client. A request is started
// asynchronously; its exchange completes when the status line and headers
// have arrived and then streams the body through a bounded buffer (the
// transfer pauses while the buffer is full, so a slow reader never makes the
// client hold more than about one buffer per response).
//
// The client follows no redirects, uses no proxy (the environment's proxy
// variables are ignored), speaks only http and https, and adds no request
// headers of its own beyond those the protocol needs (Host, Content-Length).
// A request is sent at most once: when its connection (typically a kept-alive
// one from the pool) dies before any answer, the exchange fails with an
// input/output failure instead of sending the request again.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/platform.hpp"

namespace vesk::platform::http {

using core::execution::ByteArray;
using core::execution::PlatformHttpHeader;

class HttpClient;

// A request that passed every check and is ready for the wire.
struct PreparedRequest {
  std::string method;  // sent under this name
  std::string url;     // absolute http or https URL, without user information
  std::vector<PlatformHttpHeader> headers;
  std::optional<ByteArray> body;
};

// The shared state of one transfer, between the client's I/O thread and the
// thread that waits for it.
class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
 public:
  enum class State : std::uint8_t {
    Sending,    // headers not complete yet
    Receiving,  // headers complete; body arriving
    Complete,   // the whole body is in the buffer
    Failed,     // the transfer failed (failure())
    Cancelled,  // removed by cancel() or by the client's shutdown
  };

  // What one wait for body bytes found.
  struct ReadResult {
    enum class Kind : std::uint8_t { Data, Eof, Pending, Failed, Cancelled } kind;
    std::size_t count = 0;
    core::FailurePtr failure;
  };

  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Waits up to `slice` for the headers (or the end of the exchange) and
  // answers the state then. An interrupt of the waiting thread throws
  // InterruptionFailure (flag cleared).
  State awaitHeaders(std::chrono::nanoseconds slice);
  // Whether the status line and headers arrived; they stay available when the
  // transfer fails later, while the body is still arriving.
  bool headersReceived() const;

  // Copies up to `capacity` buffered body bytes into `out`, waiting up to
  // `slice` for some to arrive (a zero slice does not wait). Interruption as
  // for awaitHeaders.
  ReadResult read(std::uint8_t* out, std::size_t capacity, std::chrono::nanoseconds slice);
  // Lends the exchange `area` (kept alive by `owner`) for the I/O thread to
  // copy the next body bytes into as they arrive, instead of into the
  // buffer; bytes already buffered move into it at once. A read whose `out`
  // is where the area's unread bytes start takes them without a copy.
  // Lending the current area again, longer, extends it. Another area is
  // refused (false) while the current one still holds unread bytes.
  bool lend(std::uint8_t* area, std::size_t capacity, std::shared_ptr<const void> owner);

  // Valid once the state has left Sending.
  std::int32_t status() const;
  // Grouped by name, names in case-insensitive order, each spelled as first
  // received, every value in the order received.
  std::vector<PlatformHttpHeader> headers() const;
  core::FailurePtr failure() const;

 private:
  friend class HttpClient;
  struct Transfer;

  HttpExchange() = default;

  // Called on the I/O thread, from curl.
  static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t bodyCallback(char* data, std::size_t size, std::size_t count, void* user);
  void headerLine(const char* data, std::size_t size);
  std::size_t bodyData(const char* data, std::size_t size);
  // Moves up to `capacity` buffered bytes to `out` (mutex held); sets
  // `resume` when a paused transfer may go on.
  std::size_t takeBuffered(std::uint8_t* out, std::size_t capacity, bool& resume);
  void finish(State state, core::FailurePtr failure);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Sending;
  bool headersReceived_ = false;
  std::int32_t status_ = 0;
  std::vector<PlatformHttpHeader> rawHeaders_;  // current header block, as received
  std::vector<PlatformHttpHeader> headers_;     // final, grouped
  std::vector<std::uint8_t> buffer_;
  std::size_t bufferHead_ = 0;
  // The lent area: its bytes [lentTaken_, lentFilled_) come before those of
  // the buffer, which holds bytes only once the area is full.
  std::uint8_t* lent_ = nullptr;
  std::size_t lentCapacity_ = 0;
  std::size_t lentFilled_ = 0;
  std::size_t lentTaken_ = 0;
  std::shared_ptr<const void> lentOwner_;
  std::size_t bufferLimit_ = 0;
  bool paused_ = false;
  bool resumeRequested_ = false;
  core::FailurePtr failure_;
  std::weak_ptr<HttpClient> client_;
  std::unique_ptr<Transfer> transfer_;  // curl's handle and the request's memory
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  struct Options {
    // Body bytes held per response before the transfer pauses; one receive
    // of curl's (at most 256 KiB) may go beyond it.
    std::size_t bodyBufferBytes = 1024 * 1024;
    // A bound on resolving and connecting alone (TCP and TLS), in
    // milliseconds; 0 leaves connecting bounded only by the caller's deadline.
    long connectTimeoutMillis = 0;
    // Speak HTTP/1.1 only, even where the server would negotiate HTTP/2.
    bool http11Only = false;
  };

  // Starts the client's I/O thread; fails when it cannot be started.
  static std::shared_ptr<HttpClient> create(Options options);
  static std::shared_ptr<HttpClient> create() { return create(Options{}); }

  // Stops the I/O thread; exchanges still running end as Cancelled.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts one transfer. Fails with an illegal-state failure after shutdown.
  std::shared_ptr<HttpExchange> start(const PreparedRequest& request);
  // Ends a transfer (an abort): the exchange becomes Cancelled unless it has
  // already ended, and its connection is dropped or returned to the pool.
  void cancel(const std::shared_ptr<HttpExchange>& exchange);

 private:
  struct Loop;
  explicit HttpClient(Options options);
  void resume(const std::shared_ptr<HttpExchange>& exchange);
  friend class HttpExchange;

  Options options_;
  std::unique_ptr<Loop> loop_;
};

}  // namespace vesk::platform::http
