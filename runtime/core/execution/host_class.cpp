/*
 * Describes host classes at run time, supplies the well-known ones, and collects classes in
 * registries by binary name. The factories check their arguments and hand over to one constructor,
 * which gathers the full set of ancestors, so a later cast check is a single set lookup. Classes
 * are compared by address, so a class must be shared and not made twice under one name; the
 * well-known ones are therefore built once and reused. A stack of scopes in each thread determines
 * which registry is its current class loader.
 */
#include "runtime/core/execution/host_class.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace vesk::core::execution {

namespace {

// Counts the space and the control characters from tab to carriage return. An empty text is blank
// too, since there is no character to fail the test.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::string replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

}  // namespace

HostClass::HostClass(Token, std::string binaryName, Kind kind, HostClassPtr superclass,
                     std::vector<HostClassPtr> interfaces, HostClassPtr component, std::vector<std::string> constants)
    : binaryName_(std::move(binaryName)),
      kind_(kind),
      superclass_(std::move(superclass)),
      interfaces_(std::move(interfaces)),
      component_(std::move(component)),
      constantNames_(std::move(constants)) {
  // The set starts with the class itself and takes over the sets of its parents, which are already
  // complete, so no further walk up the hierarchy is needed. The plain pointers stay valid because
  // the class holds its parents, and they hold theirs.
  ancestors_.insert(this);
  if (superclass_) ancestors_.insert(superclass_->ancestors_.begin(), superclass_->ancestors_.end());
  for (const auto& type : interfaces_) ancestors_.insert(type->ancestors_.begin(), type->ancestors_.end());
  // Every reference type is an Object, interfaces included, as host code sees them.
  if (kind_ != Kind::Primitive && binaryName_ != "java.lang.Object" && superclass_ == nullptr) {
    ancestors_.insert(host_classes::object().get());
  }
  constants_.reserve(constantNames_.size());
  for (std::size_t i = 0; i < constantNames_.size(); ++i) {
    // A constant gets its position counted from 0, so the third name gets 2. It receives a class
    // whose constructor is still running, so its own constructor must not ask that class for
    // shared_from_this.
    constants_.push_back(std::make_unique<HostEnumConstant>(*this, constantNames_[i], static_cast<std::int32_t>(i)));
  }
}

HostClass::~HostClass() = default;

// Checks nothing itself; the factories do that before they call it. Creating the class under a
// shared pointer is what lets enumConstant use shared_from_this later.
HostClassPtr HostClass::make(std::string binaryName, Kind kind, HostClassPtr superclass,
                             std::vector<HostClassPtr> interfaces, HostClassPtr component,
                             std::vector<std::string> constants) {
  return std::make_shared<HostClass>(Token{}, std::move(binaryName), kind, std::move(superclass), std::move(interfaces),
                                     std::move(component), std::move(constants));
}

HostClassPtr HostClass::declare(std::string binaryName, Kind kind, HostClassPtr superclass,
                                std::vector<HostClassPtr> interfaces) {
  if (blank(binaryName)) throw InvalidArgumentFailure(std::string("host class name must not be blank"));
  if (kind != Kind::Class && kind != Kind::Interface) {
    throw InvalidArgumentFailure("host class " + binaryName + " must be declared as a class or an interface");
  }
  if (kind == Kind::Interface && superclass) {
    throw InvalidArgumentFailure("host interface " + binaryName + " cannot have a superclass");
  }
  if (superclass && superclass->kind() != Kind::Class && superclass->kind() != Kind::Enum) {
    throw InvalidArgumentFailure("superclass of " + binaryName + " is not a class");
  }
  // Interfaces keep an absent superclass and get Object as an ancestor in the constructor. The
  // root class is left out, as it would otherwise ask for itself while being built.
  if (kind == Kind::Class && !superclass && binaryName != "java.lang.Object") superclass = host_classes::object();
  for (const auto& type : interfaces) {
    if (!type) throw NullPointerFailure(std::string("interfaces"));
    if (!type->isInterface()) throw InvalidArgumentFailure(type->binaryName() + " is not an interface");
  }
  return make(std::move(binaryName), kind, std::move(superclass), std::move(interfaces), nullptr, {});
}

HostClassPtr HostClass::enumeration(std::string binaryName, std::vector<std::string> constants,
                                    std::vector<HostClassPtr> interfaces) {
  if (blank(binaryName)) throw InvalidArgumentFailure(std::string("host class name must not be blank"));
  for (const auto& type : interfaces) {
    if (!type) throw NullPointerFailure(std::string("interfaces"));
    if (!type->isInterface()) throw InvalidArgumentFailure(type->binaryName() + " is not an interface");
  }
  // Sorting brings duplicates next to each other: B, A, B becomes A, B, B and is refused. It works
  // on a copy because the given order decides the position of each constant.
  std::vector<std::string> sorted = constants;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    throw InvalidArgumentFailure("duplicate constant of host enumeration " + binaryName);
  }
  return make(std::move(binaryName), Kind::Enum, host_classes::enumBase(), std::move(interfaces), nullptr,
              std::move(constants));
}

// Makes a new class on every call, so two arrays of the same component are distinct classes, not
// assignable to each other, and a registry refuses the second. Share one handle, as stringArray
// does.
HostClassPtr HostClass::arrayOf(HostClassPtr component) {
  if (!component) throw NullPointerFailure(std::string("component"));
  if (component->kind() == Kind::Primitive && component->binaryName() == "void") {
    throw InvalidArgumentFailure(std::string("there is no array of void"));
  }
  // Array names follow the descriptor but keep dots: an int array is "[I", an array of texts
  // "[Ljava.lang.String;". The name must be built before the component is moved away below.
  std::string name = replaced("[" + component->descriptor(), '/', '.');
  return make(std::move(name), Kind::Array, host_classes::object(), {}, std::move(component), {});
}

// Looks through the names in order and gives null for an unknown one, as it does for a class
// without constants.
std::shared_ptr<HostObject> HostClass::enumConstant(std::string_view name) const {
  for (std::size_t i = 0; i < constantNames_.size(); ++i) {
    // The constant shares its class's lifetime.
    if (constantNames_[i] == name) return std::shared_ptr<HostObject>(shared_from_this(), constants_[i].get());
  }
  return nullptr;
}

bool HostClass::isAssignableFrom(const HostClass& other) const noexcept {
  // The class itself first: every cast of a stub to its own facade class asks this.
  return &other == this || other.ancestors_.contains(this);
}

bool HostClass::isInstance(const HostValue& value) const {
  // These kinds must leave first, because knownClass throws for them. A scalar counts as its box:
  // a 32-bit 5 is an instance of Integer, Number and Object, but not of the primitive int.
  if (value.isNull() || value.isGuestSide()) return false;
  return isAssignableFrom(value.knownClass());
}

// Unwinds one array level per call, so "[[I" reads "int[][]".
std::string HostClass::typeName() const {
  if (component_) return component_->typeName() + "[]";
  return binaryName_;
}

std::string HostClass::descriptor() const {
  if (kind_ == Kind::Primitive) {
    static constexpr std::pair<std::string_view, char> letters[] = {
        {"boolean", 'Z'}, {"byte", 'B'},   {"short", 'S'}, {"int", 'I'},  {"long", 'J'},
        {"float", 'F'},   {"double", 'D'}, {"char", 'C'},  {"void", 'V'},
    };
    for (const auto& [name, letter] : letters) {
      if (name == binaryName_) return std::string(1, letter);
    }
  }
  // Arrays recurse down to the element: an array of int arrays gives "[[I". Other reference types
  // take the slashed form, such as "Ljava/lang/String;".
  if (component_) return "[" + component_->descriptor();
  return "L" + replaced(binaryName_, '.', '/') + ";";
}

namespace host_classes {

// Here and in the functions below, the class is built on first use, so one that needs another, as
// Number needs Object, finds it whatever the order of the calls. The single instance is what makes
// comparison by address work.
const HostClassPtr& object() {
  static const HostClassPtr type = HostClass::declare("java.lang.Object", HostClass::Kind::Class);
  return type;
}
const HostClassPtr& string() {
  static const HostClassPtr type = HostClass::declare("java.lang.String", HostClass::Kind::Class);
  return type;
}
const HostClassPtr& classClass() {
  static const HostClassPtr type = HostClass::declare("java.lang.Class", HostClass::Kind::Class);
  return type;
}
const HostClassPtr& enumBase() {
  static const HostClassPtr type = HostClass::declare("java.lang.Enum", HostClass::Kind::Class);
  return type;
}
const HostClassPtr& autoCloseable() {
  static const HostClassPtr type = HostClass::declare("java.lang.AutoCloseable", HostClass::Kind::Interface);
  return type;
}
const HostClassPtr& throwable() {
  static const HostClassPtr type = HostClass::declare("java.lang.Throwable", HostClass::Kind::Class);
  return type;
}
const HostClassPtr& number() {
  static const HostClassPtr type = HostClass::declare("java.lang.Number", HostClass::Kind::Class);
  return type;
}
const HostClassPtr& stringArray() {
  static const HostClassPtr type = HostClass::arrayOf(string());
  return type;
}

// The first call builds the whole set, whichever letter it asks for. Numeric boxes sit under
// Number, so a number value passes as one; Boolean and Character sit directly under Object. There
// is no box for 'V', which throws.
const HostClassPtr& boxOf(char primitiveDescriptor) {
  static const HostClassPtr boolean = HostClass::declare("java.lang.Boolean", HostClass::Kind::Class);
  static const HostClassPtr character = HostClass::declare("java.lang.Character", HostClass::Kind::Class);
  static const HostClassPtr byte = HostClass::declare("java.lang.Byte", HostClass::Kind::Class, number());
  static const HostClassPtr shortBox = HostClass::declare("java.lang.Short", HostClass::Kind::Class, number());
  static const HostClassPtr integer = HostClass::declare("java.lang.Integer", HostClass::Kind::Class, number());
  static const HostClassPtr longBox = HostClass::declare("java.lang.Long", HostClass::Kind::Class, number());
  static const HostClassPtr floatBox = HostClass::declare("java.lang.Float", HostClass::Kind::Class, number());
  static const HostClassPtr doubleBox = HostClass::declare("java.lang.Double", HostClass::Kind::Class, number());
  switch (primitiveDescriptor) {
    case 'Z': return boolean;
    case 'C': return character;
    case 'B': return byte;
    case 'S': return shortBox;
    case 'I': return integer;
    case 'J': return longBox;
    case 'F': return floatBox;
    case 'D': return doubleBox;
    default: throw InvalidArgumentFailure("no box for primitive descriptor " + std::string(1, primitiveDescriptor));
  }
}

const HostClassPtr& primitive(char descriptor) {
  auto primitiveClass = [](std::string name) {
    // Goes straight to make because declare refuses the primitive kind. Without a superclass or
    // interfaces, such a class is assignable only from itself.
    return HostClass::make(std::move(name), HostClass::Kind::Primitive, nullptr, {}, nullptr, {});
  };
  static const HostClassPtr boolean = primitiveClass("boolean");
  static const HostClassPtr character = primitiveClass("char");
  static const HostClassPtr byte = primitiveClass("byte");
  static const HostClassPtr shortType = primitiveClass("short");
  static const HostClassPtr integer = primitiveClass("int");
  static const HostClassPtr longType = primitiveClass("long");
  static const HostClassPtr floatType = primitiveClass("float");
  static const HostClassPtr doubleType = primitiveClass("double");
  static const HostClassPtr voidType = primitiveClass("void");
  switch (descriptor) {
    case 'Z': return boolean;
    case 'C': return character;
    case 'B': return byte;
    case 'S': return shortType;
    case 'I': return integer;
    case 'J': return longType;
    case 'F': return floatType;
    case 'D': return doubleType;
    case 'V': return voidType;
    default: throw InvalidArgumentFailure("unknown primitive descriptor " + std::string(1, descriptor));
  }
}

}  // namespace host_classes

ClassRegistry::Builder::Builder() {
  for (const HostClassPtr* type : {&host_classes::object(), &host_classes::string(), &host_classes::classClass(),
                                   &host_classes::enumBase(), &host_classes::autoCloseable(),
                                   &host_classes::throwable(), &host_classes::number(), &host_classes::stringArray()}) {
    add(*type);
  }
  // 'V' is missing from the letters because boxOf throws for it.
  for (char letter : std::string_view("ZCBSIJFD")) add(host_classes::boxOf(letter));
}

ClassRegistry::Builder& ClassRegistry::Builder::add(const HostClassPtr& hostClass) {
  if (!hostClass) throw NullPointerFailure(std::string("hostClass"));
  // Skipped without a failure, since the recursion below reaches primitives as the component of
  // arrays such as "[I".
  if (hostClass->isPrimitive()) return *this;
  // The class is entered before its parents are visited, so a parent reached by several paths, as
  // Object is, ends the recursion at its second visit. Adding the same class again changes
  // nothing; another class under the same name is refused.
  auto [at, inserted] = classes_.emplace(hostClass->binaryName(), hostClass);
  if (!inserted) {
    if (at->second == hostClass) return *this;
    throw InvalidArgumentFailure("duplicate host class " + hostClass->binaryName());
  }
  if (hostClass->superclass()) add(hostClass->superclass());
  for (const auto& type : hostClass->interfaces()) add(type);
  if (hostClass->component()) add(hostClass->component());
  return *this;
}

std::shared_ptr<const ClassRegistry> ClassRegistry::Builder::build() {
  return std::make_shared<const ClassRegistry>(classes_);
}

HostClassPtr ClassRegistry::find(std::string_view binaryName) const {
  // Matches the exact binary name, so an array of texts is found under "[Ljava.lang.String;" and
  // not under its type name. An unknown name gives null.
  auto at = classes_.find(std::string(binaryName));
  return at == classes_.end() ? nullptr : at->second;
}

namespace {
// The loader of the thread's innermost scope, which that scope or its caller
// holds; a plain pointer, so a scope costs no reference count and no
// initialisation check of the thread's slot.
constinit thread_local const ClassRegistryPtr* currentContextLoader = nullptr;
}  // namespace

// Returns a handle with its own count, so the registry outlives the scope for as long as the
// caller keeps it. Outside any scope the result is null.
ClassRegistryPtr contextClassLoader() noexcept { return currentContextLoader ? *currentContextLoader : nullptr; }

ContextClassLoaderScope::ContextClassLoaderScope(ClassRegistryPtr loader) noexcept
    : owned_(std::move(loader)), previous_(std::exchange(currentContextLoader, &owned_)) {}

ContextClassLoaderScope::ContextClassLoaderScope(const ClassRegistryPtr& loader, Borrowed) noexcept
    : previous_(std::exchange(currentContextLoader, &loader)) {}

// Scopes must end in reverse order on the thread that opened them. If A opens and then B, ending B
// brings back A's loader; ending A first would leave the slot to be set back to A by B.
ContextClassLoaderScope::~ContextClassLoaderScope() { currentContextLoader = previous_; }

}  // namespace vesk::core::execution
