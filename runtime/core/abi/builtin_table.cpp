// The builtin contract table. Signatures are written in the guest's own
// notation ("get(key: K): V?") and read into AbiType values once, when the
// table is first used. Names inside a signature resolve, in this order, to the
// method's own type parameters, the type's type parameters, Void, and the
// builtin types; "?" after a type makes it nullable, "?" as a type argument is
// the existential type, and "<error>" is the error type.

#include <map>
#include <string>
#include <utility>

#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/abi/signature_cursor.hpp"

namespace vesk::core::abi {
namespace {

using Contracts = BuiltinContracts;
using SymbolKind = Contracts::SymbolKind;
using IndexKind = Contracts::IndexKind;
using Category = AbiType::Category;
using I = IntrinsicId;
using S = RuntimeShape;

// Prefix for the identities built here. The rows and the table keys use the simple name alone, so
// "List" is what a signature or a lookup spells and "std.core.List" is what ends up in an AbiType.
constexpr std::string_view kPackage = "std.core.";
// Fallback for types only. A member without its own text gets one made from its owner's name and
// its kind by defaultMemberDocumentation.
constexpr std::string_view kDefaultTypeDocumentation = "Vesk built-in.";

// One member as written in the table, before its signature is parsed. The text must have the form
// its kind calls for: memberOf expects a parameter list after the name of a method or type method,
// and goes straight from the name to the colon for a field.
struct MemberRow {
  SymbolKind kind;
  std::string_view signature;
  IntrinsicId intrinsic;
  // Methods and type methods leave this empty; among fields, an empty value marks a read-only one,
  // such as String's isBlank.
  std::optional<IntrinsicId> writeIntrinsic;
  std::string_view documentation;  // empty: the default text
};

MemberRow method(std::string_view signature, IntrinsicId intrinsic, std::string_view documentation = {}) {
  return {SymbolKind::METHOD, signature, intrinsic, std::nullopt, documentation};
}
// Takes no documentation argument, so a type method gets the default text, for example "Vesk List
// type_method" for List's filled.
MemberRow typeMethod(std::string_view signature, IntrinsicId intrinsic) {
  return {SymbolKind::TYPE_METHOD, signature, intrinsic, std::nullopt, {}};
}
// The write intrinsic has no default argument, so a field row has to say whether it can be
// written: Pair's first passes PAIR_FIRST_WRITE, while String's isBlank passes std::nullopt.
MemberRow field(std::string_view signature, IntrinsicId read, std::optional<IntrinsicId> write,
                std::string_view documentation = {}) {
  return {SymbolKind::FIELD, signature, read, write, documentation};
}

// Constructors have neither a name nor a result type in the notation, so the text is a bare
// parameter list. A constructor without parameters still needs "()"; a type that can't be
// constructed leaves the whole row out.
struct ConstructorRow {
  std::string_view parameters;  // "(start: Integer, end: Integer)"
  IntrinsicId intrinsic;
};
// The element type is a full type expression, not just a name: Map iterates over "Pair<K, V>",
// where K and V resolve to Map's own parameters.
struct IterationRow {
  std::string_view elementType;
  IntrinsicId intrinsic;
};
// Array and List use INTEGER with an Integer key, Map uses VALUE with its own K. A type without
// indexing leaves the optional row empty and does not use IndexKind::NONE.
struct IndexRow {
  IndexKind kind;
  std::string_view keyType;
  std::string_view resultType;
  IntrinsicId read;
  std::optional<IntrinsicId> write;
};

// The table source for one type. The rows are positional aggregates, so the order of these fields
// is the order of the values in typeRows; adding or moving a field means changing every row with
// it.
struct TypeRow {
  std::string_view name;
  // Scope keeps a reference to this vector and views of the names, so a row has to stay alive
  // while its signatures are read. The finished definitions hold std::string copies and don't
  // depend on the rows.
  std::vector<std::string_view> typeParameters;
  Category category;
  RuntimeShape shape;
  std::optional<ConstructorRow> constructor;
  // Separate from the constructor because not every constructible type accepts a literal. Array
  // and List name the same intrinsic in both places, whereas Set and Map have a constructor and no
  // literal.
  std::optional<IntrinsicId> collectionLiteral;
  bool defaultCollectionLiteral;
  std::optional<IterationRow> iteration;
  std::optional<IndexRow> index;
  std::string_view documentation;  // empty: the default text
  bool hidden;
  // Instance members and type methods are mixed here in declaration order; definitionOf splits
  // them by kind and keeps the relative order within each group.
  std::vector<MemberRow> members;
};

// Shared by the rows whose one member is toString. Each row gets its own copy of the vector, and
// the default documentation still differs by type because it is made later from the owner's name.
const std::vector<MemberRow> kToStringOnly = {method("toString(): String", I::TO_STRING)};

// Rows may refer to types listed further down, as Class does with List and Field, because
// buildTable gathers the names before it parses a signature. One intrinsic may serve several
// members: SIZE is used by many types, and String's compareTo and compareCodePoints both run
// STRING_COMPARE_CODE_POINTS. The reverse holds too: String's isEmpty uses STRING_IS_EMPTY rather
// than the IS_EMPTY of the containers.
std::vector<TypeRow> typeRows() {
  const auto none = std::nullopt;
  return {
      {"__JarBindingToken",
       {},
       Category::IDENTITY,
       S::ANY,
       none,
       none,
       false,
       none,
       none,
       "Unconstructible Java binding identity token.",
       true,
       {}},
      {"Any", {}, Category::POLYMORPHIC, S::ANY, none, none, false, none, none, {}, false, {}},
      {"Array",
       {"T"},
       Category::VALUE,
       S::ARRAY,
       ConstructorRow{"()", I::ARRAY_CONSTRUCT},
       I::ARRAY_CONSTRUCT,
       true,
       IterationRow{"T", I::ARRAY_ITERATOR},
       IndexRow{IndexKind::INTEGER, "Integer", "T", I::ARRAY_INDEX_READ, I::ARRAY_INDEX_WRITE},
       "Fixed-length indexed values.",
       false,
       {
           method("size(): Integer", I::SIZE),
           method("last(): T", I::ARRAY_LAST),
           method("reversed(): Array<T>", I::ARRAY_REVERSED),
           typeMethod("filled<T>(size: Integer, value: T): Array<T>", I::ARRAY_FILLED),
       }},
      {"Boolean", {}, Category::VALUE, S::BOOL, none, none, false, none, none, {}, false, kToStringOnly},
      {"Class",
       {"T"},
       Category::VALUE,
       S::CLASS,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {
           method("name(): String", I::CLASS_NAME),
           method("annotation<A>(): A?", I::CLASS_ANNOTATION),
           method("fields(): List<Field<T, ?>>", I::CLASS_FIELDS),
           method("functions(): List<Function<?>>", I::CLASS_FUNCTIONS),
           method("constructors(): List<Constructor<T>>", I::CLASS_CONSTRUCTORS),
           method("isValue(): Boolean", I::CLASS_IS_VALUE, "Whether the reflected type has value semantics."),
           method("snapshot(): Class<T>", I::CLASS_SNAPSHOT,
                  "Captures this class descriptor and its reflected members in the currently selected revision."),
       }},
      {"CodePoint",
       {},
       Category::VALUE,
       S::CODE_POINT,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {
           method("scalarValue(): Integer", I::CODE_POINT_SCALAR_VALUE),
           method("isDecimalDigit(): Boolean", I::CODE_POINT_IS_DECIMAL_DIGIT),
           method("isLetter(): Boolean", I::CODE_POINT_IS_LETTER),
           method("isWhitespace(): Boolean", I::CODE_POINT_IS_WHITESPACE),
           method("isUppercase(): Boolean", I::CODE_POINT_IS_UPPERCASE),
           method("isLowercase(): Boolean", I::CODE_POINT_IS_LOWERCASE),
           method("isAsciiDigit(): Boolean", I::CODE_POINT_IS_ASCII_DIGIT),
           method("asciiDigitValue(): Integer", I::CODE_POINT_ASCII_DIGIT_VALUE),
           method("toString(): String", I::TO_STRING),
       }},
      {"Constructor",
       {"T"},
       Category::VALUE,
       S::CONSTRUCTOR,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {method("owner(): Class<T>", I::CONSTRUCTOR_OWNER)}},
      {"Deque",
       {"T"},
       Category::VALUE,
       S::DEQUE,
       ConstructorRow{"()", I::DEQUE_CONSTRUCT},
       none,
       false,
       IterationRow{"T", I::DEQUE_ITERATOR},
       none,
       "Double-ended queue.",
       false,
       {
           method("addFirst(value: T): Void", I::DEQUE_ADD_FIRST),
           method("addLast(value: T): Void", I::DEQUE_ADD_LAST),
           method("removeFirst(): T", I::DEQUE_REMOVE_FIRST),
           method("removeLast(): T", I::DEQUE_REMOVE_LAST),
           method("peekFirst(): T", I::DEQUE_PEEK_FIRST),
           method("peekLast(): T", I::DEQUE_PEEK_LAST),
           method("size(): Integer", I::SIZE),
           method("isEmpty(): Boolean", I::IS_EMPTY),
       }},
      {"Double", {}, Category::VALUE, S::DOUBLE, none, none, false, none, none, {}, false, kToStringOnly},
      {"Field",
       {"Owner", "Value"},
       Category::VALUE,
       S::FIELD,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {
           method("name(): String", I::FIELD_NAME),
           method("type(): Class<Value>", I::FIELD_TYPE),
           method("owner(): Class<Owner>", I::FIELD_OWNER),
           method("annotation<A>(): A?", I::FIELD_ANNOTATION),
           method("read(receiver: Owner): Value", I::FIELD_READ),
           method("isPublic(): Boolean", I::FIELD_IS_PUBLIC, "Whether the field is public."),
           method("write(receiver: Owner, value: Value): Void", I::FIELD_WRITE,
                  "Write this field through normal field write semantics."),
           method("copy(target: Owner, source: Owner): Void", I::FIELD_COPY,
                  "Copy this field between class instances through normal field write semantics."),
           method("hasAnnotation<A>(annotation: Class<A>): Boolean", I::FIELD_HAS_ANNOTATION,
                  "Whether a runtime annotation conforms to the requested type."),
           method("identity(receiver: Owner): FieldIdentity", I::FIELD_IDENTITY,
                  "Snapshot a non-null field value as a typed identity."),
           method("bind(receiver: Owner): FieldHandle<Value>", I::FIELD_BIND, "Typed field handle operation."),
       }},
      {"FieldContext",
       {},
       Category::IDENTITY,
       S::FIELD_CONTEXT,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {method("field(): Field<?, ?>", I::FIELD_CONTEXT_FIELD)}},
      {"FieldHandle",
       {"Value"},
       Category::VALUE,
       S::OPAQUE_VALUE,
       none,
       none,
       false,
       none,
       none,
       "A persistent typed reference to mutable object field storage.",
       false,
       {
           method("read(): Value", I::FIELD_HANDLE_READ, "Typed field handle operation."),
           method("write(value: Value): Void", I::FIELD_HANDLE_WRITE, "Typed field handle operation."),
       }},
      {"FieldIdentity",
       {},
       Category::VALUE,
       S::OPAQUE_VALUE,
       none,
       none,
       false,
       none,
       none,
       "Immutable typed identity of a field value.",
       false,
       {}},
      {"Float", {}, Category::VALUE, S::FLOAT, none, none, false, none, none, {}, false, kToStringOnly},
      {"Function",
       {"Signature"},
       Category::IDENTITY,
       S::FUNCTION,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {
           method("name(): String", I::FUNCTION_NAME),
           method("owner(): Class<?>?", I::FUNCTION_OWNER),
           method("parameters(): List<Parameter<?>>", I::FUNCTION_PARAMETERS),
           method("annotation<A>(): A?", I::FUNCTION_ANNOTATION, "Reads a runtime annotation on the declaration."),
           method("snapshot(): Signature", I::FUNCTION_SNAPSHOT,
                  "Captures the currently callable revision and its metadata."),
       }},
      {"FunctionCompletion",
       {},
       Category::IDENTITY,
       S::FUNCTION_COMPLETION,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {method("succeeded(): Boolean", I::FUNCTION_COMPLETION_SUCCEEDED)}},
      {"FunctionContext",
       {},
       Category::IDENTITY,
       S::FUNCTION_CONTEXT,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {method("function(): Function<?>", I::FUNCTION_CONTEXT_FUNCTION)}},
      {"FunctionInvocation",
       {"R"},
       Category::IDENTITY,
       S::FUNCTION_INVOCATION,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {method("proceed(): R", I::FUNCTION_INVOCATION_PROCEED)}},
      {"Integer", {}, Category::VALUE, S::INTEGER, none, none, false, none, none, {}, false, kToStringOnly},
      {"List",
       {"T"},
       Category::VALUE,
       S::LIST,
       ConstructorRow{"()", I::LIST_CONSTRUCT},
       I::LIST_CONSTRUCT,
       false,
       IterationRow{"T", I::LIST_ITERATOR},
       IndexRow{IndexKind::INTEGER, "Integer", "T", I::LIST_INDEX_READ, I::LIST_INDEX_WRITE},
       "Dynamic-length sequence.",
       false,
       {
           method("add(value: T): Void", I::LIST_ADD),
           method("get(index: Integer): T", I::LIST_GET),
           method("removeAt(index: Integer): T", I::LIST_REMOVE_AT),
           method("last(): T", I::LIST_LAST),
           method("removeLast(): T", I::LIST_REMOVE_LAST),
           method("reversed(): List<T>", I::LIST_REVERSED),
           method("size(): Integer", I::SIZE),
           method("isEmpty(): Boolean", I::IS_EMPTY),
           typeMethod("filled<T>(size: Integer, value: T): List<T>", I::LIST_FILLED),
       }},
      {"Long", {}, Category::VALUE, S::LONG, none, none, false, none, none, {}, false, kToStringOnly},
      {"Map",
       {"K", "V"},
       Category::VALUE,
       S::MAP,
       ConstructorRow{"()", I::MAP_CONSTRUCT},
       none,
       false,
       IterationRow{"Pair<K, V>", I::MAP_ITERATOR},
       IndexRow{IndexKind::VALUE, "K", "V", I::MAP_INDEX_READ, I::MAP_INDEX_WRITE},
       "Key-value container.",
       false,
       {
           method("put(key: K, value: V): Void", I::MAP_PUT),
           method("get(key: K): V?", I::MAP_GET),
           method("containsKey(key: K): Boolean", I::MAP_CONTAINS_KEY),
           method("remove(key: K): Boolean", I::MAP_REMOVE),
           method("size(): Integer", I::SIZE),
           method("isEmpty(): Boolean", I::IS_EMPTY),
       }},
      {"NativeIterator", {"T"}, Category::IDENTITY, S::NATIVE_ITERATOR, none, none, false, none, none, {}, true, {}},
      {"Number", {}, Category::POLYMORPHIC, S::NUMBER, none, none, false, none, none, {}, false, kToStringOnly},
      {"Pair",
       {"A", "B"},
       Category::VALUE,
       S::PAIR,
       ConstructorRow{"(first: A, second: B)", I::PAIR_CONSTRUCT},
       none,
       false,
       none,
       none,
       "Pair with first and second values.",
       false,
       {
           field("first: A", I::PAIR_FIRST_READ, I::PAIR_FIRST_WRITE),
           field("second: B", I::PAIR_SECOND_READ, I::PAIR_SECOND_WRITE),
       }},
      {"Parameter",
       {"Value"},
       Category::VALUE,
       S::PARAMETER,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {
           method("name(): String", I::PARAMETER_NAME),
           method("type(): Class<Value>", I::PARAMETER_TYPE),
           method("function(): Function<?>", I::PARAMETER_FUNCTION),
           method("annotation<A>(): A?", I::PARAMETER_ANNOTATION, "Reads a runtime annotation on the declaration."),
       }},
      {"ParameterContext",
       {},
       Category::IDENTITY,
       S::PARAMETER_CONTEXT,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {method("parameter(): Parameter<?>", I::PARAMETER_CONTEXT_PARAMETER)}},
      {"Queue",
       {"T"},
       Category::VALUE,
       S::QUEUE,
       ConstructorRow{"()", I::QUEUE_CONSTRUCT},
       none,
       false,
       IterationRow{"T", I::QUEUE_ITERATOR},
       none,
       "FIFO container with add, remove, and peek.",
       false,
       {
           method("add(value: T): Void", I::QUEUE_ADD),
           method("remove(): T", I::QUEUE_REMOVE),
           method("peek(): T", I::QUEUE_PEEK),
           method("size(): Integer", I::SIZE),
           method("isEmpty(): Boolean", I::IS_EMPTY),
       }},
      {"Range",
       {},
       Category::VALUE,
       S::RANGE,
       ConstructorRow{"(start: Integer, end: Integer)", I::RANGE_CONSTRUCT},
       none,
       false,
       IterationRow{"Integer", I::RANGE_ITERATOR},
       none,
       "end-exclusive integer range.",
       false,
       {
           method("size(): Integer", I::SIZE),
           method("toString(): String", I::TO_STRING),
       }},
      {"Set",
       {"T"},
       Category::VALUE,
       S::SET,
       ConstructorRow{"()", I::SET_CONSTRUCT},
       none,
       false,
       IterationRow{"T", I::SET_ITERATOR},
       none,
       "Unique-value container.",
       false,
       {
           method("add(value: T): Boolean", I::SET_ADD),
           method("contains(value: T): Boolean", I::SET_CONTAINS),
           method("remove(value: T): Boolean", I::SET_REMOVE),
           method("size(): Integer", I::SIZE),
           method("isEmpty(): Boolean", I::IS_EMPTY),
       }},
      {"Stack",
       {"T"},
       Category::VALUE,
       S::STACK,
       ConstructorRow{"()", I::STACK_CONSTRUCT},
       none,
       false,
       IterationRow{"T", I::STACK_ITERATOR},
       none,
       "LIFO container with push, pop, and peek.",
       false,
       {
           method("push(value: T): Void", I::STACK_PUSH),
           method("pop(): T", I::STACK_POP),
           method("peek(): T", I::STACK_PEEK),
           method("size(): Integer", I::SIZE),
           method("isEmpty(): Boolean", I::IS_EMPTY),
       }},
      {"String",
       {},
       Category::VALUE,
       S::STRING,
       none,
       none,
       false,
       none,
       none,
       {},
       false,
       {
           method("byteSize(): Integer", I::STRING_BYTE_SIZE),
           method("codePointSize(): Integer", I::STRING_CODE_POINT_SIZE),
           method("graphemeSize(): Integer", I::STRING_GRAPHEME_SIZE),
           method("codePoints(): Array<CodePoint>", I::STRING_CODE_POINTS),
           method("graphemes(): Array<String>", I::STRING_GRAPHEMES),
           method("sliceCodePoints(start: Integer, end: Integer): String", I::STRING_SLICE_CODE_POINTS),
           method("split(separator: String): Array<String>", I::STRING_SPLIT),
           method("isEmpty(): Boolean", I::STRING_IS_EMPTY),
           field("isBlank: Boolean", I::STRING_IS_BLANK, std::nullopt,
                 "Reports whether the string is empty or contains only Unicode whitespace."),
           method("contains(value: String): Boolean", I::STRING_CONTAINS),
           method("startsWith(prefix: String): Boolean", I::STRING_STARTS_WITH),
           method("endsWith(suffix: String): Boolean", I::STRING_ENDS_WITH),
           method("sliceGraphemes(start: Integer, end: Integer): String", I::STRING_SLICE_GRAPHEMES),
           method("replace(target: String, replacement: String): String", I::STRING_REPLACE),
           method("replaceFirst(target: String, replacement: String): String", I::STRING_REPLACE_FIRST),
           method("trim(): String", I::STRING_TRIM),
           method("trimStart(): String", I::STRING_TRIM_START),
           method("trimEnd(): String", I::STRING_TRIM_END),
           method("toLowercase(): String", I::STRING_TO_LOWERCASE),
           method("toUppercase(): String", I::STRING_TO_UPPERCASE),
           method("equalsIgnoreCaseAscii(other: String): Boolean", I::STRING_EQUALS_IGNORE_CASE_ASCII),
           method("compareCodePoints(right: String): Integer", I::STRING_COMPARE_CODE_POINTS),
           method("compareTo(other: String): Integer", I::STRING_COMPARE_CODE_POINTS),
           method("normalizeNfc(): String", I::STRING_NORMALIZE_NFC),
           method("normalizeNfd(): String", I::STRING_NORMALIZE_NFD),
           method("normalizeNfkc(): String", I::STRING_NORMALIZE_NFKC),
           method("normalizeNfkd(): String", I::STRING_NORMALIZE_NFKD),
           method("isNormalizedNfc(): Boolean", I::STRING_IS_NORMALIZED_NFC),
           method("isNormalizedNfd(): Boolean", I::STRING_IS_NORMALIZED_NFD),
           method("isNormalizedNfkc(): Boolean", I::STRING_IS_NORMALIZED_NFKC),
           method("isNormalizedNfkd(): Boolean", I::STRING_IS_NORMALIZED_NFKD),
           method("toString(): String", I::TO_STRING),
       }},
      {"StringBuilder",
       {},
       Category::VALUE,
       S::STRING_BUILDER,
       ConstructorRow{"()", I::STRING_BUILDER_CONSTRUCT},
       none,
       false,
       none,
       none,
       "Mutable builder for efficient string concatenation.",
       false,
       {
           method("append(value: <error>): StringBuilder", I::BUILDER_APPEND),
           method("toString(): String", I::BUILDER_TO_STRING),
           method("size(): Integer", I::SIZE),
       }},
      {"Void", {}, Category::VOID, S::VOID, none, none, false, none, none, {}, false, {}},
  };
}

// What the names of one signature resolve to.
struct Scope {
  // A reference to the map local to buildTable, so a Scope must not outlive that call. The
  // transparent comparator std::less<> lets a string_view be looked up without making a
  // std::string.
  const std::map<std::string, Category, std::less<>>& categories;
  std::string_view owner;
  // Refers to the row's own vector; the names become "std.core.Map/K" and "std.core.Map/V" when
  // resolved for Map.
  const std::vector<std::string_view>& ownerParameters;
  std::string_view method;                         // empty outside a method
  // Filled by memberOf once the name list after the method name has been read. Until then a
  // method's own parameter, such as A in "annotation<A>(): A?", would not resolve.
  std::vector<std::string_view> methodParameters;  // the method's own
  // Changes only the identity given to the method's own parameters, not the order in which names
  // are resolved.
  bool typeMethod = false;
};

std::string identityOf(std::string_view simpleName) { return std::string(kPackage) + std::string(simpleName); }

// Exact, case-sensitive linear search; the lists hold at most a few names. An empty list gives
// false, which is how types and methods without type parameters fall through to the next rule.
bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  for (std::string_view each : names) {
    if (each == name) return true;
  }
  return false;
}

// Builds the declared form of a type parameter, which is not nullable. A use in a signature gets
// the same identity but may carry "?", and since AbiType equality compares nullable as well, the
// V? returned by Map's get does not equal Map's declared V.
AbiType typeParameterType(std::string identity, std::string_view name) {
  return AbiType(AbiType::Kind::TYPE_PARAMETER, std::move(identity), std::string(name), {}, Category::POLYMORPHIC,
                 false);
}

// The identity of a method's own type parameter. A type method is called on
// the type itself, so its parameters stand for the type's own ("std.core.List/T").
std::string methodParameterIdentity(const Scope& scope, std::string_view name) {
  // For "filled<T>(size: Integer, value: T): List<T>" T becomes "std.core.List/T", the same
  // identity as List's own T. The two are therefore equal as AbiType values, although T is also
  // listed as a parameter of the method.
  if (scope.typeMethod) return identityOf(scope.owner) + "/" + std::string(name);
  // The method name keeps parameters of different methods apart: the A of Class's annotation is
  // "std.core.Class/annotation/A", the A of Field's is "std.core.Field/annotation/A". It needs
  // scope.method to be set first.
  return identityOf(scope.owner) + "/" + std::string(scope.method) + "/" + std::string(name);
}

// Reads one piece of signature text from left to right and turns it into AbiType values. The
// cursor holds the position and the scope decides what a name means, so the calls must follow the
// order of the text. The caller ends with expectEnd, otherwise text left over after a complete
// type would go unnoticed.
class SignatureReader {
 public:
  // The scope is taken by value, so memberOf can fill in the method part for its own reader
  // without touching another one. The references inside it still point to the shared category map
  // and to the row.
  SignatureReader(std::string_view text, Scope scope) : cursor_(text, "builtin contract"), scope_(std::move(scope)) {}

  std::string_view identifier() { return cursor_.identifier(); }
  void expect(char c) { cursor_.expect(c); }
  void expectEnd() { cursor_.expectEnd(); }
  // "<A, B>" after a method name; none when absent.
  std::vector<std::string_view> typeParameterNames() { return cursor_.typeParameterNames(); }

  // "(name: Type, ...)"
  std::vector<Contracts::Parameter> parameters() {
    // The cursor handles the punctuation and hands over each name; the callback then reads the
    // type from the same cursor, which leaves it at the separator or the closing parenthesis. The
    // notation used in the table has no default values, so hasDefault is false for each parameter.
    std::vector<Contracts::Parameter> result;
    cursor_.parameterList([&](std::string_view name) { result.emplace_back(std::string(name), type(), false); });
    return result;
  }

  // Recursive descent over one type. For "List<Field<T, ?>>" the outer call reads List and calls
  // itself for Field, which calls itself for T and for "?". Each level then consumes its own
  // closing ">", so ">>" needs no special treatment.
  AbiType type() {
    constexpr std::string_view kError = "<error>";
    // Tested before an identifier is read, because the text starts with "<" and is not a name. It
    // stands for the parameter type of StringBuilder's append, whose category is DYNAMIC.
    if (cursor_.rest().starts_with(kError)) {
      cursor_.advance(kError.size());
      return AbiType(AbiType::Kind::ERROR, "<error>", "value", {}, Category::DYNAMIC, false);
    }
    // A "?" where a type should begin is the existential type; a "?" after a type is read further
    // down as nullable. In "Class<?>?" the first is the argument of Class and the second makes the
    // whole type nullable.
    if (cursor_.accept('?')) {
      return AbiType(AbiType::Kind::EXISTENTIAL, "std.core.existential", "?", {}, Category::POLYMORPHIC, false);
    }
    const std::string_view name = cursor_.identifier();
    std::vector<AbiType> arguments;
    // Entered only if "<" follows the name, and then at least one argument is required: "List<>"
    // would call type() at ">", where no type begins. The number of arguments is not compared with
    // the number of parameters the type declares.
    if (cursor_.accept('<')) {
      do {
        arguments.push_back(type());
      } while (cursor_.accept(','));
      cursor_.expect('>');
    }
    // Read after the argument list, so it applies to the complete type. In "A?" it marks the type
    // parameter itself as nullable.
    const bool nullable = cursor_.accept('?');
    return resolve(name, std::move(arguments), nullable);
  }

  // The const overload is for reading; memberOf uses the other one to add the method's name and
  // parameters in the middle of parsing, after the reader has been constructed.
  const Scope& scope() const noexcept { return scope_; }
  Scope& scope() noexcept { return scope_; }

 private:
  // Applies the resolution order. Type parameters come first, so a parameter hides a builtin type
  // of the same name: within Field, "Value" is "std.core.Field/Value", and within Function,
  // "Signature" is that type's parameter.
  AbiType resolve(std::string_view name, std::vector<AbiType> arguments, bool nullable) {
    // Remembered separately because the method's own parameter wins over the type's. The
    // difference shows in the identity, which contains the method name unless the method is a type
    // method.
    const bool ofMethod = contains(scope_.methodParameters, name);
    if (ofMethod || contains(scope_.ownerParameters, name)) {
      // Something like "T<Integer>" has no meaning here, and the arguments would otherwise be
      // dropped silently, since the result below is built with an empty list.
      if (!arguments.empty()) cursor_.fail("a type parameter takes no arguments");
      std::string identity =
          ofMethod ? methodParameterIdentity(scope_, name) : identityOf(scope_.owner) + "/" + std::string(name);
      return AbiType(AbiType::Kind::TYPE_PARAMETER, std::move(identity), std::string(name), {}, Category::POLYMORPHIC,
                     nullable);
    }
    // Void is also a row of the table, but the category lookup below would give it the kind
    // DECLARED. Handling it first yields the kind VOID, which matches the type definitionOf builds
    // for the Void row itself.
    if (name == "Void") {
      return AbiType(AbiType::Kind::VOID, identityOf(name), std::string(name), std::move(arguments), Category::VOID,
                     nullable);
    }
    const auto found = scope_.categories.find(name);
    // A misspelt name in a row ends here instead of producing a type that nothing defines. The
    // call must not return, because the next line reads found->second.
    if (found == scope_.categories.end()) cursor_.fail("unknown type " + std::string(name));
    // The category comes from the row of the named type, not from the row being read: a Class
    // member returning List<...> gets List's VALUE.
    return AbiType(AbiType::Kind::DECLARED, identityOf(name), std::string(name), std::move(arguments), found->second,
                   nullable);
  }

  SignatureCursor cursor_;
  Scope scope_;
};

// The conditional falls through to " method" for any kind other than TYPE_METHOD and FIELD. List's
// add thus gets "Vesk List method" and Pair's first gets "Vesk Pair field".
std::string defaultMemberDocumentation(std::string_view owner, SymbolKind kind) {
  const char* suffix = kind == SymbolKind::TYPE_METHOD ? " type_method"
                       : kind == SymbolKind::FIELD     ? " field"
                                                       : " method";
  return "Vesk " + std::string(owner) + suffix;
}

// Parses one member in the order of its text. For Map's "get(key: K): V?" it reads the name get,
// finds no type parameters, reads key with the type "std.core.Map/K", passes the colon and ends
// with "std.core.Map/V", nullable. The intrinsics are carried over from the row unchanged.
Contracts::MemberDefinition memberOf(const TypeRow& type, const MemberRow& row,
                                     const std::map<std::string, Category, std::less<>>& categories) {
  SignatureReader reader(row.signature, Scope{categories, type.name, type.typeParameters, {}, {}, false});
  const std::string_view name = reader.identifier();
  std::vector<Contracts::TypeParameter> typeParameters;
  std::vector<Contracts::Parameter> parameters;
  // A field such as "first: A" has neither type parameters nor a parameter list, so both vectors
  // stay empty and reading continues at the colon.
  if (row.kind != SymbolKind::FIELD) {
    Scope& scope = reader.scope();
    // The name and the type-method flag must be in the scope before the loop below and before any
    // type is read, because methodParameterIdentity uses both.
    scope.method = name;
    scope.typeMethod = row.kind == SymbolKind::TYPE_METHOD;
    // Must precede parameters() and the result type, which may use these names. It also moves the
    // cursor past "<A>" to the opening parenthesis.
    scope.methodParameters = reader.typeParameterNames();
    // Declares each of the method's own parameters with the same identity that resolve gives to
    // its uses, so declaration and use can be matched. No row states a bound or a default type,
    // hence the two empty optionals.
    for (std::string_view parameter : scope.methodParameters) {
      typeParameters.emplace_back(std::string(parameter),
                                  typeParameterType(methodParameterIdentity(scope, parameter), parameter), std::nullopt,
                                  std::nullopt);
    }
    parameters = reader.parameters();
  }
  reader.expect(':');
  AbiType result = reader.type();
  // Rejects text after the result type, for instance a stray character behind "V?", which would
  // otherwise be ignored.
  reader.expectEnd();
  // An empty text in the row selects the default; there is no way to give a member an
  // intentionally empty documentation.
  std::string documentation =
      row.documentation.empty() ? defaultMemberDocumentation(type.name, row.kind) : std::string(row.documentation);
  return Contracts::MemberDefinition(
      Contracts::Symbol(std::string(name), row.kind, std::move(result), std::move(typeParameters),
                        std::move(parameters), std::move(documentation)),
      row.intrinsic, row.writeIntrinsic);
}

// For row columns that hold exactly one type expression, such as "Pair<K, V>" or "Integer". The
// reader works on a copy of the scope, so one scope can be used for all columns of a row.
AbiType typeOf(const Scope& scope, std::string_view text) {
  SignatureReader reader(text, scope);
  AbiType type = reader.type();
  reader.expectEnd();
  return type;
}

// Turns one row into its finished contract. Everything is copied or parsed into owning values, so
// the result stays valid after the rows and the category map are gone. The categories must already
// cover every type the row mentions.
Contracts::TypeDefinition definitionOf(const TypeRow& row,
                                       const std::map<std::string, Category, std::less<>>& categories) {
  // Without a method name or method parameters, only the type's own parameters and the builtin
  // names resolve in the constructor, iteration and index columns. Members get a fresh scope in
  // memberOf.
  const Scope scope{categories, row.name, row.typeParameters, {}, {}, false};

  // The type's own type carries no arguments; its parameters are listed apart.
  const AbiType::Kind kind = row.category == Category::VOID ? AbiType::Kind::VOID : AbiType::Kind::DECLARED;
  AbiType self(kind, identityOf(row.name), std::string(row.name), {}, row.category, false);
  std::vector<Contracts::TypeParameter> typeParameters;
  for (std::string_view parameter : row.typeParameters) {
    // Uses the same "owner/name" form as resolve, so for Map the declared K and the K in "put(key:
    // K, value: V): Void" have equal types.
    typeParameters.emplace_back(std::string(parameter),
                                typeParameterType(identityOf(row.name) + "/" + std::string(parameter), parameter),
                                std::nullopt, std::nullopt);
  }
  std::string documentation =
      row.documentation.empty() ? std::string(kDefaultTypeDocumentation) : std::string(row.documentation);
  Contracts::Symbol symbol(std::string(row.name), SymbolKind::TYPE, std::move(self), std::move(typeParameters), {},
                           std::move(documentation));

  std::optional<Contracts::ConstructorCapability> constructor;
  // An empty row leaves the capability empty, which says the type has no constructor; a row with
  // "()" gives a capability with zero parameters. The two cases must stay distinct.
  if (row.constructor) {
    SignatureReader reader(row.constructor->parameters, scope);
    std::vector<Contracts::Parameter> parameters = reader.parameters();
    reader.expectEnd();
    constructor.emplace(std::move(parameters), row.constructor->intrinsic);
  }
  std::optional<Contracts::IterableCapability> iterable;
  if (row.iteration) iterable.emplace(typeOf(scope, row.iteration->elementType), row.iteration->intrinsic);
  std::optional<Contracts::IndexCapability> index;
  if (row.index) {
    // For Map the key resolves to "std.core.Map/K" and the result to "std.core.Map/V", not
    // nullable, whereas its get method returns V?.
    index.emplace(row.index->kind, typeOf(scope, row.index->keyType), typeOf(scope, row.index->resultType),
                  row.index->read, row.index->write);
  }

  std::vector<Contracts::MemberDefinition> members;
  std::vector<Contracts::MemberDefinition> typeMembers;
  // Sends type methods to typeMembers and both instance methods and fields to members. List's
  // filled is therefore found only in typeMembers, although its row stands among the instance
  // methods.
  for (const MemberRow& member : row.members) {
    (member.kind == SymbolKind::TYPE_METHOD ? typeMembers : members).push_back(memberOf(row, member, categories));
  }
  return Contracts::TypeDefinition(std::move(symbol), row.shape, std::move(constructor), row.collectionLiteral,
                                   row.defaultCollectionLiteral, std::move(iterable), std::move(index),
                                   std::move(members), std::move(typeMembers), row.hidden);
}

// Works in two passes. The first records the category of every type, the second parses the
// signatures; with a single pass, Class could not refer to List, whose row comes later.
std::map<std::string, Contracts::TypeDefinition, std::less<>> buildTable() {
  const std::vector<TypeRow> rows = typeRows();
  std::map<std::string, Category, std::less<>> categories;
  for (const TypeRow& row : rows) categories.emplace(std::string(row.name), row.category);
  // Keyed by simple name and ordered by it, so the order of the rows doesn't affect lookup. For a
  // repeated name emplace would keep the first row and ignore the later one.
  std::map<std::string, Contracts::TypeDefinition, std::less<>> table;
  for (const TypeRow& row : rows) table.emplace(std::string(row.name), definitionOf(row, categories));
  return table;
}

const std::map<std::string, Contracts::TypeDefinition, std::less<>>& table() {
  // A function-local static is initialised once, even when several threads arrive together; the
  // others wait until it is complete. After that the map is const, so reads need no lock. If
  // buildTable left by an exception, the next call would try again.
  static const auto instance = buildTable();
  return instance;
}

}  // namespace

// The first call, whatever name it asks for, builds the whole table and so parses every signature.
// An error in any row therefore shows up at that moment, not only when its own type is requested.
const BuiltinContracts::TypeDefinition* BuiltinContracts::type(std::string_view name) {
  const auto& types = table();
  const auto found = types.find(name);
  // Points into the map itself. Its entries are neither moved nor removed, so repeated calls with
  // the same name return the same pointer; the table keeps ownership and the caller must not
  // delete it.
  return found == types.end() ? nullptr : &found->second;
}

}  // namespace vesk::core::abi
