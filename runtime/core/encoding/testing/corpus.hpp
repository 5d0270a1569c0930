/*
 * Builds random definition trees top down from one seeded engine. group() fixes the member count,
 * grows each member by recursive descent through types, expressions, patterns and statements, then
 * puts its lists in order and numbers it; depth counters passed down the calls end the recursion.
 * References are drawn from the group's own member range or from the externals given at
 * construction, whatever kind of definition they land on, so the trees exercise encoding and
 * decoding and are not meant to run. The builders record short kind names as they go, and kinds()
 * can be held against allCorpusKinds() to see what a run covered. Engine and recorded names carry
 * over between groups, so a group depends on the calls made before it as well as on the seed.
 */
#pragma once
// A generated corpus of definition groups: every definition kind, type kind,
// expression, statement, collection element, pattern and literal kind that
// has a canonical production, in random combinations drawn from a seeded
// generator, so each seed always gives the same groups. The definitions are
// valid for the model's constructors, have their sorted lists in canonical
// order and are numbered, so they are exactly what a decoder must give back.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/encoding/canonical_order.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/local.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::encoding::testing {

// Which kinds a corpus has produced, by a short name ("expression:CALL").
using KindSet = std::set<std::string>;

// One instance is one stream of draws. Changing the number of draws in any builder shifts the
// values that all later builders see, so the same seed then gives a different corpus.
class CorpusGenerator {
 public:
  // `externals` are the groups (and their sizes) external references may name.
  CorpusGenerator(std::uint64_t seed, std::vector<std::pair<ids::DefinitionGroupId, std::int32_t>> externals = {})
      : random_(seed), externals_(std::move(externals)) {}

  // Scales the trees: bodies hold about `statements` top-level statements.
  void setBodySize(int statements) { bodyStatements_ = statements; }
  // Bounds expressions, collection elements and statements only. Types stop growing at depth 3 and
  // patterns at depth 2, whatever is set here. With 0 every expression is a leaf and every
  // statement is one of the three simple kinds.
  void setMaxDepth(int depth) { maxDepth_ = depth; }

  // Accumulates over every group made so far and is never cleared, so coverage is judged over a
  // whole run and not for one group.
  const KindSet& kinds() const noexcept { return kinds_; }

  // One group of 1 to `maxMembers` definitions, canonical and numbered.
  std::vector<ir::CoreDefinitionPtr> group(int maxMembers = 4) {
    // Must be set before the first definition is drawn, because reference() and selfType() choose
    // members below groupSize_. With maxMembers 4, pick gives 0 to 3 and the group has 1 to 4
    // members. maxMembers must be at least 1.
    groupSize_ = 1 + pick(maxMembers);
    std::vector<ir::CoreDefinitionPtr> out;
    // The lists are reordered first and the nodes numbered second, so that the numbers are given
    // to the final order. Numbering first would leave numbers that follow the order of the draws.
    for (int k = 0; k < groupSize_; ++k) out.push_back(ir::numberDefinition(withCanonicalLists(definition())));
    return out;
  }

  // Three of the eight outcomes give a callable, the only kind with a body, and the other five
  // kinds get one each. Called directly, this returns the definition as drawn, with neither the
  // list order nor the numbering that group() adds, and member references use the size of the last
  // group, or 1 before any.
  ir::CoreDefinitionPtr definition() {
    switch (pick(8)) {
      case 0:
      case 1:
      case 2: return callable();
      case 3: return aggregate();
      case 4: return enumeration();
      case 5: return interface();
      case 6: return methodSignature();
      default: return builtinConformance();
    }
  }

  ir::CoreTypePtr type(int depth = 0) {
    // From depth 3 on only choices 0 to 2 remain: a builtin type, which then takes no arguments, a
    // type parameter or a special type. None of them recurses, so every type ends there. Above
    // that, builtin types take choice 0 and 7 to 9, four draws in ten.
    const int choice = depth >= 3 ? pick(3) : pick(10);
    switch (choice) {
      case 0: return builtinType(depth);
      case 1: return parameter();
      case 2: return special();
      case 3:
      case 4: return userType(depth);
      case 5: return functionType(depth);
      case 6: return referenceType(depth);
      default: return builtinType(depth);
    }
  }

 private:
  using E = ir::CoreExpression;
  using S = ir::CoreStatement;

  // Gives 0 to bound - 1. The bound must be positive, since 0 would divide by zero. A plain
  // remainder is used because the mapping of std::uniform_int_distribution differs between
  // standard libraries, while the output sequence of std::mt19937_64 is fixed by the C++ standard;
  // the slight bias of the remainder does not matter here.
  int pick(int bound) { return static_cast<int>(random_() % static_cast<std::uint64_t>(bound)); }
  bool coin() { return pick(2) == 0; }
  // Recording a kind again changes nothing. The text must match the entry in allCorpusKinds()
  // letter for letter.
  void saw(const std::string& kind) { kinds_.insert(kind); }

  std::string name() {
    // The names are not all identifiers: one holds a space, one has characters of three bytes each
    // in UTF-8 and one an emoji of four, so lengths counted in characters and in bytes differ. The
    // bound of pick below must follow the size of this array.
    static const char* const names[] = {"value", "count", "next", "\u540d\u5b57", "emoji\U0001F600", "a b", "x"};
    return names[pick(7)];
  }

  ir::CoreNullability nullability() { return coin() ? ir::CoreNullability::NON_NULL : ir::CoreNullability::NULLABLE; }
  ir::CoreValueCategory category() {
    static const ir::CoreValueCategory categories[] = {ir::CoreValueCategory::VALUE, ir::CoreValueCategory::IDENTITY,
                                                       ir::CoreValueCategory::POLYMORPHIC};
    return categories[pick(3)];
  }
  // Any intrinsic at all, without matching it to the arguments or types placed beside it. Builders
  // that need a particular one, such as iteration() and the index expression, name it themselves.
  abi::IntrinsicId intrinsic() { return abi::kAllIntrinsicIds[static_cast<std::size_t>(pick(abi::kIntrinsicIdCount))]; }

  ids::DefinitionReferencePtr reference() {
    // Without externals the coin is not tossed, so the same seed gives different groups with and
    // without them, and "reference:EXTERNAL" is never recorded. With them, about half of all
    // references leave the group.
    if (!externals_.empty() && coin()) {
      const auto& [group, size] = externals_[static_cast<std::size_t>(pick(static_cast<int>(externals_.size())))];
      saw("reference:EXTERNAL");
      // The stored size is the number of members of that group: for size 3 the reference names
      // member 0, 1 or 2. A size of 0 would break the precondition of pick.
      return ids::DefinitionReference::External::of(ids::DefinitionId(group, pick(size)));
    }
    saw("reference:RECURSIVE_MEMBER");
    // Any member may be drawn, including the one being built, so groups can refer to themselves
    // and to members that do not exist yet. Only the index is stored, which is why no order of
    // construction is needed.
    return ids::DefinitionReference::RecursiveMember::of(pick(groupSize_));
  }

  ir::CoreTypePtr builtinType(int depth) {
    static const char* const ids[] = {"std.core.String", "std.core.Integer", "std.core.List", "std.core.Map",
                                      "std.core.CodePoint"};
    std::vector<ir::CoreTypePtr> arguments;
    // type() still comes here at depth 3, so this is where the arguments have to stop. The count
    // is not matched to the type: a string type may well get two arguments.
    const int count = depth >= 3 ? 0 : pick(3);
    for (int k = 0; k < count; ++k) arguments.push_back(type(depth + 1));
    saw("type:DECLARED_BUILTIN");
    return std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(ids[pick(5)])),
        std::move(arguments), category(), nullability());
  }

  ir::CoreTypePtr userType(int depth) {
    std::vector<ir::CoreTypePtr> arguments;
    const int count = depth >= 3 ? 0 : pick(2);
    for (int k = 0; k < count; ++k) arguments.push_back(type(depth + 1));
    saw("type:DECLARED_USER");
    return std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::User>(reference()), std::move(arguments), category(),
        nullability());
  }

  ir::CoreTypePtr functionType(int depth) {
    std::vector<ir::CoreTypePtr> parameters;
    // Needs no depth check of its own, because type() calls it only below depth 3 and each part is
    // drawn one level deeper.
    const int count = pick(3);
    for (int k = 0; k < count; ++k) parameters.push_back(type(depth + 1));
    saw("type:FUNCTION");
    return std::make_shared<const ir::CoreType::Function>(type(depth + 1), std::move(parameters), nullability());
  }

  ir::CoreTypePtr referenceType(int depth) {
    saw("type:REFERENCE");
    // The target must be neither a reference nor nullable.
    auto target = std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::Builtin>(ids::BuiltinTypeId("std.core.Integer")),
        std::vector<ir::CoreTypePtr>{}, ir::CoreValueCategory::VALUE, ir::CoreNullability::NON_NULL);
    // From depth 2 on the coin is skipped and the target is always the integer type. The parameter
    // is made through parameterType() and not parameter(), which could draw a nullable one.
    return std::make_shared<const ir::CoreType::Reference>(
        depth < 2 && coin() ? parameterType(pick(3), ir::CoreNullability::NON_NULL) : ir::CoreTypePtr(target));
  }

  static ir::CoreTypePtr parameterType(int index, ir::CoreNullability nullability) {
    return std::make_shared<const ir::CoreType::Parameter>(index, nullability);
  }

  ir::CoreTypePtr parameter() {
    saw("type:PARAMETER");
    return parameterType(pick(4), nullability());
  }

  ir::CoreTypePtr special() {
    const auto kind = ir::CoreType::kSpecialKinds[static_cast<std::size_t>(pick(4))];
    // The recorded name takes its ending from enumName, so the four "type:SPECIAL_" entries of
    // allCorpusKinds() depend on the spelling used there.
    saw(std::string("type:SPECIAL_") + std::string(enumName(kind)));
    return std::make_shared<const ir::CoreType::Special>(kind);
  }

  ir::CoreRuntimeType runtimeType() {
    std::vector<ir::CoreTypeCapture> captures;
    // The parameter indexes of the captures rise strictly: the first is 0 or 1 and each next one
    // is 1 or 2 higher. Starting at 1 with a step of 2 gives 1 and 3. Drawing each index freely
    // could repeat one or put them out of order.
    int parameterIndex = pick(2);
    const int count = pick(3);
    for (int k = 0; k < count; ++k) {
      captures.emplace_back(parameterIndex, pick(6));
      parameterIndex += 1 + pick(2);
    }
    return ir::CoreRuntimeType(type(1), std::move(captures));
  }

  std::vector<ir::CoreRuntimeType> runtimeTypes() {
    std::vector<ir::CoreRuntimeType> out;
    const int count = pick(3);
    for (int k = 0; k < count; ++k) out.push_back(runtimeType());
    return out;
  }

  ir::CoreLiteralValue literalValue(bool patternOnly) {
    // Patterns get only booleans and strings, the first two cases, so those two must stay first.
    // Otherwise all seven outcomes are open, and the last two both give an ordinary double.
    const int choice = patternOnly ? pick(2) : pick(7);
    switch (choice) {
      case 0: saw("literal:BOOLEAN"); return ir::CoreLiteralValue::ofBoolean(coin());
      case 1: saw("literal:STRING"); return ir::CoreLiteralValue::ofText(coin() ? name() : std::string());
      // The cast keeps the low 32 bits of the draw, so negative numbers come up as often as the
      // others.
      case 2: saw("literal:INTEGER"); return ir::CoreLiteralValue::ofInteger(static_cast<std::int32_t>(random_()));
      case 3: saw("literal:LONG"); return ir::CoreLiteralValue::ofLong(static_cast<std::int64_t>(random_()));
      case 4: {
        saw("literal:NAN");
        // A NaN with a payload of its own must keep its bits.
        return ir::CoreLiteralValue::ofDouble(std::bit_cast<double>(0x7FF8000000000000ULL | (random_() & 0xFFFFF)));
      }
      default: {
        saw("literal:DOUBLE");
        // Chosen for the edges: 0.0 and -0.0 compare equal but differ in the sign bit, 1e300 is
        // far outside the range of a float, and 4.9e-324 is the smallest positive subnormal
        // double.
        static const double values[] = {0.0, -0.0, 1.0, -2.5, 1e300, 4.9e-324};
        return ir::CoreLiteralValue::ofDouble(values[pick(6)]);
      }
    }
  }

  // Takes the depth of the calling expression and adds the level itself, as optionalExpression()
  // does, so callers pass `depth` here but `depth + 1` to expression(). The number beside each
  // argument is drawn and not counted, so it need not follow the argument's place in the list.
  std::vector<ir::CoreArgument> arguments(int depth) {
    std::vector<ir::CoreArgument> out;
    const int count = pick(3);
    for (int k = 0; k < count; ++k) out.emplace_back(expression(depth + 1), pick(4));
    return out;
  }

  // Null stands for an absent operand. Both outcomes are needed, because presence is part of what
  // gets encoded.
  ir::CoreExpressionPtr optionalExpression(int depth) { return coin() ? expression(depth + 1) : nullptr; }

  ir::CoreIterationPtr iteration() {
    if (pick(4) == 0) {
      saw("iteration:INTERFACE");
      return std::make_shared<const ir::CoreIteration::Interface>(reference(), reference(), reference());
    }
    saw("iteration:BUILTIN");
    return std::make_shared<const ir::CoreIteration::Builtin>(abi::IntrinsicId::LIST_ITERATOR);
  }

  // The field number is drawn without looking at the definition referred to, which may have fewer
  // fields or be no aggregate at all.
  ir::CoreFieldReference fieldReference() { return ir::CoreFieldReference(reference(), pick(5)); }

  // The end points of every expression tree. The types attached here start again at depth 0, so
  // even the deepest leaf can carry a nested type.
  ir::CoreExpressionPtr leaf() {
    switch (pick(4)) {
      case 0: saw("expression:LOCAL_READ"); return std::make_shared<const E::LocalRead>(0, pick(8), type());
      case 1: saw("expression:NULL_LITERAL"); return std::make_shared<const E::NullLiteral>(0, type());
      case 2: saw("expression:PARAMETER_PROVIDED"); return std::make_shared<const E::ParameterProvided>(0, pick(5));
      default: saw("expression:LITERAL"); return std::make_shared<const E::Literal>(0, literalValue(false), type());
    }
  }

  ir::CoreExpressionPtr expression(int depth) {
    // This check ends the recursion: every operand is drawn at least one level deeper, so a branch
    // reaches maxDepth_ and becomes a leaf. Before that, outcomes 0 and 15 to 17 also give leaves,
    // which keeps the trees from all growing to the limit.
    if (depth >= maxDepth_) return leaf();
    switch (pick(18)) {
      case 0: return leaf();
      case 1:
        saw("expression:FIELD_READ");
        return std::make_shared<const E::FieldRead>(0, expression(depth + 1), fieldReference(), coin(), type());
      case 2:
        saw("expression:CALL");
        return std::make_shared<const E::Call>(0, reference(), optionalExpression(depth), arguments(depth),
                                               runtimeTypes(), runtimeTypes(), coin(), coin(), type());
      case 3: {
        saw("expression:CLOSURE");
        std::vector<ir::CoreExpressionPtr> captures;
        const int count = pick(3);
        for (int k = 0; k < count; ++k) captures.push_back(expression(depth + 1));
        return std::make_shared<const E::Closure>(0, reference(), optionalExpression(depth), std::move(captures),
                                                  runtimeTypes(), runtimeTypes(), coin(), type());
      }
      case 4:
        saw("expression:INTERFACE_CALL");
        return std::make_shared<const E::InterfaceCall>(0, reference(), expression(depth + 1), arguments(depth),
                                                        runtimeTypes(), coin(), type());
      case 5: {
        saw("expression:INTRINSIC");
        // The runtime type is optional and is left empty about half the time, so both encodings of
        // its presence occur.
        std::optional<ir::CoreRuntimeType> runtime;
        if (coin()) runtime = runtimeType();
        std::vector<ir::CoreTypePtr> dependencies;
        const int count = pick(3);
        for (int k = 0; k < count; ++k) dependencies.push_back(type());
        return std::make_shared<const E::Intrinsic>(0, intrinsic(), optionalExpression(depth), arguments(depth),
                                                    std::move(runtime), std::move(dependencies), coin(), type());
      }
      case 6:
        saw("expression:BINARY");
        return std::make_shared<const E::Binary>(0, expression(depth + 1),
                                                 ir::kCoreBinaryOperators[static_cast<std::size_t>(pick(15))],
                                                 expression(depth + 1), type());
      case 7:
        saw("expression:UNARY");
        return std::make_shared<const E::Unary>(0, ir::kCoreUnaryOperators[static_cast<std::size_t>(pick(4))],
                                                expression(depth + 1), type());
      case 8:
        saw("expression:CONSTRUCT");
        return std::make_shared<const E::Construct>(0, reference(), reference(), runtimeType(), arguments(depth),
                                                    type());
      case 9:
        saw("expression:ENUM_CONSTRUCT");
        // These variant names are fixed and unrelated to the "V0", "V1" that enumeration() gives
        // its variants. The corpus does not tie a use to its declaration.
        return std::make_shared<const E::EnumConstruct>(0, reference(), coin() ? "Some" : "None", runtimeType(),
                                                        arguments(depth), type());
      case 10: {
        saw("expression:COLLECTION_LITERAL");
        std::vector<ir::CoreCollectionElementPtr> elements;
        const int count = pick(4);
        for (int k = 0; k < count; ++k) elements.push_back(element(depth + 1));
        return std::make_shared<const E::CollectionLiteral>(
            0, std::move(elements), coin() ? abi::IntrinsicId::LIST_CONSTRUCT : abi::IntrinsicId::ARRAY_CONSTRUCT,
            runtimeType(), type());
      }
      case 11: {
        saw("expression:SWITCH");
        std::vector<ir::CoreSwitchCase> cases;
        // A switch gets 1 to 3 cases and never none, unlike the other lists here, which may be
        // empty.
        const int count = 1 + pick(3);
        for (int k = 0; k < count; ++k) cases.emplace_back(pattern(0), block(depth + 1, 2));
        return std::make_shared<const E::Switch>(0, expression(depth + 1), std::move(cases), type());
      }
      case 12:
        saw("expression:INVOKE");
        return std::make_shared<const E::Invoke>(0, expression(depth + 1), arguments(depth), type());
      case 13:
        saw("expression:LET");
        return std::make_shared<const E::Let>(0, pick(8), expression(depth + 1), expression(depth + 1));
      case 14: {
        saw("expression:INDEX");
        // The read intrinsic is always present, while the write intrinsic is there only about half
        // the time.
        std::optional<abi::IntrinsicId> write;
        if (coin()) write = abi::IntrinsicId::LIST_INDEX_WRITE;
        return std::make_shared<const E::Index>(0, expression(depth + 1), expression(depth + 1),
                                                abi::IntrinsicId::LIST_INDEX_READ, write, type());
      }
      default: return leaf();
    }
  }

  ir::CoreCollectionElementPtr element(int depth) {
    // Conditional and repeated elements hold further elements and are built only below the limit.
    // At the limit each element is a plain expression, which expression() then turns into a leaf.
    if (depth < maxDepth_) {
      const int choice = pick(4);
      if (choice == 0) {
        saw("element:CONDITIONAL");
        return std::make_shared<const ir::CoreCollectionElement::Conditional>(
            0, expression(depth + 1), element(depth + 1), coin() ? element(depth + 1) : nullptr);
      }
      if (choice == 1) {
        saw("element:REPEATED");
        std::optional<std::int32_t> indexLocal;
        if (coin()) indexLocal = pick(8);
        return std::make_shared<const ir::CoreCollectionElement::Repeated>(
            0, pick(8), pick(8), indexLocal, expression(depth + 1), iteration(), element(depth + 1));
      }
    }
    saw("element:EXPRESSION");
    // An expression is itself a collection element, so its pointer converts without a wrapper.
    return expression(depth + 1);
  }

  ir::CorePatternPtr pattern(int depth) {
    // From depth 2 on, adding 1 skips case 0, the variant, which is the only pattern with patterns
    // inside. Variants therefore nest at most two deep, at depths 0 and 1.
    const int choice = depth >= 2 ? 1 + pick(3) : pick(4);
    switch (choice) {
      case 0: {
        saw("pattern:VARIANT");
        std::vector<ir::CorePatternPtr> arguments;
        const int count = pick(3);
        for (int k = 0; k < count; ++k) arguments.push_back(pattern(depth + 1));
        return std::make_shared<const ir::CorePattern::Variant>(coin() ? "Ok" : "Failed", std::move(arguments));
      }
      case 1: saw("pattern:BINDING"); return std::make_shared<const ir::CorePattern::Binding>(pick(8), runtimeType());
      case 2: saw("pattern:WILDCARD"); return ir::CorePattern::Wildcard::instance();
      default:
        saw("pattern:LITERAL");
        return std::make_shared<const ir::CorePattern::Literal>(literalValue(true), type());
    }
  }

  ir::CoreStatementPtr statement(int depth) {
    // At the limit only the first three cases remain, those that hold no block, so cases 0 to 2
    // must stay the simple ones. Break and return may appear anywhere, also outside a loop or in
    // the middle of a block.
    const int choice = depth >= maxDepth_ ? pick(3) : pick(14);
    switch (choice) {
      case 0:
        saw("statement:EXPRESSION_STATEMENT");
        return std::make_shared<const S::ExpressionStatement>(0, expression(depth + 1));
      case 1: saw("statement:BREAK_STATEMENT"); return std::make_shared<const S::BreakStatement>(0);
      case 2:
        saw("statement:RETURN_STATEMENT");
        return std::make_shared<const S::ReturnStatement>(0, optionalExpression(depth));
      case 3:
        saw("statement:LOCAL_DECLARATION");
        return std::make_shared<const S::LocalDeclaration>(0, pick(8), expression(depth + 1));
      case 4:
        saw("statement:LOCAL_ASSIGNMENT");
        return std::make_shared<const S::LocalAssignment>(0, pick(8), expression(depth + 1));
      case 5:
        saw("statement:FIELD_ASSIGNMENT");
        return std::make_shared<const S::FieldAssignment>(0, expression(depth + 1), fieldReference(),
                                                          expression(depth + 1));
      case 6:
        saw("statement:INTRINSIC_ASSIGNMENT");
        return std::make_shared<const S::IntrinsicAssignment>(0, abi::IntrinsicId::LIST_INDEX_WRITE,
                                                              expression(depth + 1), optionalExpression(depth),
                                                              expression(depth + 1));
      case 7:
        saw("statement:IF_STATEMENT");
        // The second block is always given but may hold no statements, while the last block of the
        // try statement below can be truly absent, as null.
        return std::make_shared<const S::IfStatement>(0, expression(depth + 1), block(depth + 1, 2),
                                                      block(depth + 1, 1));
      case 8:
        saw("statement:CONDITIONAL_FOR_STATEMENT");
        return std::make_shared<const S::ConditionalForStatement>(0, expression(depth + 1), block(depth + 1, 2));
      case 9: {
        saw("statement:FOR_STATEMENT");
        std::optional<std::int32_t> indexLocal;
        if (coin()) indexLocal = pick(8);
        return std::make_shared<const S::ForStatement>(0, pick(8), pick(8), indexLocal, expression(depth + 1),
                                                       block(depth + 1, 2), iteration());
      }
      case 10: {
        saw("statement:TRY_STATEMENT");
        std::vector<ir::CoreCatchClause> catches;
        const int count = pick(3);
        for (int k = 0; k < count; ++k) catches.emplace_back(type(), pick(8), block(depth + 1, 1));
        return std::make_shared<const S::TryStatement>(0, block(depth + 1, 2), std::move(catches),
                                                       coin() ? block(depth + 1, 1) : nullptr);
      }
      case 11:
        saw("statement:THROW_STATEMENT");
        return std::make_shared<const S::ThrowStatement>(0, expression(depth + 1));
      case 12:
        saw("statement:YIELD_STATEMENT");
        return std::make_shared<const S::YieldStatement>(0, expression(depth + 1));
      default: return std::make_shared<const S::ExpressionStatement>(0, expression(depth + 1));
    }
  }

  ir::CoreBlockPtr block(int depth, int statements) {
    std::vector<ir::CoreStatementPtr> list;
    // The + 1 makes the upper bound inclusive: for 2 the block holds 0, 1 or 2 statements. A bound
    // of 0 is fine and gives an empty block, but a negative one is not allowed.
    const int count = pick(statements + 1);
    // Each block costs a level beyond the one its owner adds. With the default limit of 4, a body
    // statement sits at depth 1, a statement in its block at 3 and one in a block of that at 5,
    // where only simple statements are left.
    for (int k = 0; k < count; ++k) list.push_back(statement(depth + 1));
    return std::make_shared<const ir::CoreBlock>(0, std::move(list));
  }

  // Numbers the parameters from `first`, so that those of a method follow those of its receiver.
  // With first 2 and two parameters they get 2 and 3; starting at 0 again would clash with the
  // parameters selfType() uses.
  std::vector<ir::CoreTypeParameter> typeParameters(int first) {
    std::vector<ir::CoreTypeParameter> out;
    const int count = pick(3);
    for (int k = 0; k < count; ++k) {
      std::optional<ir::CoreTypePtr> upper;
      std::optional<ir::CoreTypePtr> fallback;
      if (coin()) upper = type(1);
      if (pick(3) == 0) fallback = type(1);
      out.emplace_back(first + k, std::move(upper), std::move(fallback));
    }
    return out;
  }

  // The self type of member `index` with `count` type parameters.
  ir::CoreTypePtr selfType(int index, int count, ir::CoreValueCategory selfCategory) {
    std::vector<ir::CoreTypePtr> arguments;
    // The arguments are the type's own parameters in order, so a count of 2 gives parameters 0 and
    // 1, each non-null.
    for (int k = 0; k < count; ++k) arguments.push_back(parameterType(k, ir::CoreNullability::NON_NULL));
    return std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::User>(ids::DefinitionReference::RecursiveMember::of(index)),
        std::move(arguments), selfCategory, ir::CoreNullability::NON_NULL);
  }

  // Half of the callables are methods, a quarter lambdas and a quarter plain functions. The local
  // list grows in a fixed order: receiver, captures, parameters, reified types, variables. Each
  // local's number is the list's size just before it is added, so it equals its position. A method
  // with one receiver parameter, one type parameter of its own and two parameters has the receiver
  // at 0, the parameters at 1 and 2 and the reified types at 3 and 4.
  ir::CoreDefinitionPtr callable() {
    using L = ir::CoreLocal;
    saw("definition:CALLABLE");
    const bool method = coin();
    const bool lambda = !method && coin();
    std::optional<ir::CoreTypePtr> receiver;
    std::vector<L> locals;
    int receiverParameters = 0;
    if (method) {
      receiverParameters = pick(3);
      receiver = selfType(pick(groupSize_), receiverParameters, category());
      // The receiver has to come first to get number 0, and it is copied here, before the move
      // into the definition at the end.
      locals.emplace_back(0, *receiver, L::Kind::RECEIVER);
    }
    auto typeParameterList = typeParameters(receiverParameters);
    std::vector<ir::CoreTypePtr> captureTypes;
    std::vector<std::int32_t> captureLocals;
    if (lambda) {
      // At least one capture, since the capture lists are the only thing here that sets a lambda
      // apart from a plain function.
      const int count = 1 + pick(2);
      for (int k = 0; k < count; ++k) {
        auto captured = type();
        captureTypes.push_back(captured);
        // Read before the local is added, so this is the number the local gets on the next line.
        // One drawn type serves both the capture list and the local; a second draw would make the
        // two disagree.
        captureLocals.push_back(static_cast<std::int32_t>(locals.size()));
        locals.emplace_back(static_cast<std::int32_t>(locals.size()), captured, L::Kind::CAPTURE);
      }
    }
    std::vector<ir::CoreCallableParameter> parameters;
    const int parameterCount = pick(3);
    for (int k = 0; k < parameterCount; ++k) {
      auto parameterTypeValue = type();
      parameters.emplace_back(name(), parameterTypeValue, static_cast<std::int32_t>(locals.size()),
                              std::vector<ir::CoreInterceptor>{});
      locals.emplace_back(static_cast<std::int32_t>(locals.size()), parameterTypeValue, L::Kind::PARAMETER);
    }
    std::vector<std::int32_t> reified;
    // One reified local for each type parameter, the receiver's included. For a receiver with 2
    // and a method with 1 of its own that makes 3, and a callable without type parameters has
    // none.
    const std::size_t reifiedCount = typeParameterList.size() + static_cast<std::size_t>(receiverParameters);
    for (std::size_t k = 0; k < reifiedCount; ++k) {
      reified.push_back(static_cast<std::int32_t>(locals.size()));
      locals.emplace_back(static_cast<std::int32_t>(locals.size()),
                          std::make_shared<const ir::CoreType::Special>(ir::CoreType::SpecialKind::DYNAMIC),
                          L::Kind::REIFIED_TYPE);
    }
    const int variables = pick(3);
    for (int k = 0; k < variables; ++k) {
      const auto kind = coin() ? L::Kind::VARIABLE : L::Kind::ITERATOR;
      locals.emplace_back(static_cast<std::int32_t>(locals.size()), type(), kind);
    }
    return std::make_shared<const ir::CoreDefinition::Callable>(
        std::move(receiver), std::move(typeParameterList), std::move(captureTypes), std::move(captureLocals),
        std::move(parameters), std::move(reified), std::vector<ir::CoreInterceptor>{}, type(), std::move(locals),
        block(0, bodyStatements_));
  }

  ir::CoreNominalTypeKey nominal() {
    const bool isPrivate = coin();
    // The path is set exactly when the type is private. Both are drawn with one coin so that they
    // cannot disagree.
    std::optional<std::string> path;
    if (isPrivate) path = "app/private.vesk";
    return ir::CoreNominalTypeKey(source::ModuleCoordinate(coin() ? "std" : "ui.desktop.kit", 1 + pick(16)),
                                  coin() ? "" : "app.model", "T" + std::to_string(pick(1000)),
                                  isPrivate ? ir::CoreVisibility::PRIVATE : ir::CoreVisibility::PUBLIC, path);
  }

  std::vector<ir::CoreField> fields(int firstOrdinal, int count, bool initializers) {
    std::vector<ir::CoreField> out;
    for (int k = 0; k < count; ++k) {
      std::optional<ir::CoreFieldInitializerPtr> initializer;
      if (initializers && coin()) initializer = std::make_shared<const ir::CoreFieldInitializer>(0, reference());
      // Names restart at f0 for each list while ordinals go on from firstOrdinal. An aggregate
      // with 2 inherited and 3 own fields gets f0 to f2 with ordinals 2 to 4.
      out.emplace_back(coin() ? ir::CoreVisibility::PUBLIC : ir::CoreVisibility::PRIVATE, "f" + std::to_string(k),
                       firstOrdinal + k, type(), std::vector<ir::CoreInterceptor>{}, std::move(initializer));
    }
    return out;
  }

  // A requirement together with what fulfils it, either a callable or an intrinsic. The two are
  // drawn separately and need not fit each other.
  ir::CoreWitness witness() {
    ir::CoreWitnessTargetPtr target;
    if (coin()) {
      target = std::make_shared<const ir::CoreWitnessTarget::Callable>(reference());
    } else {
      target = std::make_shared<const ir::CoreWitnessTarget::Intrinsic>(intrinsic());
    }
    return ir::CoreWitness(reference(), std::move(target));
  }

  std::vector<ir::CoreWitness> witnesses() {
    std::vector<ir::CoreWitness> out;
    const int count = pick(4);
    for (int k = 0; k < count; ++k) out.push_back(witness());
    return out;
  }

  ir::CoreDefinitionPtr aggregate() {
    saw("definition:AGGREGATE");
    static const ir::CoreAggregateKind kinds[] = {ir::CoreAggregateKind::CLASS, ir::CoreAggregateKind::VALUE,
                                                  ir::CoreAggregateKind::ANNOTATION};
    const int inherited = pick(3);
    const int own = pick(4);
    std::optional<ir::CoreTypePtr> parent;
    // An aggregate that inherits fields must have a parent to inherit them from. With none
    // inherited, the parent is left to the coin.
    if (inherited > 0 || coin()) parent = userType(1);
    std::vector<ir::CoreMethodDispatch> dispatch;
    const int entries = pick(5);
    for (int k = 0; k < entries; ++k) dispatch.emplace_back(reference(), reference(), type());
    std::vector<ids::DefinitionReferencePtr> constructors;
    const int constructorCount = pick(3);
    for (int k = 0; k < constructorCount; ++k) constructors.push_back(reference());
    std::vector<ir::CoreConformance> conformances;
    const int conformanceCount = pick(3);
    for (int k = 0; k < conformanceCount; ++k) conformances.emplace_back(userType(1), witnesses());
    // The field count covers inherited and own fields, but only the own ones are listed, numbered
    // from `inherited` on.
    return std::make_shared<const ir::CoreDefinition::Aggregate>(
        nominal(), kinds[pick(3)], category(), typeParameters(0), std::move(parent), inherited + own,
        fields(inherited, own, true), std::move(dispatch), std::move(constructors), std::move(conformances));
  }

  ir::CoreDefinitionPtr enumeration() {
    saw("definition:ENUM");
    std::vector<ir::CoreEnumVariant> variants;
    const int count = pick(4);
    // Each variant counts its fields from ordinal 0 again, and none of them has an initializer,
    // which is what the false stands for.
    for (int k = 0; k < count; ++k) variants.emplace_back("V" + std::to_string(k), fields(0, pick(3), false));
    return std::make_shared<const ir::CoreDefinition::Enum>(nominal(), typeParameters(0), std::move(variants));
  }

  ir::CoreDefinitionPtr interface() {
    saw("definition:INTERFACE");
    std::vector<ir::CoreTypePtr> parents;
    const int parentCount = pick(4);
    for (int k = 0; k < parentCount; ++k) parents.push_back(userType(1));
    std::vector<ids::DefinitionReferencePtr> methods;
    const int methodCount = pick(4);
    for (int k = 0; k < methodCount; ++k) methods.push_back(reference());
    return std::make_shared<const ir::CoreDefinition::Interface>(nominal(), typeParameters(0), std::move(parents),
                                                                 std::move(methods));
  }

  ir::CoreDefinitionPtr methodSignature() {
    saw("definition:METHOD_SIGNATURE");
    const int receiverParameters = pick(3);
    std::vector<ir::CoreTypePtr> parameterTypes;
    const int count = pick(3);
    for (int k = 0; k < count; ++k) parameterTypes.push_back(type());
    return std::make_shared<const ir::CoreDefinition::MethodSignature>(
        "m" + name(), selfType(pick(groupSize_), receiverParameters, ir::CoreValueCategory::POLYMORPHIC),
        typeParameters(receiverParameters), std::move(parameterTypes), type());
  }

  ir::CoreDefinitionPtr builtinConformance() {
    saw("definition:BUILTIN_CONFORMANCE");
    // Calls builtinType() and userType() directly and not type(), so the conforming type is always
    // a builtin one and the type it conforms to always a user one.
    return std::make_shared<const ir::CoreDefinition::BuiltinConformance>(typeParameters(0), builtinType(1),
                                                                          userType(1), witnesses());
  }

  // The only source of randomness. It is never reseeded, so a second call of group() goes on where
  // the first one stopped.
  std::mt19937_64 random_;
  std::vector<std::pair<ids::DefinitionGroupId, std::int32_t>> externals_;
  KindSet kinds_;
  // Kept as state so that reference() can see it from any depth without passing it down. The
  // initial 1 lets definition() and type() work before any group is made, with every member
  // reference naming member 0.
  int groupSize_ = 1;
  int bodyStatements_ = 4;
  int maxDepth_ = 4;
};

// Every kind the generator is expected to cover over a large enough corpus.
inline KindSet allCorpusKinds() {
  KindSet kinds;
  // Kept by hand beside the generator: a kind added to a builder needs its name here too.
  // "reference:EXTERNAL" is reached only by a generator that was given externals, and the rarer
  // kinds only after enough groups.
  for (const char* kind : {"definition:CALLABLE",
                           "definition:AGGREGATE",
                           "definition:ENUM",
                           "definition:INTERFACE",
                           "definition:METHOD_SIGNATURE",
                           "definition:BUILTIN_CONFORMANCE",
                           "type:DECLARED_BUILTIN",
                           "type:DECLARED_USER",
                           "type:FUNCTION",
                           "type:PARAMETER",
                           "type:REFERENCE",
                           "type:SPECIAL_VOID",
                           "type:SPECIAL_NULL",
                           "type:SPECIAL_DYNAMIC",
                           "type:SPECIAL_EXISTENTIAL",
                           "reference:EXTERNAL",
                           "reference:RECURSIVE_MEMBER",
                           "expression:LOCAL_READ",
                           "expression:NULL_LITERAL",
                           "expression:PARAMETER_PROVIDED",
                           "expression:LITERAL",
                           "expression:FIELD_READ",
                           "expression:CALL",
                           "expression:CLOSURE",
                           "expression:INTERFACE_CALL",
                           "expression:INTRINSIC",
                           "expression:BINARY",
                           "expression:UNARY",
                           "expression:CONSTRUCT",
                           "expression:ENUM_CONSTRUCT",
                           "expression:COLLECTION_LITERAL",
                           "expression:SWITCH",
                           "expression:INVOKE",
                           "expression:LET",
                           "expression:INDEX",
                           "element:EXPRESSION",
                           "element:CONDITIONAL",
                           "element:REPEATED",
                           "pattern:VARIANT",
                           "pattern:BINDING",
                           "pattern:WILDCARD",
                           "pattern:LITERAL",
                           "statement:EXPRESSION_STATEMENT",
                           "statement:BREAK_STATEMENT",
                           "statement:RETURN_STATEMENT",
                           "statement:LOCAL_DECLARATION",
                           "statement:LOCAL_ASSIGNMENT",
                           "statement:FIELD_ASSIGNMENT",
                           "statement:INTRINSIC_ASSIGNMENT",
                           "statement:IF_STATEMENT",
                           "statement:CONDITIONAL_FOR_STATEMENT",
                           "statement:FOR_STATEMENT",
                           "statement:TRY_STATEMENT",
                           "statement:THROW_STATEMENT",
                           "statement:YIELD_STATEMENT",
                           "iteration:BUILTIN",
                           "iteration:INTERFACE",
                           "literal:BOOLEAN",
                           "literal:STRING",
                           "literal:INTEGER",
                           "literal:LONG",
                           "literal:DOUBLE",
                           "literal:NAN"}) {
    kinds.insert(kind);
  }
  return kinds;
}

}  // namespace vesk::core::encoding::testing
