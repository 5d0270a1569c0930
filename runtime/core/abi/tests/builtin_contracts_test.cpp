/*
 * Pins the table of builtin type contracts that guest code is checked against: lookup, shapes,
 * categories, capabilities, members, documentation and text forms. Two helpers fetch a type row or
 * a member by name and throw when it is absent, so the tests can use the result without null
 * checks. Several tests walk one shared list of type names and gather those with some property
 * into a set, so an unexpected extra fails as surely as a missing one. The others compare single
 * rows with types built by hand.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/abi/builtin_contracts.hpp"

namespace vesk::core::abi {
namespace {

using Contracts = BuiltinContracts;
using Kind = AbiType::Kind;
using Category = AbiType::Category;

// The walks below see only the types listed here. A builtin type added to the contracts needs an
// entry here too, and then the counts and sets in the tests change with it.
const std::vector<std::string> kTypeNames = {
    "__JarBindingToken",
    "Any",
    "Array",
    "Boolean",
    "Class",
    "CodePoint",
    "Constructor",
    "Deque",
    "Double",
    "Field",
    "FieldContext",
    "FieldHandle",
    "FieldIdentity",
    "Float",
    "Function",
    "FunctionCompletion",
    "FunctionContext",
    "FunctionInvocation",
    "Integer",
    "List",
    "Long",
    "Map",
    "NativeIterator",
    "Number",
    "Pair",
    "Parameter",
    "ParameterContext",
    "Queue",
    "Range",
    "Set",
    "Stack",
    "String",
    "StringBuilder",
    "Void",
};

// An exception carries the missing name into the test report, where dereferencing a null row would
// crash the whole test program.
const Contracts::TypeDefinition& row(std::string_view name) {
  const Contracts::TypeDefinition* type = Contracts::type(name);
  if (!type) throw std::runtime_error("no builtin contract for " + std::string(name));
  return *type;
}

// Searches the instance members before the type members and returns the first match. A name
// present in both lists would therefore yield the instance member, and of several members sharing
// a name only the first is reachable through this helper.
const Contracts::MemberDefinition& member(std::string_view type, std::string_view name) {
  for (const auto& each : row(type).members()) {
    if (each.symbol().name() == name) return each;
  }
  for (const auto& each : row(type).typeMembers()) {
    if (each.symbol().name() == name) return each;
  }
  throw std::runtime_error("no member " + std::string(name) + " of " + std::string(type));
}

TEST(BuiltinContracts, LooksUpExactSimpleNamesOnly) {
  ASSERT_EQ(kTypeNames.size(), 34u);
  for (const std::string& name : kTypeNames) {
    const Contracts::TypeDefinition* type = Contracts::type(name);
    ASSERT_NE(type, nullptr) << name;
    EXPECT_EQ(type->symbol().name(), name);
    EXPECT_EQ(type->symbol().kind(), Contracts::SymbolKind::TYPE);
    EXPECT_EQ(type->symbol().type().identity(), "std.core." + name);
    // The type itself carries no arguments even when it is generic. Its type parameters hang on
    // the symbol instead, as the Class row shows with its single T.
    EXPECT_TRUE(type->symbol().type().arguments().empty()) << name;
    EXPECT_TRUE(type->symbol().parameters().empty()) << name;
    // Compares addresses, not contents: a second lookup must return the very same row.
    EXPECT_EQ(Contracts::type(name), type);  // one constant table
  }
  // Near misses that a lenient lookup might accept: wrong case, a qualified name and a trailing
  // space.
  for (const char* name : {"class", "std.core.Class", "", "Class ", "Object"}) {
    EXPECT_EQ(Contracts::type(name), nullptr) << name;
  }
}

TEST(BuiltinContracts, ClassRow) {
  const auto& type = row("Class");
  EXPECT_EQ(type.symbol().type().identity(), "std.core.Class");
  EXPECT_EQ(type.symbol().type().kind(), Kind::DECLARED);
  EXPECT_EQ(type.symbol().type().category(), Category::VALUE);
  ASSERT_EQ(type.symbol().typeParameters().size(), 1u);
  const auto& parameter = type.symbol().typeParameters()[0];
  EXPECT_EQ(parameter.name(), "T");
  // The identity is prefixed with the owning type, so this T differs from the T of Array, which is
  // "std.core.Array/T". The last argument is the nullable flag.
  EXPECT_EQ(parameter.type(), AbiType(Kind::TYPE_PARAMETER, "std.core.Class/T", "T", {}, Category::POLYMORPHIC, false));
  // The disjunction is false only if both are absent, so one check covers the bound and the
  // default.
  EXPECT_FALSE(parameter.upperBound() || parameter.defaultType());
  EXPECT_EQ(type.runtimeShape(), RuntimeShape::CLASS);
  EXPECT_EQ(type.symbol().documentation(), "Vesk built-in.");
}

TEST(BuiltinContracts, HiddenTypesAndCollectionLiterals) {
  std::set<std::string> hidden, literal, defaultLiteral;
  for (const std::string& name : kTypeNames) {
    const auto& type = row(name);
    if (type.hidden()) hidden.insert(name);
    if (type.collectionLiteral()) literal.insert(name);
    if (type.defaultCollectionLiteral()) defaultLiteral.insert(name);
  }
  EXPECT_EQ(hidden, (std::set<std::string>{"NativeIterator", "__JarBindingToken"}));
  EXPECT_EQ(literal, (std::set<std::string>{"Array", "List"}));
  // The default literal type is one of the two literal types: Array is in both sets, List only in
  // the wider one.
  EXPECT_EQ(defaultLiteral, (std::set<std::string>{"Array"}));
  EXPECT_EQ(row("Array").collectionLiteral(), IntrinsicId::ARRAY_CONSTRUCT);
  EXPECT_EQ(row("List").collectionLiteral(), IntrinsicId::LIST_CONSTRUCT);
  EXPECT_EQ(row("__JarBindingToken").symbol().documentation(), "Unconstructible Java binding identity token.");
}

TEST(BuiltinContracts, ShapesAndCategories) {
  // Every type has a shape of its own but the two pairs that share ANY and OPAQUE_VALUE.
  std::map<RuntimeShape, std::set<std::string>> byShape;
  for (const std::string& name : kTypeNames) byShape[row(name).runtimeShape()].insert(name);
  // 34 types with two shapes used twice leave 32 distinct shapes, one fewer than the 33 that
  // exist. The size has to be read before the bracket lookups below, because operator[] inserts an
  // empty entry for a missing key.
  EXPECT_EQ(byShape.size(), 32u);  // all shapes but OPAQUE_RESOURCE
  EXPECT_EQ(byShape.count(RuntimeShape::OPAQUE_RESOURCE), 0u);
  EXPECT_EQ(byShape[RuntimeShape::ANY], (std::set<std::string>{"Any", "__JarBindingToken"}));
  EXPECT_EQ(byShape[RuntimeShape::OPAQUE_VALUE], (std::set<std::string>{"FieldHandle", "FieldIdentity"}));
  EXPECT_EQ(byShape[RuntimeShape::STRING_BUILDER], (std::set<std::string>{"StringBuilder"}));

  // Only these two categories are collected. The other 24 types may have any other category as far
  // as these sets go, and of those only Void is checked further down.
  std::set<std::string> polymorphic, identity;
  for (const std::string& name : kTypeNames) {
    const Category category = row(name).symbol().type().category();
    if (category == Category::POLYMORPHIC) polymorphic.insert(name);
    if (category == Category::IDENTITY) identity.insert(name);
  }
  EXPECT_EQ(polymorphic, (std::set<std::string>{"Any", "Number"}));
  EXPECT_EQ(identity,
            (std::set<std::string>{"__JarBindingToken", "FieldContext", "Function", "FunctionCompletion",
                                   "FunctionContext", "FunctionInvocation", "NativeIterator", "ParameterContext"}));
  const AbiType& voidType = row("Void").symbol().type();
  EXPECT_EQ(voidType.kind(), Kind::VOID);
  EXPECT_EQ(voidType.category(), Category::VOID);
}

TEST(BuiltinContracts, IterationAndIndex) {
  const auto& map = row("Map");
  // Both capabilities are dereferenced below, so the test has to stop here if either is absent.
  ASSERT_TRUE(map.iterable() && map.index());
  const AbiType k(Kind::TYPE_PARAMETER, "std.core.Map/K", "K", {}, Category::POLYMORPHIC, false);
  const AbiType v(Kind::TYPE_PARAMETER, "std.core.Map/V", "V", {}, Category::POLYMORPHIC, false);
  // Iterating a map yields Pair filled with the map's own K and V, not with the parameters that
  // Pair declares for itself.
  EXPECT_EQ(map.iterable()->elementType(),
            AbiType(Kind::DECLARED, "std.core.Pair", "Pair", {k, v}, Category::VALUE, false));
  EXPECT_EQ(map.iterable()->intrinsic(), IntrinsicId::MAP_ITERATOR);
  // Compares the whole capability at once: kind, key type, result type, read and write operation.
  // The result is the non-nullable V, whereas the map's get method is nullable.
  EXPECT_EQ(*map.index(), Contracts::IndexCapability(Contracts::IndexKind::VALUE, k, v, IntrinsicId::MAP_INDEX_READ,
                                                     IntrinsicId::MAP_INDEX_WRITE));

  const AbiType integer(Kind::DECLARED, "std.core.Integer", "Integer", {}, Category::VALUE, false);
  const struct {
    const char* type;
    IntrinsicId read, write;
  } positional[] = {{"Array", IntrinsicId::ARRAY_INDEX_READ, IntrinsicId::ARRAY_INDEX_WRITE},
                    {"List", IntrinsicId::LIST_INDEX_READ, IntrinsicId::LIST_INDEX_WRITE}};
  for (const auto& p : positional) {
    const auto& index = row(p.type).index();
    ASSERT_TRUE(index) << p.type;
    EXPECT_EQ(index->kind(), Contracts::IndexKind::INTEGER);
    EXPECT_EQ(index->keyType(), integer);
    // Indexing gives the collection's own element parameter, for example "std.core.List/T" for
    // List.
    EXPECT_EQ(index->resultType().identity(), std::string("std.core.") + p.type + "/T");
    EXPECT_EQ(index->readIntrinsic(), p.read);
    EXPECT_EQ(index->writeIntrinsic(), p.write);
  }
  // A range has a fixed element type, while a map's element type depends on its type parameters.
  EXPECT_EQ(row("Range").iterable()->elementType(), integer);

  std::set<std::string> indexable;
  for (const std::string& name : kTypeNames) {
    if (row(name).index()) indexable.insert(name);
  }
  // Positional access is limited to Array and List, and access by key to Map. Giving another
  // collection an index means extending this set.
  EXPECT_EQ(indexable, (std::set<std::string>{"Array", "List", "Map"}));
}

TEST(BuiltinContracts, Constructors) {
  const AbiType integer(Kind::DECLARED, "std.core.Integer", "Integer", {}, Category::VALUE, false);
  // Compares parameter names, types and order together with the operation, so swapping start and
  // end fails.
  EXPECT_EQ(row("Range").constructor(), Contracts::ConstructorCapability({Contracts::Parameter("start", integer, false),
                                                                          Contracts::Parameter("end", integer, false)},
                                                                         IntrinsicId::RANGE_CONSTRUCT));
  const auto& pair = row("Pair").constructor();
  ASSERT_TRUE(pair);
  // Guards the two subscripts that follow, which are unchecked on a vector.
  ASSERT_EQ(pair->parameters().size(), 2u);
  EXPECT_EQ(pair->parameters()[0].name(), "first");
  // Each constructor argument has a type parameter of its own; the second one is B.
  EXPECT_EQ(pair->parameters()[1].type().identity(), "std.core.Pair/B");
  EXPECT_EQ(row("StringBuilder").constructor()->intrinsic(), IntrinsicId::STRING_BUILDER_CONSTRUCT);
  EXPECT_TRUE(row("StringBuilder").constructor()->parameters().empty());
  // A type without a constructor capability reports an empty one, which differs from
  // StringBuilder's constructor that takes no parameters.
  EXPECT_FALSE(row("String").constructor());
}

TEST(BuiltinContracts, NullableResults) {
  EXPECT_TRUE(member("Map", "get").symbol().type().nullable());
  EXPECT_FALSE(member("Map", "containsKey").symbol().type().nullable());
  for (const char* type : {"Class", "Field", "Function", "Parameter"}) {
    const AbiType& result = member(type, "annotation").symbol().type();
    EXPECT_TRUE(result.nullable()) << type;
    // A parameter declared by a method has the method name in its identity, so for Field this
    // reads "std.core.Field/annotation/A". The four annotation methods thus have four distinct
    // parameters, all called A.
    EXPECT_EQ(result.identity(), std::string("std.core.") + type + "/annotation/A");
  }
  // The wildcard "?" has one fixed identity with no owner in it, unlike a type parameter. In the
  // owner result below, the nullable flag belongs to the outer Class and not to its argument.
  const AbiType existential(Kind::EXISTENTIAL, "std.core.existential", "?", {}, Category::POLYMORPHIC, false);
  EXPECT_EQ(member("Function", "owner").symbol().type(),
            AbiType(Kind::DECLARED, "std.core.Class", "Class", {existential}, Category::VALUE, true));
}

TEST(BuiltinContracts, MethodTypeParametersAndNestedArguments) {
  const auto& hasAnnotation = member("Field", "hasAnnotation").symbol();
  ASSERT_EQ(hasAnnotation.typeParameters().size(), 1u);
  const AbiType a(Kind::TYPE_PARAMETER, "std.core.Field/hasAnnotation/A", "A", {}, Category::POLYMORPHIC, false);
  EXPECT_EQ(hasAnnotation.typeParameters()[0].type(), a);
  ASSERT_EQ(hasAnnotation.parameters().size(), 1u);
  // The argument is Class applied to the same A that the method declares, which ties the class
  // passed in to that parameter.
  EXPECT_EQ(hasAnnotation.parameters()[0].type(),
            AbiType(Kind::DECLARED, "std.core.Class", "Class", {a}, Category::VALUE, false));

  // fields(): List<Field<T, ?>>, and a Function argument has its own category.
  const AbiType& fields = member("Class", "fields").symbol().type();
  ASSERT_EQ(fields.arguments().size(), 1u);
  const AbiType& fieldType = fields.arguments()[0];
  // Guards the subscripts below: the first argument is the reflected class's own T, the second a
  // wildcard.
  ASSERT_EQ(fieldType.arguments().size(), 2u);
  EXPECT_EQ(fieldType.arguments()[0].identity(), "std.core.Class/T");
  EXPECT_EQ(fieldType.arguments()[1].kind(), Kind::EXISTENTIAL);
  EXPECT_EQ(member("Class", "functions").symbol().type().arguments()[0].category(), Category::IDENTITY);

  // The type methods filled<T> carry the type's own parameter and sit in typeMembers.
  for (const char* type : {"Array", "List"}) {
    const auto& definition = row(type);
    ASSERT_EQ(definition.typeMembers().size(), 1u) << type;
    const auto& filled = definition.typeMembers()[0];
    EXPECT_EQ(filled.symbol().kind(), Contracts::SymbolKind::TYPE_METHOD);
    // The identity is "std.core.Array/T" and not "std.core.Array/filled/T", the form that a
    // parameter declared by the method itself would have.
    EXPECT_EQ(filled.symbol().typeParameters()[0].type().identity(), std::string("std.core.") + type + "/T");
    EXPECT_EQ(filled.symbol().parameters()[1].type().identity(), std::string("std.core.") + type + "/T");
    // Without a text of its own, a member is documented as "Vesk", the type name and the symbol
    // kind in lower case, here "type_method".
    EXPECT_EQ(filled.symbol().documentation(), std::string("Vesk ") + type + " type_method");
    // The member helper looks through the instance members first, so a duplicate there would hide
    // the type method from the other tests.
    for (const auto& each : definition.members()) EXPECT_NE(each.symbol().name(), "filled");
  }

  // The parameter of append has no ordinary guest type. It is expected as an ERROR type whose name
  // is the parameter's name and whose category is DYNAMIC.
  const auto& append = member("StringBuilder", "append").symbol();
  EXPECT_EQ(
      append.parameters()[0],
      Contracts::Parameter("value", AbiType(Kind::ERROR, "<error>", "value", {}, Category::DYNAMIC, false), false));
  EXPECT_EQ(member("Deque", "addFirst").symbol().type().kind(), Kind::VOID);
}

TEST(BuiltinContracts, FieldsAndDocumentation) {
  const auto& first = member("Pair", "first");
  EXPECT_EQ(first.symbol().kind(), Contracts::SymbolKind::FIELD);
  // For a field, the plain intrinsic is the read operation, and the write operation is separate
  // and optional. Both fields of Pair can be written, while isBlank on String has no write
  // operation.
  EXPECT_EQ(first.intrinsic(), IntrinsicId::PAIR_FIRST_READ);
  EXPECT_EQ(first.writeIntrinsic(), IntrinsicId::PAIR_FIRST_WRITE);
  EXPECT_EQ(first.symbol().documentation(), "Vesk Pair field");
  EXPECT_TRUE(first.symbol().parameters().empty());

  const auto& blank = member("String", "isBlank");
  EXPECT_EQ(blank.symbol().kind(), Contracts::SymbolKind::FIELD);
  EXPECT_FALSE(blank.writeIntrinsic());
  EXPECT_EQ(blank.symbol().documentation(), "Reports whether the string is empty or contains only Unicode whitespace.");
  // Pins the position as well as the name: inserting or removing a member ahead of the ninth one
  // breaks this line.
  EXPECT_EQ(row("String").members()[8].symbol().name(), "isBlank");  // in list order

  // The first entry has the generated text, the other three have wording of their own.
  const std::pair<const Contracts::MemberDefinition*, const char*> documented[] = {
      {&member("List", "add"), "Vesk List method"},
      {&member("Class", "isValue"), "Whether the reflected type has value semantics."},
      {&member("FieldHandle", "write"), "Typed field handle operation."},
      {&member("Function", "snapshot"), "Captures the currently callable revision and its metadata."},
  };
  for (const auto& [definition, text] : documented) EXPECT_EQ(definition->symbol().documentation(), text);
  EXPECT_EQ(row("Range").symbol().documentation(), "end-exclusive integer range.");
}

TEST(BuiltinContracts, SharedIntrinsics) {
  for (const std::string& name : kTypeNames) {
    for (const auto& each : row(name).members()) {
      const std::string& method = each.symbol().name();
      // Stays empty for every other method name, and those members are skipped. The names excluded
      // in the conditions have operations of their own, which are checked after the loop.
      std::optional<IntrinsicId> expected;
      if (method == "size") expected = IntrinsicId::SIZE;
      if (method == "toString" && name != "StringBuilder") expected = IntrinsicId::TO_STRING;
      if (method == "isEmpty" && name != "String") expected = IntrinsicId::IS_EMPTY;
      if (expected) {
        EXPECT_EQ(each.intrinsic(), *expected) << name << "." << method;
      }
    }
  }
  EXPECT_EQ(member("String", "isEmpty").intrinsic(), IntrinsicId::STRING_IS_EMPTY);
  EXPECT_EQ(member("StringBuilder", "toString").intrinsic(), IntrinsicId::BUILDER_TO_STRING);
  // Two guest names lead to the same operation, so a change to its behaviour affects both.
  EXPECT_EQ(member("String", "compareTo").intrinsic(), IntrinsicId::STRING_COMPARE_CODE_POINTS);
  EXPECT_EQ(member("String", "compareCodePoints").intrinsic(), IntrinsicId::STRING_COMPARE_CODE_POINTS);
  // Counts instance members only, with fields such as isBlank included and type methods left out.
  EXPECT_EQ(row("String").members().size(), 32u);
  // These types offer no members at all, so not even toString is available through Any.
  for (const char* type : {"__JarBindingToken", "Any", "FieldIdentity", "NativeIterator", "Void"}) {
    EXPECT_TRUE(row(type).members().empty() && row(type).typeMembers().empty()) << type;
  }
}

TEST(BuiltinContracts, TextForms) {
  // Nested types print in the same form inside the arguments list, each with its own flag: the
  // outer Class is nullable, the wildcard inside it is not.
  EXPECT_EQ(member("Function", "owner").symbol().type().toString(),
            "AbiType[kind=DECLARED, identity=std.core.Class, name=Class, arguments=[AbiType[kind=EXISTENTIAL, "
            "identity=std.core.existential, name=?, arguments=[], category=POLYMORPHIC, nullable=false]], "
            "category=VALUE, nullable=true]");
  // An absent optional prints as "Optional.empty" and operations print by constant name, so
  // renaming a constant changes this text.
  EXPECT_EQ(member("Range", "size").toString(),
            "MemberDefinition[symbol=Symbol[name=size, kind=METHOD, type=AbiType[kind=DECLARED, "
            "identity=std.core.Integer, name=Integer, arguments=[], category=VALUE, nullable=false], "
            "typeParameters=[], parameters=[], documentation=Vesk Range method], intrinsic=SIZE, "
            "writeIntrinsic=Optional.empty]");
  // The enumerator has a trailing underscore because NULL is a standard macro, but the printed
  // name leaves it out.
  EXPECT_EQ(enumName(Kind::NULL_), "NULL");
  const std::string range = row("Range").toString();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text has this prefix. The message prints the whole text on failure.
  EXPECT_EQ(range.rfind("TypeDefinition[symbol=Symbol[name=Range, kind=TYPE, ", 0), 0u) << range;
  // The full row is long, so only selected pieces are compared. A present optional wraps its value
  // in "Optional[...]", unlike the empty one in the last check.
  EXPECT_NE(
      range.find("runtimeShape=RANGE, constructor=Optional[ConstructorCapability[parameters=[Parameter[name=start"),
      std::string::npos);
  EXPECT_NE(range.find("collectionLiteral=Optional.empty, defaultCollectionLiteral=false"), std::string::npos);
}

}  // namespace
}  // namespace vesk::core::abi
