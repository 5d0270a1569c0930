#pragma once
// The declaration of a linked host member and its small type language, as the
// binding generator writes them into the link tables.
//
// A JavaType is one of six cases, told apart by `kind`; each case reads only
// the fields named beside it:
//
//   Primitive  primitive                      int, boolean, ..., void (a result only)
//   Reference  binaryName, referenceKind,     a host class or interface with its
//              arguments                      type arguments (all exact)
//   Array      inner = the component          "[Ljava/lang/String;"
//   Boxed      binaryName, primitive          java.lang.Integer with Int
//   Callback   binaryName, methodName,        a host interface with one operation
//              arguments = its parameters,    that a guest function is handed to
//              inner = its result
//   Variable   binaryName = its name,         a use of a member's type variable
//              inner = its erasure
//
// The helpers of java_types build each case; generated tables call them inside
// their aggregate initialisers. Types compare and hash by value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::binding {

enum class JavaPrimitive : std::uint8_t { Boolean, Byte, Short, Int, Long, Float, Double, Char, Void };

// How values of a reference type cross the boundary.
enum class JavaReferenceKind : std::uint8_t { Object, Class, Enum, String, Number, Resource, Opaque };

struct JavaType;
using JavaTypePtr = std::shared_ptr<const JavaType>;

struct JavaType {
  enum class Kind : std::uint8_t { Primitive, Reference, Array, Boxed, Callback, Variable };
  Kind kind = Kind::Primitive;
  JavaPrimitive primitive = JavaPrimitive::Void;
  std::string binaryName;
  JavaReferenceKind referenceKind = JavaReferenceKind::Opaque;
  std::vector<JavaTypePtr> arguments;
  JavaTypePtr inner;
  std::string methodName;

  bool isVoid() const noexcept { return kind == Kind::Primitive && primitive == JavaPrimitive::Void; }
  // The display text: "java.util.List<T>", "java.lang.String[]", a variable's
  // name, a primitive's keyword.
  std::string displayText() const;
  // The descriptor: "I", "Ljava/util/List;" (arguments never appear),
  // "[Ljava/lang/String;"; a box or callback is its class's, a variable its
  // erasure's.
  std::string descriptor() const;
  // "JavaReferenceType[binaryName=java.lang.String, kind=STRING, arguments=[]]"
  // and the like, for messages.
  std::string toString() const;
  bool operator==(const JavaType& other) const noexcept;
  std::size_t hash() const noexcept;
};

std::string_view enumName(JavaPrimitive primitive) noexcept;
std::string_view enumName(JavaReferenceKind kind) noexcept;

namespace java_types {
JavaTypePtr primitive(JavaPrimitive primitive);
JavaTypePtr reference(std::string binaryName, JavaReferenceKind kind, std::vector<JavaTypePtr> arguments = {});
JavaTypePtr array(JavaTypePtr component);
JavaTypePtr boxed(std::string binaryName, JavaPrimitive primitive);
JavaTypePtr callback(std::string binaryName, std::string methodName, std::vector<JavaTypePtr> parameters,
                     JavaTypePtr result);
JavaTypePtr variable(std::string name, JavaTypePtr erasure);
}  // namespace java_types

enum class JavaCallableKind : std::uint8_t {
  ArrayConstructor,
  ArrayLength,
  ArrayGet,
  ArraySet,
  Constructor,
  StaticMethod,
  InstanceMethod,
  StaticFieldGet,
  StaticFieldSet,
  InstanceFieldGet,
  InstanceFieldSet,
};

// The key text of the kind: "instance_method", "array_get", ...
std::string_view keyText(JavaCallableKind kind) noexcept;

enum class JavaNullability : std::uint8_t { Unknown, NonNull };
// Borrowed marks a result that stays part of the call's receiver.
enum class JavaResourceOwnership : std::uint8_t { Owned, Borrowed };

// One linked host member. The receiver of a member that takes one is not a
// parameter: it travels as argument 0 ahead of them.
struct JavaBindingCallable {
  // The dotted binary name of the declaring class; for the array kinds the
  // array's descriptor ("[Ljava/lang/String;").
  std::string owner{};
  // "<init>" for a constructor, "<array>" for the array constructor.
  std::string name{};
  std::string descriptor{};
  JavaCallableKind kind = JavaCallableKind::StaticMethod;
  std::vector<std::string> typeParameters{};
  std::vector<JavaTypePtr> parameters{};
  // Void for none; a constructor's is its class, the array constructor's the array.
  JavaTypePtr returnType{};
  JavaNullability returnNullability = JavaNullability::Unknown;
  JavaResourceOwnership ownership = JavaResourceOwnership::Owned;

  bool operator==(const JavaBindingCallable& other) const noexcept;
  std::string toString() const;
};

}  // namespace vesk::binding
