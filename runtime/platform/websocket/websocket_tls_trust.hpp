#pragma once
// The TLS settings that every wss connection of a WebSocket client shares.

#include <memory>
#include <utility>

#include <openssl/ssl.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/context.hpp>

#include "runtime/core/base/failure.hpp"
#include "runtime/platform/websocket/websocket_client.hpp"
#include "runtime/platform/websocket/websocket_failures.hpp"

namespace vesk::platform::websocket {

// The TLS settings of a client. The trusted certificates are loaded on the
// first wss connection, on the I/O thread: reading the system's store takes
// tens of milliseconds, which a client that only speaks ws never pays.
class TlsTrust {
 public:
  explicit TlsTrust(TrustedAuthorities trust) : trust_(std::move(trust)) {
    SSL_CTX_set_min_proto_version(context_.native_handle(), TLS1_2_VERSION);
    context_.set_verify_mode(boost::asio::ssl::verify_peer);
  }

  boost::asio::ssl::context& context() noexcept { return context_; }

  // Loads the trusted certificates unless done; answers the failure, or nothing.
  core::FailurePtr prepare() {
    if (loaded_) return nullptr;
    boost::system::error_code ec;
    if (trust_.pemBundle) {
      context_.add_certificate_authority(boost::asio::buffer(*trust_.pemBundle), ec);
    } else {
      context_.set_default_verify_paths(ec);
    }
    if (ec) return std::make_shared<TlsFailure>("cannot load the trusted certificates: " + ec.message());
    loaded_ = true;
    return nullptr;
  }

 private:
  TrustedAuthorities trust_;
  boost::asio::ssl::context context_{boost::asio::ssl::context::tls_client};
  bool loaded_ = false;  // I/O thread only
};

}  // namespace vesk::platform::websocket
