#include "runtime/platform/http/http_transport.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/http/http_rules.hpp"
#include "runtime/platform/platform_failures.hpp"

namespace vesk::platform {

using core::FailurePtr;
using core::execution::OperationControl;
using core::execution::PlatformDuration;
using core::execution::PlatformRead;

namespace {

template <class Kind>
bool chainHas(const FailurePtr& error) {
  for (const core::Failure* element = error.get(); element; element = element->cause().get()) {
    if (dynamic_cast<const Kind*>(element)) return true;
  }
  return false;
}

HttpFailure kindOf(const FailurePtr& error) {
  for (const core::Failure* element = error.get(); element; element = element->cause().get()) {
    if (dynamic_cast<const HttpTimeoutFailure*>(element)) return HttpFailure::TIMEOUT;
    if (dynamic_cast<const TlsFailure*>(element)) return HttpFailure::TLS;
    if (dynamic_cast<const UnknownHostFailure*>(element)) return HttpFailure::CONNECT;
    if (dynamic_cast<const ConnectFailure*>(element)) return HttpFailure::CONNECT;
    if (dynamic_cast<const ProtocolFailure*>(element)) return HttpFailure::PROTOCOL;
  }
  return HttpFailure::IO;
}

std::string messageOr(const core::Failure& failure, std::string_view fallback) {
  return failure.message() ? *failure.message() : std::string(fallback);
}

// The platform request: every check runs here, before the client is touched.
http::PreparedRequest prepare(const PlatformHttpRequest& request, const PlatformDuration& timeout) {
  if (timeout.seconds() == 0 && timeout.nanoseconds() == 0) {
    throw core::InvalidArgumentFailure("timeout must be positive");
  }
  http::PreparedRequest prepared;
  prepared.url = http::checkedRequestUrl(request.uri());
  for (const auto& header : request.headers()) http::checkRequestHeader(header);
  prepared.headers = request.headers();
  prepared.body = request.body();
  prepared.method = std::string(enumName(request.method()));
  return prepared;
}

std::chrono::nanoseconds sliceOf(const OperationControl& control) {
  return std::chrono::nanoseconds(control.waitSliceNanos());
}

}  // namespace

[[noreturn]] void throwHttpFailure(HttpOperation operation, const std::string& uri, const FailurePtr& error,
                                   std::string_view unexpectedMessage) {
  if (!error) throw core::NullPointerFailure(std::string("error"));
  if (chainHas<core::IoFailure>(error)) {
    HttpFailure kind = kindOf(error);
    throw PlatformHttpException(operation, kind, uri, messageOr(*error, enumName(kind)), error);
  }
  if (dynamic_cast<const core::RuntimeFailure*>(error.get()) || dynamic_cast<const core::ErrorFailure*>(error.get())) {
    error->raise();
  }
  throw core::IllegalStateFailure(std::string(unexpectedMessage), error);
}

// ---- Transport.

JdkHttpTransport::JdkHttpTransport(HttpClientFactory clientFactory) : clientFactory_(std::move(clientFactory)) {
  if (!clientFactory_) throw core::NullPointerFailure(std::string("clientFactory"));
}

HttpClientFactory JdkHttpTransport::defaultClientFactory() {
  return [] { return http::HttpClient::create(); };
}

HttpClientFactory JdkHttpTransport::startedClientFactory() {
  struct Started {
    std::mutex lock;
    std::shared_ptr<http::HttpClient> client;
  };
  auto started = std::make_shared<Started>();
  // A failure here is the first call's to report.
  (void)core::failureOf([&] { started->client = http::HttpClient::create(); });
  return [started] {
    {
      std::lock_guard guard(started->lock);
      if (started->client) return std::exchange(started->client, nullptr);
    }
    return http::HttpClient::create();
  };
}

std::shared_ptr<http::HttpClient> JdkHttpTransport::client() const {
  std::lock_guard guard(lock_);
  if (!client_) {
    auto made = clientFactory_();
    if (!made) throw core::NullPointerFailure(std::string("client"));
    client_ = std::move(made);
  }
  return client_;
}

std::shared_ptr<PlatformHttpResponse> JdkHttpTransport::send(const PlatformHttpRequest& request,
                                                             const OperationControl& control) const {
  const std::string& uri = request.uri();
  http::PreparedRequest prepared;
  try {
    prepared = prepare(request, control.timeout());
  } catch (const core::InvalidArgumentFailure& refusal) {
    throw PlatformHttpException(HttpOperation::SEND, HttpFailure::INVALID_REQUEST, uri,
                                messageOr(refusal, "INVALID_REQUEST"), refusal.clone());
  }
  auto client = this->client();
  auto exchange = client->start(prepared);
  try {
    while (true) {
      if (control.signalled()) {
        // The run asked to stop: end the send as an interruption would.
        client->cancel(exchange);
        throw PlatformHttpException(HttpOperation::SEND, HttpFailure::CANCELLED, uri, "HTTP request was interrupted",
                                    std::make_shared<core::CancellationFailure>(std::string("operation cancelled")));
      }
      if (control.remainingNanos() < 1) {
        client->cancel(exchange);
        throw PlatformHttpException(HttpOperation::SEND, HttpFailure::TIMEOUT, uri, "HTTP request timed out",
                                    std::make_shared<core::TimeoutFailure>(std::string("request timed out")));
      }
      auto state = exchange->awaitHeaders(sliceOf(control));
      // Headers that arrived make a response, even when the transfer has
      // failed since: the body's reads report that failure.
      if (exchange->headersReceived()) return std::make_shared<JdkHttpResponse>(uri, client, exchange, control);
      switch (state) {
        case http::HttpExchange::State::Sending: continue;
        case http::HttpExchange::State::Receiving:
        case http::HttpExchange::State::Complete:
          return std::make_shared<JdkHttpResponse>(uri, client, exchange, control);
        case http::HttpExchange::State::Failed: {
          FailurePtr failure = exchange->failure();
          if (auto refusal = dynamic_cast<const core::InvalidArgumentFailure*>(failure.get())) {
            throw PlatformHttpException(HttpOperation::SEND, HttpFailure::INVALID_REQUEST, uri,
                                        messageOr(*refusal, "INVALID_REQUEST"), failure);
          }
          throwHttpFailure(HttpOperation::SEND, uri, failure);
        }
        case http::HttpExchange::State::Cancelled:
          throw PlatformHttpException(
              HttpOperation::SEND, HttpFailure::CANCELLED, uri, "HTTP request was cancelled",
              std::make_shared<core::CancellationFailure>(std::string("HTTP request was cancelled")));
      }
      throw core::NoMatchingCaseFailure(std::string("verified switch has no matching case"));
    }
  } catch (const core::InterruptionFailure& interruption) {
    client->cancel(exchange);
    core::interruption::set();
    throw PlatformHttpException(HttpOperation::SEND, HttpFailure::CANCELLED, uri, "HTTP request was interrupted",
                                interruption.clone());
  }
}

// ---- Response.

JdkHttpTransport::JdkHttpResponse::JdkHttpResponse(std::string uri, std::shared_ptr<http::HttpClient> client,
                                                   std::shared_ptr<http::HttpExchange> exchange,
                                                   OperationControl control)
    : uri_(std::move(uri)),
      status_(exchange->status()),
      headers_(exchange->headers()),
      client_(std::move(client)),
      exchange_(std::move(exchange)),
      control_(std::move(control)) {}

JdkHttpTransport::JdkHttpResponse::~JdkHttpResponse() {
  if (!closed_.exchange(true)) client_->cancel(exchange_);
}

void JdkHttpTransport::JdkHttpResponse::abort() {
  closed_.store(true);
  client_->cancel(exchange_);
}

std::shared_ptr<const PlatformRead> JdkHttpTransport::JdkHttpResponse::read(std::int32_t maximumBytes) {
  if (maximumBytes < 1) throw core::InvalidArgumentFailure("maximumBytes must be positive");
  auto size = static_cast<std::size_t>(std::min(maximumBytes, kMaximumReadBytes));
  // Bytes arrive in a per-thread buffer of the largest read and leave in a
  // storage of exactly their count, which the caller may keep as it is.
  thread_local std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kMaximumReadBytes));
  const std::size_t count = *receive(buffer.data(), size, true);
  if (count == 0) return PlatformRead::Eof::instance();
  auto storage =
      std::make_shared<core::execution::ByteArray>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
  return std::make_shared<PlatformRead::Data>(std::move(storage), static_cast<std::int32_t>(count));
}

std::optional<std::size_t> JdkHttpTransport::JdkHttpResponse::readInto(std::span<std::uint8_t> out, bool wait) {
  if (out.empty()) throw core::InvalidArgumentFailure(std::string("out must not be empty"));
  return receive(out.data(), out.size(), wait);
}

bool JdkHttpTransport::JdkHttpResponse::lend(std::span<std::uint8_t> area, std::shared_ptr<const void> owner) {
  if (closed_.load()) return false;
  return exchange_->lend(area.data(), area.size(), std::move(owner));
}

std::optional<std::size_t> JdkHttpTransport::JdkHttpResponse::receive(std::uint8_t* out, std::size_t capacity,
                                                                      bool wait) {
  if (closed_.load()) {
    throw PlatformHttpException(HttpOperation::READ, HttpFailure::CLOSED, uri_, "HTTP response body is closed",
                                std::make_shared<core::IoFailure>(std::string("stream closed")));
  }
  try {
    while (true) {
      if (control_.signalled()) {
        abort();
        throw PlatformHttpException(HttpOperation::READ, HttpFailure::CANCELLED, uri_,
                                    "HTTP response read was interrupted",
                                    std::make_shared<core::CancellationFailure>(std::string("operation cancelled")));
      }
      if (control_.remainingNanos() < 1) {
        abort();
        throw PlatformHttpException(HttpOperation::READ, HttpFailure::TIMEOUT, uri_, "HTTP response read timed out",
                                    std::make_shared<core::TimeoutFailure>(std::string("response read timed out")));
      }
      auto result = exchange_->read(out, capacity, wait ? sliceOf(control_) : std::chrono::nanoseconds(0));
      using Kind = http::HttpExchange::ReadResult::Kind;
      switch (result.kind) {
        case Kind::Pending:
          if (!wait) return std::nullopt;
          continue;
        case Kind::Data: return result.count;
        case Kind::Eof: return 0;
        case Kind::Failed:
          abort();
          throwHttpFailure(HttpOperation::READ, uri_, result.failure, "unexpected HTTP response read failure");
        case Kind::Cancelled:
          // Closed under the reader by another thread, as a stream closed
          // beneath a blocked read.
          abort();
          throwHttpFailure(HttpOperation::READ, uri_, std::make_shared<core::IoFailure>(std::string("stream closed")));
      }
      throw core::NoMatchingCaseFailure(std::string("verified switch has no matching case"));
    }
  } catch (const core::InterruptionFailure& interruption) {
    core::interruption::set();
    abort();
    throw PlatformHttpException(HttpOperation::READ, HttpFailure::CANCELLED, uri_, "HTTP response read was interrupted",
                                interruption.clone());
  }
}

void JdkHttpTransport::JdkHttpResponse::close() {
  // Ending the transfer cannot fail here: the client drops it on its own thread.
  if (!closed_.exchange(true)) client_->cancel(exchange_);
}

}  // namespace vesk::platform
