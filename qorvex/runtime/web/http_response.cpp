#include "qorvex/runtime/web/http_response.hpp"

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::web {

namespace classes = vesk::core::execution::host_classes;
using vesk::core::execution::HostClass;
using vesk::core::execution::HostClassPtr;

const HostClassPtr& HttpResponse::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.http.HttpResponse", HostClass::Kind::Interface);
  return made;
}

const HostClassPtr& MutableHttpResponse::javaClass() {
  static const auto made = HostClass::declare("io.micronaut.http.MutableHttpResponse", HostClass::Kind::Interface,
                                              nullptr, {HttpResponse::javaClass()});
  return made;
}

const HostClassPtr& TextHttpResponse::javaClass() {
  static const auto made = HostClass::declare("qorvex.runtime.web.TextHttpResponse", HostClass::Kind::Class,
                                              classes::object(), {MutableHttpResponse::javaClass()});
  return made;
}

std::shared_ptr<MutableHttpResponse> HttpResponse::ok() { return std::make_shared<TextHttpResponse>(200); }

std::shared_ptr<MutableHttpResponse> HttpResponse::ok(const vesk::core::execution::HostValue& body) {
  if (body.isNull()) return ok();
  const auto* text = body.getIf<std::string>();
  if (!text) {
    throw vesk::core::ClassCastFailure("class " + body.hostClassName() + " cannot be cast to class java.lang.String");
  }
  return std::make_shared<TextHttpResponse>(200, *text);
}

std::shared_ptr<MutableHttpResponse> HttpResponse::unauthorized() { return std::make_shared<TextHttpResponse>(401); }

TextHttpResponse::TextHttpResponse(int status, std::optional<std::string> body) : status_(200), body_(std::move(body)) {
  setStatus(status);
}

int TextHttpResponse::status() const {
  std::lock_guard guard(lock_);
  return status_;
}

std::vector<std::pair<std::string, std::string>> TextHttpResponse::headers() const {
  std::lock_guard guard(lock_);
  return headers_;
}

std::optional<std::string> TextHttpResponse::body() const {
  std::lock_guard guard(lock_);
  return body_;
}

void TextHttpResponse::setStatus(int status) {
  if (status < 100 || status > 599)
    throw vesk::core::InvalidArgumentFailure("Invalid HTTP status: " + std::to_string(status));
  std::lock_guard guard(lock_);
  status_ = status;
}

void TextHttpResponse::setHeader(const std::string& name, const std::string& value) {
  // A name or value that could end the header line would let a value write
  // headers of its own.
  auto breaksLine = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
  if (name.empty() || breaksLine(name) || name.find(':') != std::string::npos || breaksLine(value)) {
    throw vesk::core::InvalidArgumentFailure("Invalid HTTP header: " + name);
  }
  std::lock_guard guard(lock_);
  for (auto& [key, old] : headers_) {
    if (vesk::core::asciiEqualsIgnoreCase(key, name)) {
      old = value;
      return;
    }
  }
  headers_.emplace_back(name, value);
}

void TextHttpResponse::setBody(std::string body) {
  std::lock_guard guard(lock_);
  body_ = std::move(body);
}

}  // namespace qorvex::runtime::web
