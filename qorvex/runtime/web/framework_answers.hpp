#pragma once
// The answers the web framework gives itself, as "application/json"
// {"message":TEXT}: a request it cannot route or bind, and a failure that
// leaves a controller.

#include <string>
#include <utility>
#include <vector>

#include "qorvex/runtime/httpserver/http_server.hpp"

namespace qorvex::runtime::web {

// The largest request body the framework reads: 8388608 bytes.
inline constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;

// {"message":TEXT} with TEXT as a JSON string.
std::string messageDocument(const std::string& message);

// Answers `status` with the message document and the extra headers.
void answerMessage(HttpExchange& exchange, int status, const std::string& message,
                   std::vector<std::pair<std::string, std::string>> headers = {});

// No route has the request's path: 404 "Page Not Found".
void answerNotFound(HttpExchange& exchange);

}  // namespace qorvex::runtime::web
