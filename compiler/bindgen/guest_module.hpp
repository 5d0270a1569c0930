#pragma once
// The guest side of a binding module: the guest names of host classes, the
// host-call keys of their members and the guest source that declares them.
//
// Naming rules:
//   - a host class or interface becomes a guest type named after its simple
//     name, a nested class after its outer and own names run together
//     (`Alert$AlertType` -> `AlertAlertType`), a name that is a builtin guest
//     type gets "Java" in front (`java.util.List` -> `JavaList`);
//   - static methods and constructors become top-level functions named by the
//     guest name in lower camel case and the member's name or "New"
//     (`fileNew`, `localTimeParse`); overloads share the name;
//   - an enumeration's instance methods become top-level functions of that
//     form too, taking the constant as `receiver`;
//   - an array type becomes the class `Java` + element name + `Array` with
//     size, get and set, and the function `java...ArrayNew(size)`.
//
// Keys: "java-v19:" module hash ":" signature hash ":" kind ":" owner ":"
// member ":" descriptor, where the module hash is SHA-256 over
// "vesk:binding-module:v1", NUL, the module's name, "@" and its version, and
// the signature hash SHA-256 over "vesk:binding-signature:v1", NUL and the
// canonical guest signature: "(" the guest parameter types ")" and the guest
// result, declared types by qualified name, the receiver not counted, a
// constructor's result its class, type arguments inside a callback erased.

#include <string>
#include <vector>

#include "compiler/bindgen/declarations.hpp"

namespace vesk::compiler::bindgen {

// One host call of the module as the guest declares it.
struct HostCall {
  std::string key;
  std::string kind;  // "instance_method", "static_method", "constructor", "array_..."
  std::string owner;
  std::string member;
  std::string descriptor;
  std::string signature;  // the canonical guest signature
  bool borrowed = false;
};

struct GuestModule {
  std::string source;           // the generated .vesk file
  std::vector<HostCall> calls;  // in the order the source declares them
};

// The guest type name of a host class by the naming rules above.
std::string guestTypeName(const std::string& binaryName);

// 64 lower-case hexadecimal digits.
std::string moduleHash(const std::string& module, std::int32_t version);
std::string signatureHash(const std::string& signature);

// Makes the guest source and keys of one declaration file. A fault fails with
// InvalidArgumentFailure "NAME:LINE: MESSAGE": a host type without a guest
// form (byte, short, char), a descriptor override that does not fit the
// member, more than six values in one call, two guest types of one name, two
// overloads of one guest signature.
GuestModule generateGuestModule(const DeclarationFile& file);

}  // namespace vesk::compiler::bindgen
