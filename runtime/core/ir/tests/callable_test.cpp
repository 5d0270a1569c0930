/*
 * Checks the rules that tie a callable's signature to its table of locals, and the order in which
 * the constructor applies them. Parts is an editable draft of the constructor's arguments: helpers
 * supply well-formed drafts, a case changes a few fields, and build() passes the result on. The
 * table-driven test compares the failure message, so a draft that breaks several rules also pins
 * which one is reported first. The tests after it cover null components, equality, the static rule
 * helpers, and single parameters and locals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/ir/callable.hpp"
#include "runtime/core/ir/tests/definitions_fixtures.hpp"

namespace vesk::core::ir {
namespace {

using namespace fixtures;
using LocalKind = CoreLocal::Kind;

// The receiver type of a method on a type with `count` type parameters.
CoreTypePtr receiverOf(std::int32_t count) {
  // The arguments are the type parameters 0 to count - 1 in order, since a receiver has to map
  // directly to the leading ones. receiverOf(2) is user(0) with param(0) and param(1); a count of
  // 0 gives no arguments.
  std::vector<CoreTypePtr> arguments;
  for (std::int32_t k = 0; k < count; ++k) arguments.push_back(param(k));
  return user(0, arguments);
}

// The defaults describe an acceptable function without receiver, parameters or locals. Fields that
// must agree, such as captureTypes and captureLocals, are kept separate so that a case can break
// one side alone.
struct Parts {
  // Empty means a function and not a method. An optional that holds a null pointer is something
  // else: it fails as a missing receiverType.
  std::optional<CoreTypePtr> receiver;
  // Holds the callable's own type parameters; those of the receiver are implied by its type
  // arguments and are numbered first.
  std::vector<CoreTypeParameter> typeParameters;
  std::vector<CoreTypePtr> captureTypes;
  std::vector<std::int32_t> captureLocals;
  std::vector<CoreCallableParameter> parameters;
  // One local index per type parameter, the receiver's first and then the callable's own.
  std::vector<std::int32_t> reified;
  CoreTypePtr returnType = voidType();
  std::vector<CoreLocal> locals;
  CoreBlockPtr body = emptyBlock();

  // Checks nothing itself and leaves the draft unchanged, so one draft can be built repeatedly and
  // compared with itself.
  CoreDefinition::Callable build() const {
    return CoreDefinition::Callable(receiver, typeParameters, captureTypes, captureLocals, parameters, reified, {},
                                    returnType, locals, body);
  }
};

// Null types and negative indexes pass through untouched, so that the constructor's own checks
// decide; the same holds for local() below.
CoreCallableParameter parameter(const std::string& name, CoreTypePtr type, std::int32_t local) {
  return CoreCallableParameter(name, std::move(type), local, {});
}

CoreLocal local(std::int32_t index, CoreTypePtr type, LocalKind kind) {
  return CoreLocal(index, std::move(type), kind);
}

// A method on receiverOf(1) with one own type parameter and one parameter, in
// the table layout the program uses: 0 receiver, 1 parameter, 2 and 3 the
// reified types of type parameters 0 and 1.
Parts genericMethod() {
  Parts parts;
  parts.receiver = receiverOf(1);
  // The own type parameter is numbered 1 because the receiver already uses 0.
  parts.typeParameters = typeParameters(1, 1);
  parts.parameters = {parameter("value", param(1), 1)};
  parts.reified = {2, 3};
  parts.locals = {local(0, receiverOf(1), LocalKind::RECEIVER), local(1, param(1), LocalKind::PARAMETER),
                  local(2, dynamic(), LocalKind::REIFIED_TYPE), local(3, dynamic(), LocalKind::REIFIED_TYPE)};
  return parts;
}

// A lambda capturing one integer into local 0, taking one text into local 1.
Parts lambda() {
  Parts parts;
  parts.captureTypes = {integer()};
  // Without a receiver, local 0 is free for the capture.
  parts.captureLocals = {0};
  parts.parameters = {parameter("item", text(), 1)};
  parts.locals = {local(0, integer(), LocalKind::CAPTURE), local(1, text(), LocalKind::PARAMETER)};
  return parts;
}

struct Case {
  std::string name;
  // A function and not a finished draft, so the fixtures are called when the test runs and not
  // during static initialization of the table.
  std::function<Parts()> parts;
  // Empty: the callable is accepted.
  std::optional<std::string> invalidArgument;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct. It has to stay in the same namespace as Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CallableCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(CallableCheckTest, FirstFailingRuleDecides) {
  const Case& c = GetParam();
  // The draft is made before the expectation, so a failure while making it cannot pass for the
  // constructor's.
  const Parts parts = c.parts();
  if (!c.invalidArgument) {
    EXPECT_NO_THROW(parts.build());
  } else {
    expectFailure<InvalidArgumentFailure>([&] { parts.build(); }, c.invalidArgument);
  }
}

const Case kCases[] = {
    {"EmptyFunction", [] { return Parts{}; }, std::nullopt},
    {"FunctionWithReceiverLocal",
     [] {
       Parts p;
       p.locals = {local(0, receiverOf(0), LocalKind::RECEIVER)};
       return p;
     },
     "functions cannot declare a receiver local"},
    {"GenericMethodInProgramLayout", genericMethod, std::nullopt},
    {"LambdaWithCaptureAndParameter", lambda, std::nullopt},
    {"ReceiverOfBuiltinType",
     [] {
       Parts p;
       p.receiver = text();
       return p;
     },
     "method receiver must be a user-declared type"},
    {"ReceiverArgumentsSwapped",
     [] {
       Parts p;
       // Position 0 has to hold param(0) but holds param(1).
       p.receiver = user(0, {param(1), param(0)});
       return p;
     },
     "receiver type arguments must map directly to leading type parameters"},
    {"OwnTypeParameterNumberedFromZeroOnGenericReceiver",
     [] {
       Parts p = genericMethod();
       // The receiver takes number 0, so the own parameter must start at 1; here it starts at 0
       // again.
       p.typeParameters = typeParameters(0, 1);
       return p;
     },
     "core type parameters must be dense and ordered"},
    {"CaptureTypesWithoutCaptureLocals",
     [] {
       Parts p = lambda();
       // Leaves one capture type and no local to pair it with.
       p.captureLocals = {};
       return p;
     },
     "capture types and local bindings must have equal size"},
    // Checked before any binding: the parameter's local 7 does not exist either.
    {"LocalsWithGap",
     [] {
       Parts p;
       p.parameters = {parameter("a", integer(), 7)};
       p.locals = {local(0, integer(), LocalKind::PARAMETER), local(2, integer(), LocalKind::VARIABLE)};
       return p;
     },
     "core locals must be dense and ordered"},
    {"MethodWithEmptyTableAndParameter",
     [] {
       Parts p;
       p.receiver = receiverOf(0);
       // Breaks two rules: local 1 lies outside the empty table, and there is no receiver local.
       // The expected message shows that the range check of bindings runs first; the next case
       // drops the parameter, and then the receiver rule reports.
       p.parameters = {parameter("a", integer(), 1)};
       return p;
     },
     "callable local binding is outside its local table"},
    {"MethodWithEmptyTable",
     [] {
       Parts p;
       p.receiver = receiverOf(0);
       return p;
     },
     "methods require receiver local zero"},
    {"CaptureLocalOutsideTable",
     [] {
       Parts p = lambda();
       // The lambda's table has locals 0 and 1, so 2 is the first index past its end.
       p.captureLocals = {2};
       return p;
     },
     "callable local binding is outside its local table"},
    {"NegativeReifiedLocal",
     [] {
       Parts p = genericMethod();
       p.reified = {2, -1};
       return p;
     },
     "callable local binding is outside its local table"},
    {"MethodWhoseLocalZeroIsAParameter",
     [] {
       Parts p;
       p.receiver = receiverOf(0);
       p.parameters = {parameter("a", receiverOf(0), 0)};
       // Local 0 has the receiver's type, but its kind is PARAMETER; the type alone does not make
       // it the receiver local.
       p.locals = {local(0, receiverOf(0), LocalKind::PARAMETER)};
       return p;
     },
     "methods require receiver local zero"},
    {"TwoReceiverLocals",
     [] {
       Parts p;
       p.receiver = receiverOf(0);
       // Local 0 satisfies the receiver rule, which leaves the second receiver local as the cause
       // of the failure.
       p.locals = {local(0, receiverOf(0), LocalKind::RECEIVER), local(1, receiverOf(0), LocalKind::RECEIVER)};
       return p;
     },
     "callables cannot declare multiple receiver locals"},
    {"GenericFunctionWithoutReifiedLocal",
     [] {
       Parts p;
       p.typeParameters = typeParameters(0, 1);
       return p;
     },
     "callable type parameters do not match reified parameters"},
    {"ReceiverTypeParametersNeedReifiedLocals",
     [] {
       Parts p;
       p.receiver = receiverOf(2);
       // The callable declares no type parameters of its own, yet the receiver brings two, so one
       // reified local is too few. The next case adds the second and is accepted.
       p.reified = {1};
       p.locals = {local(0, receiverOf(2), LocalKind::RECEIVER), local(1, dynamic(), LocalKind::REIFIED_TYPE)};
       return p;
     },
     "callable type parameters do not match reified parameters"},
    {"ReceiverWithTwoTypeParametersAndTwoReifiedLocals",
     [] {
       Parts p;
       p.receiver = receiverOf(2);
       p.reified = {1, 2};
       p.locals = {local(0, receiverOf(2), LocalKind::RECEIVER), local(1, dynamic(), LocalKind::REIFIED_TYPE),
                   local(2, dynamic(), LocalKind::REIFIED_TYPE)};
       return p;
     },
     std::nullopt},
    {"ReceiverLocalOfNullableReceiverType",
     [] {
       Parts p;
       p.receiver = receiverOf(0);
       // Differs from the receiver type in nullability alone, so the two types must match exactly.
       p.locals = {local(0, receiverOf(0)->asNullable(), LocalKind::RECEIVER)};
       return p;
     },
     "receiver local does not match the receiver ABI type"},
    {"TwoParametersInOneLocal",
     [] {
       Parts p;
       p.parameters = {parameter("a", integer(), 1), parameter("b", integer(), 1)};
       p.locals = {local(0, integer(), LocalKind::VARIABLE), local(1, integer(), LocalKind::PARAMETER)};
       return p;
     },
     "parameter local bindings must be unique"},
    {"TwoCapturesInOneLocal",
     [] {
       Parts p = lambda();
       // The types are doubled along with the locals to keep both lists equally long; otherwise
       // the size rule would fail before the uniqueness rule.
       p.captureTypes = {integer(), integer()};
       p.captureLocals = {0, 0};
       return p;
     },
     "capture local bindings must be unique"},
    {"TwoTypeParametersInOneReifiedLocal",
     [] {
       Parts p = genericMethod();
       // This also leaves reified local 3 without a binding, but the duplicate is reported first.
       p.reified = {2, 2};
       return p;
     },
     "reified type local bindings must be unique"},
    {"CaptureInParameterLocal",
     [] {
       Parts p = lambda();
       // Local 1 holds text while the capture is an integer, and local 0 is left unbound. The
       // overlap with the parameter is still what gets reported, so it is checked before types and
       // before unbound locals.
       p.captureLocals = {1};
       return p;
     },
     "capture and parameter local bindings overlap"},
    {"ReifiedInParameterLocal",
     [] {
       Parts p = genericMethod();
       p.reified = {1, 3};
       return p;
     },
     "parameter and reified local bindings overlap"},
    // The message names parameters although the clash is with a capture.
    {"ReifiedInCaptureLocal",
     [] {
       Parts p = lambda();
       // Adding a type parameter makes the counts agree, so that the check gets as far as the
       // overlap.
       p.typeParameters = typeParameters(0, 1);
       p.reified = {0};
       return p;
     },
     "parameter and reified local bindings overlap"},
    {"ParameterInVariableLocal",
     [] {
       Parts p;
       p.parameters = {parameter("a", integer(), 0)};
       // The type is right and the kind is wrong, and the message still speaks of the type: a
       // parameter's local must match in both.
       p.locals = {local(0, integer(), LocalKind::VARIABLE)};
       return p;
     },
     "parameter local does not match its ABI type"},
    {"ParameterLocalOfOtherType",
     [] {
       Parts p = lambda();
       p.parameters = {parameter("item", integer(), 1)};
       return p;
     },
     "parameter local does not match its ABI type"},
    {"CaptureLocalOfOtherType",
     [] {
       Parts p = lambda();
       p.captureTypes = {text()};
       return p;
     },
     "capture local does not match its ABI type"},
    {"CaptureInReifiedLocal",
     [] {
       Parts p = lambda();
       // Keeps the integer type and changes the kind, the counterpart of the preceding case.
       p.locals[0] = local(0, integer(), LocalKind::REIFIED_TYPE);
       return p;
     },
     "capture local does not match its ABI type"},
    {"ReifiedLocalNotOfTypeDynamic",
     [] {
       Parts p = genericMethod();
       // A reified local needs the matching kind and the dynamic type. This case spoils the type,
       // the next one the kind.
       p.locals[3] = local(3, integer(), LocalKind::REIFIED_TYPE);
       return p;
     },
     "reified type binding must reference a reified local"},
    {"ReifiedBindingToVariableLocal",
     [] {
       Parts p = genericMethod();
       p.locals[3] = local(3, dynamic(), LocalKind::VARIABLE);
       return p;
     },
     "reified type binding must reference a reified local"},
    {"UnboundParameterLocal",
     [] {
       Parts p = lambda();
       // Existing bindings stay valid here; the rule works in the other direction. A PARAMETER
       // local that no parameter refers to is refused, and the two cases below show the same for
       // captures and reified types.
       p.locals.push_back(local(2, text(), LocalKind::PARAMETER));
       return p;
     },
     "parameter local is absent from the callable ABI"},
    {"UnboundCaptureLocal",
     [] {
       Parts p = lambda();
       p.locals.push_back(local(2, integer(), LocalKind::CAPTURE));
       return p;
     },
     "capture local is absent from the callable ABI"},
    {"UnboundReifiedLocal",
     [] {
       Parts p = genericMethod();
       p.locals.push_back(local(4, dynamic(), LocalKind::REIFIED_TYPE));
       return p;
     },
     "reified local is absent from the callable ABI"},
    {"ExtraVariableAndIteratorLocals",
     [] {
       Parts p = genericMethod();
       // VARIABLE and ITERATOR locals belong to no signature entry, so they may stand in the table
       // unbound.
       p.locals.push_back(local(4, integer(), LocalKind::VARIABLE));
       p.locals.push_back(local(5, dynamic(), LocalKind::ITERATOR));
       return p;
     },
     std::nullopt},
    // The table order is not enforced beyond the receiver at 0.
    {"ParameterAfterBodyLocals",
     [] {
       Parts p;
       p.parameters = {parameter("a", integer(), 1)};
       p.locals = {local(0, text(), LocalKind::VARIABLE), local(1, integer(), LocalKind::PARAMETER)};
       return p;
     },
     std::nullopt},
};

// The names become part of the test names, so each has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, CallableCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& test) { return test.param.name; });

TEST(CallableTest, MissingComponentsFailWithTheirNames) {
  expectFailure<NullPointerFailure>(
      [] {
        Parts p;
        // Filled optional with a null pointer inside; assigning std::nullopt would describe a
        // valid function instead.
        p.receiver = CoreTypePtr{};
        p.build();
      },
      "receiverType");
  expectFailure<NullPointerFailure>(
      [] {
        Parts p;
        p.returnType = nullptr;
        p.build();
      },
      "returnType");
  expectFailure<NullPointerFailure>(
      [] {
        Parts p;
        p.body = nullptr;
        p.build();
      },
      "body");
  // A missing list element fails with the copy's own, message-less failure.
  expectFailure<NullPointerFailure>(
      [] {
        Parts p = lambda();
        // captureLocals still has one entry, so the sizes agree and the null element is the sole
        // defect.
        p.captureTypes = {nullptr};
        p.build();
      },
      std::nullopt);
  // The return type is checked after the type parameters.
  expectFailure<InvalidArgumentFailure>(
      [] {
        Parts p;
        // Without a receiver the numbering has to start at 0, so a start at 1 breaks the density
        // rule.
        p.typeParameters = typeParameters(1, 1);
        p.returnType = nullptr;
        p.build();
      },
      "core type parameters must be dense and ordered");
}

TEST(CallableTest, KeepsItsComponentsAndComparesByValue) {
  const Parts parts = genericMethod();
  // Two separate builds from one draft, so equality and equal hashes cannot come from comparing an
  // object with itself.
  const CoreDefinition::Callable a = parts.build();
  const CoreDefinition::Callable b = parts.build();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.reifiedTypeLocals(), (std::vector<std::int32_t>{2, 3}));
  ASSERT_EQ(a.parameters().size(), 1u);
  EXPECT_EQ(a.parameters()[0].localIndex(), 1);

  Parts otherBody = parts;
  // Changes one component of a copied draft, as does the return type below, so each inequality can
  // be traced to that component.
  otherBody.body = emptyBlock(1);
  EXPECT_NE(a, otherBody.build());
  Parts otherReturn = parts;
  otherReturn.returnType = integer();
  EXPECT_NE(a, otherReturn.build());

  // rfind with position 0 can match only at the start, which makes this a prefix test; the rest of
  // the long text is left open.
  EXPECT_EQ(a.toString().rfind("Callable[receiverType=Optional[Declared[", 0), 0u) << a.toString();
}

TEST(CallableTest, StaticBindingRules) {
  // The arguments are an index and a table size, and the valid range is 0 up to size - 1. With
  // size 1, index 0 passes while 1 and -1 fail.
  EXPECT_NO_THROW(CoreDefinition::Callable::requireLocal(0, 1));
  expectFailure<InvalidArgumentFailure>([] { CoreDefinition::Callable::requireLocal(1, 1); },
                                        "callable local binding is outside its local table");
  expectFailure<InvalidArgumentFailure>([] { CoreDefinition::Callable::requireLocal(-1, 1); },
                                        "callable local binding is outside its local table");
  EXPECT_NO_THROW(CoreDefinition::Callable::requireDistinct({1, 2, 3}, "x"));
  expectFailure<InvalidArgumentFailure>(
      [] {
        // The repeated 4s are not neighbors, so comparing adjacent entries would miss them. The
        // second argument becomes the start of the message.
        CoreDefinition::Callable::requireDistinct({4, 1, 4}, "capture local");
      },
      "capture local bindings must be unique");
}

TEST(CallableParameterAndLocalTest, ChecksInOrder) {
  // All three arguments are bad at first, and each following line repairs one, which exposes the
  // order: name, then type, then local index.
  expectFailure<InvalidArgumentFailure>([] { parameter(" \t", nullptr, -1); }, "parameter name must not be blank");
  expectFailure<NullPointerFailure>([] { parameter("a", nullptr, -1); }, "type");
  expectFailure<InvalidArgumentFailure>([] { parameter("a", integer(), -1); }, "parameter local must not be negative");
  // A local checks its index before its type, the reverse of a parameter.
  expectFailure<InvalidArgumentFailure>([] { local(-1, nullptr, LocalKind::VARIABLE); },
                                        "local index must not be negative");
  expectFailure<NullPointerFailure>([] { local(0, nullptr, LocalKind::VARIABLE); }, "type");

  EXPECT_EQ(local(2, dynamic(), LocalKind::REIFIED_TYPE).toString(),
            "CoreLocal[index=2, type=Special[kind=DYNAMIC], kind=REIFIED_TYPE]");
  EXPECT_EQ(parseCoreLocalKind("ITERATOR"), LocalKind::ITERATOR);
  // Names are matched with exact case, and an unknown name gives an empty optional, not a failure.
  EXPECT_EQ(parseCoreLocalKind("Iterator"), std::nullopt);
}

}  // namespace
}  // namespace vesk::core::ir
