#pragma once
// The classes of host objects and the registry that finds them by name.
//
// Every host object belongs to a HostClass: its binary name ("java.util.List",
// "javafx.scene.control.ScrollPane$ScrollBarPolicy", "[Ljava.lang.String;"),
// its superclass and directly declared interfaces in declaration order, its
// flags and, for an enumeration, its constant names in declaration order. A
// class is immutable once made and keeps the set of all its ancestors, so an
// instance test is one set probe.
//
// Classes are identities: two classes of one name made separately are two
// classes (the same host class of another linkage), and nothing compares them
// by name except the binding runtime's migration check.
//
// The ClassRegistry is the application class loader: the one immutable table
// of the program's host classes by binary name, array classes by their dotted
// descriptor. Finding a class runs nothing of it; a host class that needs a
// one-time initialisation runs it in the stub that calls it.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vesk::core::execution {

class HostClass;
class HostObject;
class HostValue;
using HostClassPtr = std::shared_ptr<const HostClass>;

namespace host_classes {
const HostClassPtr& primitive(char descriptor);
}  // namespace host_classes

class HostClass final : public std::enable_shared_from_this<HostClass> {
 public:
  enum class Kind : std::uint8_t { Class, Interface, Enum, Array, Primitive };

  // A class or interface. A null superclass or interface fails with
  // NullPointerFailure "superclass" / "interfaces"; a blank name with
  // InvalidArgumentFailure "host class name must not be blank"; an interface
  // with a superclass, or a supertype that is not a class (for the
  // superclass) or an interface (for the interfaces), with
  // InvalidArgumentFailure naming the class.
  static HostClassPtr declare(std::string binaryName, Kind kind, HostClassPtr superclass = nullptr,
                              std::vector<HostClassPtr> interfaces = {});
  // An enumeration: its superclass is the host's enumeration base class; the
  // constant names are kept in the order given and must be distinct.
  static HostClassPtr enumeration(std::string binaryName, std::vector<std::string> constants,
                                  std::vector<HostClassPtr> interfaces = {});
  // The array class of `component`, named "[" and the component's descriptor
  // with "." ("[Ljava.lang.String;").
  static HostClassPtr arrayOf(HostClassPtr component);

  const std::string& binaryName() const noexcept { return binaryName_; }
  Kind kind() const noexcept { return kind_; }
  bool isInterface() const noexcept { return kind_ == Kind::Interface; }
  bool isEnum() const noexcept { return kind_ == Kind::Enum; }
  bool isArray() const noexcept { return kind_ == Kind::Array; }
  bool isPrimitive() const noexcept { return kind_ == Kind::Primitive; }

  // Absent for java.lang.Object, interfaces and primitive classes.
  const HostClassPtr& superclass() const noexcept { return superclass_; }
  const std::vector<HostClassPtr>& interfaces() const noexcept { return interfaces_; }
  // The element class of an array class; absent otherwise.
  const HostClassPtr& component() const noexcept { return component_; }

  // The constant names of an enumeration in declaration order; empty otherwise.
  const std::vector<std::string>& enumConstantNames() const noexcept { return constantNames_; }
  // The constant of that name: the same object on every call, keeping its
  // class alive. Absent when the class has no such constant.
  std::shared_ptr<HostObject> enumConstant(std::string_view name) const;

  // Whether a value of `other` may be used where this class is expected: the
  // class itself, a subclass or an implementation. Primitive classes are
  // assignable only from themselves.
  bool isAssignableFrom(const HostClass& other) const noexcept;
  // Whether the value is an object or scalar of this class or a subtype; the
  // host null is an instance of nothing.
  bool isInstance(const HostValue& value) const;

  // The host's display form: the binary name, an array as its component's
  // type name and "[]" ("java.lang.String[]").
  std::string typeName() const;
  // The descriptor: "Ljava/util/List;", "[Ljava/lang/String;", or the one
  // letter of a primitive ("I").
  std::string descriptor() const;

  HostClass(const HostClass&) = delete;
  HostClass& operator=(const HostClass&) = delete;

 private:
  struct Token {};

 public:
  HostClass(Token, std::string binaryName, Kind kind, HostClassPtr superclass, std::vector<HostClassPtr> interfaces,
            HostClassPtr component, std::vector<std::string> constants);
  ~HostClass();

 private:
  friend const HostClassPtr& host_classes::primitive(char descriptor);
  static HostClassPtr make(std::string binaryName, Kind kind, HostClassPtr superclass,
                           std::vector<HostClassPtr> interfaces, HostClassPtr component,
                           std::vector<std::string> constants);

  std::string binaryName_;
  Kind kind_;
  HostClassPtr superclass_;
  std::vector<HostClassPtr> interfaces_;
  HostClassPtr component_;
  std::vector<std::string> constantNames_;
  std::vector<std::unique_ptr<HostObject>> constants_;
  std::unordered_set<const HostClass*> ancestors_;  // this class included
};

// The classes the runtime itself needs; each is one shared, immutable class.
namespace host_classes {
const HostClassPtr& object();
const HostClassPtr& string();
const HostClassPtr& classClass();     // java.lang.Class
const HostClassPtr& enumBase();       // java.lang.Enum
const HostClassPtr& autoCloseable();  // java.lang.AutoCloseable
const HostClassPtr& throwable();      // java.lang.Throwable
const HostClassPtr& number();         // java.lang.Number
const HostClassPtr& stringArray();    // [Ljava.lang.String;
// The box classes: java.lang.Boolean, Character, Byte, Short, Integer, Long,
// Float, Double.
const HostClassPtr& boxOf(char primitiveDescriptor);
// The primitive classes by descriptor letter ("Z", "C", "B", "S", "I", "J",
// "F", "D", "V"); an unknown letter fails with InvalidArgumentFailure.
const HostClassPtr& primitive(char descriptor);
}  // namespace host_classes

// The application class loader: host classes by binary name.
class ClassRegistry {
 public:
  class Builder {
   public:
    // Starts with the runtime's own classes of host_classes (primitive
    // classes are not found by name).
    Builder();
    // Adds a class, and its supertypes and array components that are not yet
    // present. A second class of a name already present fails with
    // InvalidArgumentFailure "duplicate host class " and the name.
    Builder& add(const HostClassPtr& hostClass);
    std::shared_ptr<const ClassRegistry> build();

   private:
    std::unordered_map<std::string, HostClassPtr> classes_;
  };

  // The class of that binary name, or absent. Array classes are named by
  // their descriptor with "." ("[Ljava.lang.String;").
  HostClassPtr find(std::string_view binaryName) const;
  std::size_t size() const noexcept { return classes_.size(); }

  explicit ClassRegistry(std::unordered_map<std::string, HostClassPtr> classes) : classes_(std::move(classes)) {}

 private:
  std::unordered_map<std::string, HostClassPtr> classes_;
};

using ClassRegistryPtr = std::shared_ptr<const ClassRegistry>;

// The current thread's context class loader, the registry host libraries
// consult when they look classes up on their own; absent unless a scope set it.
ClassRegistryPtr contextClassLoader() noexcept;

// Sets the current thread's context class loader for its lifetime and puts
// the previous one back when it ends. Scopes nest; each belongs to the thread
// that made it.
class ContextClassLoaderScope {
 public:
  // The scope keeps its own reference to `loader`.
  explicit ContextClassLoaderScope(ClassRegistryPtr loader) noexcept;
  // The scope sets the caller's `loader` itself and takes no reference of its
  // own: the caller keeps it, unchanged, for as long as the scope lasts (a
  // host call's scope over a registry its runtime holds for good).
  struct Borrowed {};
  ContextClassLoaderScope(const ClassRegistryPtr& loader, Borrowed) noexcept;
  ContextClassLoaderScope(ClassRegistryPtr&& loader, Borrowed) = delete;
  ~ContextClassLoaderScope();
  ContextClassLoaderScope(const ContextClassLoaderScope&) = delete;
  ContextClassLoaderScope& operator=(const ContextClassLoaderScope&) = delete;

 private:
  ClassRegistryPtr owned_;
  const ClassRegistryPtr* previous_;
};

}  // namespace vesk::core::execution
