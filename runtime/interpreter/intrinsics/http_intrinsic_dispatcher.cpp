#include "runtime/interpreter/intrinsics/http_intrinsic_dispatcher.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/platform/http/body_storage.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using core::execution::PlatformHttpException;
using core::execution::PlatformHttpResponse;
namespace take = intrinsic_values;

// A read asks the transport for bytes already there first, under the
// execution lock; only a read that must wait gives the lock up for it.
std::size_t receive(PlatformHttpResponse& response, std::span<std::uint8_t> out, GuestCallbackScheduler& scheduler) {
  if (const std::optional<std::size_t> ready = response.readInto(out, false)) return *ready;
  return scheduler.hostCall([&] { return *response.readInto(out, true); });
}

// The host object of a guest HttpResponseValue.
//
// Large reads land in a body storage that later reads go on filling: their
// Bytes are adjacent views of one storage, which readAll then joins without
// a copy. Only the unread tail is ever written, by the transport and by one
// read at a time (a read that meets another one still waiting reads into a
// storage of its own), so no viewed byte changes.
class HttpResponseHost final : public HostResource {
 public:
  explicit HttpResponseHost(std::shared_ptr<PlatformHttpResponse> response)
      : response_(std::move(response)), remaining_(contentLength(response_->headers())) {}
  void close() override { response_->close(); }
  PlatformHttpResponse& response() const noexcept { return *response_; }

  // Up to maximumBytes body bytes, at most 65536, or null at the end of the
  // body. Called under the execution lock.
  std::shared_ptr<values::ByteSequence> read(std::int32_t maximumBytes, GuestCallbackScheduler& scheduler) {
    // A smaller read goes on filling a body storage that has room, as
    // readAll's last read of an announced body does: a storage of its own
    // would end the run of adjacent views, and the join would copy the body.
    const bool hasRoom = body_.hasRoom();
    if (reading_ || remaining_ == 0 || (maximumBytes < kLargeRead && !hasRoom)) {
      return readAlone(maximumBytes, scheduler);
    }
    if (!hasRoom) body_ = platform::http::BodyStorage(nextBodySize());
    const platform::http::BodyStorage::Room room =
        body_.nextRead(static_cast<std::size_t>(std::min(maximumBytes, kLargeRead)));
    // The transport fills it straight from the network, and the reads below
    // find their bytes in place.
    if (!room.lend.empty()) response_->lend(room.lend, body_.owner());
    const std::shared_ptr<std::uint8_t> owner = body_.owner();
    const std::span<std::uint8_t> bytes = body_.bytes();
    const std::size_t start = body_.filledSize();
    std::size_t count = 0;
    {
      reading_ = true;
      const ReadingFlag done{reading_};
      count = receive(*response_, room.read, scheduler);
    }
    if (count == 0) return nullptr;
    body_.filled(count);
    if (remaining_ > 0) remaining_ -= static_cast<std::int64_t>(std::min<std::uint64_t>(count, remaining_));
    return std::make_shared<values::ByteSequence>(owner, bytes, static_cast<std::int32_t>(start),
                                                  static_cast<std::int32_t>(count));
  }

 private:
  // The most one read answers; reads of this size start body storages,
  // smaller ones fill one that has room or get storages of their own.
  static constexpr std::int32_t kLargeRead = 65536;
  // A body storage holds at most this many bytes: a kept Bytes value holds
  // its whole storage alive, so a reader that keeps one chunk of a large
  // body holds at most this much of it.
  static constexpr std::size_t kLargestBody = std::size_t{8} << 20;
  // The first body storage of a body of unknown length; each next one doubles.
  static constexpr std::size_t kFirstUnknownBody = std::size_t{256} << 10;

  struct ReadingFlag {
    bool& flag;
    ~ReadingFlag() { flag = false; }
  };

  // The announced body length, or -1.
  static std::int64_t contentLength(const std::vector<core::execution::PlatformHttpHeader>& headers) {
    for (const core::execution::PlatformHttpHeader& header : headers) {
      const std::string& name = header.name();
      if (name.size() != 14 || !std::equal(name.begin(), name.end(), "content-length", [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
          })) {
        continue;
      }
      const std::string& value = header.value();
      if (value.empty() || value.size() > 18 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
      }
      return std::stoll(value);
    }
    return -1;
  }

  std::size_t nextBodySize() {
    if (remaining_ > 0) return static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kLargestBody));
    unknownSize_ = unknownSize_ == 0 ? kFirstUnknownBody : std::min(unknownSize_ * 2, kLargestBody);
    return unknownSize_;
  }

  std::shared_ptr<values::ByteSequence> readAlone(std::int32_t maximumBytes, GuestCallbackScheduler& scheduler) {
    values::ByteSequence::Storage storage(static_cast<std::size_t>(std::min(maximumBytes, kLargeRead)));
    const std::size_t count = receive(*response_, storage, scheduler);
    if (count == 0) return nullptr;
    if (remaining_ > 0) remaining_ -= static_cast<std::int64_t>(std::min<std::uint64_t>(count, remaining_));
    storage.resize(count);
    return values::ByteSequence::of(std::move(storage));
  }

  std::shared_ptr<PlatformHttpResponse> response_;
  std::int64_t remaining_;  // announced body bytes not yet read, or -1
  platform::http::BodyStorage body_;
  std::size_t unknownSize_ = 0;
  bool reading_ = false;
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

Value readResponse(const IntrinsicInvocation& call) {
  const std::int32_t maximumBytes = take::integer(call.argument(1), "maximumBytes");
  if (maximumBytes < 1) {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                                     "maximumBytes must be positive", call.node());
  }
  const std::shared_ptr<HttpResponseHost> response = responseOf(call.argument(0));
  std::shared_ptr<values::ByteSequence> bytes = response->read(maximumBytes, schedulerOf(call));
  if (!bytes) return Value::null();
  const ExecutionState& run = call.run();
  return run.values()->bytes(run, std::move(bytes));
}

Value closeResponse(const IntrinsicInvocation& call) {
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

DirectIntrinsic::Implementation httpImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::HTTP_SEND: return &send;
    case IntrinsicId::HTTP_RESPONSE_STATUS: return &status;
    case IntrinsicId::HTTP_RESPONSE_HEADERS: return &headers;
    case IntrinsicId::HTTP_RESPONSE_READ: return &readResponse;
    case IntrinsicId::HTTP_RESPONSE_CLOSE: return &closeResponse;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr HttpIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = httpImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const FailureMappingIntrinsic>(
      std::make_shared<const DirectIntrinsic>(intrinsic, implementation), &mapFailure);
}

void HttpIntrinsicDispatcher::registerAll(IntrinsicTable& table) { registerServed(table, kServed, &resolve, "http"); }

}  // namespace vesk::interpreter
