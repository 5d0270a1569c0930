// What guest programs cannot show of the http operations: a response whose
// close fails, responses the operations do not recognise, and bodies whose
// announced length is missing or wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/platform.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using core::execution::HttpFailure;
using core::execution::HttpOperation;
using core::execution::PlatformHttpException;
namespace ir = core::ir;

// Stands for the guest HttpException: the failure names what it was made from.
class HttpValues final : public HostlessTestValues {
 public:
  VeskThrownException httpException(const ExecutionState&, const PlatformHttpException& failure,
                                    const RuntimeLocation*) const override {
    throw core::IllegalStateFailure("HttpException " + std::string(enumName(failure.operation())) + " " +
                                    std::string(enumName(failure.failure())) + " " + failure.uri());
  }
};

// What one call of an http operation needs to run. The operations receive `state`; the scope in
// `resources` is kept beside it so that a test can register its own hosts there.
struct HttpRun {
  HttpRun()
      : context(ExecutionContext::Builder().build()),
        scheduler(std::make_shared<GuestCallbackScheduler>()),
        resources(ResourceScope::create()),
        state(context, nullptr, std::make_shared<const HttpValues>(), resources, scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  // The body of a destructor runs before the members are destroyed, so the scheduler is closed
  // while the state that shares it still exists.
  ~HttpRun() { scheduler->close(); }

  // Wraps a host the way a guest value holds one: registration in the scope comes first, because
  // the OpaqueResource is made from the managed resource it returns. A close through the value
  // therefore reaches the host by way of the scope.
  Value owned(const HostResourcePtr& host) {
    return Value(values::makeRef<values::OpaqueResource>(
        ir::WellKnownTypes::anyType(), resources->registerResource("resource", host), Value(), "Resource", nullptr));
  }

  // Members are initialised in the order they are declared, and `state` is built from the three
  // before it, so it has to stay last.
  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<ResourceScope> resources;
  ExecutionState state;
};

// A resource whose close throws either way: an http failure with an I/O cause, or a failure that
// has nothing to do with http. It is no PlatformHttpResponse, so it also serves as the resource
// the operations must not take for a response.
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

// Turns the outcome of an action into a text for one comparison. An action that passes answers "no
// failure", which then shows up as a mismatch; an exception that is no core::Failure is not caught
// and ends the test.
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

  // The other cause must not reach httpException. The exception type matters here as well as the
  // text, so it is caught by type instead of through messageOf; a failure of another type leaves
  // the test body and fails the test.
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
  // Two ways of not being a response: an integer is no resource at all, while the other value is a
  // registered resource with a host of the wrong kind. Both must be refused with the same message.
  const Value notResource = Value::integer(1);
  const Value otherResource = run.owned(std::make_shared<FailingClose>(false));
  for (IntrinsicId id : {IntrinsicId::HTTP_RESPONSE_STATUS, IntrinsicId::HTTP_RESPONSE_READ}) {
    for (const Value& value : {notResource, otherResource}) {
      EXPECT_EQ(messageOf([&] {
                  // The argument 1 matters for the read, which checks its maximum before it looks
                  // at the response, as the last expectation of this test shows; with 0 the
                  // message would be about the count.
                  call(id, Value(), {value, Value::integer(1)}, nullptr, &run.state);
                }),
                "HTTP response host value is unavailable")
          << enumName(id);
    }
  }
  // The null before the state is the result type. Its absence is reported even though the resource
  // is no response, so the type is checked first.
  EXPECT_EQ(messageOf([&] { call(IntrinsicId::HTTP_RESPONSE_HEADERS, Value(), {otherResource}, nullptr, &run.state); }),
            "HTTP header runtime type is unavailable");
  // Only the method and the uri are given, fewer arguments than readWholeBody passes; the missing
  // result type must be reported before the others are needed.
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

// A body served `step` bytes per read, under the headers given.
class MemoryResponse final : public core::execution::PlatformHttpResponse {
 public:
  // `step` has to be positive: with 0 the first read would already answer the end of the body.
  MemoryResponse(std::vector<core::execution::PlatformHttpHeader> headers, std::vector<std::uint8_t> body,
                 std::size_t step)
      : headers_(std::move(headers)), body_(std::move(body)), step_(step) {}
  std::int32_t status() const noexcept override { return 200; }
  const std::vector<core::execution::PlatformHttpHeader>& headers() const noexcept override { return headers_; }
  // Serves the smallest of the request, the step, what is left and 65536. A body of 700000 bytes
  // with a step of 65536 gives ten full reads (655360 bytes), one of 44640, then the end. The
  // count never exceeds what is left, so `position_` stops at the body's size and the subtraction
  // cannot wrap.
  std::shared_ptr<const core::execution::PlatformRead> read(std::int32_t maximumBytes) override {
    const std::size_t count =
        std::min({static_cast<std::size_t>(maximumBytes), step_, body_.size() - position_, std::size_t{65536}});
    if (count == 0) return core::execution::PlatformRead::Eof::instance();
    // Each read makes an array of its own. When the joined body later turns out to be a view of
    // the first chunk, the operations must have gathered the reads in one storage, since this
    // response never does.
    auto storage =
        std::make_shared<core::execution::ByteArray>(body_.begin() + static_cast<std::ptrdiff_t>(position_),
                                                     body_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
    position_ += count;
    return std::make_shared<core::execution::PlatformRead::Data>(std::move(storage), static_cast<std::int32_t>(count));
  }
  void close() override {}

 private:
  std::vector<core::execution::PlatformHttpHeader> headers_;
  std::vector<std::uint8_t> body_;
  std::size_t step_;
  std::size_t position_ = 0;
};

// Answers any request with the one response it was given. That response keeps its read position,
// so a second send would go on where the first stopped; readWholeBody builds a new transport for
// each body.
class MemoryTransport final : public core::execution::HttpTransport {
 public:
  explicit MemoryTransport(std::shared_ptr<MemoryResponse> response) : response_(std::move(response)) {}
  std::shared_ptr<core::execution::PlatformHttpResponse> send(const core::execution::PlatformHttpRequest&,
                                                              const core::execution::OperationControl&) const override {
    return response_;
  }

 private:
  std::shared_ptr<MemoryResponse> response_;
};

// Offers an http transport and nothing else: the clock and the web socket transport are null, so
// it suits only runs that use neither.
class MemoryPlatform final : public core::execution::SystemPlatform {
 public:
  explicit MemoryPlatform(std::shared_ptr<const core::execution::HttpTransport> transport)
      : transport_(std::move(transport)) {}
  std::shared_ptr<const core::execution::SystemClock> clock() const override { return nullptr; }
  std::shared_ptr<const core::execution::HttpTransport> httpTransport() const override { return transport_; }
  std::shared_ptr<const core::execution::WebSocketTransport> webSocketTransport() const override { return nullptr; }

 private:
  std::shared_ptr<const core::execution::HttpTransport> transport_;
};

class BodyValues final : public HostlessTestValues {
 public:
  Value resource(const ExecutionState& state, const CoreTypePtr& type, const HostResourcePtr& value,
                 std::string displayName) const override {
    // Registration has to come before the next line, which moves `displayName` away.
    ManagedResourcePtr managed = state.resources()->registerResource(displayName, value);
    return Value(values::makeRef<values::OpaqueResource>(type, managed, Value(), std::move(displayName), nullptr));
  }
  Value opaque(const CoreTypePtr& type, values::HostObject value, std::string displayName) const override {
    return Value(
        values::makeRef<values::OpaqueValue>(Value(), type, std::move(value), std::move(displayName), nullptr));
  }
  // Wraps the sequence as an opaque value, from which readWholeBody gets it back through
  // ByteSequence::in.
  Value bytes(const ExecutionState&, std::shared_ptr<values::ByteSequence> sequence) const override {
    return opaque(ir::WellKnownTypes::anyType(), std::move(sequence), "Bytes");
  }
};

// The joined body, and whether the join answered a view of the storage the
// first chunk was read into rather than a copy.
struct WholeBody {
  std::vector<std::uint8_t> bytes;
  // Stays false for an empty body, which has no first chunk to be a view of.
  bool viewOfFirstChunk = false;
};

// Reads the whole body as readAll does with `limit` (requests of 65536 bytes,
// one byte more than the limit allows once fewer remain, then the joined
// chunks).
WholeBody readWholeBody(std::vector<core::execution::PlatformHttpHeader> headers, const std::vector<std::uint8_t>& body,
                        std::size_t step, std::int32_t limit = 0x7fffffff) {
  auto transport = std::make_shared<MemoryTransport>(std::make_shared<MemoryResponse>(std::move(headers), body, step));
  auto context = ExecutionContext::Builder().platform(std::make_shared<MemoryPlatform>(transport)).build();
  auto scheduler = std::make_shared<GuestCallbackScheduler>();
  auto resources = ResourceScope::create();
  ExecutionState state(context, nullptr, std::make_shared<const BodyValues>(), resources, scheduler,
                       std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>());
  const CoreTypePtr& any = ir::WellKnownTypes::anyType();
  const Value noHeaders(values::makeRef<values::ArrayValue>(any, values::ListContents{}));
  const Value response = call(
      IntrinsicId::HTTP_SEND, Value(),
      {text("GET"), text("http://x/"), noHeaders, Value::null(), Value::longValue(10), Value::integer(0)}, any, &state);
  values::ListContents chunks;
  std::int64_t size = 0;
  while (true) {
    // Computed in 64 bits. With a limit of 700000 and full steps, ten reads leave 44640, so the
    // next request is 44641; after it nothing remains and the request is 1. The extra byte keeps
    // the request positive, as the read demands, so the end can be seen at the limit. The limit
    // must be no less than the body's length, or a read past it would bring the next request to 0.
    const std::int64_t remaining = limit - size;
    const auto request = static_cast<std::int32_t>(remaining < 65536 ? remaining + 1 : 65536);
    const Value chunk =
        call(IntrinsicId::HTTP_RESPONSE_READ, Value(), {response, Value::integer(request)}, any, &state);
    // A null value marks the end of the body; it is not added to the chunks.
    if (chunk.isNull()) break;
    EXPECT_LE(values::ByteSequence::in(chunk)->size(), request);
    size += values::ByteSequence::in(chunk)->size();
    chunks.push_back(chunk);
  }
  // Taken before the chunks are moved into the list. The list keeps the chunk values alive, so the
  // address still belongs to the first chunk when it is compared below.
  const std::uint8_t* first = chunks.empty() ? nullptr : values::ByteSequence::in(chunks.front())->bytes().data();
  const Value list(values::makeRef<values::ListValue>(any, std::move(chunks)));
  const Value joined = call(IntrinsicId::IO_BYTES_JOIN, Value(), {list}, any, &state);
  // Closed before the joined bytes are read, so the result has to hold its storage without the
  // response or its scope.
  resources->close();
  scheduler->close();
  const auto bytes = values::ByteSequence::in(joined)->bytes();
  // The bytes are copied out because the values end with this function. The test of `first` keeps
  // an empty body, where both addresses could be null, from counting as a view.
  return {{bytes.begin(), bytes.end()}, first && bytes.data() == first};
}

// However the announced length relates to the body, the reads hand out the
// body in order and completely, across the storages they fill.
TEST(HttpIntrinsics, BodiesReadWhateverTheirAnnouncedLength) {
  std::vector<std::uint8_t> body(700000);
  // The pattern repeats every 251 bytes, which divides neither 65536 nor the other steps, so
  // chunks that are swapped, lost or repeated change the content. The second chunk of 65536, for
  // example, starts with 25 and not with 0.
  for (std::size_t index = 0; index < body.size(); ++index) body[index] = static_cast<std::uint8_t>(index % 251);
  // The default limit is far above 700000, so each request here is for 65536 bytes and only the
  // step shortens a read. Where 70000 is announced, the second read already passes the announced
  // end: 65536 bytes, then 4464 more up to it, and the body goes on.
  const struct {
    const char* label;
    std::vector<core::execution::PlatformHttpHeader> headers;
    std::size_t step;
  } cases[] = {
      {"announced", {{"Content-Length", "700000"}}, 65536},
      {"announced, short reads", {{"content-length", "700000"}}, 1000},
      {"unknown length", {}, 65536},
      {"announced too short", {{"Content-Length", "70000"}}, 65536},
      {"announced too long", {{"Content-Length", "9000000"}}, 30000},
      {"not a number", {{"Content-Length", "7e5"}}, 65536},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(readWholeBody(each.headers, body, each.step).bytes, body) << each.label;
  }
  // A storage of more than a large page whose end is no page boundary.
  std::vector<std::uint8_t> large((std::size_t{3} << 20) + 7);
  // These are 3145735 bytes, seven more than 3 MiB: 48 full reads and a last one of 7 bytes.
  for (std::size_t index = 0; index < large.size(); ++index) large[index] = static_cast<std::uint8_t>(index % 249);
  const WholeBody whole = readWholeBody({{"Content-Length", std::to_string(large.size())}}, large, 65536);
  EXPECT_EQ(whole.bytes, large);
  EXPECT_TRUE(whole.viewOfFirstChunk);
}

// An announced body read to a limit of exactly its length ends with reads
// smaller than 65536 bytes; they fill the same storage, so the joined body is
// a view of it and not a copy.
TEST(HttpIntrinsics, AnAnnouncedBodyJoinsWithoutACopyWhenItsLastReadsAreSmall) {
  std::vector<std::uint8_t> body(700000);
  for (std::size_t index = 0; index < body.size(); ++index) body[index] = static_cast<std::uint8_t>(index % 253);
  // The steps end the body differently: 65536 leaves a last read of 44640 bytes, 1000 takes 700
  // equal reads, and 40000 takes 17 reads and then 20000 bytes. None of them may make the join
  // copy.
  for (const std::size_t step : {std::size_t{65536}, std::size_t{1000}, std::size_t{40000}}) {
    const WholeBody whole = readWholeBody({{"Content-Length", "700000"}}, body, step, 700000);
    EXPECT_EQ(whole.bytes, body) << step;
    EXPECT_TRUE(whole.viewOfFirstChunk) << step;
  }
}

}  // namespace
}  // namespace vesk::interpreter::testing
