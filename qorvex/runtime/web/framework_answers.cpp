#include "qorvex/runtime/web/framework_answers.hpp"

#include "qorvex/runtime/service/json.hpp"

namespace qorvex::runtime::web {

std::string messageDocument(const std::string& message) {
  return "{\"message\":" + Json::write(JsonValue::string(message)) + "}";
}

void answerMessage(HttpExchange& exchange, int status, const std::string& message,
                   std::vector<std::pair<std::string, std::string>> headers) {
  headers.emplace(headers.begin(), "Content-Type", "application/json");
  exchange.reply(status, headers, messageDocument(message));
}

void answerNotFound(HttpExchange& exchange) { answerMessage(exchange, 404, "Page Not Found"); }

}  // namespace qorvex::runtime::web
