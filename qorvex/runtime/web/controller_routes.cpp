#include "qorvex/runtime/web/controller_routes.hpp"

#include <algorithm>
#include <charconv>
#include <exception>

#include "qorvex/runtime/web/framework_answers.hpp"
#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::web {

namespace classes = vesk::core::execution::host_classes;
using vesk::core::execution::HostClassPtr;
using vesk::core::execution::HostValue;

const ExecutableMethod* ControllerDefinition::findMethod(const std::string& name,
                                                         const std::vector<HostClassPtr>& types) const {
  for (const ExecutableMethod& method : methods()) {
    if (method.name != name || method.arguments.size() != types.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < types.size() && same; ++i) same = method.arguments[i].type == types[i];
    if (same) return &method;
  }
  return nullptr;
}

void ControllerDefinition::checkIndex(std::size_t index) const {
  if (index >= methods().size()) {
    throw vesk::core::IndexOutOfRangeFailure("Unknown executable method index: " + std::to_string(index));
  }
}

namespace {

// The non-empty segments of a path.
std::vector<std::string> segmentsOf(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) segments.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return segments;
}

bool isVariable(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

std::string variableName(const std::string& segment) { return segment.substr(1, segment.size() - 2); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A path segment's value: each "%" with two hexadecimal digits is the byte
// they give; any other "%" stays as it is.
std::string percentDecoded(const std::string& segment) {
  std::string value;
  value.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && hexDigit(segment[i + 1]) >= 0 && hexDigit(segment[i + 2]) >= 0) {
      value += static_cast<char>(hexDigit(segment[i + 1]) * 16 + hexDigit(segment[i + 2]));
      i += 2;
    } else {
      value += segment[i];
    }
  }
  return value;
}

// The failure's message as the framework's 500 shows it.
std::string failureMessage(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& caught) {
    std::string message = caught.what();
    return message.empty() ? "Internal Server Error" : message;
  } catch (...) {
    return "Internal Server Error";
  }
}

}  // namespace

Router::Router(WebApplicationContext& context) {
  for (const auto& definition : context.definitions()) {
    if (auto controller = std::dynamic_pointer_cast<const ControllerDefinition>(definition)) {
      controllers_.push_back({controller, context.bean(controller->beanType())});
    }
  }
  for (const Controller& controller : controllers_) {
    for (const Route& route : controller.definition->routes()) {
      Entry entry{&controller, &route, segmentsOf(route.path), 0};
      for (const std::string& segment : entry.segments) entry.literals += isVariable(segment) ? 0 : 1;
      entries_.push_back(std::move(entry));
    }
  }
}

void Router::handle(HttpExchange& exchange) const {
  std::string_view target = exchange.target();
  const std::vector<std::string> segments = segmentsOf(target.substr(0, target.find('?')));
  const Entry* chosen = nullptr;
  std::vector<std::string> allowed;
  for (const Entry& entry : entries_) {
    if (entry.segments.size() != segments.size()) continue;
    bool matches = true;
    for (std::size_t i = 0; i < segments.size() && matches; ++i) {
      matches = isVariable(entry.segments[i]) || entry.segments[i] == segments[i];
    }
    if (!matches) continue;
    if (entry.route->method == exchange.method()) {
      if (!chosen || entry.literals > chosen->literals) chosen = &entry;
    } else if (std::find(allowed.begin(), allowed.end(), entry.route->method) == allowed.end()) {
      allowed.push_back(entry.route->method);
    }
  }
  try {
    if (chosen) {
      answer(exchange, *chosen, segments);
    } else if (!allowed.empty()) {
      std::string allow;
      for (const std::string& method : allowed) allow += (allow.empty() ? "" : ", ") + method;
      answerMessage(exchange, 405, "Method Not Allowed", {{"Allow", allow}});
    } else {
      answerNotFound(exchange);
    }
  } catch (...) {
    // The connection broke while answering; the server ends it.
  }
}

void Router::answer(HttpExchange& exchange, const Entry& entry, const std::vector<std::string>& segments) const {
  const ControllerDefinition& definition = *entry.controller->definition;
  const ExecutableMethod& method = definition.methods().at(entry.route->index);
  std::vector<HostValue> arguments;
  arguments.reserve(method.arguments.size());
  for (const ArgumentBinding& binding : method.arguments) {
    std::string text;
    switch (binding.source) {
      case ArgumentBinding::Source::Header: text = exchange.header(binding.name).value_or(binding.fallback); break;
      case ArgumentBinding::Source::Body: {
        std::optional<std::string> body = exchange.readBody(kBodyLimit);
        if (!body) {
          answerMessage(
              exchange, 413,
              "The content length exceeds the maximum allowed content length [" + std::to_string(kBodyLimit) + "]");
          return;
        }
        text = std::move(*body);
        break;
      }
      case ArgumentBinding::Source::PathVariable:
        for (std::size_t i = 0; i < entry.segments.size(); ++i) {
          if (isVariable(entry.segments[i]) && variableName(entry.segments[i]) == binding.name) {
            text = percentDecoded(segments[i]);
          }
        }
        break;
    }
    if (binding.type == classes::primitive('I')) {
      std::int32_t value = 0;
      const char* end = text.data() + text.size();
      auto [at, error] = std::from_chars(text.data(), end, value);
      if (text.empty() || error != std::errc() || at != end) {
        answerMessage(exchange, 400, "Failed to convert argument [" + binding.name + "] for value [" + text + "]");
        return;
      }
      arguments.emplace_back(value);
    } else {
      arguments.emplace_back(std::move(text));
    }
  }
  std::shared_ptr<HttpResponse> response;
  try {
    response = definition.dispatch(*entry.controller->bean, entry.route->index, arguments);
  } catch (...) {
    answerMessage(exchange, 500, failureMessage(std::current_exception()));
    return;
  }
  if (!response) {
    answerNotFound(exchange);
    return;
  }
  std::vector<std::pair<std::string, std::string>> headers = response->headers();
  std::optional<std::string> body = response->body();
  bool typed = false;
  for (const auto& [name, value] : headers) typed = typed || vesk::core::asciiEqualsIgnoreCase(name, "Content-Type");
  if (body && !typed) headers.emplace(headers.begin(), "Content-Type", entry.route->produces);
  exchange.reply(response->status(), headers, body.value_or(""));
}

}  // namespace qorvex::runtime::web
