#include "runtime/platform/http/http_client.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/platform/platform_failures.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk::platform::http {

using core::FailurePtr;

namespace {

using core::asciiLower;
void initialiseCurlOnce() {
  // libcurl's global set-up must happen once before any handle exists.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) throw core::IllegalStateFailure(std::string("libcurl could not be initialised"));
}

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const noexcept {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(asciiLower(a[i]));
      auto y = static_cast<unsigned char>(asciiLower(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

std::string_view trimmed(std::string_view text) noexcept {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Groups header records by name, case-insensitively, in alphabetical order;
// the first spelling names the group and the values keep their order.
std::vector<PlatformHttpHeader> grouped(const std::vector<PlatformHttpHeader>& raw) {
  std::map<std::string, std::pair<std::string, std::vector<std::string>>, CaseInsensitiveLess> groups;
  for (const auto& header : raw) {
    auto [it, added] = groups.try_emplace(header.name());
    if (added) it->second.first = header.name();
    it->second.second.push_back(header.value());
  }
  std::vector<PlatformHttpHeader> headers;
  headers.reserve(raw.size());
  for (auto& [key, group] : groups) {
    for (auto& value : group.second) headers.emplace_back(group.first, std::move(value));
  }
  return headers;
}

// Copies body bytes into a large lent area: memory written once here and
// read, if at all, on another thread, mostly long after these stores' cache
// lines would have left the cache. The bulk goes with streaming stores,
// which do not read the destination's lines in before overwriting them, as
// ordinary stores must. A fence ends the streamed part, so that the bytes
// are there for whoever takes the exchange's lock after this thread.
void copyStreamed(std::uint8_t* to, const std::uint8_t* from, std::size_t size) noexcept {
#ifdef __SSE2__
  const std::size_t head = std::min(size, (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16);
  std::memcpy(to, from, head);
  to += head;
  from += head;
  size -= head;
  const std::size_t bulk = size & ~std::size_t{63};
  for (std::size_t at = 0; at < bulk; at += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + 48), d);
  }
  _mm_sfence();
  to += bulk;
  from += bulk;
  size -= bulk;
#endif
  std::memcpy(to, from, size);
}

// Lent areas at least this large take their bytes streamed; smaller ones,
// whose bytes a reader is likely to use soon, through the cache.
constexpr std::size_t kStreamedArea = std::size_t{1} << 20;

// The failure a finished transfer reports, as one of the kinds the
// transport's classification knows; `readingHead` while the response head
// has not arrived whole.
FailurePtr failureOfCurl(CURLcode code, const char* errorBuffer, bool readingHead) {
  std::string message =
      errorBuffer && errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return std::make_shared<UnknownHostFailure>(message);
    case CURLE_COULDNT_CONNECT: return std::make_shared<ConnectFailure>(message);
    case CURLE_OPERATION_TIMEDOUT: return std::make_shared<HttpTimeoutFailure>(message);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED: return std::make_shared<TlsFailure>(message);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING: return std::make_shared<ProtocolFailure>(message);
    case CURLE_URL_MALFORMAT: return std::make_shared<core::InvalidArgumentFailure>(message);
#if LIBCURL_VERSION_NUM >= 0x080600
    case CURLE_TOO_LARGE: return std::make_shared<core::IoFailure>(message);
#endif
    case CURLE_OUT_OF_MEMORY:
      // Before CURLE_TOO_LARGE the library answers a response header line
      // past its bound (CURL_MAX_HTTP_HEADER) with out of memory, which is
      // then the server's doing: an input/output failure like a head too
      // large in all. Only an allocation failure past the head ends the run.
      if (readingHead) {
        return std::make_shared<core::IoFailure>("Too large response header: a line is longer than " +
                                                 std::to_string(CURL_MAX_HTTP_HEADER) + " bytes");
      }
      return std::make_shared<core::OutOfMemoryFailure>(message);
    default: return std::make_shared<core::IoFailure>(message);
  }
}

}  // namespace

// ---- The exchange.

struct HttpExchange::Transfer {
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::optional<ByteArray> body;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // A request goes out once. When a reused connection dies before any answer,
  // libcurl would send the request again on another connection; the request
  // may already have reached the service, so the transfer fails instead.
  // Both flags belong to the I/O thread.
  bool requestSent = false;
  bool resendRefused = false;

  // Called on every connection, new or reused, just before the request is
  // written: a second call is libcurl sending it again.
  static int beforeRequest(void* user, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (std::exchange(transfer.requestSent, true)) {
      transfer.resendRefused = true;
      return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
  }

  // Once the request has gone out, a new connection would only carry it
  // again: none is opened.
  static curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.requestSent) {
      transfer.resendRefused = true;
      return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
  }
};

HttpExchange::~HttpExchange() = default;

HttpExchange::State HttpExchange::awaitHeaders(std::chrono::nanoseconds slice) {
  std::unique_lock lock(mutex_);
  core::interruption::waitFor(changed_, lock, slice, [this] { return state_ != State::Sending; });
  return state_;
}

HttpExchange::ReadResult HttpExchange::read(std::uint8_t* out, std::size_t capacity, std::chrono::nanoseconds slice) {
  ReadResult result{ReadResult::Kind::Pending, 0, nullptr};
  bool resume = false;
  {
    std::unique_lock lock(mutex_);
    if (slice > std::chrono::nanoseconds::zero()) {
      core::interruption::waitFor(changed_, lock, slice, [this] {
        return lentTaken_ < lentFilled_ || bufferHead_ < buffer_.size() ||
               (state_ != State::Sending && state_ != State::Receiving);
      });
    }
    if (lentTaken_ < lentFilled_) {
      const std::size_t count = std::min(lentFilled_ - lentTaken_, capacity);
      const std::uint8_t* from = lent_ + lentTaken_;
      // A reader that reads into the area where the bytes already are takes
      // them as they lie; `out` may overlap the area otherwise.
      if (from != out) std::memmove(out, from, count);
      lentTaken_ += count;
      result = {ReadResult::Kind::Data, count, nullptr};
    } else if (bufferHead_ < buffer_.size()) {
      result = {ReadResult::Kind::Data, takeBuffered(out, capacity, resume), nullptr};
    } else if (state_ == State::Complete) {
      result = {ReadResult::Kind::Eof, 0, nullptr};
    } else if (state_ == State::Failed) {
      result = {ReadResult::Kind::Failed, 0, failure_};
    } else if (state_ == State::Cancelled) {
      result = {ReadResult::Kind::Cancelled, 0, nullptr};
    }
  }
  if (resume) {
    if (auto client = client_.lock()) client->resume(shared_from_this());
  }
  return result;
}

std::size_t HttpExchange::takeBuffered(std::uint8_t* out, std::size_t capacity, bool& resume) {
  const std::size_t count = std::min(buffer_.size() - bufferHead_, capacity);
  std::memcpy(out, buffer_.data() + bufferHead_, count);
  bufferHead_ += count;
  if (bufferHead_ == buffer_.size()) {
    buffer_.clear();
    bufferHead_ = 0;
  } else if (bufferHead_ >= buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bufferHead_));
    bufferHead_ = 0;
  }
  if (paused_ && !resumeRequested_ && buffer_.size() - bufferHead_ < bufferLimit_) {
    resumeRequested_ = true;
    resume = true;
  }
  return count;
}

bool HttpExchange::lend(std::uint8_t* area, std::size_t capacity, std::shared_ptr<const void> owner) {
  bool resume = false;
  {
    std::lock_guard guard(mutex_);
    if (area == lent_ && capacity >= lentCapacity_) {
      // The same area, longer: what it holds stays, and it goes on after that.
      lentCapacity_ = capacity;
    } else {
      if (lentTaken_ < lentFilled_) return false;
      lent_ = area;
      lentCapacity_ = capacity;
      lentTaken_ = 0;
      lentFilled_ = 0;
    }
    lentOwner_ = std::move(owner);
    if (lentFilled_ < lentCapacity_ && bufferHead_ < buffer_.size()) {
      lentFilled_ += takeBuffered(lent_ + lentFilled_, lentCapacity_ - lentFilled_, resume);
    }
  }
  if (resume) {
    if (auto client = client_.lock()) client->resume(shared_from_this());
  }
  return true;
}

bool HttpExchange::headersReceived() const {
  std::lock_guard guard(mutex_);
  return headersReceived_;
}

std::int32_t HttpExchange::status() const {
  std::lock_guard guard(mutex_);
  return status_;
}

std::vector<PlatformHttpHeader> HttpExchange::headers() const {
  std::lock_guard guard(mutex_);
  return headers_;
}

FailurePtr HttpExchange::failure() const {
  std::lock_guard guard(mutex_);
  return failure_;
}

void HttpExchange::headerLine(const char* data, std::size_t size) {
  std::string_view line(data, size);
  std::lock_guard guard(mutex_);
  if (state_ != State::Sending) return;  // trailers after the body are not headers
  if (line.starts_with("HTTP/")) {
    // A new status line starts a new block (after an informational answer).
    rawHeaders_.clear();
    return;
  }
  if (trimmed(line).empty()) {
    long code = 0;
    curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) {
      rawHeaders_.clear();
      return;
    }
    status_ = static_cast<std::int32_t>(code);
    headers_ = grouped(rawHeaders_);
    rawHeaders_.clear();
    state_ = State::Receiving;
    headersReceived_ = true;
    changed_.notify_all();
    return;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !rawHeaders_.empty()) {
    // An obsolete folded line continues the previous value.
    auto& last = rawHeaders_.back();
    std::string value = last.value();
    if (!value.empty()) value += ' ';
    value += trimmed(line);
    last = PlatformHttpHeader(last.name(), std::move(value));
    return;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  rawHeaders_.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
}

std::size_t HttpExchange::bodyData(const char* data, std::size_t size) {
  std::lock_guard guard(mutex_);
  const std::size_t room = lentCapacity_ - lentFilled_;
  if (room == 0 && buffer_.size() - bufferHead_ >= bufferLimit_) {
    paused_ = true;
    resumeRequested_ = false;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (state_ == State::Sending) {
    long code = 0;
    curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &code);
    status_ = static_cast<std::int32_t>(code);
    headers_ = grouped(rawHeaders_);
    state_ = State::Receiving;
    headersReceived_ = true;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  // Into the lent area while it has room (then the buffer is empty), the
  // rest into the buffer.
  const std::size_t direct = std::min(room, size);
  if (direct > 0) {
    if (lentCapacity_ >= kStreamedArea) {
      copyStreamed(lent_ + lentFilled_, bytes, direct);
    } else {
      std::memcpy(lent_ + lentFilled_, bytes, direct);
    }
    lentFilled_ += direct;
  }
  if (direct < size) buffer_.insert(buffer_.end(), bytes + direct, bytes + size);  // one memmove, not a loop
  changed_.notify_all();
  return size;
}

void HttpExchange::finish(State state, FailurePtr failure) {
  std::lock_guard guard(mutex_);
  if (state_ != State::Sending && state_ != State::Receiving) return;
  if (state == State::Complete && state_ == State::Sending) {
    // A transfer that ended without a blank line after its headers.
    headers_ = grouped(rawHeaders_);
    headersReceived_ = true;
  }
  state_ = state;
  failure_ = std::move(failure);
  changed_.notify_all();
}

// ---- The client and its I/O loop.

struct HttpClient::Loop {
  enum class Command : std::uint8_t { Add, Cancel, Resume };

  CURLM* multi = nullptr;
  std::mutex mutex;
  std::vector<std::pair<Command, std::shared_ptr<HttpExchange>>> commands;
  bool stopping = false;
  std::unordered_map<CURL*, std::shared_ptr<HttpExchange>> active;  // I/O thread only
  core::HostThread thread;

  void post(Command command, std::shared_ptr<HttpExchange> exchange) {
    {
      std::lock_guard guard(mutex);
      if (stopping) {
        if (command == Command::Add) throw core::IllegalStateFailure(std::string("HTTP client is closed"));
        return;
      }
      commands.emplace_back(command, std::move(exchange));
    }
    curl_multi_wakeup(multi);
  }

  void remove(CURL* easy) {
    auto it = active.find(easy);
    if (it == active.end()) return;
    auto exchange = it->second;
    active.erase(it);
    curl_multi_remove_handle(multi, easy);
    // The handle goes with its transfer on this thread; its connection stays
    // in the client's pool when the transfer completed.
    curl_easy_cleanup(easy);
    exchange->transfer_->easy = nullptr;
  }

  void apply(Command command, const std::shared_ptr<HttpExchange>& exchange) {
    CURL* easy = exchange->transfer_ ? exchange->transfer_->easy : nullptr;
    switch (command) {
      case Command::Add:
        if (!easy) return;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
          exchange->finish(HttpExchange::State::Failed,
                           std::make_shared<core::IoFailure>(std::string("HTTP transfer could not be started")));
          return;
        }
        active.emplace(easy, exchange);
        return;
      case Command::Cancel:
        if (easy && active.contains(easy)) remove(easy);
        exchange->finish(HttpExchange::State::Cancelled, nullptr);
        return;
      case Command::Resume: {
        if (!easy || !active.contains(easy)) return;
        {
          std::lock_guard guard(exchange->mutex_);
          if (!exchange->paused_) return;
          exchange->paused_ = false;
          exchange->resumeRequested_ = false;
        }
        // May deliver the held data at once, through onBody.
        curl_easy_pause(easy, CURLPAUSE_CONT);
        return;
      }
    }
  }

  void drainMessages() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      CURLcode result = message->data.result;
      auto it = active.find(easy);
      if (it == active.end()) continue;
      auto exchange = it->second;
      FailurePtr failure;
      if (exchange->transfer_->resendRefused) {
        failure = std::make_shared<core::IoFailure>(
            std::string("the connection closed before an answer arrived; the request is not sent again"));
      } else if (result != CURLE_OK) {
        failure = failureOfCurl(result, exchange->transfer_->errorBuffer, !exchange->headersReceived());
      }
      if (result == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        std::lock_guard guard(exchange->mutex_);
        if (exchange->state_ == HttpExchange::State::Sending) exchange->status_ = static_cast<std::int32_t>(code);
      }
      remove(easy);
      if (failure) {
        exchange->finish(HttpExchange::State::Failed, std::move(failure));
      } else {
        exchange->finish(HttpExchange::State::Complete, nullptr);
      }
    }
  }

  // The loop itself failed: refuse new work and fail what is under way, so
  // that no waiter is left waiting for a thread that has gone.
  void abandon(const FailurePtr& failure) {
    std::vector<std::pair<Command, std::shared_ptr<HttpExchange>>> pending;
    {
      std::lock_guard guard(mutex);
      stopping = true;
      pending.swap(commands);
    }
    for (auto& [easy, exchange] : active) {
      curl_multi_remove_handle(multi, easy);
      exchange->finish(HttpExchange::State::Failed, failure);
    }
    active.clear();
    for (auto& [command, exchange] : pending) {
      if (command == Command::Add) exchange->finish(HttpExchange::State::Failed, failure);
    }
  }

  void run() {
    while (true) {
      std::vector<std::pair<Command, std::shared_ptr<HttpExchange>>> batch;
      bool stop;
      {
        std::lock_guard guard(mutex);
        batch.swap(commands);
        stop = stopping;
      }
      for (auto& [command, exchange] : batch) apply(command, exchange);
      if (stop) break;
      int running = 0;
      curl_multi_perform(multi, &running);
      drainMessages();
      {
        std::lock_guard guard(mutex);
        if (!commands.empty() || stopping) continue;
      }
      // Sleeps until a socket is ready, a timer of curl's is due, or a
      // command wakes it; never spins while idle.
      curl_multi_poll(multi, nullptr, 0, 10'000, nullptr);
    }
    // Shutdown: whatever still runs ends as cancelled.
    std::vector<CURL*> handles;
    for (auto& [easy, exchange] : active) handles.push_back(easy);
    for (CURL* easy : handles) {
      auto exchange = active.at(easy);
      remove(easy);
      exchange->finish(HttpExchange::State::Cancelled, nullptr);
    }
  }
};

std::size_t HttpExchange::headerCallback(char* data, std::size_t size, std::size_t count, void* user) {
  try {
    static_cast<HttpExchange*>(user)->headerLine(data, size * count);
  } catch (...) {
    return 0;  // aborts the transfer rather than letting a failure cross into C
  }
  return size * count;
}

std::size_t HttpExchange::bodyCallback(char* data, std::size_t size, std::size_t count, void* user) {
  try {
    return static_cast<HttpExchange*>(user)->bodyData(data, size * count);
  } catch (...) {
    return 0;
  }
}

HttpClient::HttpClient(Options options) : options_(options), loop_(std::make_unique<Loop>()) {}

std::shared_ptr<HttpClient> HttpClient::create(Options options) {
  initialiseCurlOnce();
  std::shared_ptr<HttpClient> client(new HttpClient(options));
  Loop& loop = *client->loop_;
  loop.multi = curl_multi_init();
  if (!loop.multi) throw core::IllegalStateFailure(std::string("HTTP client could not be created"));
  // Fails with a rejected-execution failure when no thread can be started;
  // the client is then dropped and nothing runs.
  loop.thread = core::HostThread::start(
      "vesk-http-io",
      [&loop] {
        try {
          loop.run();
        } catch (...) {
          loop.abandon(core::currentFailure());
        }
      },
      core::ThreadOptions{4 * 1024 * 1024});
  return client;
}

HttpClient::~HttpClient() {
  Loop& loop = *loop_;
  {
    std::lock_guard guard(loop.mutex);
    loop.stopping = true;
  }
  if (loop.multi) curl_multi_wakeup(loop.multi);
  // The join must finish even on an interrupted thread; the interrupt is
  // kept for the caller.
  bool interrupted = false;
  while (loop.thread.joinable()) {
    try {
      loop.thread.join();
    } catch (const core::InterruptionFailure&) {
      interrupted = true;
    }
  }
  if (interrupted) core::interruption::set();
  // Exchanges that were never added end here too.
  for (auto& [command, exchange] : loop.commands) {
    if (command == Loop::Command::Add) exchange->finish(HttpExchange::State::Cancelled, nullptr);
  }
  loop.commands.clear();
  if (loop.multi) curl_multi_cleanup(loop.multi);
}

namespace {

void setOption(CURL* easy, CURLoption option, auto value) {
  if (curl_easy_setopt(easy, option, value) != CURLE_OK) {
    throw core::IllegalStateFailure(std::string("HTTP client option was refused"));
  }
}

bool hasHeader(const std::vector<PlatformHttpHeader>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const PlatformHttpHeader& header) {
    return core::asciiEqualsIgnoreCase(header.name(), name);
  });
}

void appendHeader(curl_slist*& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list, line.c_str());
  if (!next) throw core::OutOfMemoryFailure(std::string("header list"));
  list = next;
}

}  // namespace

std::shared_ptr<HttpExchange> HttpClient::start(const PreparedRequest& request) {
  std::shared_ptr<HttpExchange> exchange(new HttpExchange());
  exchange->client_ = weak_from_this();
  exchange->bufferLimit_ = std::max<std::size_t>(options_.bodyBufferBytes, 1);
  exchange->transfer_ = std::make_unique<HttpExchange::Transfer>();
  auto& transfer = *exchange->transfer_;
  transfer.easy = curl_easy_init();
  if (!transfer.easy) throw core::OutOfMemoryFailure(std::string("HTTP transfer"));
  CURL* easy = transfer.easy;

  setOption(easy, CURLOPT_URL, request.url.c_str());
  setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  setOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  setOption(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy disables proxies, including those named by the environment.
  setOption(easy, CURLOPT_PROXY, "");
  setOption(easy, CURLOPT_NOSIGNAL, 1L);
  setOption(easy, CURLOPT_PATH_AS_IS, 1L);
  if (options_.connectTimeoutMillis > 0) setOption(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMillis);
  if (options_.http11Only) setOption(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Larger receives mean fewer callbacks and pauses on big bodies.
  setOption(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  setOption(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
  setOption(easy, CURLOPT_HEADERFUNCTION, &HttpExchange::headerCallback);
  setOption(easy, CURLOPT_HEADERDATA, static_cast<void*>(exchange.get()));
  setOption(easy, CURLOPT_WRITEFUNCTION, &HttpExchange::bodyCallback);
  setOption(easy, CURLOPT_WRITEDATA, static_cast<void*>(exchange.get()));
  setOption(easy, CURLOPT_PREREQFUNCTION, &HttpExchange::Transfer::beforeRequest);
  setOption(easy, CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
  setOption(easy, CURLOPT_OPENSOCKETFUNCTION, &HttpExchange::Transfer::openSocket);
  setOption(easy, CURLOPT_OPENSOCKETDATA, static_cast<void*>(&transfer));

  transfer.body = request.body;
  if (request.method == "HEAD") {
    setOption(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && !transfer.body) {
    setOption(easy, CURLOPT_HTTPGET, 1L);
  } else {
    setOption(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (transfer.body && request.method != "HEAD") {
    static const char empty = 0;
    const char* data = transfer.body->empty() ? &empty : reinterpret_cast<const char*>(transfer.body->data());
    setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body->size()));
    setOption(easy, CURLOPT_POSTFIELDS, data);
  }

  // The caller's headers in order, then suppress what curl would add on its
  // own: "Name:" removes a header of curl's, "Name;" sends an empty value.
  for (const auto& header : request.headers) {
    appendHeader(transfer.headerList,
                 header.value().empty() ? header.name() + ";" : header.name() + ": " + header.value());
  }
  appendHeader(transfer.headerList, "Expect:");
  if (!hasHeader(request.headers, "Accept")) appendHeader(transfer.headerList, "Accept:");
  if (!hasHeader(request.headers, "Content-Type")) appendHeader(transfer.headerList, "Content-Type:");
  setOption(easy, CURLOPT_HTTPHEADER, transfer.headerList);

  loop_->post(Loop::Command::Add, exchange);
  return exchange;
}

void HttpClient::cancel(const std::shared_ptr<HttpExchange>& exchange) {
  if (!exchange) return;
  loop_->post(Loop::Command::Cancel, exchange);
}

void HttpClient::resume(const std::shared_ptr<HttpExchange>& exchange) { loop_->post(Loop::Command::Resume, exchange); }

}  // namespace vesk::platform::http
