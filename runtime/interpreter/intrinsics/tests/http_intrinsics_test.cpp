// What guest programs cannot show of the http operations: a response whose
// close fails, and responses the operations do not recognise.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/execution/platform.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/tests/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using core::execution::HttpFailure;
using core::execution::HttpOperation;
using core::execution::PlatformHttpException;
namespace ir = core::ir;

// Stands for the guest HttpException: the failure names what it was made from.
class HttpValues final : public GuestValueFactory {
 public:
  void throwAsGuest(const ExecutionState&, const core::Failure& failure, const RuntimeLocation*) const override {
    failure.raise();
  }
  Value enumValue(const ExecutionState&, const CoreTypePtr&, std::string_view) const override { return Value::null(); }
  Value invokeHost(const ExecutionState&, const values::HostObject&, const Value&, const std::string&,
                   std::span<const Value>, const CoreTypePtr&, std::span<const CoreTypePtr>) const override {
    throw core::UnsupportedOperationFailure("no host members in this test");
  }
  void writeHostField(const ExecutionState&, const values::HostObject&, const std::string&,
                      const Value&) const override {
    throw core::UnsupportedOperationFailure("no host members in this test");
  }
  VeskThrownException httpException(const ExecutionState&, const PlatformHttpException& failure,
                                    const RuntimeLocation*) const override {
    throw core::IllegalStateFailure("HttpException " + std::string(enumName(failure.operation())) + " " +
                                    std::string(enumName(failure.failure())) + " " + failure.uri());
  }
};

struct HttpRun {
  HttpRun()
      : context(ExecutionContext::Builder().build()),
        scheduler(std::make_shared<GuestCallbackScheduler>()),
        resources(ResourceScope::create()),
        state(context, nullptr, std::make_shared<const HttpValues>(), resources, scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  ~HttpRun() { scheduler->close(); }

  Value owned(const HostResourcePtr& host) {
    return Value(values::makeRef<values::OpaqueResource>(
        ir::WellKnownTypes::anyType(), resources->registerResource("resource", host), Value(), "Resource", nullptr));
  }

  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<ResourceScope> resources;
  ExecutionState state;
};

class FailingClose final : public HostResource {
 public:
  explicit FailingClose(bool http) : http_(http) {}
  void close() override {
    if (http_) {
      throw PlatformHttpException(HttpOperation::CLOSE, HttpFailure::IO, "http://x/", "close failed",
                                  std::make_shared<core::IoFailure>(std::string("broken pipe")));
    }
    throw core::IllegalStateFailure("not an http failure");
  }

 private:
  bool http_;
};

std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const core::Failure& failure) {
    return failure.messageText();
  }
  return "no failure";
}

TEST(HttpIntrinsics, AFailedCloseBecomesAnHttpExceptionOnlyForAnHttpCause) {
  HttpRun run;
  const Value http = run.owned(std::make_shared<FailingClose>(true));
  EXPECT_EQ(messageOf([&] { call(IntrinsicId::HTTP_RESPONSE_CLOSE, Value(), {http}, nullptr, &run.state); }),
            "HttpException CLOSE IO http://x/");
  // The close failure is recorded: a second close reports it again.
  EXPECT_EQ(messageOf([&] { call(IntrinsicId::HTTP_RESPONSE_CLOSE, Value(), {http}, nullptr, &run.state); }),
            "HttpException CLOSE IO http://x/");

  const Value other = run.owned(std::make_shared<FailingClose>(false));
  try {
    call(IntrinsicId::HTTP_RESPONSE_CLOSE, Value(), {other}, nullptr, &run.state);
    ADD_FAILURE() << "the close did not fail";
  } catch (const ResourceCloseException& failure) {
    EXPECT_EQ(failure.messageText(), "failed to close resource");
  }
}

TEST(HttpIntrinsics, OperationsRefuseWhatIsNoOpenResponse) {
  HttpRun run;
  const Value notResource = Value::integer(1);
  const Value otherResource = run.owned(std::make_shared<FailingClose>(false));
  for (IntrinsicId id : {IntrinsicId::HTTP_RESPONSE_STATUS, IntrinsicId::HTTP_RESPONSE_READ}) {
    for (const Value& value : {notResource, otherResource}) {
      EXPECT_EQ(messageOf([&] {
                  call(id, Value(), {value, Value::integer(1)}, nullptr, &run.state);
                }),
                "HTTP response host value is unavailable")
          << enumName(id);
    }
  }
  EXPECT_EQ(messageOf([&] { call(IntrinsicId::HTTP_RESPONSE_HEADERS, Value(), {otherResource}, nullptr, &run.state); }),
            "HTTP header runtime type is unavailable");
  EXPECT_EQ(messageOf([&] {
              call(IntrinsicId::HTTP_SEND, Value(), {text("GET"), text("http://x/")}, nullptr, &run.state);
            }),
            "HTTP response runtime type is unavailable");
  expectGuestFailure(
      [&] {
        call(IntrinsicId::HTTP_RESPONSE_READ, Value(), {otherResource, Value::integer(0)}, nullptr, &run.state);
      },
      core::execution::RuntimeErrorCode::INVALID_ARGUMENT, "maximumBytes must be positive", "read of nothing");
}

}  // namespace
}  // namespace vesk::interpreter::testing
