/*
 * Builds, prints, compares and hashes the values that describe a host member's types, and turns
 * them into JVM descriptors. The java_types helpers fill in one JavaType per case and put it
 * behind a pointer to const; the text, comparison and hash methods then recurse through
 * `arguments` and `inner`. Because a helper can only take types that are already finished, the
 * graphs it builds have no cycles, which that recursion needs to end. Nested types may be absent,
 * so each method tests them before use.
 */
#include "runtime/binding/java_types.hpp"

#include <algorithm>
#include <functional>

namespace vesk::binding {

namespace {

// The pointer test comes first, so types that share one node, and two absent ones, are equal
// without a walk. After it at most one side can be null, and the second test turns that away
// before the dereference.
bool sameType(const JavaTypePtr& left, const JavaTypePtr& right) noexcept {
  if (left == right) return true;
  if (!left || !right) return false;
  return *left == *right;
}

// The four-iterator form of std::equal compares lengths too, so [INT] and [INT, LONG] differ and
// the shorter list is never read past its end. Order counts.
bool sameTypes(const std::vector<JavaTypePtr>& left, const std::vector<JavaTypePtr>& right) noexcept {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), sameType);
}

// Multiplying before adding makes the order of values matter: from seed 0, mixing 1 then 2 gives
// 33, while 2 then 1 gives 63. An overflow wraps, as std::size_t is unsigned.
std::size_t mix(std::size_t seed, std::size_t value) noexcept { return seed * 31 + value; }

std::string joined(const std::vector<JavaTypePtr>& types) {
  std::string text = "[";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) text += ", ";
    text += types[i] ? types[i]->toString() : "null";
  }
  return text + "]";
}

std::string dotsToSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '.', '/');
  return name;
}

// boolean and long break the first-letter pattern with Z and J: B already stands for byte, and L
// opens a class descriptor.
char primitiveLetter(JavaPrimitive primitive) noexcept {
  switch (primitive) {
    case JavaPrimitive::Boolean: return 'Z';
    case JavaPrimitive::Byte: return 'B';
    case JavaPrimitive::Short: return 'S';
    case JavaPrimitive::Int: return 'I';
    case JavaPrimitive::Long: return 'J';
    case JavaPrimitive::Float: return 'F';
    case JavaPrimitive::Double: return 'D';
    case JavaPrimitive::Char: return 'C';
    case JavaPrimitive::Void: return 'V';
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler that checks
  // switches can report an enumerator added without its letter.
  return 'V';
}

std::string_view keyword(JavaPrimitive primitive) noexcept {
  switch (primitive) {
    case JavaPrimitive::Boolean: return "boolean";
    case JavaPrimitive::Byte: return "byte";
    case JavaPrimitive::Short: return "short";
    case JavaPrimitive::Int: return "int";
    case JavaPrimitive::Long: return "long";
    case JavaPrimitive::Float: return "float";
    case JavaPrimitive::Double: return "double";
    case JavaPrimitive::Char: return "char";
    case JavaPrimitive::Void: return "void";
  }
  return "void";
}

}  // namespace

std::string_view enumName(JavaPrimitive primitive) noexcept {
  switch (primitive) {
    case JavaPrimitive::Boolean: return "BOOLEAN";
    case JavaPrimitive::Byte: return "BYTE";
    case JavaPrimitive::Short: return "SHORT";
    case JavaPrimitive::Int: return "INT";
    case JavaPrimitive::Long: return "LONG";
    case JavaPrimitive::Float: return "FLOAT";
    case JavaPrimitive::Double: return "DOUBLE";
    case JavaPrimitive::Char: return "CHAR";
    case JavaPrimitive::Void: return "VOID";
  }
  return "VOID";
}

std::string_view enumName(JavaReferenceKind kind) noexcept {
  switch (kind) {
    case JavaReferenceKind::Object: return "OBJECT";
    case JavaReferenceKind::Class: return "CLASS";
    case JavaReferenceKind::Enum: return "ENUM";
    case JavaReferenceKind::String: return "STRING";
    case JavaReferenceKind::Number: return "NUMBER";
    case JavaReferenceKind::Resource: return "RESOURCE";
    case JavaReferenceKind::Opaque: return "OPAQUE";
  }
  return "OPAQUE";
}

// An array of arrays of int reads int[][], and a java.util.Map whose second argument is absent
// reads java.util.Map<java.lang.String, ?>. A reference without arguments returns early, or it
// would end in empty angle brackets.
std::string JavaType::displayText() const {
  switch (kind) {
    case Kind::Primitive: return std::string(keyword(primitive));
    case Kind::Reference: {
      if (arguments.empty()) return binaryName;
      std::string text = binaryName + "<";
      for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += ", ";
        text += arguments[i] ? arguments[i]->displayText() : "?";
      }
      return text + ">";
    }
    case Kind::Array: return (inner ? inner->displayText() : std::string("?")) + "[]";
    case Kind::Boxed:
    case Kind::Callback:
    case Kind::Variable: return binaryName;
  }
  return binaryName;
}

// Each array level adds one bracket on the left, so int[][] gives [[I. Types that differ only in
// type arguments or in a callback's operation share a descriptor, so it cannot replace operator==.
std::string JavaType::descriptor() const {
  switch (kind) {
    case Kind::Primitive: return std::string(1, primitiveLetter(primitive));
    case Kind::Reference:
    case Kind::Boxed:
    case Kind::Callback: return "L" + dotsToSlashes(binaryName) + ";";
    case Kind::Array: return "[" + (inner ? inner->descriptor() : std::string());
    // A variable without an erasure falls back to java.lang.Object, the erasure Java gives an
    // unbounded type variable.
    case Kind::Variable: return inner ? inner->descriptor() : "Ljava/lang/Object;";
  }
  return {};
}

std::string JavaType::toString() const {
  auto text = [](const JavaTypePtr& type) { return type ? type->toString() : std::string("null"); };
  switch (kind) {
    case Kind::Primitive: return std::string(enumName(primitive));
    case Kind::Reference:
      return "JavaReferenceType[binaryName=" + binaryName + ", kind=" + std::string(enumName(referenceKind)) +
             ", arguments=" + joined(arguments) + "]";
    case Kind::Array: return "JavaArrayType[component=" + text(inner) + "]";
    case Kind::Boxed:
      return "JavaBoxedType[binaryName=" + binaryName + ", primitive=" + std::string(enumName(primitive)) + "]";
    case Kind::Callback:
      return "JavaCallbackType[binaryName=" + binaryName + ", methodName=" + methodName +
             ", parameters=" + joined(arguments) + ", returnType=" + text(inner) + "]";
    case Kind::Variable: return "JavaBindingTypeVariable[name=" + binaryName + ", erasure=" + text(inner) + "]";
  }
  return {};
}

// Compares every field, including those the case does not read, so a field set needlessly makes
// two types unequal; the java_types helpers leave such fields at their defaults. The cheap tests
// come before the recursive walk.
bool JavaType::operator==(const JavaType& other) const noexcept {
  return kind == other.kind && primitive == other.primitive && binaryName == other.binaryName &&
         referenceKind == other.referenceKind && methodName == other.methodName &&
         sameTypes(arguments, other.arguments) && sameType(inner, other.inner);
}

// Equal types need equal hashes, so this may cover no field that operator== ignores; both read the
// same seven. An absent argument still mixes in a 0, which multiplies the seed once more instead
// of skipping the position.
std::size_t JavaType::hash() const noexcept {
  std::size_t seed = static_cast<std::size_t>(kind);
  seed = mix(seed, static_cast<std::size_t>(primitive));
  seed = mix(seed, std::hash<std::string>{}(binaryName));
  seed = mix(seed, static_cast<std::size_t>(referenceKind));
  seed = mix(seed, std::hash<std::string>{}(methodName));
  for (const auto& argument : arguments) seed = mix(seed, argument ? argument->hash() : 0);
  return mix(seed, inner ? inner->hash() : 0);
}

namespace java_types {

// Each call allocates a new node, so two results for Int are different pointers; compare what they
// point at.
JavaTypePtr primitive(JavaPrimitive primitive) {
  JavaType type;
  type.kind = JavaType::Kind::Primitive;
  type.primitive = primitive;
  return std::make_shared<const JavaType>(std::move(type));
}

JavaTypePtr reference(std::string binaryName, JavaReferenceKind kind, std::vector<JavaTypePtr> arguments) {
  JavaType type;
  type.kind = JavaType::Kind::Reference;
  type.binaryName = std::move(binaryName);
  type.referenceKind = kind;
  type.arguments = std::move(arguments);
  return std::make_shared<const JavaType>(std::move(type));
}

JavaTypePtr array(JavaTypePtr component) {
  JavaType type;
  type.kind = JavaType::Kind::Array;
  type.inner = std::move(component);
  return std::make_shared<const JavaType>(std::move(type));
}

JavaTypePtr boxed(std::string binaryName, JavaPrimitive primitive) {
  JavaType type;
  type.kind = JavaType::Kind::Boxed;
  type.binaryName = std::move(binaryName);
  type.primitive = primitive;
  return std::make_shared<const JavaType>(std::move(type));
}

// Reuses the general fields: the operation's parameters go into arguments and its result into
// inner, which descriptor ignores for a callback but equality, hash and toString read.
JavaTypePtr callback(std::string binaryName, std::string methodName, std::vector<JavaTypePtr> parameters,
                     JavaTypePtr result) {
  JavaType type;
  type.kind = JavaType::Kind::Callback;
  type.binaryName = std::move(binaryName);
  type.methodName = std::move(methodName);
  type.arguments = std::move(parameters);
  type.inner = std::move(result);
  return std::make_shared<const JavaType>(std::move(type));
}

JavaTypePtr variable(std::string name, JavaTypePtr erasure) {
  JavaType type;
  type.kind = JavaType::Kind::Variable;
  type.binaryName = std::move(name);
  type.inner = std::move(erasure);
  return std::make_shared<const JavaType>(std::move(type));
}

}  // namespace java_types

std::string_view keyText(JavaCallableKind kind) noexcept {
  switch (kind) {
    case JavaCallableKind::ArrayConstructor: return "array_constructor";
    case JavaCallableKind::ArrayLength: return "array_length";
    case JavaCallableKind::ArrayGet: return "array_get";
    case JavaCallableKind::ArraySet: return "array_set";
    case JavaCallableKind::Constructor: return "constructor";
    case JavaCallableKind::StaticMethod: return "static_method";
    case JavaCallableKind::InstanceMethod: return "instance_method";
    case JavaCallableKind::StaticFieldGet: return "static_field_get";
    case JavaCallableKind::StaticFieldSet: return "static_field_set";
    case JavaCallableKind::InstanceFieldGet: return "instance_field_get";
    case JavaCallableKind::InstanceFieldSet: return "instance_field_set";
  }
  return {};
}

// Parameters and result are compared by what they point at: two tables that build the same
// declaration hold separate nodes, which a plain pointer comparison would call different.
bool JavaBindingCallable::operator==(const JavaBindingCallable& other) const noexcept {
  return owner == other.owner && name == other.name && descriptor == other.descriptor && kind == other.kind &&
         typeParameters == other.typeParameters && sameTypes(parameters, other.parameters) &&
         sameType(returnType, other.returnType) && returnNullability == other.returnNullability &&
         ownership == other.ownership;
}

// Leaves out typeParameters and returnNullability, which operator== does compare, so two unequal
// declarations can print the same text.
std::string JavaBindingCallable::toString() const {
  return "JavaBindingCallable[owner=" + owner + ", name=" + name + ", descriptor=" + descriptor +
         ", kind=" + std::string(keyText(kind)) + ", parameters=" + joined(parameters) +
         ", returnType=" + (returnType ? returnType->toString() : std::string("null")) +
         ", ownership=" + (ownership == JavaResourceOwnership::Borrowed ? "BORROWED" : "OWNED") + "]";
}

}  // namespace vesk::binding
