/*
 * Turns a declared Java parameter or result type into an adapter object and does the per-call
 * conversion behind it. The factories argumentAdapter and resultAdapter pick an adapter when given
 * a type and refuse a type they have no adapter for, so a bad declaration fails there and not
 * during a call. On a call, the base class apply deals with null first and then hands a non-null
 * value to the subclass hook, adapt for arguments or classify for results. The adapters keep just
 * the declaration's data, such as a class name or display text, and take classes and references
 * from the ClassCatalog passed into the call. Primitive, boxed and by-class conversions live in
 * the free functions adaptPrimitive, boxedResult and dynamicResult, which the adapter classes
 * delegate to.
 */
#include "runtime/binding/adapters.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_set>

#include "runtime/binding/binding_failure.hpp"
#include "runtime/binding/callback_proxies.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/recycled_blocks.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace vesk::binding {

using core::execution::HostClass;
using core::execution::HostClassPtr;
using core::execution::HostObjectPtr;
using core::execution::HostValue;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::execution::JarBindingRuntimeException;
using core::execution::RuntimeErrorCode;
namespace host_classes = core::execution::host_classes;

// Resolves the value through the catalog when it needs that, then adapts it. Null is answered
// here, both before and after resolution, so an adapt override may assume a non-null value.
HostValue ArgumentAdapter::apply(ClassCatalog& catalog, const HostValue& value) const {
  if (ClassCatalog::resolves(value)) {
    HostValue resolved = catalog.argument(value);
    if (resolved.isNull()) return resolved;
    return adapt(catalog, resolved);
  }
  if (value.isNull()) return {};
  return adapt(catalog, value);
}

// Tells whether the value can be handed over unchanged, which spares the call to apply. A value
// the catalog must resolve first answers false, since what is passed would be the resolved value
// and not this one. False is no refusal: it means that apply has to convert or reject. The
// reference check can also throw from here.
bool ArgumentAdapter::passes(ClassCatalog& catalog, const HostValue& value) const {
  if (ClassCatalog::resolves(value)) return false;
  return value.isNull() || passesAsIs(catalog, value);
}

JarBindingResultPtr ResultAdapter::apply(ClassCatalog& catalog, const HostValue& value) const {
  // A void callable and a callable that returned null both arrive as a null value; the flag given
  // to the constructor tells them apart. The classify overrides therefore do not meet null by this
  // path.
  if (value.isNull()) {
    if (returnsVoid_) return JarBindingResult::Void::instance();
    return JarBindingResult::Null::instance();
  }
  return classify(catalog, value);
}

void compatible(const HostClass& expected, const HostValue& value) {
  if (value.isNull()) return;
  // The value's class is asked once (a guest-side value, which has none,
  // fails there); an instance of exactly the expected class, the common case,
  // costs no search of its ancestors.
  const HostClass& start = value.knownClass();
  // Assignability decides success; everything below merely chooses which failure to report.
  if (&start == &expected || expected.isAssignableFrom(start)) return;
  // Breadth-first walk over superclasses and interfaces, looking for a class that bears the
  // expected name. Since the assignability test has already failed, such a match is a different
  // class with the same name, which gets the migration error instead of the plain type mismatch.
  std::deque<const HostClass*> queue{&start};
  std::unordered_set<const HostClass*> visited;
  while (!queue.empty()) {
    const HostClass* next = queue.front();
    queue.pop_front();
    // An interface can be reached along several paths, for instance through a class and again
    // through its superclass, so repeats are skipped.
    if (!visited.insert(next).second) continue;
    if (next->binaryName() == expected.binaryName()) {
      throw JarBindingRuntimeException(RuntimeErrorCode::JAVA_MIGRATION_REQUIRED,
                                       "MIGRATION_REQUIRED: Java value " + next->typeName() +
                                           " belongs to a different linkage component than the current " +
                                           expected.typeName());
    }
    if (next->superclass()) queue.push_back(next->superclass().get());
    for (const auto& implemented : next->interfaces()) queue.push_back(implemented.get());
  }
  throw JarBindingRuntimeException(RuntimeErrorCode::JAR_BINDING, "Java argument expected " + expected.typeName() +
                                                                      " but received " + start.typeName());
}

bool closable(const HostValue& value) {
  // The isObject test must come first: knownClass fails for a value that has no class, whereas
  // this function should just answer false.
  return value.isObject() && host_classes::autoCloseable()->isAssignableFrom(value.knownClass());
}

namespace {

// Made and dropped for every scalar a call or callback passes: the blocks are
// recycled per thread.
JarBindingResultPtr scalarResult(HostValue value) {
  return std::allocate_shared<const JarBindingResult::Scalar>(core::RecycledAllocator<JarBindingResult::Scalar>(),
                                                              std::move(value));
}

// Converts as Java's narrowing of a double to int does: NaN gives 0, 3e9 gives 2147483647, -3e9
// gives -2147483648 and -2.7 gives -2. The limits have to be tested before the cast, because in
// C++ casting an out-of-range double to an integer is undefined. NaN is tested first since it
// compares false with both limits and would reach the cast.
std::int32_t saturated(double value) noexcept {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

std::int64_t saturatedLong(double value) noexcept {
  if (std::isnan(value)) return 0;
  // The literal has no exact double and rounds up to 2 to the power 63, so this comparison catches
  // exactly the values too large for a long. The next double below it is 1024 smaller and fits.
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// A host number: the boxes of byte, short, int, long, float and double.
struct Number {
  // Selects the field that holds the number: real when true, integral when false. The other one
  // stays 0 and is not read by the conversions below.
  bool floating = false;
  std::int64_t integral = 0;
  double real = 0;

  std::int32_t intValue() const noexcept {
    // Keeps the low 32 bits of a wider integer, so 4294967297 becomes 1. Floating values saturate
    // instead of wrapping.
    return floating ? saturated(real) : static_cast<std::int32_t>(static_cast<std::uint64_t>(integral));
  }
  std::int64_t longValue() const noexcept { return floating ? saturatedLong(real) : integral; }
  double doubleValue() const noexcept { return floating ? real : static_cast<double>(integral); }
};

// Reads a numeric box into one common form, so that callers need not handle every pair of source
// and target types. The types are matched exactly, without implicit conversions: a char16_t,
// though an integer type in C++, ends in the cast failure like any non-number.
Number numberOf(const HostValue& value) {
  return std::visit(
      [&](const auto& held) -> Number {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
                      std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
          return Number{false, static_cast<std::int64_t>(held), 0};
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          return Number{true, 0, static_cast<double>(held)};
        } else {
          failCast(value, *host_classes::number());
        }
      },
      value.storage());
}

// ---- Argument adapters.

class ReferenceArgument final : public ArgumentAdapter {
 public:
  // Takes the dotted class name, or for arrays the dotted descriptor. The class itself is looked
  // up in the catalog on each call, so the adapter is not tied to one catalog.
  explicit ReferenceArgument(std::string className) : className_(std::move(className)) {}

 protected:
  HostValue adapt(ClassCatalog& catalog, const HostValue& value) const override {
    compatible(*catalog.load(className_), value);
    return value;
  }
  bool passesAsIs(ClassCatalog& catalog, const HostValue& value) const override {
    // A mismatch throws here instead of answering false, with the same error that adapt would
    // give, so a normal return means the value fits.
    compatible(*catalog.load(className_), value);
    return true;
  }

 private:
  std::string className_;
};

class PrimitiveArgument final : public ArgumentAdapter {
 public:
  explicit PrimitiveArgument(JavaPrimitive type) : type_(type) {}

 protected:
  HostValue adapt(ClassCatalog&, const HostValue& value) const override { return adaptPrimitive(type_, value); }
  // A box of the declared type already.
  bool passesAsIs(ClassCatalog&, const HostValue& value) const override {
    // Must agree with adaptPrimitive: true is right only where that function would return an equal
    // box of the same type. An int given to a long parameter answers false, because it has to be
    // widened into another box first.
    switch (type_) {
      case JavaPrimitive::Boolean:
      case JavaPrimitive::Void: return true;
      case JavaPrimitive::Byte: return value.getIf<std::int8_t>() != nullptr;
      case JavaPrimitive::Short: return value.getIf<std::int16_t>() != nullptr;
      case JavaPrimitive::Int: return value.getIf<std::int32_t>() != nullptr;
      case JavaPrimitive::Long: return value.getIf<std::int64_t>() != nullptr;
      case JavaPrimitive::Float: return value.getIf<float>() != nullptr;
      case JavaPrimitive::Double: return value.getIf<double>() != nullptr;
      case JavaPrimitive::Char: return false;  // a character is no number: apply refuses it
    }
    return false;
  }

 private:
  JavaPrimitive type_;
};

// A type variable names no class to check against, so the value goes through untouched.
class TypeVariableArgument final : public ArgumentAdapter {
 protected:
  HostValue adapt(ClassCatalog&, const HostValue& value) const override { return value; }
  bool passesAsIs(ClassCatalog&, const HostValue&) const override { return true; }
};

// ---- Result adapters.

class VoidResult final : public ResultAdapter {
 public:
  VoidResult() : ResultAdapter(true) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog&, const HostValue&) const override {
    // A non-null value from a void callable is dropped.
    return JarBindingResult::Void::instance();
  }
};

// Booleans, numbers and texts; two declared kinds, one classification.
class ScalarResult final : public ResultAdapter {
 public:
  ScalarResult() : ResultAdapter(false) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog&, const HostValue& value) const override { return scalarResult(value); }
  // True stands for a Scalar holding the value unchanged. The overrides below keep to that
  // meaning, so a change to a classify that converts scalars needs the matching change here.
  bool classifiesAsScalar(const HostValue&) const override { return true; }
};

class ReferenceResult final : public ResultAdapter {
 public:
  explicit ReferenceResult(std::string displayText) : ResultAdapter(false), displayText_(std::move(displayText)) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog& catalog, const HostValue& value) const override {
    // The text shown is the declared type's, while the nominal references come from the value's
    // own class, which may be a subclass of the declared one.
    return std::make_shared<const JarBindingResult::Reference>(value, displayText_,
                                                               catalog.nominalReferences(value.hostClass()));
  }

 private:
  std::string displayText_;
};

class ResourceResult final : public ResultAdapter {
 public:
  explicit ResourceResult(std::string displayText) : ResultAdapter(false), displayText_(std::move(displayText)) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog& catalog, const HostValue& value) const override {
    // The declaration promises a closable value; this checks the actual one before it is wrapped
    // as a resource.
    if (!closable(value)) failCast(value, *host_classes::autoCloseable());
    return std::make_shared<const JarBindingResult::ResourceReference>(value, displayText_,
                                                                       catalog.nominalReferences(value.hostClass()));
  }

 private:
  std::string displayText_;
};

// A declared enumeration: a constant the tables link to a guest variant
// crosses as that variant.
class EnumResult final : public ResultAdapter {
 public:
  EnumResult() : ResultAdapter(false) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog& catalog, const HostValue& value) const override {
    // A constant that the catalog does not map is still accepted and crosses as an ordinary
    // reference.
    return dynamicResult(catalog, value);
  }
};

// A closable value crosses as a resource, any other by its class; either way
// it is shown by its own class, not by the name of the type variable.
class TypeVariableResult final : public ResultAdapter {
 public:
  TypeVariableResult() : ResultAdapter(false) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog& catalog, const HostValue& value) const override {
    // Has to precede dynamicResult, which knows no resources and would classify a closable object
    // as a plain reference.
    if (closable(value)) {
      const HostClassPtr type = value.hostClass();
      return std::make_shared<const JarBindingResult::ResourceReference>(value, type->binaryName(),
                                                                         catalog.nominalReferences(type));
    }
    return dynamicResult(catalog, value);
  }
  // dynamicResult keeps a scalar as it is but for a byte or short, which it widens.
  bool classifiesAsScalar(const HostValue& value) const override {
    return value.isScalar() && !value.getIf<std::int8_t>() && !value.getIf<std::int16_t>();
  }
};

class ArrayResult final : public ResultAdapter {
 public:
  explicit ArrayResult(std::string displayText) : ResultAdapter(false), displayText_(std::move(displayText)) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog&, const HostValue& value) const override {
    return std::make_shared<const JarBindingResult::Reference>(
        value, displayText_, std::vector<core::execution::JarBindingClassReferencePtr>{});
  }

 private:
  std::string displayText_;
};

class BoxedResult final : public ResultAdapter {
 public:
  explicit BoxedResult(JavaPrimitive primitive) : ResultAdapter(false), primitive_(primitive) {}

 protected:
  JarBindingResultPtr classify(ClassCatalog&, const HostValue& value) const override {
    return boxedResult(primitive_, value);
  }
  // Byte, short and char answer false because boxedResult replaces them with an int, and Void
  // because it throws.
  bool classifiesAsScalar(const HostValue&) const override {
    switch (primitive_) {
      case JavaPrimitive::Byte:
      case JavaPrimitive::Short:
      case JavaPrimitive::Char:
      case JavaPrimitive::Void: return false;
      default: return true;
    }
  }

 private:
  JavaPrimitive primitive_;
};

[[noreturn]] void noAdapter(std::string_view what, const JavaTypePtr& type, const std::string& member) {
  refuseJarBinding("JAR binding has no " + std::string(what) + " adapter for " + (type ? type->toString() : "null") +
                   " of " + member);
}

}  // namespace

HostValue adaptPrimitive(JavaPrimitive type, const HostValue& value) {
  switch (type) {
    case JavaPrimitive::Boolean:
    case JavaPrimitive::Void: return value;
    case JavaPrimitive::Byte: {
      // The range is checked after narrowing to int. Thus 127.9 becomes 127 and passes, 200 is
      // refused, 1e20 saturates to 2147483647 and is refused, and the long 4294967301 keeps its
      // low bits, 5, and passes.
      std::int32_t narrowed = numberOf(value).intValue();
      if (narrowed < -128 || narrowed > 127) refuseJarBinding("JAR byte argument is out of range");
      // The cast selects the kind of box: without it the HostValue would hold an int rather than a
      // byte.
      return static_cast<std::int8_t>(narrowed);
    }
    case JavaPrimitive::Short: {
      std::int32_t narrowed = numberOf(value).intValue();
      if (narrowed < -32768 || narrowed > 32767) refuseJarBinding("JAR short argument is out of range");
      return static_cast<std::int16_t>(narrowed);
    }
    case JavaPrimitive::Int:
      // Shortcut for a value already of the declared type; numberOf would give the same result.
      if (const auto* held = value.getIf<std::int32_t>()) return *held;
      return numberOf(value).intValue();
    case JavaPrimitive::Long: return numberOf(value).longValue();
    case JavaPrimitive::Float: return static_cast<float>(numberOf(value).doubleValue());
    case JavaPrimitive::Double: return numberOf(value).doubleValue();
    case JavaPrimitive::Char: {
      std::int32_t narrowed = numberOf(value).intValue();
      // The unsigned comparison covers both ends at once: -1 turns into 4294967295 and is refused
      // along with 65536, while 65 becomes the character A.
      if (static_cast<std::uint32_t>(narrowed) >= 65536u) refuseJarBinding("JAR char argument is out of range");
      return static_cast<char16_t>(narrowed);
    }
  }
  return value;
}

// Byte, short and char demand the exact box, so an int where a Byte is declared is a cast failure
// even if it would fit. A byte -5 gives the int -5 and the character A gives 65.
JarBindingResultPtr boxedResult(JavaPrimitive type, const HostValue& value) {
  switch (type) {
    case JavaPrimitive::Byte:
      if (const auto* held = value.getIf<std::int8_t>()) return scalarResult(static_cast<std::int32_t>(*held));
      failCast(value, *host_classes::boxOf('B'));
    case JavaPrimitive::Short:
      if (const auto* held = value.getIf<std::int16_t>()) return scalarResult(static_cast<std::int32_t>(*held));
      failCast(value, *host_classes::boxOf('S'));
    case JavaPrimitive::Char:
      if (const auto* held = value.getIf<char16_t>()) return scalarResult(static_cast<std::int32_t>(*held));
      failCast(value, *host_classes::boxOf('C'));
    case JavaPrimitive::Void: throw core::IllegalStateFailure("Void cannot be boxed");
    default: return scalarResult(value);
  }
}

JarBindingResultPtr dynamicResult(ClassCatalog& catalog, const HostValue& value) {
  if (value.isNull()) throw core::NullPointerFailure();
  if (HostObjectPtr object = value.object()) {
    // A class object is itself a host object, so it must be recognised before the general object
    // handling, which would describe it by its own class and not by the class it represents.
    if (const auto* classObject = dynamic_cast<const core::execution::HostClassObject*>(object.get())) {
      return std::make_shared<const JarBindingResult::ClassReference>(catalog.references(classObject->represented()));
    }
    HostClassPtr type = object->hostClass();
    // An enum constant with a body of its own has a separate class whose superclass is the
    // enumeration, hence the look one level up.
    const bool constant = type->isEnum() || (type->superclass() && type->superclass()->isEnum());
    if (constant && catalog.mapsEnumConstant(*object)) {
      return std::make_shared<const JarBindingResult::EnumReference>(catalog.reference(*object));
    }
    return std::make_shared<const JarBindingResult::Reference>(value, type->binaryName(),
                                                               catalog.nominalReferences(type));
  }
  // Bytes and shorts are widened before the general scalar case, which would otherwise keep the
  // narrow box. TypeVariableResult::classifiesAsScalar mirrors this.
  if (const auto* held = value.getIf<std::int8_t>()) {
    return scalarResult(static_cast<std::int32_t>(*held));
  }
  if (const auto* held = value.getIf<std::int16_t>()) {
    return scalarResult(static_cast<std::int32_t>(*held));
  }
  if (value.isScalar()) return scalarResult(value);
  // A guest-side value has no host class: HostValue::hostClass refuses it.
  return std::make_shared<const JarBindingResult::Reference>(value, value.hostClassName(),
                                                             catalog.nominalReferences(value.hostClass()));
}

ArgumentAdapterPtr argumentAdapter(const JavaTypePtr& type, const std::string& member) {
  if (!type) noAdapter("argument", type, member);
  switch (type->kind) {
    case JavaType::Kind::Reference:
      // Number is the one reference kind refused as a parameter; breaking out of the switch leads
      // to the refusal at the end.
      if (type->referenceKind == JavaReferenceKind::Number) break;
      return std::make_shared<const ReferenceArgument>(type->binaryName);
    case JavaType::Kind::Array: {
      std::string name = type->descriptor();
      std::replace(name.begin(), name.end(), '/', '.');
      return std::make_shared<const ReferenceArgument>(std::move(name));
    }
    case JavaType::Kind::Primitive: return std::make_shared<const PrimitiveArgument>(type->primitive);
    case JavaType::Kind::Variable: return std::make_shared<const TypeVariableArgument>();
    case JavaType::Kind::Callback: return callbackAdapter(type, member);
    case JavaType::Kind::Boxed: break;
  }
  noAdapter("argument", type, member);
}

ResultAdapterPtr resultAdapter(const JavaTypePtr& type, const std::string& member) {
  if (!type) noAdapter("result", type, member);
  switch (type->kind) {
    case JavaType::Kind::Primitive:
      switch (type->primitive) {
        case JavaPrimitive::Void: return std::make_shared<const VoidResult>();
        case JavaPrimitive::Boolean:
        case JavaPrimitive::Int:
        case JavaPrimitive::Long:
        case JavaPrimitive::Float:
        case JavaPrimitive::Double: return std::make_shared<const ScalarResult>();
        // Byte, short and char are refused as primitive results, although their boxed forms have
        // an adapter below.
        default: break;
      }
      break;
    case JavaType::Kind::Reference:
      switch (type->referenceKind) {
        case JavaReferenceKind::String: return std::make_shared<const ScalarResult>();
        case JavaReferenceKind::Opaque: return std::make_shared<const ReferenceResult>(type->displayText());
        case JavaReferenceKind::Resource: return std::make_shared<const ResourceResult>(type->displayText());
        case JavaReferenceKind::Enum: return std::make_shared<const EnumResult>();
        default: break;
      }
      break;
    case JavaType::Kind::Variable: return std::make_shared<const TypeVariableResult>();
    case JavaType::Kind::Array: return std::make_shared<const ArrayResult>(type->displayText());
    // Boxed Void also gets an adapter: a null result crosses as Null, not as Void, and a non-null
    // one makes boxedResult throw.
    case JavaType::Kind::Boxed: return std::make_shared<const BoxedResult>(type->primitive);
    case JavaType::Kind::Callback: break;
  }
  noAdapter("result", type, member);
}

}  // namespace vesk::binding
