#pragma once
// The socket of one WebSocket connection, over the framing layer's stream of
// either kind (PlainStream, TlsStream). Only websocket_plain_socket.cpp and
// websocket_tls_socket.cpp include this header, each instantiating one kind.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/platform/websocket/websocket_client.hpp"
#include "runtime/platform/websocket/websocket_failures.hpp"
#include "runtime/platform/websocket/websocket_handshake.hpp"
#include "runtime/platform/websocket/websocket_tls_trust.hpp"

namespace vesk::platform::websocket::beast_socket {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ws = boost::beast::websocket;
using Tcp = net::ip::tcp;
using boost::system::error_code;

using core::FailurePtr;

// The largest number of Pongs held back while the listener has asked for
// nothing. Pongs only arrive during a read, which starts on demand, so more
// than one is held only when the peer sends Pongs nobody asked for; those
// need no answer, and the excess is dropped to keep a connection's memory
// bounded.
constexpr std::size_t kMaxHeldPongs = 64;

// One read hands at most this many payload bytes to the listener.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// The TCP socket under every connection. Its teardown, which the framing
// layer runs once a Close has been exchanged or sent on a protocol failure,
// ends the TCP connection at once rather than waiting for the peer to end it:
// a peer that never does must not hold back the Close or the failure.
class ClientTcpSocket : public Tcp::socket {
 public:
  using Tcp::socket::basic_stream_socket;
};

inline void teardown(beast::role_type, ClientTcpSocket& socket, error_code& ec) {
  error_code ignored;
  socket.shutdown(Tcp::socket::shutdown_send, ignored);
  socket.close(ec);
}

template <class Handler>
void async_teardown(beast::role_type role, ClientTcpSocket& socket, Handler&& handler) {
  error_code ec;
  teardown(role, socket, ec);
  net::post(socket.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), ec));
}

// Over TLS the same, without waiting for the peer's close_notify.
template <class Handler>
void async_teardown(beast::role_type role, ssl::stream<ClientTcpSocket>& stream, Handler&& handler) {
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

inline bool isTlsError(const error_code& ec) {
  return ec.category() == net::error::get_ssl_category() || ec == ssl::error::stream_truncated;
}

inline bool isHttpError(const error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_version).category();
}

template <class Kind>
FailurePtr failureOf(std::string message) {
  return std::make_shared<Kind>(std::move(message));
}

using PlainStream = ws::stream<ClientTcpSocket, false>;
using TlsStream = ws::stream<ssl::stream<ClientTcpSocket>, false>;

// Something the socket read but the listener has not asked for yet.
struct Held {
  enum class Kind : std::uint8_t { TextPart, BinaryPart, Pong, Close } kind = Kind::TextPart;
  std::vector<std::uint8_t> bytes;
  bool last = false;
  std::int32_t code = 0;
  std::string reason;
};

template <class Stream>
class BeastSocket final : public ClientSocket, public std::enable_shared_from_this<BeastSocket<Stream>> {
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

 public:
  BeastSocket(std::shared_ptr<WebSocketClient> client, net::io_context& io, TlsTrust& tls, Endpoint endpoint,
              std::vector<PlatformHttpHeader> headers, std::vector<std::string> subprotocols,
              std::chrono::nanoseconds connectTimeout, std::weak_ptr<SocketListener> listener)
      : client_(std::move(client)),
        io_(io),
        endpoint_(std::move(endpoint)),
        headers_(std::move(headers)),
        subprotocols_(std::move(subprotocols)),
        connectTimeout_(connectTimeout),
        listener_(std::move(listener)),
        tls_(tls),
        resolver_(io),
        timer_(io),
        stream_(makeStream(io, tls.context())),
        opened_(core::CompletableFuture<void>::create()) {}

  void start() {
    net::post(io_, [self = this->shared_from_this()] { self->begin(); });
  }

  std::shared_ptr<const core::CompletionStage<void>> opened() const override { return opened_; }

  void request(std::int64_t count) override {
    if (count < 1) return;
    net::post(io_, [self = this->shared_from_this(), count] {
      if (self->phase_ == Phase::Ended) return;
      self->demand_ += count;
      self->pump();
    });
  }

  std::shared_ptr<const core::CompletionStage<void>> sendText(std::string_view text) override {
    if (!core::isWellFormedUtf8(text)) throw core::InvalidArgumentFailure("text is not well-formed UTF-8");
    return startWrite(true, std::make_shared<const std::string>(text));
  }

  std::shared_ptr<const core::CompletionStage<void>> sendBinary(std::span<const std::uint8_t> data) override {
    return startWrite(false, std::make_shared<const ByteArray>(data.begin(), data.end()));
  }

  std::shared_ptr<const core::CompletionStage<void>> sendPing(std::span<const std::uint8_t> data) override {
    if (data.size() > ws::ping_data::max_size_n) {
      throw core::InvalidArgumentFailure("Ping payload exceeds 125 bytes");
    }
    auto payload = std::make_shared<ws::ping_data>(reinterpret_cast<const char*>(data.data()), data.size());
    auto done = core::CompletableFuture<void>::create();
    net::post(io_, [self = this->shared_from_this(), done, payload] {
      if (FailurePtr refusal = self->writeRefusal(self->pinging_)) {
        done->fail(refusal);
        return;
      }
      self->pinging_ = true;
      self->stream_.async_ping(*payload, [self, done, payload](const error_code& ec) {
        self->pinging_ = false;
        if (ec) {
          done->fail(self->writeFailure(ec));
        } else {
          done->complete();
        }
      });
    });
    return done;
  }

  bool drive(const std::function<bool()>& done, std::chrono::nanoseconds slice) override {
    return client_->drive(done, slice);
  }

  void abort() noexcept override {
    aborting_.store(true, std::memory_order_release);
    try {
      net::post(io_, [self = this->shared_from_this()] { self->onAbort(); });
    } catch (...) {
      // Nothing more can be done; the flag already keeps the listener silent.
    }
  }

 private:
  enum class Phase : std::uint8_t { Connecting, Open, PeerClosed, Ended };

  static Stream makeStream(net::io_context& io, ssl::context& tls) {
    if constexpr (kTls) {
      return Stream(io, tls);
    } else {
      return Stream(io);
    }
  }

  bool aborting() const noexcept { return aborting_.load(std::memory_order_acquire); }

  // ---- Opening handshake (the thread running the I/O).

  void begin() {
    if (aborting() || phase_ != Phase::Connecting) return;
    timer_.expires_at(core::interruption::deadlineAfter(connectTimeout_));
    // The connect timeout covers reaching the server: name resolution, the
    // TCP connection and TLS. The upgrade exchange that follows is bounded by
    // the caller's own deadline, which aborts the socket.
    timer_.async_wait([self = this->shared_from_this()](const error_code& ec) {
      if (ec || self->upgrading_) return;
      self->failHandshake(failureOf<HttpConnectTimeoutFailure>("WebSocket connect timed out"));
    });
    resolver_.async_resolve(
        endpoint_.host, std::to_string(endpoint_.port),
        [self = this->shared_from_this()](const error_code& ec, Tcp::resolver::results_type results) {
          self->onResolved(ec, std::move(results));
        });
  }

  void onResolved(const error_code& ec, Tcp::resolver::results_type results) {
    if (aborting() || phase_ != Phase::Connecting) return;
    if (ec) {
      failHandshake(failureOf<UnknownHostFailure>("cannot resolve host " + endpoint_.host + ": " + ec.message()));
      return;
    }
    net::async_connect(beast::get_lowest_layer(stream_), results,
                       [self = this->shared_from_this()](const error_code& connectError, const Tcp::endpoint&) {
                         self->onConnected(connectError);
                       });
  }

  void onConnected(const error_code& ec) {
    if (aborting() || phase_ != Phase::Connecting) return;
    if (ec) {
      failHandshake(failureOf<ConnectFailure>(ec.message()));
      return;
    }
    // Messages are written whole and waited for one by one: do not hold
    // small frames back for coalescing.
    error_code ignored;
    beast::get_lowest_layer(stream_).set_option(Tcp::no_delay(true), ignored);
    if constexpr (kTls) {
      if (FailurePtr failure = tls_.prepare()) {
        failHandshake(failure);
        return;
      }
      SSL* session = stream_.next_layer().native_handle();
      bool ready;
      if (endpoint_.hostIsAddress) {
        ready = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), endpoint_.host.c_str()) == 1;
      } else {
        ready = SSL_set_tlsext_host_name(session, endpoint_.host.c_str()) == 1 &&
                SSL_set1_host(session, endpoint_.host.c_str()) == 1;
      }
      if (!ready) {
        failHandshake(failureOf<TlsFailure>("cannot prepare TLS for host " + endpoint_.host));
        return;
      }
      stream_.next_layer().set_verify_mode(ssl::verify_peer);
      stream_.next_layer().async_handshake(
          ssl::stream_base::client,
          [self = this->shared_from_this()](const error_code& tlsError) { self->onTlsReady(tlsError); });
    } else {
      upgrade();
    }
  }

  void onTlsReady(const error_code& ec) {
    if (aborting() || phase_ != Phase::Connecting) return;
    if (ec) {
      failHandshake(failureOf<TlsFailure>(ec.message()));
      return;
    }
    upgrade();
  }

  void upgrade() {
    upgrading_ = true;
    error_code ignored;
    timer_.cancel(ignored);
    std::string offered;
    for (const auto& subprotocol : subprotocols_) {
      if (!offered.empty()) offered += ", ";
      offered += subprotocol;
    }
    stream_.set_option(
        ws::stream_base::decorator([headers = headers_, offered = std::move(offered)](ws::request_type& request) {
          for (const auto& header : headers) request.insert(header.name(), header.value());
          if (!offered.empty()) request.set(http::field::sec_websocket_protocol, offered);
        }));
    // The connection applies its own limit before it buffers anything.
    stream_.read_message_max(0);
    stream_.auto_fragment(false);
    stream_.control_callback([this](ws::frame_type kind, beast::string_view payload) { onControl(kind, payload); });
    stream_.async_handshake(response_, endpoint_.hostHeader, endpoint_.target,
                            [self = this->shared_from_this()](const error_code& ec) { self->onUpgraded(ec); });
  }

  void onUpgraded(const error_code& ec) {
    if (aborting() || phase_ != Phase::Connecting) return;
    if (ec) {
      failHandshake(handshakeFailure(ec));
      return;
    }
    HandshakeAnswer answer;
    for (const auto& field : response_) {
      if (field.name() == http::field::sec_websocket_extensions) {
        answer.extensions.emplace_back(field.value());
      } else if (field.name() == http::field::sec_websocket_protocol) {
        answer.protocols.emplace_back(field.value());
      }
    }
    if (FailurePtr refusal = core::failureOf([&] { checkHandshakeAnswer(answer, subprotocols_); })) {
      failHandshake(refusal);
      return;
    }
    response_ = {};
    auto listener = listener_.lock();
    if (!listener) {
      failHandshake(failureOf<core::IoFailure>("WebSocket connection abandoned"));
      return;
    }
    phase_ = Phase::Open;
    if (!call([&] { listener->onOpen(this->shared_from_this()); })) {
      opened_->fail(failureOf<core::IoFailure>("WebSocket connection aborted"));
      return;
    }
    opened_->complete();
    pump();
  }

  FailurePtr handshakeFailure(const error_code& ec) const {
    if (ec == ws::error::upgrade_declined) {
      return failureOf<HandshakeFailure>("the server answered with status " + std::to_string(response_.result_int()) +
                                         " instead of switching to WebSocket");
    }
    if (ec == ws::condition::handshake_failed) return failureOf<HandshakeFailure>(ec.message());
    if (isTlsError(ec)) return failureOf<TlsFailure>(ec.message());
    if (isHttpError(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message) {
      return failureOf<HandshakeFailure>("malformed handshake response: " + ec.message());
    }
    return failureOf<core::IoFailure>(ec.message());
  }

  void failHandshake(FailurePtr failure) {
    if (phase_ != Phase::Connecting) return;
    phase_ = Phase::Ended;
    closeTransport();
    opened_->fail(std::move(failure));
  }

  // ---- Reading (the thread running the I/O).

  // Hands held items to the listener while it asks for them, then reads on
  // when it still asks for more.
  void pump() {
    if (aborting() || phase_ == Phase::Ended) return;
    auto listener = listener_.lock();
    if (!listener) {
      onAbort();
      return;
    }
    while (demand_ > 0 && !held_.empty()) {
      if (aborting()) return;
      Held item = std::move(held_.front());
      held_.pop_front();
      if (item.kind == Held::Kind::Pong) --heldPongs_;
      --demand_;
      if (!deliver(*listener, item)) return;
    }
    if (demand_ > 0 && held_.empty() && phase_ == Phase::Open && !reading_ && !closeTaken_ && !aborting()) {
      startRead();
    }
  }

  bool deliver(SocketListener& listener, const Held& item) {
    switch (item.kind) {
      case Held::Kind::TextPart:
        return call([&] {
          listener.onText(*this, std::string_view(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size()),
                          item.last);
        });
      case Held::Kind::BinaryPart: return call([&] { listener.onBinary(*this, item.bytes, item.last); });
      case Held::Kind::Pong: return call([&] { listener.onPong(*this, item.bytes); });
      case Held::Kind::Close:
        phase_ = Phase::PeerClosed;
        return call([&] { listener.onClose(*this, item.code, item.reason); });
    }
    throw core::NoMatchingCaseFailure("unknown held item");
  }

  void startRead() {
    if (chunk_.empty()) chunk_.resize(kReadChunkBytes);
    reading_ = true;
    stream_.async_read_some(net::buffer(chunk_), [self = this->shared_from_this()](
                                                     const error_code& ec, std::size_t n) { self->onRead(ec, n); });
  }

  void onRead(const error_code& ec, std::size_t count) {
    reading_ = false;
    if (aborting() || phase_ == Phase::Ended) return;
    // Once the peer's Close is taken, the rest of the closing handshake is no news.
    if (closeTaken_) return;
    if (ec) {
      if (ec == ws::error::closed) {
        takeClose();
        pump();
        return;
      }
      FailurePtr failure = readFailure(ec);
      phase_ = Phase::Ended;
      held_.clear();
      closeTransport();
      if (auto listener = listener_.lock()) call([&] { listener->onError(*this, failure); });
      return;
    }
    Held part;
    part.kind = stream_.got_text() ? Held::Kind::TextPart : Held::Kind::BinaryPart;
    part.last = stream_.is_message_done();
    if (held_.empty() && demand_ > 0) {
      auto listener = listener_.lock();
      if (!listener) {
        onAbort();
        return;
      }
      --demand_;
      bool delivered;
      if (part.kind == Held::Kind::TextPart) {
        delivered = call([&] {
          listener->onText(*this, std::string_view(reinterpret_cast<const char*>(chunk_.data()), count), part.last);
        });
      } else {
        delivered =
            call([&] { listener->onBinary(*this, std::span<const std::uint8_t>(chunk_.data(), count), part.last); });
      }
      if (!delivered) return;
    } else {
      part.bytes.assign(chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(count));
      held_.push_back(std::move(part));
    }
    pump();
  }

  // Called inside a read, for the control frames it meets; Pings are
  // answered by the stream itself.
  void onControl(ws::frame_type kind, beast::string_view payload) {
    if (aborting() || phase_ != Phase::Open) return;
    if (kind == ws::frame_type::pong) {
      if (heldPongs_ >= kMaxHeldPongs) return;
      Held pong;
      pong.kind = Held::Kind::Pong;
      pong.bytes.assign(payload.begin(), payload.end());
      held_.push_back(std::move(pong));
      ++heldPongs_;
      pump();
    } else if (kind == ws::frame_type::close) {
      takeClose();
      pump();
    }
  }

  void takeClose() {
    if (closeTaken_) return;
    closeTaken_ = true;
    const ws::close_reason& reason = stream_.reason();
    // A Close without a status code reports 1005 (no status received).
    std::int32_t code = reason.code == ws::close_code::none ? 1005 : static_cast<std::int32_t>(reason.code);
    Held close;
    close.kind = Held::Kind::Close;
    close.last = true;
    close.code = code;
    close.reason.assign(reason.reason.data(), reason.reason.size());
    held_.push_back(std::move(close));
  }

  FailurePtr readFailure(const error_code& ec) const {
    if (ec == ws::condition::protocol_violation) return failureOf<ProtocolFailure>(ec.message());
    if (isTlsError(ec)) return failureOf<TlsFailure>(ec.message());
    return failureOf<core::IoFailure>(ec.message());
  }

  // ---- Writing.

  template <class Payload>
  std::shared_ptr<const core::CompletionStage<void>> startWrite(bool text, std::shared_ptr<const Payload> payload) {
    auto done = core::CompletableFuture<void>::create();
    net::post(io_, [self = this->shared_from_this(), done, payload, text] {
      if (FailurePtr refusal = self->writeRefusal(self->writing_)) {
        done->fail(refusal);
        return;
      }
      self->writing_ = true;
      self->stream_.text(text);
      self->stream_.async_write(net::buffer(payload->data(), payload->size()),
                                [self, done, payload](const error_code& ec, std::size_t) {
                                  self->writing_ = false;
                                  if (ec) {
                                    done->fail(self->writeFailure(ec));
                                  } else {
                                    done->complete();
                                  }
                                });
    });
    return done;
  }

  // Why a send cannot start now, or nothing.
  FailurePtr writeRefusal(bool pendingOfSameKind) const {
    if (aborting() || phase_ == Phase::Ended || phase_ == Phase::Connecting) {
      return failureOf<core::IoFailure>("WebSocket connection is closed");
    }
    if (phase_ == Phase::PeerClosed || closeTaken_) return failureOf<core::IoFailure>("WebSocket output is closed");
    if (pendingOfSameKind) return failureOf<core::IllegalStateFailure>("a send of this kind is already pending");
    return nullptr;
  }

  FailurePtr writeFailure(const error_code& ec) const {
    if (aborting() || phase_ == Phase::Ended) return failureOf<core::IoFailure>("WebSocket connection is closed");
    if (ec == ws::error::closed || phase_ == Phase::PeerClosed || closeTaken_) {
      return failureOf<core::IoFailure>("WebSocket output is closed");
    }
    if (isTlsError(ec)) return failureOf<TlsFailure>(ec.message());
    return failureOf<core::IoFailure>(ec.message());
  }

  // ---- Ending.

  void onAbort() {
    if (phase_ == Phase::Connecting) {
      failHandshake(failureOf<core::IoFailure>("WebSocket connection aborted"));
    } else {
      phase_ = Phase::Ended;
      closeTransport();
      // Nobody waits for an opening that never completed.
      opened_->fail(failureOf<core::IoFailure>("WebSocket connection aborted"));
    }
    held_.clear();
  }

  // Closes the TCP connection under everything: no Close frame, no TLS
  // close_notify. Operations under way end with an error.
  void closeTransport() {
    error_code ignored;
    timer_.cancel(ignored);
    resolver_.cancel();
    beast::get_lowest_layer(stream_).close(ignored);
  }

  // Runs one listener call; a failure it raises aborts the socket instead of
  // escaping into the I/O loop. Answers whether the socket goes on.
  template <class Call>
  bool call(Call&& body) {
    try {
      body();
      return !aborting();
    } catch (...) {
      onAbort();
      return false;
    }
  }

  std::shared_ptr<WebSocketClient> client_;  // first member: outlives the stream it serves
  net::io_context& io_;
  const Endpoint endpoint_;
  const std::vector<PlatformHttpHeader> headers_;
  const std::vector<std::string> subprotocols_;
  const std::chrono::nanoseconds connectTimeout_;
  const std::weak_ptr<SocketListener> listener_;
  TlsTrust& tls_;
  Tcp::resolver resolver_;
  net::steady_timer timer_;
  Stream stream_;
  ws::response_type response_;
  const std::shared_ptr<core::CompletableFuture<void>> opened_;
  std::atomic<bool> aborting_{false};

  // Touched only by the thread running the I/O.
  Phase phase_ = Phase::Connecting;
  bool upgrading_ = false;
  std::int64_t demand_ = 0;
  bool reading_ = false;
  bool closeTaken_ = false;
  bool writing_ = false;
  bool pinging_ = false;
  std::deque<Held> held_;
  std::size_t heldPongs_ = 0;
  std::vector<std::uint8_t> chunk_;
};

}  // namespace vesk::platform::websocket::beast_socket
