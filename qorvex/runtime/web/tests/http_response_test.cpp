// The framework's responses: the three ways the guest makes one, and the
// facade's interface through which the MCP call fills one in.

#include "qorvex/runtime/web/http_response.hpp"

#include <gtest/gtest.h>

#include "qorvex/runtime/web/framework_answers.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::web {
namespace {

TEST(HttpResponseTest, OkAndUnauthorizedWithTheirBodies) {
  EXPECT_EQ(HttpResponse::ok()->status(), 200);
  EXPECT_EQ(HttpResponse::ok()->body(), std::nullopt);
  EXPECT_EQ(HttpResponse::ok(vesk::core::execution::HostValue("{\"a\":1}"))->body(), "{\"a\":1}");
  EXPECT_EQ(HttpResponse::ok(vesk::core::execution::HostValue())->body(), std::nullopt);
  EXPECT_EQ(HttpResponse::unauthorized()->status(), 401);
  EXPECT_EQ(HttpResponse::unauthorized()->body(), std::nullopt);
  EXPECT_THROW(HttpResponse::ok(vesk::core::execution::HostValue(std::int32_t{1})), vesk::core::ClassCastFailure);
  EXPECT_TRUE(MutableHttpResponse::javaClass()->isAssignableFrom(*TextHttpResponse::javaClass()));
  EXPECT_TRUE(HttpResponse::javaClass()->isAssignableFrom(*TextHttpResponse::javaClass()));
}

TEST(HttpResponseTest, IsFilledThroughTheFacadesInterface) {
  std::shared_ptr<MutableHttpResponse> response = HttpResponse::ok();
  qorvex::runtime::MutableHttpResponse& facade = *response;
  facade.setStatus(503);
  facade.setHeader("Content-Type", "text/plain");
  facade.setHeader("content-type", "application/json");
  facade.setHeader("X-Other", "1");
  facade.setBody("{\"error\":\"down\"}");
  EXPECT_EQ(response->status(), 503);
  EXPECT_EQ(response->headers(),
            (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}, {"X-Other", "1"}}));
  EXPECT_EQ(response->body(), "{\"error\":\"down\"}");
  // A value that would end its header line, and a status no answer has, are refused.
  EXPECT_THROW(facade.setHeader("X-Bad", "a\r\nSet-Cookie: b"), vesk::core::InvalidArgumentFailure);
  EXPECT_THROW(facade.setHeader("X:Bad", "a"), vesk::core::InvalidArgumentFailure);
  EXPECT_THROW(facade.setStatus(99), vesk::core::InvalidArgumentFailure);
  EXPECT_THROW(facade.setStatus(600), vesk::core::InvalidArgumentFailure);
}

TEST(FrameworkAnswersTest, MessageDocumentEscapesItsText) {
  EXPECT_EQ(messageDocument("请求超时"), "{\"message\":\"请求超时\"}");
  EXPECT_EQ(messageDocument("a \"b\"\n"), "{\"message\":\"a \\\"b\\\"\\n\"}");
}

}  // namespace
}  // namespace qorvex::runtime::web
