#pragma once
// Declaration keys: the texts that name a declaration by where it was
// written, independently of the program ids. They are recorded with every
// authored occurrence (all but builtin conformances), and the run-time
// identity of a type, function, lambda or default value is a hash of its key.
//
// A key is built from items, an item being a text's length in UTF-16 units,
// ':' and the text ("3:std"):
//
//   document    item(module) item(version) item(source path)
//   top level   "authored/" len(D) ":" D  item(package) item(kind) item(name) item(signature)
//   member      "authored/" len(T) ":" T  item(member kind) item(name) item(signature)
//
// where D is the document part and T the owning type's key. A type's
// signature repeats its name; a function's, method's or constructor's is its
// name with the parameter types in parentheses ("write(Field<?,$0>,$0)", see
// typeText). Declarations that belong to another append a suffix to its key:
// "/constructor" (implicit constructor), "/default" (default body of an
// interface method), "/initializer" (field initializer), "/argument/<n>"
// (default of parameter n) and "/lambda" followed by a lambda path.
//
// Lambda paths. A path is a list of segments, each
//   "/" item(edge) item(label) item(mode) ":" ordinal
// from the top-level declaration of the file (edge "aggregates", label
// "aggregate:<name>", or edge "functions", label "function:<signature>")
// through the syntax children down to the lambda (label "Lambda"). The
// "/lambda" suffix is followed directly by the segments, so a lambda in a
// field initializer ends in ".../initializer/lambda/..." and a nested lambda's
// key carries the outer lambda's path before its own.
//
// The mode tells a child apart from its siblings under the same edge:
//   "unique" with ordinal 0   when the label alone does (named declarations,
//                             single children);
//   64 hex digits, ordinal    for kinds that repeat among siblings (statements,
//                             calls, switch cases, constructors): the digest
//                             of the child (nodeDigest) and its position among
//                             the earlier siblings with the same label and
//                             digest, from 0.
// A lambda's key therefore survives edits to the other statements of its
// declaration (insertions before it included, unless they copy the statement
// that holds it), and changes when a statement on its path changes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::core::identity {

// The kinds of top-level declarations, written "aggregate" (classes, value
// types and annotations), "interface", "enum" and "function".
enum class DeclarationKind : std::uint8_t { AGGREGATE, INTERFACE, ENUM, FUNCTION };
std::string_view enumName(DeclarationKind value);
// The text written into keys.
std::string_view keyText(DeclarationKind value);

// The kinds of members of a type, written by their constant names.
enum class MemberKind : std::uint8_t { METHOD, CONSTRUCTOR, FIELD, INTERFACE_METHOD };
std::string_view enumName(MemberKind value);

// One step of a lambda path.
class LambdaPathSegment {
 public:
  // A child that its label tells apart: mode "unique", ordinal 0.
  static LambdaPathSegment unique(std::string edge, std::string label);
  // A child of a kind that repeats among its siblings: the digest of the
  // child (64 lower-case hexadecimal digits, see DeclarationKeys::nodeDigest)
  // and its ordinal among the earlier siblings with the same label and digest.
  // Fails with "lambda path digest must be 64 lower-case hexadecimal digits"
  // or "lambda path ordinal must not be negative".
  static LambdaPathSegment digest(std::string edge, std::string label, std::string digest, std::int32_t ordinal);

  // The first segment of every path.
  static LambdaPathSegment aggregate(std::string_view typeName);
  static LambdaPathSegment function(std::string_view signature);

  const std::string& edge() const noexcept { return edge_; }
  const std::string& label() const noexcept { return label_; }
  const std::string& mode() const noexcept { return mode_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }

  // "/" item(edge) item(label) item(mode) ":" ordinal
  std::string text() const;

  bool operator==(const LambdaPathSegment&) const = default;

 private:
  LambdaPathSegment(std::string edge, std::string label, std::string mode, std::int32_t ordinal);

  std::string edge_;
  std::string label_;
  std::string mode_;
  std::int32_t ordinal_;
};

class DeclarationKeys {
 public:
  DeclarationKeys() = delete;

  // The simple name a user-type constructor's link stands for.
  using SimpleNames = std::function<std::string(const ids::CoreDefinitionLinkPtr&)>;

  // length ":" text, the length in UTF-16 code units.
  static std::string item(std::string_view text);

  static std::string document(const source::ModuleSourceCoordinate& source);
  static std::string document(std::string_view moduleName, std::int32_t moduleVersion, std::string_view sourcePath);

  static std::string topLevel(std::string_view document, std::string_view packageName, DeclarationKind kind,
                              std::string_view name, std::string_view signature);
  // A type: the signature repeats the name.
  static std::string type(std::string_view document, std::string_view packageName, DeclarationKind kind,
                          std::string_view name);
  static std::string member(std::string_view ownerKey, MemberKind kind, std::string_view name,
                            std::string_view signature);
  // A field: the signature repeats the name.
  static std::string field(std::string_view ownerKey, std::string_view name);

  static std::string implicitConstructor(std::string_view aggregateKey);
  static std::string defaultBody(std::string_view interfaceMethodKey);
  static std::string initializer(std::string_view fieldKey);
  static std::string argumentDefault(std::string_view callableKey, std::int32_t parameterIndex);
  // `containerKey` "/lambda" and the segments. Fails with "lambda path must
  // not be empty" or "lambda path must end at a Lambda node".
  static std::string lambda(std::string_view containerKey, const std::vector<LambdaPathSegment>& path);

  // name "(" parameter texts joined by "," ")".
  static std::string signature(std::string_view name, const std::vector<std::string>& parameterTypes);
  // The signature of a callable or method from its parameter types.
  static std::string signature(std::string_view name, const std::vector<ir::CoreTypePtr>& parameterTypes,
                               const SimpleNames& names);

  // How a type is written in a signature:
  //   declared     its simple name (a builtin's last dotted segment, a user
  //                type's name from `names`), arguments in angle brackets
  //                separated by ",", then "?" when nullable: "Map<String,$0>?"
  //   parameter    "$" and the index, "?" when nullable: "$0", "$1?"
  //   function     "Function<" return "(" parameters ")>", "?" when nullable:
  //                "Function<Void(MigrationState)>"
  //   reference    "Ref<" target ">"
  //   special      EXISTENTIAL "?" (the wildcard), VOID "Void", NULL "Null",
  //                DYNAMIC "Dynamic"
  // Fails with a null-pointer failure "type", or "names" when a user type
  // is met without a name lookup.
  static std::string typeText(const ir::CoreTypePtr& type, const SimpleNames& names);

  // The digest of a lambda path segment in digest mode: the content hash
  // (domain "vesk:runtime:lambda-path:v1" and NUL, the program's identity
  // version) of the canonical string tokens of the edge, the label and the
  // child's source text (the characters of its span exactly as written),
  // as 64 lower-case hexadecimal digits.
  static std::string nodeDigest(std::string_view edge, std::string_view label, std::string_view sourceText);
};

}  // namespace vesk::core::identity
