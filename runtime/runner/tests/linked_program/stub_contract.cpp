/*
 * Calls each linked stub with good and deliberately bad argument arrays and records a line
 * wherever the outcome text differs from the expected one. A walk derives the stub's argument
 * types once, receiver first, and builds each case by altering one fresh set of good values.
 * Outcomes are compared as plain strings, either "ok" or a failure's type and message. A mismatch
 * is collected and the walk goes on, so one run reports the breaches of the whole table.
 */
#include "runtime/runner/tests/linked_program/stub_contract.hpp"

#include <cstdint>

#include "runtime/core/base/failure.hpp"

namespace vesk::runner::contract {
namespace {

using binding::JavaType;
using core::execution::HostValue;

// Only instance methods carry a receiver in element 0; for other kinds the first parameter sits
// there.
bool takesReceiver(const binding::LinkedCallEntry& entry) {
  return entry.declaration.kind == binding::JavaCallableKind::InstanceMethod;
}

// Callbacks are made by the binding runtime before a stub sees them, and
// java.lang.Object or a type variable takes any value: no cast to test.
bool takesAnyValue(const binding::JavaTypePtr& type) {
  return type->kind == JavaType::Kind::Callback || type->kind == JavaType::Kind::Variable ||
         (type->kind == JavaType::Kind::Reference && type->binaryName == "java.lang.Object");
}

// The class a value of the type is cast to: a primitive's box.
std::string targetClass(const binding::JavaTypePtr& type) {
  if (type->kind == JavaType::Kind::Primitive) {
    switch (type->primitive) {
      case binding::JavaPrimitive::Boolean: return "java.lang.Boolean";
      case binding::JavaPrimitive::Long: return "java.lang.Long";
      case binding::JavaPrimitive::Double: return "java.lang.Double";
      // The primitives not named above share the Integer box as their cast target.
      default: return "java.lang.Integer";
    }
  }
  // Any array type is expected to be cast to a string array, whatever its element type.
  if (type->kind == JavaType::Kind::Array) return "[Ljava.lang.String;";
  return type->binaryName;
}

// The receiver's type first, then the parameters'.
std::vector<binding::JavaTypePtr> shapeOf(const binding::LinkedCallEntry& entry) {
  std::vector<binding::JavaTypePtr> types;
  if (takesReceiver(entry)) {
    types.push_back(binding::java_types::reference(entry.declaration.owner, binding::JavaReferenceKind::Opaque));
  }
  for (const auto& parameter : entry.declaration.parameters) types.push_back(parameter);
  return types;
}

// Walks one entry. It holds references to the entry, the values and the breach list, so all three
// must outlive it.
class Walk {
 public:
  Walk(const binding::LinkedCallEntry& entry, const StubValues& values, std::vector<std::string>& breaches)
      : entry_(entry), values_(values), types_(shapeOf(entry)), breaches_(breaches) {}

  void run() {
    const auto length = static_cast<std::int32_t>(types_.size());
    if (values_.callsMember(entry_)) {
      // The plain call's outcome is the yardstick and need not be "ok": a member that fails on
      // good values must fail the same way with a surplus element.
      const std::string regular = outcomeOf(entry_, good());
      std::vector<HostValue> extra = good();
      extra.emplace_back("surplus");
      expect("extra elements are ignored", extra, regular);
      if (length == 0) expect("a stub without arguments reads none", {}, regular);
    }
    // With no elements to read, there is nothing that the refusals below could test.
    if (length == 0) return;

    expect("a null array", {}, "java.lang.NullPointerException: ", true);
    std::vector<HostValue> shortOne = good();
    // Dropping the last element of a filled vector keeps its storage, so even a stub with one
    // argument gets an empty array and not a null one. With three types, two elements remain and
    // the text is "Index 2 out of bounds for length 2".
    shortOne.pop_back();
    expect("one element short", shortOne,
           "java.lang.IndexOutOfBoundsException: Index " + std::to_string(length - 1) + " out of bounds for length " +
               std::to_string(length - 1));

    for (std::size_t at = 0; at < types_.size(); ++at) {
      const auto& type = types_[at];
      if (takesAnyValue(type)) continue;
      const std::string element = "element " + std::to_string(at);
      // Only the element at this position is spoilt; the others stay good, so the failure can come
      // from no other element.
      std::vector<HostValue> wrong = good();
      auto [value, valueClass] = values_.wrong(type);
      wrong[at] = value;
      expect(element + " of another class", wrong,
             "java.lang.ClassCastException: class " + valueClass + " cannot be cast to class " + targetClass(type));

      if (type->kind == JavaType::Kind::Primitive) {
        // A null primitive fails before a later element is read.
        std::vector<HostValue> unboxed = good();
        unboxed[at] = HostValue();
        // Later elements are made wrong on purpose: a stub that read them before unboxing this one
        // would report a class cast instead of the null pointer.
        for (std::size_t later = at + 1; later < unboxed.size(); ++later)
          unboxed[later] = values_.wrong(types_[later]).first;
        expect(element + " a null primitive", unboxed, "java.lang.NullPointerException: ");
      }
    }

    if (takesReceiver(entry_)) {
      std::vector<HostValue> absent = good();
      absent[0] = HostValue();
      expect("a null receiver", absent, "java.lang.NullPointerException: ");
      // Every parameter is tested before the null receiver is reported.
      if (types_.size() > 1 && !takesAnyValue(types_.back())) {
        auto [value, valueClass] = values_.wrong(types_.back());
        absent.back() = value;
        expect("a null receiver after a wrong last element", absent,
               "java.lang.ClassCastException: class " + valueClass + " cannot be cast to class " +
                   targetClass(types_.back()));
      }
    }
  }

 private:
  // Arguments every member accepts, made anew for each call: a call may use
  // its receiver up (an iterator's next, a list's remove).
  std::vector<HostValue> good() const {
    std::vector<HostValue> made;
    for (const auto& type : types_) made.push_back(values_.good(type));
    return made;
  }

  void expect(const std::string& what, const std::vector<HostValue>& arguments, const std::string& expected,
              bool nullArray = false) {
    // A default span has a null data pointer, which stands for the null array; the argument vector
    // is ignored in that case.
    const std::string came = nullArray ? outcomeOf(entry_, std::span<const HostValue>()) : outcomeOf(entry_, arguments);
    if (came != expected)
      breaches_.push_back(entry_.key + ": " + what + ": expected \"" + expected + "\", got \"" + came + "\"");
  }

  const binding::LinkedCallEntry& entry_;
  const StubValues& values_;
  std::vector<binding::JavaTypePtr> types_;
  std::vector<std::string>& breaches_;
};

}  // namespace

// Turns a call into comparable text. Only core failures are caught, so any other exception leaves
// the walk.
std::string outcomeOf(const binding::LinkedCallEntry& entry, std::span<const HostValue> arguments) {
  try {
    entry.target->invoke(arguments);
    return "ok";
  } catch (const core::Failure& failure) {
    // The separator is written even when the message is empty, hence the expected texts that end
    // in ": ".
    return std::string(failure.hostTypeName()) + ": " + failure.messageText();
  }
}

std::vector<std::string> contractBreaches(const binding::LinkedCalls& calls, const StubValues& values) {
  std::vector<std::string> breaches;
  // An empty table counts as a breach, since otherwise a program that linked nothing would pass
  // without a single call.
  if (calls.empty()) breaches.emplace_back("no linked calls to walk");
  for (const auto& entry : calls) Walk(entry, values, breaches).run();
  return breaches;
}

}  // namespace vesk::runner::contract
