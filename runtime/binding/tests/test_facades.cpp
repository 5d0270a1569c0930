/*
 * Provides a small closed set of Java calls whose bodies are C++ lambdas, so that the binding
 * runtime can be tested with no JVM code behind it. linkedCalls() ties each key to a described
 * signature and a Stub, and makeRuntime() builds a runtime from that table and the shared test
 * classes. A call by key ends in the stub, which unboxes its arguments, acts on the test objects
 * and boxes an answer. Proxies that outlive their call go through one locked slot, filled by two
 * of the stubs and emptied by takeRemembered(). RecordingCallback stands at the guest end and
 * keeps what such proxies pass on.
 */
#include "runtime/binding/tests/test_facades.hpp"

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace vesk::binding::testing {

using core::execution::HostObjectPtr;
using core::execution::HostValue;
using core::execution::JavaDirectCall;
namespace host_classes = core::execution::host_classes;

namespace {

// Adapts a plain function to JavaDirectCall. It does no checking of its own: the argument count
// and types are whatever the body reads from the span.
class Stub final : public JavaDirectCall {
 public:
  using Body = std::function<HostValue(std::span<const HostValue>)>;
  explicit Stub(Body body) : body_(std::move(body)) {}
  HostValue invoke(std::span<const HostValue> arguments) const override { return body_(arguments); }

 private:
  Body body_;
};

// Takes the body by value and moves it twice, into the constructor and then into body_, so a
// lambda's captures are not copied on the way.
core::execution::JavaDirectCallPtr stub(Stub::Body body) { return std::make_shared<const Stub>(std::move(body)); }

JavaTypePtr intType() { return java_types::primitive(JavaPrimitive::Int); }
JavaTypePtr voidType() { return java_types::primitive(JavaPrimitive::Void); }
JavaTypePtr counterType() { return java_types::reference("test.Counter", JavaReferenceKind::Opaque); }
JavaTypePtr textType() { return java_types::reference("java.lang.String", JavaReferenceKind::String); }
JavaTypePtr runnableType() { return java_types::callback("java.lang.Runnable", "run", {}, voidType()); }
// A type variable bounded by Object, used where a callback's parameter has no fixed class. Values
// of different kinds can then arrive at the same parameter, as the each stub shows.
JavaTypePtr objectVariable() {
  return java_types::variable("T", java_types::reference("java.lang.Object", JavaReferenceKind::Opaque));
}
JavaTypePtr consumerType() {
  return java_types::callback("java.util.function.Consumer", "accept", {objectVariable()}, voidType());
}

// Guards the slot below in the two stubs that write it and in takeRemembered(), since a stub may
// run on another thread than the test.
std::mutex rememberedLock;
HostObjectPtr remembered;

// Gives a reference, not a shared pointer, so nothing here keeps the counter alive. Use it only
// while `value` or another owner holds the object.
Counter& counterOf(const HostValue& value) { return *receiver<Counter>(value, *classes().counter); }

}  // namespace

// The parameters listed for an instance method or an array access leave out the receiver, but the
// stub gets it as a[0], so the first listed parameter is a[1]. Static methods and array
// constructors have no receiver and start at a[0]. The key, the descriptor and the listed types
// are written separately, so a change to one signature has to be made in all of them.
LinkedCalls linkedCalls() {
  using K = JavaCallableKind;
  auto colorType = java_types::reference("test.Color", JavaReferenceKind::Enum);
  return {
      {keys::add,
       {.owner = "test.Counter",
        .name = "add",
        .descriptor = "(II)V",
        .kind = K::InstanceMethod,
        .parameters = {intType(), intType()},
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         // With a counter at total 0 and the arguments 2 and 3, a[1] is 2, a[2] is 3 and total
         // becomes 5. Further calls add to that, as the counter is changed in place.
         counterOf(a[0]).total += unboxInt(a[1]) + unboxInt(a[2]);
         return HostValue();
       })},
      {keys::total,
       {.owner = "test.Counter",
        .name = "total",
        .descriptor = "()I",
        .kind = K::InstanceMethod,
        .returnType = intType()},
       stub([](std::span<const HostValue> a) { return HostValue(counterOf(a[0]).total); })},
      {keys::sum,
       {.owner = "test.Counter",
        .name = "sum",
        .descriptor = "(II)I",
        .kind = K::StaticMethod,
        .parameters = {intType(), intType()},
        .returnType = intType()},
       stub([](std::span<const HostValue> a) { return HostValue(unboxInt(a[0]) + unboxInt(a[1])); })},
      {keys::shrink,
       {.owner = "test.Counter",
        .name = "shrink",
        .descriptor = "(B)V",
        .kind = K::StaticMethod,
        .parameters = {java_types::primitive(JavaPrimitive::Byte)},
        .returnType = voidType()},
       stub([](std::span<const HostValue>) { return HostValue(); })},
      {keys::half,
       {.owner = "test.Counter",
        .name = "half",
        .descriptor = "(D)D",
        .kind = K::StaticMethod,
        .parameters = {java_types::primitive(JavaPrimitive::Double)},
        .returnType = java_types::primitive(JavaPrimitive::Double)},
       stub([](std::span<const HostValue> a) { return HostValue(unboxDouble(a[0]) / 2); })},
      {keys::echoLong,
       {.owner = "test.Counter",
        .name = "echoLong",
        .descriptor = "(J)J",
        .kind = K::StaticMethod,
        .parameters = {java_types::primitive(JavaPrimitive::Long)},
        .returnType = java_types::primitive(JavaPrimitive::Long)},
       stub([](std::span<const HostValue> a) { return HostValue(unboxLong(a[0])); })},
      {keys::echoFloat,
       {.owner = "test.Counter",
        .name = "echoFloat",
        .descriptor = "(F)F",
        .kind = K::StaticMethod,
        .parameters = {java_types::primitive(JavaPrimitive::Float)},
        .returnType = java_types::primitive(JavaPrimitive::Float)},
       stub([](std::span<const HostValue> a) { return HostValue(unboxFloat(a[0])); })},
      {keys::fail,
       {.owner = "test.Counter",
        .name = "fail",
        .descriptor = "()V",
        .kind = K::InstanceMethod,
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) -> HostValue {
         // The counter itself is not used. Resolving it first means that whatever receiver()
         // raises for a[0] comes ahead of the failure below.
         counterOf(a[0]);
         throw core::IllegalStateFailure("counter is broken");
       })},
      {keys::child,
       {.owner = "test.Counter",
        .name = "child",
        .descriptor = "()Ltest/Counter;",
        .kind = K::InstanceMethod,
        .returnType = counterType(),
        .ownership = JavaResourceOwnership::Borrowed},
       stub([](std::span<const HostValue> a) {
         counterOf(a[0]);
         // Each call makes a new counter with total 0 and keeps no other pointer to it, so the
         // result is its only owner and two live results are never the same object.
         return HostValue(HostObjectPtr(std::make_shared<Counter>()));
       })},
      {keys::open,
       {.owner = "test.Handle",
        .name = "open",
        .descriptor = "()Ltest/Handle;",
        .kind = K::StaticMethod,
        .returnType = java_types::reference("test.Handle", JavaReferenceKind::Resource)},
       stub([](std::span<const HostValue>) { return HostValue(HostObjectPtr(std::make_shared<Handle>())); })},
      {keys::close,
       {.owner = "test.Handle",
        .name = "close",
        .descriptor = "()V",
        .kind = K::InstanceMethod,
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         // The flag is all that changes. The handle stays usable as an object, so a test can read
         // `closed` afterwards, and closing again leaves it true.
         receiver<Handle>(a[0], *classes().handle)->closed = true;
         return HostValue();
       })},
      {keys::closeCounter,
       {.owner = "test.Counter",
        .name = "close",
        .descriptor = "()V",
        .kind = K::InstanceMethod,
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         // Counter has no closed flag, so -1 marks the close. It differs from the starting total
         // of 0, which lets a test tell a closed counter from an untouched one.
         counterOf(a[0]).total = -1;
         return HostValue();
       })},
      {keys::paint,
       {.owner = "test.Counter",
        .name = "paint",
        .descriptor = "(Ltest/Color;)Ltest/Color;",
        .kind = K::StaticMethod,
        .parameters = {colorType},
        .returnType = java_types::variable("T", java_types::reference("java.lang.Object", JavaReferenceKind::Opaque))},
       stub([](std::span<const HostValue> a) {
         // Compares object identity, so it needs the constant that came in to be the same object
         // the class holds. GREEN gives RED, RED gives GREEN, and an object that is neither also
         // gives GREEN.
         return classes().color->enumConstant("GREEN") == a[0].object()
                    ? HostValue(classes().color->enumConstant("RED"))
                    : HostValue(classes().color->enumConstant("GREEN"));
       })},
      {keys::textsNew,
       {.owner = "[Ljava/lang/String;",
        .name = "<array>",
        .descriptor = "(I)[Ljava/lang/String;",
        .kind = K::ArrayConstructor,
        .parameters = {intType()},
        .returnType = java_types::array(textType())},
       stub([](std::span<const HostValue> a) {
         // Comes before the array is made, so that a length refused here never reaches
         // HostStringArray.
         checkArrayLength(unboxInt(a[0]));
         return HostValue(HostObjectPtr(std::make_shared<core::execution::HostStringArray>(unboxInt(a[0]))));
       })},
      {keys::textGet,
       {.owner = "[Ljava/lang/String;",
        .name = "get",
        .descriptor = "(I)Ljava/lang/String;",
        .kind = K::ArrayGet,
        .parameters = {intType()},
        .returnType = textType()},
       stub([](std::span<const HostValue> a) {
         auto array = receiver<core::execution::HostStringArray>(a[0], *host_classes::stringArray());
         // Has to come before get(), so that an index refused here is never used to read the
         // array.
         checkIndex(unboxInt(a[1]), array->length());
         auto element = array->get(unboxInt(a[1]));
         // An element that is not set is answered as a default HostValue, which keeps it apart
         // from an element holding an empty string.
         return element ? HostValue(*element) : HostValue();
       })},
      {keys::counterGet,
       {.owner = "[Ltest/Counter;",
        .name = "get",
        .descriptor = "(I)Ltest/Counter;",
        .kind = K::ArrayGet,
        .parameters = {intType()},
        .returnType = counterType()},
       stub([](std::span<const HostValue> a) {
         auto array = receiver<CounterArray>(a[0], *classes().counters);
         const auto index = unboxInt(a[1]);
         // The vector's operator[] checks nothing, so this must come before the read. With three
         // elements the valid indexes are 0 to 2. The cast brings the size to the same 32-bit type
         // as the index.
         checkIndex(index, static_cast<std::int32_t>(array->elements.size()));
         return HostValue(HostObjectPtr(array->elements[index]));
       })},
      {keys::later,
       {.owner = "test.Counter",
        .name = "later",
        .descriptor = "(Ljava/lang/Runnable;)V",
        .kind = K::StaticMethod,
        .parameters = {runnableType()},
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         // A null task is skipped, so later can be called without a callback and still returns
         // normally. Otherwise the task runs before the stub returns, on the calling thread.
         if (auto task = objectArgument<HostRunnable>(a[0], *classes().runnable)) task->run();
         return HostValue();
       })},
      {keys::misshapen,
       {.owner = "test.Counter",
        .name = "misshapen",
        .descriptor = "(Ljava/lang/Runnable;)V",
        .kind = K::StaticMethod,
        .parameters = {java_types::callback("java.lang.Runnable", "run", {objectVariable()}, voidType())},
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         // The descriptor is the same as that of later; the two differ in the callback type, which
         // here declares one parameter while run() hands over none.
         objectArgument<HostRunnable>(a[0], *classes().runnable)->run();
         return HostValue();
       })},
      {keys::each,
       {.owner = "test.Counter",
        .name = "each",
        .descriptor = "(Ljava/util/function/Consumer;)V",
        .kind = K::StaticMethod,
        .parameters = {consumerType()},
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         // One proxy gets three calls in a fixed order, so a recording callback ends up with three
         // entries: a text, an object and a short. If one accept() throws, the later ones are not
         // made.
         auto sink = objectArgument<HostConsumer>(a[0], *classes().consumer);
         sink->accept(HostValue("text"));
         // linkedClasses() has no entry for test.Handle itself, only for the interface
         // java.io.Closeable that it implements.
         sink->accept(HostValue(HostObjectPtr(std::make_shared<Handle>())));
         // The explicit type matters: a plain 7 would be an int, and this call is there to pass a
         // short.
         sink->accept(HostValue(std::int16_t{7}));
         return HostValue();
       })},
      {keys::remember,
       {.owner = "test.Counter",
        .name = "remember",
        .descriptor = "(Ljava/lang/Runnable;)Ljava/lang/Runnable;",
        .kind = K::StaticMethod,
        .parameters = {runnableType()},
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         std::lock_guard guard(rememberedLock);
         // Keeps the proxy alive after the call has returned, which is the point of this stub. A
         // proxy left from an earlier call is replaced.
         remembered = a[0].object();
         return HostValue();
       })},
      {keys::rememberConsumer,
       {.owner = "test.Counter",
        .name = "rememberConsumer",
        .descriptor = "(Ljava/util/function/Consumer;)V",
        .kind = K::StaticMethod,
        .parameters = {consumerType()},
        .returnType = voidType()},
       stub([](std::span<const HostValue> a) {
         std::lock_guard guard(rememberedLock);
         // Shares the slot with remember, so a call of either one replaces what the other stored.
         // Take the proxy out between the two if both are needed.
         remembered = a[0].object();
         return HostValue();
       })},
      {keys::order,
       {.owner = "test.Counter",
        .name = "order",
        .descriptor = "(Ljava/util/Comparator;)I",
        .kind = K::StaticMethod,
        .parameters = {java_types::callback("java.util.Comparator", "compare", {objectVariable(), objectVariable()},
                                            intType())},
        .returnType = intType()},
       stub([](std::span<const HostValue> a) {
         // The operands are fixed, so the answer depends on the callback alone, and its number is
         // passed back as it is. A callback that sorts "a" before "b" would give a negative
         // result.
         return HostValue(objectArgument<HostComparator>(a[0], *classes().comparator)->compare("a", "b"));
       })},
  };
}

std::shared_ptr<JvmJarBindingRuntime> makeRuntime() {
  // The call and class tables are built anew for each runtime, while the registry is the one
  // shared through classes(), so test objects made outside the runtime belong to the classes it
  // knows.
  return JvmJarBindingRuntime::closedWorld(
      linkedCalls(), linkedClasses(), core::execution::JavaApplicationLinkage({}, {"test.App"}), classes().registry);
}

HostObjectPtr takeRemembered() {
  std::lock_guard guard(rememberedLock);
  // Empties the slot as it reads it, so the caller becomes the holder and no proxy leaks from one
  // test into the next. A second call with nothing stored in between gives null.
  return std::exchange(remembered, nullptr);
}

HostValue RecordingCallback::invokeClassified(std::span<const core::execution::JarBindingResultPtr> arguments) {
  // The results are lent for the call: a scalar lent without a count is kept as a copy.
  std::vector<core::execution::JarBindingResultPtr> kept;
  for (const auto& argument : arguments) {
    // A shared pointer that is not null but has a use count of 0 owns nothing, so storing it would
    // not keep its target alive past the call. A null argument is not lent and is recorded as
    // null.
    const bool lent = argument && argument.use_count() == 0;
    kept.push_back(lent && argument->kind() == core::execution::JarBindingResult::Kind::Scalar
                       ? std::make_shared<const core::execution::JarBindingResult::Scalar>(
                             static_cast<const core::execution::JarBindingResult::Scalar&>(*argument).value())
                       : argument);
  }
  // Recorded before the base class runs, so the entry is there even if the call then fails.
  classified.push_back(std::move(kept));
  // The base class gets the arguments as they came in, not the copies made for the record.
  return JarBindingCallback::invokeClassified(arguments);
}

HostValue RecordingCallback::invoke(std::span<const HostValue> arguments) {
  // The span is only a view of the caller's values, so they are copied. This comes before the
  // throw below, so failed calls are counted in `calls` too.
  calls.emplace_back(arguments.begin(), arguments.end());
  // A failure that is set wins over `result` and stays set, so every later call fails as well
  // until the test clears it.
  if (failure) throw core::execution::JarBindingCallbackException(failure);
  return result;
}

}  // namespace vesk::binding::testing
