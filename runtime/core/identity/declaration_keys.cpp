/*
 * Builds the texts that identify declarations by joining length-prefixed items. A document text is
 * embedded in a top-level key, that key in the key of a member, and fixed suffixes or lambda
 * segments are appended to a finished key. Signatures are rendered from types by a recursive
 * printer that appends to one string, while digests for lambda segments come from the canonical
 * writer and the content hash. Since identities are hashed from these texts, a change to any
 * spelling, separator or order here changes the identities derived from them.
 */
#include "runtime/core/identity/declaration_keys.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/encoding/canonical_writer.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/ids/content_hash.hpp"

namespace vesk::core::identity {

namespace {

// The length is given explicitly because the text ends in a NUL that belongs to the domain: 27
// visible characters and the NUL make 28. Built from the literal alone, the view would stop before
// the NUL and the digests would differ.
constexpr std::string_view kLambdaPathDomain{"vesk:runtime:lambda-path:v1\0", 28};
constexpr std::string_view kUniqueMode = "unique";

// Two digits per hash byte. Upper-case digits are refused so that a digest has one spelling, and
// the word "unique" can never pass because of its length.
bool isDigestText(std::string_view text) {
  if (text.size() != 2 * ids::ContentHash::kSize) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "authored/" len(prefix) ":" prefix, the head of every key.
std::string authored(std::string_view prefix) { return "authored/" + DeclarationKeys::item(prefix); }

}  // namespace

std::string_view enumName(DeclarationKind value) {
  switch (value) {
    case DeclarationKind::AGGREGATE: return "AGGREGATE";
    case DeclarationKind::INTERFACE: return "INTERFACE";
    case DeclarationKind::ENUM: return "ENUM";
    case DeclarationKind::FUNCTION: return "FUNCTION";
  }
  throw NoMatchingCaseFailure("unknown DeclarationKind case");
}

// The lower-case words that topLevel puts into keys, kept apart from the constant names returned
// by enumName.
std::string_view keyText(DeclarationKind value) {
  switch (value) {
    case DeclarationKind::AGGREGATE: return "aggregate";
    case DeclarationKind::INTERFACE: return "interface";
    case DeclarationKind::ENUM: return "enum";
    case DeclarationKind::FUNCTION: return "function";
  }
  throw NoMatchingCaseFailure("unknown DeclarationKind case");
}

// Unlike the names of the declaration kinds, these go into keys through member, so changing a
// string here changes the keys of such members.
std::string_view enumName(MemberKind value) {
  switch (value) {
    case MemberKind::METHOD: return "METHOD";
    case MemberKind::CONSTRUCTOR: return "CONSTRUCTOR";
    case MemberKind::FIELD: return "FIELD";
    case MemberKind::INTERFACE_METHOD: return "INTERFACE_METHOD";
  }
  throw NoMatchingCaseFailure("unknown MemberKind case");
}

// ---------------------------------------------------------------------------
// LambdaPathSegment

LambdaPathSegment::LambdaPathSegment(std::string edge, std::string label, std::string mode, std::int32_t ordinal)
    : edge_(std::move(edge)), label_(std::move(label)), mode_(std::move(mode)), ordinal_(ordinal) {}

LambdaPathSegment LambdaPathSegment::unique(std::string edge, std::string label) {
  return LambdaPathSegment(std::move(edge), std::move(label), std::string(kUniqueMode), 0);
}

LambdaPathSegment LambdaPathSegment::digest(std::string edge, std::string label, std::string digest,
                                            std::int32_t ordinal) {
  // Both checks run before the strings are moved into the segment. An ordinal of 0 is valid and
  // marks the first sibling with this label and digest.
  if (!isDigestText(digest))
    throw InvalidArgumentFailure("lambda path digest must be 64 lower-case hexadecimal digits");
  if (ordinal < 0) throw InvalidArgumentFailure("lambda path ordinal must not be negative");
  return LambdaPathSegment(std::move(edge), std::move(label), std::move(digest), ordinal);
}

LambdaPathSegment LambdaPathSegment::aggregate(std::string_view typeName) {
  return unique("aggregates", "aggregate:" + std::string(typeName));
}

LambdaPathSegment LambdaPathSegment::function(std::string_view signature) {
  return unique("functions", "function:" + std::string(signature));
}

// The segment made by aggregate("Box") reads "/10:aggregates13:aggregate:Box6:unique:0". The
// ordinal is last and has no length of its own; the next segment's "/" or the end of the key
// closes it.
std::string LambdaPathSegment::text() const {
  return "/" + DeclarationKeys::item(edge_) + DeclarationKeys::item(label_) + DeclarationKeys::item(mode_) + ":" +
         std::to_string(ordinal_);
}

// ---------------------------------------------------------------------------
// DeclarationKeys

std::string DeclarationKeys::item(std::string_view text) {
  // The length makes item boundaries unambiguous without escaping: "a" and "bc" give "1:a2:bc",
  // while "ab" and "c" give "2:ab1:c". It counts UTF-16 units although the text is UTF-8, so "é"
  // becomes "1:é" despite its two bytes.
  std::string out = std::to_string(utf16Length(text));
  out += ':';
  out += text;
  return out;
}

std::string DeclarationKeys::document(const source::ModuleSourceCoordinate& source) {
  return document(source.module().name(), source.module().version(), source.relativePath());
}

std::string DeclarationKeys::document(std::string_view moduleName, std::int32_t moduleVersion,
                                      std::string_view sourcePath) {
  // Module "std", version 1 and path "a.vk" give "3:std1:14:a.vk". The digits of the version and
  // of the next length touch, and only reading by length separates them.
  return item(moduleName) + item(std::to_string(moduleVersion)) + item(sourcePath);
}

std::string DeclarationKeys::topLevel(std::string_view document, std::string_view packageName, DeclarationKind kind,
                                      std::string_view name, std::string_view signature) {
  // The whole document text counts as one item, so the example "3:std1:14:a.vk" opens the key as
  // "authored/14:3:std1:14:a.vk". The order of the items is part of the key.
  return authored(document) + item(packageName) + item(keyText(kind)) + item(name) + item(signature);
}

std::string DeclarationKeys::type(std::string_view document, std::string_view packageName, DeclarationKind kind,
                                  std::string_view name) {
  return topLevel(document, packageName, kind, name, name);
}

std::string DeclarationKeys::member(std::string_view ownerKey, MemberKind kind, std::string_view name,
                                    std::string_view signature) {
  // The owner's key is embedded whole behind its length, so members of the same name and signature
  // in different types get different keys.
  return authored(ownerKey) + item(enumName(kind)) + item(name) + item(signature);
}

std::string DeclarationKeys::field(std::string_view ownerKey, std::string_view name) {
  return member(ownerKey, MemberKind::FIELD, name, name);
}

std::string DeclarationKeys::implicitConstructor(std::string_view aggregateKey) {
  // The suffix needs no length. The last item of the key before it states where it ends, so a
  // "/constructor" inside a name is counted as part of that name and cannot be taken for the
  // suffix.
  return std::string(aggregateKey) + "/constructor";
}

std::string DeclarationKeys::defaultBody(std::string_view interfaceMethodKey) {
  return std::string(interfaceMethodKey) + "/default";
}

std::string DeclarationKeys::initializer(std::string_view fieldKey) { return std::string(fieldKey) + "/initializer"; }

std::string DeclarationKeys::argumentDefault(std::string_view callableKey, std::int32_t parameterIndex) {
  // Index 0 is the first valid value; a negative one would otherwise be written into the key with
  // its sign.
  if (parameterIndex < 0) throw InvalidArgumentFailure("parameter index must not be negative");
  return std::string(callableKey) + "/argument/" + std::to_string(parameterIndex);
}

std::string DeclarationKeys::lambda(std::string_view containerKey, const std::vector<LambdaPathSegment>& path) {
  // The empty check has to come first, because back() on an empty vector is undefined. Only the
  // last label is verified here, so the caller must supply a path that starts at the top-level
  // declaration.
  if (path.empty()) throw InvalidArgumentFailure("lambda path must not be empty");
  if (path.back().label() != "Lambda") throw InvalidArgumentFailure("lambda path must end at a Lambda node");
  std::string out(containerKey);
  out += "/lambda";
  for (const LambdaPathSegment& segment : path) out += segment.text();
  return out;
}

// The parentheses are written even without parameters: "run" alone gives "run()", and with two
// types "run(Integer,String)".
std::string DeclarationKeys::signature(std::string_view name, const std::vector<std::string>& parameterTypes) {
  std::string out(name);
  out += '(';
  for (std::size_t i = 0; i < parameterTypes.size(); ++i) {
    if (i > 0) out += ',';
    out += parameterTypes[i];
  }
  out += ')';
  return out;
}

std::string DeclarationKeys::signature(std::string_view name, const std::vector<ir::CoreTypePtr>& parameterTypes,
                                       const SimpleNames& names) {
  // Each type is rendered in parameter order and then joined by the text overload, so both
  // overloads share one format. An absent parameter type fails in typeText.
  std::vector<std::string> texts;
  texts.reserve(parameterTypes.size());
  for (const auto& type : parameterTypes) texts.push_back(typeText(type, names));
  return signature(name, texts);
}

namespace {

// Declared ahead because the list printer and the type printer call each other.
void appendType(std::string& out, const ir::CoreType& type, const DeclarationKeys::SimpleNames& names);

// Writes nothing for an empty list and no comma after the last entry. The entries must not be
// null, as typeText checks only the outermost type.
void appendList(std::string& out, const std::vector<ir::CoreTypePtr>& types,
                const DeclarationKeys::SimpleNames& names) {
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) out += ',';
    appendType(out, *types[i], names);
  }
}

void appendNullability(std::string& out, ir::CoreNullability nullability) {
  if (nullability == ir::CoreNullability::NULLABLE) out += '?';
}

// Appends to the caller's string, so a failure midway leaves a partial text in it; typeText keeps
// that string local, and nothing partial reaches its caller.
void appendType(std::string& out, const ir::CoreType& type, const DeclarationKeys::SimpleNames& names) {
  using ir::CoreType;
  switch (type.kind()) {
    case CoreType::Kind::DECLARED: {
      const auto& declared = static_cast<const CoreType::Declared&>(type);
      if (const auto* builtin = declared.constructor()->as<ir::CoreTypeConstructor::Builtin>()) {
        const std::string& qualified = builtin->id().value();
        // Only the part after the last dot is kept: in "a.b.Map" the dot is at 3 and the text from
        // 4 on is "Map". An id without a dot is written whole.
        const std::size_t dot = qualified.rfind('.');
        out += dot == std::string::npos ? qualified : qualified.substr(dot + 1);
      } else {
        // Checked only when a user type is met, so a caller whose types are all builtin may pass
        // an empty lookup.
        if (!names) throw NullPointerFailure("names");
        out += names(static_cast<const ir::CoreTypeConstructor::User&>(*declared.constructor()).definition());
      }
      // The brackets appear only when there are arguments, so a plain type is just its name. The
      // nullability mark comes after them and applies to the whole type, not to the last argument.
      if (!declared.arguments().empty()) {
        out += '<';
        appendList(out, declared.arguments(), names);
        out += '>';
      }
      appendNullability(out, declared.nullability());
      return;
    }
    case CoreType::Kind::FUNCTION: {
      const auto& function = static_cast<const CoreType::Function&>(type);
      out += "Function<";
      appendType(out, *function.returnType(), names);
      out += '(';
      appendList(out, function.parameterTypes(), names);
      out += ")>";
      appendNullability(out, function.nullability());
      return;
    }
    case CoreType::Kind::PARAMETER: {
      const auto& parameter = static_cast<const CoreType::Parameter&>(type);
      out += '$';
      out += std::to_string(parameter.index());
      appendNullability(out, parameter.nullability());
      return;
    }
    // A reference writes no mark of its own. The target's mark stays inside the brackets, as in
    // "Ref<Integer?>".
    case CoreType::Kind::REFERENCE: {
      out += "Ref<";
      appendType(out, *static_cast<const CoreType::Reference&>(type).target(), names);
      out += '>';
      return;
    }
    case CoreType::Kind::SPECIAL: {
      // The wildcard uses the same character as the nullability mark but stands where a type is
      // expected, as in "Field<?,$0>". A value outside the four cases leaves this switch and
      // reaches the failure at the end.
      switch (static_cast<const CoreType::Special&>(type).specialKind()) {
        case CoreType::SpecialKind::EXISTENTIAL: out += '?'; return;
        case CoreType::SpecialKind::VOID: out += "Void"; return;
        case CoreType::SpecialKind::NULL_: out += "Null"; return;
        case CoreType::SpecialKind::DYNAMIC: out += "Dynamic"; return;
      }
      break;
    }
  }
  throw NoMatchingCaseFailure("unknown CoreType case");
}

}  // namespace

std::string DeclarationKeys::typeText(const ir::CoreTypePtr& type, const SimpleNames& names) {
  if (!type) throw NullPointerFailure("type");
  std::string out;
  appendType(out, *type, names);
  return out;
}

// The edge and the label are hashed with the source text, so equal text under another edge or
// label gives another digest. The three writes must keep this order. The result has the form that
// LambdaPathSegment::digest demands, and it also depends on the identity version.
std::string DeclarationKeys::nodeDigest(std::string_view edge, std::string_view label, std::string_view sourceText) {
  encoding::CanonicalWriter writer;
  writer.writeString(edge).writeString(label).writeString(sourceText);
  return ids::ContentHasher::hash(kLambdaPathDomain, encoding::kProgramIdentityVersion, writer.bytes()).toString();
}

}  // namespace vesk::core::identity
