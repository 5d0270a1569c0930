// Constructor checks of the node records: which component is checked, in
// which order, and with which failure.

#include <gtest/gtest.h>

#include "runtime/core/ir/tests/node_fixtures.hpp"

namespace vesk::core::ir::testing {
namespace {

// The three outcomes a table row can expect. A row that fails normally gives the message as well;
// the rows for an absent list element leave it out, as there is no component name to report.
constexpr Outcome OK = Outcome::ACCEPTED;
constexpr Outcome NPE = Outcome::NULL_POINTER;
constexpr Outcome IAE = Outcome::INVALID_ARGUMENT;
// Shared by the node constructors that check their index; CoreCollectionElement::Conditional and
// Repeated use wording of their own.
const std::string kNodeIndex = "node index must not be negative";
const std::string kLocalIndex = "local index must not be negative";
// One message stands for four numbers of a repeated element: the node index and the iterator,
// variable and index locals. It does not tell which of them was negative.
const std::string kRepeated = "negative collection node or local index";
// Used for enum construction and for variant patterns alike. A key is blank when it is empty or
// holds nothing but whitespace.
const std::string kBlankKey = "variant key must not be blank";

// Returns a callable that constructs a T later, when the table is run. Constructing it while the
// table is being written would throw before any row had been checked.
template <class T, class... Args>
std::function<void()> build(Args... args) {
  // The arguments are captured by value, so they outlive the call to build. Their types are
  // deduced, which a bare braced list does not allow; that is why the rows spell out std::vector
  // and std::optional. The result is dropped, since only success or failure matters.
  return [=] { (void)std::make_shared<const T>(args...); };
}

// Empty lists for the rows whose subject is something else. build copies them into its callable.
const std::vector<CoreRuntimeType> kNoTypes;
const std::vector<CoreArgument> kNoArguments;

// The index is checked before the contents: a block with index -1 and a null statement reports the
// index, and the same list under index 0 reports the statement. An interface iteration checks the
// iterator requirement before the next one, so with everything absent it names
// `iteratorRequirement`.
TEST(NodeChecks, BlocksAndIterations) {
  runCheckCases({
      {"empty block of index 0", build<CoreBlock>(0, std::vector<CoreStatementPtr>{}), OK},
      {"index -1 fails whatever the statements", build<CoreBlock>(-1, std::vector<CoreStatementPtr>{nullptr}), IAE,
       kNodeIndex},
      {"absent statement", build<CoreBlock>(0, std::vector<CoreStatementPtr>{nullptr}), NPE},
      {"interface iteration without next", build<CoreIteration::Interface>(member(0), member(1), nullptr), NPE,
       "nextRequirement"},
      {"interface iteration without iterator", build<CoreIteration::Interface>(nullptr, nullptr, nullptr), NPE,
       "iteratorRequirement"},
  });
}

// Rows named "before" contain two faults, and the expected result shows which check comes first.
// CoreArgument goes against the habit of the nodes: it checks its value before its index, so
// (null, -1) is a null failure and not a range failure.
TEST(NodeChecks, CallsConstructionAndArguments) {
  // Varies only the node index and the type; the target is valid and the receiver absent. A plain
  // call accepts that absent receiver, while an interface call refuses it.
  auto callWith = [](std::int32_t index, CoreTypePtr type) {
    return build<E::Call>(index, member(0), CoreExpressionPtr(), kNoArguments, kNoTypes, kNoTypes, false, false,
                          std::move(type));
  };
  // The constructors check presence and range, not whether the parts fit together. A virtual call
  // without a receiver passes, and so do arguments for parameters 0 and 7, so nothing may conclude
  // from a node's existence that its call is well formed. Keys have to contain something other
  // than whitespace: " \t\n" is refused but "Two Words" is kept. An empty collection literal is
  // valid, while a null element inside one is not.
  runCheckCases({
      {"argument: missing value before negative index", [] { CoreArgument(nullptr, -1); }, NPE, "value"},
      {"argument: negative index", [] { CoreArgument(intLiteral(1), -1); }, IAE,
       "parameter index must not be negative"},
      {"argument: index 0", [] { CoreArgument(intLiteral(1), 0); }, OK},
      {"call: node index before type", callWith(-1, nullptr), IAE, kNodeIndex},
      {"call: minimal", callWith(0, intType()), OK},
      {"call: missing type", callWith(0, nullptr), NPE, "type"},
      {"call: virtual without receiver and surplus arguments are not cross-checked",
       build<E::Call>(0, member(0), CoreExpressionPtr(),
                      std::vector<CoreArgument>{CoreArgument(intLiteral(1), 0), CoreArgument(intLiteral(2), 7)},
                      kNoTypes, kNoTypes, true, true, intType()),
       OK},
      {"call: missing target",
       build<E::Call>(0, ids::DefinitionReferencePtr(), CoreExpressionPtr(), kNoArguments, kNoTypes, kNoTypes, false,
                      false, nullptr),
       NPE, "target"},
      {"interface call: missing receiver",
       build<E::InterfaceCall>(0, member(0), CoreExpressionPtr(), kNoArguments, kNoTypes, false, intType()), NPE,
       "receiver"},
      {"invoke: missing callee", build<E::Invoke>(0, CoreExpressionPtr(), kNoArguments, intType()), NPE, "callee"},
      {"closure: absent capture before type",
       build<E::Closure>(0, member(0), CoreExpressionPtr(), std::vector<CoreExpressionPtr>{nullptr}, kNoTypes, kNoTypes,
                         false, nullptr),
       NPE},
      {"construct: missing initializer",
       build<E::Construct>(0, member(0), ids::DefinitionReferencePtr(), runtimeOf(intType()), kNoArguments, intType()),
       NPE, "initializer"},
      {"enum construct: empty key",
       build<E::EnumConstruct>(0, member(0), std::string(), runtimeOf(intType()), kNoArguments, intType()), IAE,
       kBlankKey},
      {"enum construct: blank key",
       build<E::EnumConstruct>(0, member(0), std::string(" \t\n"), runtimeOf(intType()), kNoArguments, intType()), IAE,
       kBlankKey},
      {"enum construct: key with an inner blank",
       build<E::EnumConstruct>(0, member(0), std::string("Two Words"), runtimeOf(intType()), kNoArguments, intType()),
       OK},
      {"intrinsic: absent dependency before type",
       build<E::Intrinsic>(0, IntrinsicId::JAR_INVOKE, CoreExpressionPtr(), kNoArguments,
                           std::optional<CoreRuntimeType>(), std::vector<CoreTypePtr>{nullptr}, false, nullptr),
       NPE},
      {"collection literal: absent element before type",
       build<E::CollectionLiteral>(0, std::vector<CoreCollectionElementPtr>{nullptr}, IntrinsicId::LIST_CONSTRUCT,
                                   runtimeOf(intType()), nullptr),
       NPE},
      {"collection literal: empty",
       build<E::CollectionLiteral>(0, std::vector<CoreCollectionElementPtr>{}, IntrinsicId::ARRAY_CONSTRUCT,
                                   runtimeOf(intType()), intType()),
       OK},
  });
}

// The two element kinds differ in how they treat missing parts: a conditional may leave out its
// else element, but needs its condition and its then element. A repeated element needs its
// iterable, iteration and element, and may leave out only the index local. Expressions such as
// local(1) are passed directly where an element is expected.
TEST(NodeChecks, CollectionElements) {
  using Conditional = CoreCollectionElement::Conditional;
  using Repeated = CoreCollectionElement::Repeated;
  // Says that there is no index local. This differs from a present value of -1, which is refused,
  // and from a present 0, which is a valid local.
  const std::optional<std::int32_t> none;
  // A repeated element checks its numbers before its pointers. The row with iterator local -1 also
  // lacks the iterable, the iteration and the element, yet the range failure wins. Once the
  // numbers are good, the pointers are reported in the order iterable, iteration, element: each of
  // those rows supplies one more part than the row before. The row with node index -1 has
  // everything else valid, so it shows the shared message for that index too.
  runCheckCases({
      {"conditional: own message for the node index",
       build<Conditional>(-1, CoreExpressionPtr(), CoreCollectionElementPtr(), CoreCollectionElementPtr()), IAE,
       "negative node index"},
      {"conditional: no else", build<Conditional>(0, local(1), intLiteral(1), CoreCollectionElementPtr()), OK},
      {"conditional: missing condition",
       build<Conditional>(0, CoreExpressionPtr(), CoreCollectionElementPtr(), CoreCollectionElementPtr()), NPE,
       "condition"},
      {"conditional: missing then", build<Conditional>(0, local(1), CoreCollectionElementPtr(), intLiteral(1)), NPE,
       "thenElement"},
      {"repeated: iterator local before the iterable",
       build<Repeated>(0, -1, 2, none, CoreExpressionPtr(), CoreIterationPtr(), CoreCollectionElementPtr()), IAE,
       kRepeated},
      {"repeated: variable local", build<Repeated>(0, 1, -1, none, local(0), listIteration(), local(2)), IAE,
       kRepeated},
      {"repeated: node index", build<Repeated>(-1, 1, 2, none, local(0), listIteration(), local(2)), IAE, kRepeated},
      {"repeated: no index local", build<Repeated>(0, 1, 2, none, local(0), listIteration(), local(2)), OK},
      {"repeated: index local 0",
       build<Repeated>(0, 1, 2, std::optional<std::int32_t>(0), local(0), listIteration(), local(2)), OK},
      {"repeated: index local -1 before the iterable",
       build<Repeated>(0, 1, 2, std::optional<std::int32_t>(-1), CoreExpressionPtr(), listIteration(), local(2)), IAE,
       kRepeated},
      {"repeated: missing iterable",
       build<Repeated>(0, 1, 2, none, CoreExpressionPtr(), CoreIterationPtr(), CoreCollectionElementPtr()), NPE,
       "iterable"},
      {"repeated: missing iteration",
       build<Repeated>(0, 1, 2, none, local(0), CoreIterationPtr(), CoreCollectionElementPtr()), NPE, "iteration"},
      {"repeated: missing element",
       build<Repeated>(0, 1, 2, none, local(0), listIteration(), CoreCollectionElementPtr()), NPE, "element"},
  });
}

// Covers the expression nodes that hold values, locals, fields and operators. Types are required
// but not compared with the value: a long literal of 5 is accepted with the type Integer, so
// agreement between the two cannot be assumed from the node.
TEST(NodeChecks, ValuesOperatorsAndSwitches) {
  // A valid reference to ordinal 0, so the rows that use it fail only because of the missing
  // receiver.
  const CoreFieldReference field(member(0), 0);
  // A case without a body is accepted by CoreSwitchCase, so the switch row that uses this one gets
  // as far as the missing type.
  auto wildcardCase = [] { return CoreSwitchCase(CorePattern::Wildcard::instance(), nullptr); };
  // A let shows the usual order: (-1, -1) reports the node index, (0, -1) the local index, then
  // come the initializer and the body. A switch checks its value, then that there is at least one
  // case, then its type. With a null value, no cases and no type it names `value`; with the value
  // supplied it asks for a case; with a case added it names `type`. That last row constructs the
  // switch in a lambda, as its braced case list could not be deduced by build.
  runCheckCases({
      {"literal: node index first", build<E::Literal>(-1, CoreLiteralValue::ofText("a"), CoreTypePtr()), IAE,
       kNodeIndex},
      {"literal: missing type", build<E::Literal>(0, CoreLiteralValue::ofDouble(1.0), CoreTypePtr()), NPE, "type"},
      {"literal: a long with the type Integer is not compared",
       build<E::Literal>(0, CoreLiteralValue::ofLong(5), intType()), OK},
      {"null literal: missing type", build<E::NullLiteral>(0, CoreTypePtr()), NPE, "type"},
      {"local read: local index", build<E::LocalRead>(0, -1, intType()), IAE, kLocalIndex},
      {"let: local index", build<E::Let>(0, -1, local(0), local(0)), IAE, kLocalIndex},
      {"let: node index before local index", build<E::Let>(-1, -1, local(0), local(0)), IAE, kNodeIndex},
      {"let: missing initializer", build<E::Let>(0, 1, CoreExpressionPtr(), CoreExpressionPtr()), NPE, "initializer"},
      {"let: missing body", build<E::Let>(0, 1, local(0), CoreExpressionPtr()), NPE, "body"},
      {"parameter provided: negative index", build<E::ParameterProvided>(0, -1), IAE,
       "parameter index must not be negative"},
      {"field read: missing receiver", build<E::FieldRead>(0, CoreExpressionPtr(), field, false, intType()), NPE,
       "receiver"},
      {"field reference: negative ordinal", [] { CoreFieldReference(member(0), -1); }, IAE,
       "field ordinal must not be negative"},
      {"index: no write operation",
       build<E::Index>(0, local(0), local(1), IntrinsicId::LIST_INDEX_READ, std::optional<IntrinsicId>(), intType()),
       OK},
      {"index: missing index",
       build<E::Index>(0, local(0), CoreExpressionPtr(), IntrinsicId::LIST_INDEX_READ, std::optional<IntrinsicId>(),
                       intType()),
       NPE, "index"},
      {"unary: missing operand", build<E::Unary>(0, CoreUnaryOperator::NOT, CoreExpressionPtr(), intType()), NPE,
       "operand"},
      {"binary: missing right", build<E::Binary>(0, local(0), CoreBinaryOperator::ADD, CoreExpressionPtr(), intType()),
       NPE, "right"},
      {"switch: no case, also without a type", build<E::Switch>(0, local(0), std::vector<CoreSwitchCase>{}, nullptr),
       IAE, "switch must declare a case"},
      {"switch: value before cases", build<E::Switch>(0, CoreExpressionPtr(), std::vector<CoreSwitchCase>{}, nullptr),
       NPE, "value"},
      {"switch: type after cases", [=] { E::Switch(0, local(0), {wildcardCase()}, nullptr); }, NPE, "type"},
      {"address local: local index", build<E::AddressLocal>(0, -1, intType()), IAE, kLocalIndex},
      {"address field: missing receiver", build<E::AddressField>(0, CoreExpressionPtr(), field, intType()), NPE,
       "receiver"},
      {"dereference: missing reference", build<E::Dereference>(0, CoreExpressionPtr(), intType()), NPE, "reference"},
      {"copy object: missing type", build<E::CopyObject>(0, local(0), true, CoreTypePtr()), NPE, "type"},
  });
}

// Inside this test `Literal` and `Variant` mean the patterns, not the expression nodes used in the
// other tables. Patterns take no node index, so their checks begin with their own parts: the local
// of a binding, the type of a literal, the key of a variant.
TEST(NodeChecks, PatternsAndCases) {
  using Literal = CorePattern::Literal;
  using Variant = CorePattern::Variant;
  // A literal pattern accepts text and booleans and refuses integers and doubles. Its type is
  // checked before the kind of its value: an integer without a type reports `type`, and only with
  // a type is the literal called unsupported. The type is not matched against the value, as text
  // with the type Integer passes. A variant may have no arguments, but a null argument is refused.
  runCheckCases({
      {"case: missing body is accepted", [] { CoreSwitchCase(CorePattern::Wildcard::instance(), nullptr); }, OK},
      {"case: missing pattern", [] { CoreSwitchCase(nullptr, block({})); }, NPE, "pattern"},
      {"binding: local 0", build<CorePattern::Binding>(0, runtimeOf(intType())), OK},
      {"binding: local -1", build<CorePattern::Binding>(-1, runtimeOf(intType())), IAE, kLocalIndex},
      {"literal pattern: integer", build<Literal>(CoreLiteralValue::ofInteger(1), intType()), IAE,
       "unsupported core pattern literal"},
      {"literal pattern: double", build<Literal>(CoreLiteralValue::ofDouble(1.0), intType()), IAE,
       "unsupported core pattern literal"},
      {"literal pattern: type before kind", build<Literal>(CoreLiteralValue::ofInteger(1), CoreTypePtr()), NPE, "type"},
      {"literal pattern: text", build<Literal>(CoreLiteralValue::ofText("x"), intType()), OK},
      {"literal pattern: boolean", build<Literal>(CoreLiteralValue::ofBoolean(false), intType()), OK},
      {"variant: empty key", build<Variant>(std::string(), std::vector<CorePatternPtr>{}), IAE, kBlankKey},
      {"variant: blank key", build<Variant>(std::string("   "), std::vector<CorePatternPtr>{}), IAE, kBlankKey},
      {"variant: inner blank and no arguments", build<Variant>(std::string("A B"), std::vector<CorePatternPtr>{}), OK},
      {"variant: absent argument", build<Variant>(std::string("A"), std::vector<CorePatternPtr>{nullptr}), NPE},
  });
}

// Statements mostly follow the order node index, local index, then pointers. A declaration shows
// all three steps: (-1, -1, null) reports the node index, (0, -1, null) the local index and (0, 1,
// null) the initializer. A catch clause takes no node index and checks its type before its local.
TEST(NodeChecks, Statements) {
  // Stands for a loop without an index local; a present -1 is refused with the message for local
  // indexes.
  const std::optional<std::int32_t> none;
  const CoreFieldReference field(member(0), 1);
  // A for statement checks its locals, then the iterable, then the iteration. Which parts may be
  // absent differs between statements that look alike: a return may have no value but a yield may
  // not, an if accepts null blocks but needs its condition, and a try passes with neither catch
  // nor finally. Code that walks these nodes therefore has to expect null branches and null return
  // values. An intrinsic assignment may lack its index, as the member store does, but needs its
  // value.
  runCheckCases({
      {"for: valid", build<S::ForStatement>(2, 1, 2, none, local(0), block({}), listIteration()), OK},
      {"for: present index local -1",
       build<S::ForStatement>(2, 1, 2, std::optional<std::int32_t>(-1), local(0), block({}), listIteration()), IAE,
       kLocalIndex},
      {"for: local indexes before the iterable",
       build<S::ForStatement>(2, -1, 2, none, CoreExpressionPtr(), block({}), listIteration()), IAE, kLocalIndex},
      {"for: missing iterable", build<S::ForStatement>(2, 1, 2, none, CoreExpressionPtr(), block({}), nullptr), NPE,
       "iterable"},
      {"for: missing iteration", build<S::ForStatement>(2, 1, 2, none, local(0), CoreBlockPtr(), nullptr), NPE,
       "iteration"},
      {"catch: type before local index", [] { CoreCatchClause(nullptr, -1, nullptr); }, NPE, "type"},
      {"catch: local index", [] { CoreCatchClause(intType(), -1, nullptr); }, IAE, kLocalIndex},
      {"try: neither catch nor finally",
       build<S::TryStatement>(0, block({}), std::vector<CoreCatchClause>{}, CoreBlockPtr()), OK},
      {"declaration: node index first", build<S::LocalDeclaration>(-1, -1, CoreExpressionPtr()), IAE, kNodeIndex},
      {"declaration: local index", build<S::LocalDeclaration>(0, -1, CoreExpressionPtr()), IAE, kLocalIndex},
      {"declaration: missing initializer", build<S::LocalDeclaration>(0, 1, CoreExpressionPtr()), NPE, "initializer"},
      {"assignment: missing value", build<S::LocalAssignment>(0, 1, CoreExpressionPtr()), NPE, "value"},
      {"field assignment: missing receiver",
       build<S::FieldAssignment>(0, CoreExpressionPtr(), field, CoreExpressionPtr()), NPE, "receiver"},
      {"intrinsic assignment: member store without index",
       build<S::IntrinsicAssignment>(0, IntrinsicId::PAIR_FIRST_WRITE, local(0), CoreExpressionPtr(), local(1)), OK},
      {"intrinsic assignment: missing value",
       build<S::IntrinsicAssignment>(0, IntrinsicId::MAP_INDEX_WRITE, local(0), local(1), CoreExpressionPtr()), NPE,
       "value"},
      {"reference assignment: missing reference",
       build<S::ReferenceAssignment>(0, CoreExpressionPtr(), CoreExpressionPtr()), NPE, "reference"},
      {"expression statement: missing expression", build<S::ExpressionStatement>(0, CoreExpressionPtr()), NPE,
       "expression"},
      {"if: blocks are not checked", build<S::IfStatement>(0, local(0), CoreBlockPtr(), CoreBlockPtr()), OK},
      {"if: missing condition", build<S::IfStatement>(0, CoreExpressionPtr(), block({}), block({})), NPE, "condition"},
      {"conditional for: missing condition", build<S::ConditionalForStatement>(0, CoreExpressionPtr(), block({})), NPE,
       "condition"},
      {"throw: missing exception", build<S::ThrowStatement>(0, CoreExpressionPtr()), NPE, "exception"},
      {"return: no value", build<S::ReturnStatement>(0, CoreExpressionPtr()), OK},
      {"yield: missing value", build<S::YieldStatement>(0, CoreExpressionPtr()), NPE, "value"},
      {"break: node index", build<S::BreakStatement>(-1), IAE, kNodeIndex},
  });
}

}  // namespace
}  // namespace vesk::core::ir::testing
