#pragma once
// A loopback server that reads one request, sends the bytes it was given (an
// answer's head and maybe part of its body) and then sends nothing more until
// the client goes away or the server stops.

#include <boost/asio/write.hpp>

#include <string>

#include "runtime/platform/testing/loopback_server.hpp"

namespace qorvex::runtime::mcpruntime::testing {

inline vesk::platform::testing::LoopbackServer::Session stallAfter(std::string bytes) {
  namespace platform = vesk::platform::testing;
  return [bytes = std::move(bytes)](platform::Tcp::socket& socket) {
    platform::beast::flat_buffer buffer;
    platform::http::request<platform::http::string_body> request;
    platform::http::read(socket, buffer, request);
    if (!bytes.empty()) boost::asio::write(socket, boost::asio::buffer(bytes));
    platform::drain(socket);
  };
}

}  // namespace qorvex::runtime::mcpruntime::testing
