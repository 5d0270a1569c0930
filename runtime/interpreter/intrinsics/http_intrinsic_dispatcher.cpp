#include "runtime/interpreter/intrinsics/http_intrinsic_dispatcher.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using core::execution::PlatformHttpException;
using core::execution::PlatformHttpResponse;
using core::execution::PlatformRead;
namespace take = intrinsic_values;

// The host object of a guest HttpResponseValue.
class HttpResponseHost final : public HostResource {
 public:
  explicit HttpResponseHost(std::shared_ptr<PlatformHttpResponse> response) : response_(std::move(response)) {}
  void close() override { response_->close(); }
  PlatformHttpResponse& response() const noexcept { return *response_; }

 private:
  std::shared_ptr<PlatformHttpResponse> response_;
};

GuestCallbackScheduler& schedulerOf(const IntrinsicInvocation& call) {
  GuestCallbackScheduler* scheduler = call.run().callbacks().get();
  if (!scheduler) internalError("the run has no callback scheduler");
  return *scheduler;
}

core::execution::HttpMethod methodNamed(const values::GuestString& name) {
  const std::string text = name.toUtf8();
  for (const core::execution::HttpMethod method : core::execution::kHttpMethods) {
    if (core::execution::enumName(method) == text) return method;
  }
  throw core::IllegalStateFailure("HTTP method " + text + " is unknown");
}

std::vector<core::execution::PlatformHttpHeader> headersOf(const Value& value) {
  const auto* array = value.as<values::ArrayValue>();
  if (!array || array->view().size() % 2 != 0) {
    throw core::IllegalStateFailure(std::string("HTTP header representation is invalid"));
  }
  const auto& flat = array->view();
  std::vector<core::execution::PlatformHttpHeader> headers;
  headers.reserve(flat.size() / 2);
  for (std::size_t index = 0; index < flat.size(); index += 2) {
    headers.emplace_back(take::text(flat[index], "header name").toUtf8(),
                         take::text(flat[index + 1], "header value").toUtf8());
  }
  return headers;
}

std::optional<core::execution::ByteArray> bodyOf(const Value& value) {
  if (value.isNull()) return std::nullopt;
  const values::ByteSequence* sequence = values::ByteSequence::in(value);
  if (!sequence) throw core::IllegalStateFailure(std::string("HTTP request body representation is invalid"));
  const auto bytes = sequence->bytes();
  return core::execution::ByteArray(bytes.begin(), bytes.end());
}

Value send(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = call.typeArgument();
  if (!type) throw core::IllegalStateFailure(std::string("HTTP response runtime type is unavailable"));
  const core::execution::HttpMethod method = methodNamed(take::text(call.argument(0), "method"));
  std::string uri = take::text(call.argument(1), "uri").toUtf8();
  std::vector<core::execution::PlatformHttpHeader> headers = headersOf(call.argument(2));
  std::optional<core::execution::ByteArray> body = bodyOf(call.argument(3));
  const core::execution::PlatformDuration timeout(take::longInteger(call.argument(4), "timeoutSeconds"),
                                                  take::integer(call.argument(5), "timeoutNanoseconds"));
  const ExecutionState& run = call.run();
  const core::execution::ExecutionContext& context = call.context();
  const core::execution::PlatformHttpRequest request(method, uri, std::move(headers), std::move(body));
  // One deadline from here on: the transport keeps the control for the reads.
  const core::execution::OperationControl control(context.cancellation(), timeout);
  std::shared_ptr<PlatformHttpResponse> response =
      schedulerOf(call).hostCall([&] { return context.platform()->httpTransport()->send(request, control); });
  auto host = std::make_shared<HttpResponseHost>(std::move(response));
  try {
    return run.values()->resource(run, type, host, "HttpResponse(" + uri + ")");
  } catch (core::Failure& refused) {
    if (core::FailurePtr failure = core::failureOf([&] { host->close(); })) refused.addSuppressed(std::move(failure));
    throw;
  }
}

ManagedResource& managedOf(const Value& value) {
  const auto* resource = value.as<values::OpaqueResource>();
  auto* managed = resource ? dynamic_cast<ManagedResource*>(resource->resource().get()) : nullptr;
  if (!managed) throw core::IllegalStateFailure(std::string("HTTP response host value is unavailable"));
  return *managed;
}

// The open response behind `value` and its owner's hold on it.
std::shared_ptr<HttpResponseHost> responseOf(const Value& value) {
  HostResourcePtr host = managedOf(value).host();
  auto response = std::dynamic_pointer_cast<HttpResponseHost>(host);
  if (!response) throw core::IllegalStateFailure(std::string("HTTP response host value is unavailable"));
  return response;
}

Value status(const IntrinsicInvocation& call) {
  return Value::integer(responseOf(call.argument(0))->response().status());
}

Value headers(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = call.typeArgument();
  if (!type) throw core::IllegalStateFailure(std::string("HTTP header runtime type is unavailable"));
  const std::shared_ptr<HttpResponseHost> response = responseOf(call.argument(0));
  values::ListContents flat;
  flat.reserve(response->response().headers().size() * 2);
  for (const core::execution::PlatformHttpHeader& header : response->response().headers()) {
    flat.push_back(Value::string(values::GuestString::fromUtf8(header.name())));
    flat.push_back(Value::string(values::GuestString::fromUtf8(header.value())));
  }
  return Value(values::makeRef<values::ArrayValue>(type, std::move(flat)));
}

Value read(const IntrinsicInvocation& call) {
  const std::int32_t maximumBytes = take::integer(call.argument(1), "maximumBytes");
  if (maximumBytes < 1) {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                                     "maximumBytes must be positive", call.node());
  }
  const std::shared_ptr<HttpResponseHost> response = responseOf(call.argument(0));
  const std::shared_ptr<const PlatformRead> chunk =
      schedulerOf(call).hostCall([&] { return response->response().read(maximumBytes); });
  const auto* data = dynamic_cast<const PlatformRead::Data*>(chunk.get());
  if (!data) return Value::null();
  // The transport's storage holds what was read; the guest value takes it over.
  const ExecutionState& run = call.run();
  return run.values()->bytes(run, std::make_shared<values::ByteSequence>(data->storage(), 0, data->length()));
}

Value close(const IntrinsicInvocation& call) {
  ManagedResource& managed = managedOf(call.argument(0));
  const auto* value = call.argument(0).as<values::OpaqueResource>();
  if (!value->owner().isAbsent() || managed.borrowed()) {
    throw core::IllegalStateFailure(std::string("borrowed resource must be closed by its owner"));
  }
  managed.close();
  return Value();
}

// Platform HTTP failures, also as the cause of a failed close, become the
// guest's HttpException; everything else passes.
void mapFailure(const core::Failure& failure, const IntrinsicInvocation& call) {
  const auto* platformFailure = dynamic_cast<const PlatformHttpException*>(&failure);
  if (!platformFailure && dynamic_cast<const ResourceCloseException*>(&failure)) {
    platformFailure = dynamic_cast<const PlatformHttpException*>(failure.cause().get());
  }
  if (!platformFailure) return;
  const ExecutionState& run = call.run();
  run.values()->httpException(run, *platformFailure, call.node()).raise();
}

DirectIntrinsic::Implementation implementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::HTTP_SEND: return &send;
    case IntrinsicId::HTTP_RESPONSE_STATUS: return &status;
    case IntrinsicId::HTTP_RESPONSE_HEADERS: return &headers;
    case IntrinsicId::HTTP_RESPONSE_READ: return &read;
    case IntrinsicId::HTTP_RESPONSE_CLOSE: return &close;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr HttpIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = implementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const FailureMappingIntrinsic>(
      std::make_shared<const DirectIntrinsic>(intrinsic, implementation), &mapFailure);
}

void HttpIntrinsicDispatcher::registerAll(IntrinsicTable& table) { registerServed(table, kServed, &resolve, "http"); }

}  // namespace vesk::interpreter
