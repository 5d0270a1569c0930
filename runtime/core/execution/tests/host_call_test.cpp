/*
 * Pins down how host values, class references, binding results and call failures compare, print
 * and refuse bad input. Values come first because the results wrap them and take over their
 * equality; class references come next because results list them as candidates. The tests share no
 * mutable state, so they can run in any order. Most are tables of cases walked by one loop, and
 * the refusal tables hold lambdas, so a throwing constructor runs inside the check and not while
 * the table is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_map>

#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"

namespace vesk::core::execution {
namespace {

using Result = JarBindingResult;
using ClassRef = JarBindingClassReference;

// Host object whose equality and hash come from its id alone. Two separately allocated widgets
// with the same id are therefore equal, which lets the tests below tell comparison by content from
// comparison by pointer.
class Widget final : public HostObject {
 public:
  explicit Widget(int id) : id_(id) {}
  HostClassPtr hostClass() const override {
    // The static local gives all widgets one class object. Class checks compare addresses, and a
    // second declaration of the same name is a different class, so declaring on each call would
    // break the knownClass checks.
    static const HostClassPtr type = HostClass::declare("ui.desktop.kit.Table", HostClass::Kind::Class);
    return type;
  }
  bool equals(const HostObject& other) const noexcept override {
    // Casting the pointer yields null for an object of another class, so the answer is false.
    // Casting the reference would throw instead, which would end the program inside a noexcept
    // method.
    auto* widget = dynamic_cast<const Widget*>(&other);
    return widget && widget->id_ == id_;
  }
  std::size_t hashCode() const noexcept override { return static_cast<std::size_t>(id_); }
  std::string toString() const override { return "Widget#" + std::to_string(id_); }

 private:
  int id_;
};

source::ModuleCoordinate uiModule() { return source::ModuleCoordinate("ui", 11); }

// Builds references that share module ui at version 11, so two results differ only by package and
// name. A test that needs another version has to construct the Nominal itself.
ClassRef::Nominal nominal(std::string packageName, std::string name) {
  return ClassRef::Nominal(uiModule(), std::move(packageName), std::move(name));
}

// Covers the three groups a value can fall into: those with a host class, the null, and guest-side
// values, which hold something but have no host class to name.
TEST(HostValue, KindsClassNamesAndTextForms) {
  struct Case {
    HostValue value;
    std::string className;
    std::string text;
  };
  // The C++ type of the argument picks the box, so the explicit int8, int16 and int64 types
  // matter: a plain 7 becomes an Integer. Text follows Java's rules, under which a double of 1e7
  // prints as 1.0E7, and 1 shifted left by 40 prints as 1099511627776.
  const Case cases[] = {
      {HostValue(true), "java.lang.Boolean", "true"},
      {HostValue(u'\u7ebf'), "java.lang.Character", "线"},
      {HostValue(std::int8_t{-8}), "java.lang.Byte", "-8"},
      {HostValue(std::int16_t{300}), "java.lang.Short", "300"},
      {HostValue(7), "java.lang.Integer", "7"},
      {HostValue(std::int64_t{1} << 40), "java.lang.Long", "1099511627776"},
      {HostValue(1.5f), "java.lang.Float", "1.5"},
      {HostValue(1e7), "java.lang.Double", "1.0E7"},
      {HostValue("text"), "java.lang.String", "text"},
      {HostValue(std::make_shared<Widget>(3)), "ui.desktop.kit.Table", "Widget#3"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.value.isScalar() || c.value.isObject());
    EXPECT_EQ(c.value.hostClassName(), c.className);
    EXPECT_EQ(c.value.toString(), c.text);
    // The uncounted class is the very class hostClass hands out, asked again too.
    EXPECT_EQ(&c.value.knownClass(), c.value.hostClass().get()) << c.className;
    EXPECT_EQ(&c.value.knownClass(), c.value.hostClass().get()) << c.className;
  }
  // The null still has a text form, but asking for its class fails, both by name and through
  // knownClass.
  HostValue null;
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(null.toString(), "null");
  EXPECT_THROW(null.hostClassName(), NullPointerFailure);
  EXPECT_THROW(null.knownClass(), NullPointerFailure);
  // An enum value of the guest is not null, so asking for its class is an illegal state and not a
  // null pointer failure. Callers can tell the two situations apart by the failure type.
  const HostValue guestSide(std::make_shared<const JarBindingEnumValue>(nominal("ui", "Tone"), "Ok"));
  EXPECT_THROW(guestSide.hostClass(), IllegalStateFailure);
  EXPECT_THROW(guestSide.knownClass(), IllegalStateFailure);
  EXPECT_TRUE(HostValue(HostObjectPtr()).isNull()) << "an absent object is the host null";
}

TEST(HostValue, EqualityFollowsTheHostBoxes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    HostValue a;
    HostValue b;
    bool equal;
  };
  // These are the rules of Java's boxed equals, not of the C++ operator. In C++ a NaN differs from
  // itself and 0.0 equals -0.0; here both answers are reversed. The type counts before the number,
  // so 1 as Integer and 1 as Long differ.
  const Case cases[] = {
      {HostValue(1), HostValue(1), true},
      {HostValue(1), HostValue(std::int64_t{1}), false},  // an Integer is no Long
      {HostValue(1.0), HostValue(1.0f), false},
      {HostValue(nan), HostValue(-nan), true},  // every NaN is one NaN
      {HostValue(0.0), HostValue(-0.0), false},
      {HostValue("a"), HostValue("a"), true},
      {HostValue("a"), HostValue(u'a'), false},
      {HostValue(std::make_shared<Widget>(1)), HostValue(std::make_shared<Widget>(1)), true},
      {HostValue(std::make_shared<Widget>(1)), HostValue(std::make_shared<Widget>(2)), false},
      {HostValue(), HostValue(), true},
      {HostValue(), HostValue(0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " vs " << c.b.toString();
    // Equal values must hash alike or they could not serve as map keys. Unequal values may share a
    // hash, so nothing is asserted about them.
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash()) << c.a.toString();
    }
  }
}

TEST(JarBindingClassReference, ChecksTextFormsAndUseAsKeys) {
  EXPECT_EQ(ClassRef::Builtin("std.core.Double").toString(), "Builtin[typeId=std.core.Double]");
  EXPECT_EQ(nominal("ui", "View").toString(),
            "Nominal[module=ModuleCoordinate[name=ui, version=11], packageName=ui, name=View]");
  // Only the package may be empty, which is how a type outside any package is written. The
  // refusals below show that a blank type name is rejected.
  EXPECT_EQ(nominal("", "View").packageName(), "") << "an empty package is valid";

  struct Refusal {
    std::function<void()> make;
    std::string message;
  };
  // Blank covers the empty string as well as spaces and tabs. The exact messages are part of the
  // check, so rewording one in the runtime means changing it here too.
  const Refusal refusals[] = {
      {[] { ClassRef::Builtin("  "); }, "builtin type id must not be blank"},
      {[] { ClassRef::Builtin(""); }, "builtin type id must not be blank"},
      {[] { nominal("ui", " \t"); }, "type name must not be blank"},
      {[] { JarBindingEnumValue(nominal("std.http", "HttpFailure"), " "); }, "enum variant must not be blank"},
  };
  for (const auto& r : refusals) {
    try {
      r.make();
      // Reached only when the constructor accepted the bad input. It records the failure and lets
      // the loop go on, so one run reports all the wrongly accepted cases.
      ADD_FAILURE() << r.message;
    } catch (const InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), r.message);
    }
  }

  // Equal nominal references serve as the keys of link tables.
  std::unordered_map<ClassRef::Nominal, int> table;
  // A lookup with a freshly built key succeeds only if hash and equality both work on the
  // components. The misses that follow change one component each: the package, then the module
  // version from 11 to 12.
  table.emplace(nominal("ui", "View"), 1);
  EXPECT_EQ(table.count(nominal("ui", "View")), 1u);
  EXPECT_EQ(table.count(nominal("ui.other", "View")), 0u);
  EXPECT_EQ(table.count(ClassRef::Nominal(source::ModuleCoordinate("ui", 12), "ui", "View")), 0u);

  // Across the family: kind first, then components.
  const ClassRef& builtin = ClassRef::Builtin("View");
  // With an empty package, this reference and the builtin share the single name View, so only the
  // kind can keep them apart. Holding both as the base type sends the comparison through the
  // family's common operator.
  const ClassRef& named = nominal("", "View");
  EXPECT_FALSE(builtin == named);
  EXPECT_TRUE(named == nominal("", "View"));

  JarBindingEnumValue ok(nominal("std.http", "HttpFailure"), "Timeout");
  EXPECT_EQ(ok.toString(),
            "JarBindingEnumValue[type=Nominal[module=ModuleCoordinate[name=ui, version=11], packageName=std.http, "
            "name=HttpFailure], variant=Timeout]");
  // Enum values compare by type and variant, so a second object built from the same parts is equal
  // and has the same hash.
  EXPECT_EQ(ok, JarBindingEnumValue(nominal("std.http", "HttpFailure"), "Timeout"));
  EXPECT_EQ(ok.hash(), JarBindingEnumValue(nominal("std.http", "HttpFailure"), "Timeout").hash());
}

TEST(JarBindingResult, RecordChecks) {
  struct Refusal {
    std::function<void()> make;
    bool nullPointer;
    // An empty optional means the failure carries no message at all, which is not the same as an
    // empty message. Null entries inside a candidate list are expected to fail that way, while a
    // missing value is reported under the name value.
    std::optional<std::string> message;
  };
  auto candidate = std::make_shared<ClassRef::Builtin>("std.core.Double");
  const Refusal refusals[] = {
      {[] { Result::Scalar{HostValue()}; }, true, "value"},
      {[] { Result::Reference(HostValue(), "x", {}); }, true, "value"},
      {[] { Result::BorrowedReference(HostValue(), "x", {}); }, true, "value"},
      {[] { Result::ResourceReference(HostValue(), "x", {}); }, true, "value"},
      {[] { Result::Reference(HostValue(1), "x", {nullptr}); }, true, std::nullopt},
      {[] { Result::ReceiverAlias(nullptr); }, true, "value"},
      {[] { Result::ClassReference({}); }, false, "JAR class result requires a Vesk class candidate"},
      {[] { Result::ClassReference({nullptr}); }, true, std::nullopt},
      // The value is checked before the candidates.
      {[] { Result::ResourceReference(HostValue(), "x", {nullptr}); }, true, "value"},
  };
  int index = 0;
  for (const auto& r : refusals) {
    FailurePtr failure = failureOf(r.make);
    // The lines below dereference the failure, so the test has to stop here if nothing was thrown.
    // The index names the row, since a lambda has no readable form.
    ASSERT_TRUE(failure) << index;
    // Both casts are checked so that a failure must be exactly the expected one of the two kinds,
    // and a third kind fails the test.
    EXPECT_EQ(dynamic_cast<const NullPointerFailure*>(failure.get()) != nullptr, r.nullPointer) << index;
    EXPECT_EQ(dynamic_cast<const InvalidArgumentFailure*>(failure.get()) != nullptr, !r.nullPointer) << index;
    EXPECT_EQ(failure->message(), r.message) << index;
    ++index;
  }
  // The accepted counterparts: a class result needs at least one candidate, while a reference
  // result may have none.
  EXPECT_NO_THROW(Result::ClassReference({candidate}));
  EXPECT_NO_THROW(Result::Reference(HostValue(1), "x", {}));
}

TEST(JarBindingResult, TextFormsAndEquality) {
  auto widget = std::make_shared<Widget>(5);
  auto builtin = std::make_shared<ClassRef::Builtin>("std.core.Double");
  auto view = std::make_shared<ClassRef::Nominal>(nominal("ui", "View"));
  // The order, view before builtin, is kept in the text form and counts in equality, so reordering
  // this list breaks the checks below.
  std::vector<JarBindingClassReferencePtr> candidates{view, builtin};

  auto reference = std::make_shared<Result::Reference>(HostValue(widget), "ui.desktop.kit.Table", candidates);
  EXPECT_EQ(reference->toString(),
            "Reference[value=Widget#5, displayName=ui.desktop.kit.Table, candidates=[Nominal[module=ModuleCoordinate["
            "name=ui, version=11], packageName=ui, name=View], Builtin[typeId=std.core.Double]]]");
  EXPECT_EQ(Result::Scalar(HostValue(2.0)).toString(), "Scalar[value=2.0]");
  EXPECT_EQ(Result::ReceiverAlias(reference).toString(), "ReceiverAlias[value=" + reference->toString() + "]");
  EXPECT_EQ(Result::ClassReference({builtin}).toString(),
            "ClassReference[candidates=[Builtin[typeId=std.core.Double]]]");
  EXPECT_EQ(Result::BorrowedReference(HostValue(widget), "T", {}).toString(),
            "BorrowedReference[value=Widget#5, displayName=T, candidates=[]]");
  EXPECT_EQ(Result::ResourceReference(HostValue(widget), "T", {}).toString(),
            "ResourceReference[value=Widget#5, displayName=T, candidates=[]]");
  EXPECT_EQ(Result::Null::instance()->toString(), "INSTANCE");
  EXPECT_EQ(Result::Void::instance()->kind(), Result::Kind::Void);
  // Compares the two returned pointers, which shows that the value without components is one
  // shared instance.
  EXPECT_EQ(Result::ResourceClosed::instance(), Result::ResourceClosed::instance());

  // Equality: kind, then components; the host object by its own equality.
  const Result& a = Result::Reference(HostValue(std::make_shared<Widget>(5)), "ui.desktop.kit.Table", candidates);
  // The two results hold different Widget objects with id 5. They are equal because the wrapped
  // values are compared through Widget::equals.
  EXPECT_TRUE(a == *reference);
  EXPECT_EQ(a.hash(), reference->hash());
  const Result& borrowed = Result::BorrowedReference(HostValue(widget), "ui.desktop.kit.Table", candidates);
  EXPECT_FALSE(borrowed == *reference) << "same shape, other kind";
  EXPECT_FALSE(Result::Reference(HostValue(widget), "other", candidates) == *reference);
  // The same two candidates in reverse order make a different result.
  EXPECT_FALSE(Result::Reference(HostValue(widget), "ui.desktop.kit.Table", {builtin, view}) == *reference);
  EXPECT_TRUE(Result::Scalar(HostValue(1)) == Result::Scalar(HostValue(1)));
  // A scalar result takes over the rule of the value it wraps, so an Integer 1 and a Long 1 stay
  // different.
  EXPECT_FALSE(Result::Scalar(HostValue(1)) == Result::Scalar(HostValue(std::int64_t{1})));
  EXPECT_FALSE(*Result::Null::instance() == *Result::Void::instance());
  // An alias compares the result it points to by content. The right-hand side is built anew here,
  // so comparing pointers would give false.
  EXPECT_TRUE(Result::ReceiverAlias(reference) == Result::ReceiverAlias(std::make_shared<Result::Reference>(
                                                      HostValue(widget), "ui.desktop.kit.Table", candidates)));

  // Candidates are a copy: the caller's list may change afterwards.
  std::vector<JarBindingClassReferencePtr> mutableList{builtin};
  // Built while the list holds one entry. The list then grows to two, and the result must still
  // report one.
  Result::ClassReference classes(mutableList);
  mutableList.push_back(view);
  EXPECT_EQ(classes.candidates().size(), 1u);
}

// Has no equality of its own, so two stubs behave alike and differ only by address. The linkage
// test relies on that.
class Stub final : public JavaDirectCall {
 public:
  HostValue invoke(std::span<const HostValue> arguments) const override { return HostValue(int(arguments.size())); }
  std::string toString() const override { return "Stub"; }
};

TEST(JavaApplicationLinkage, CopiesItsTablesAndComparesStubsByIdentity) {
  auto stub = std::make_shared<Stub>();
  std::map<std::string, JavaDirectCallPtr> calls{{"k:1", stub}};
  JavaApplicationLinkage linkage(calls, {"ui.desktop.kit.Table"});
  // Emptying the source map must leave the linkage with its one entry, which shows that it keeps
  // its own table.
  calls.clear();
  EXPECT_EQ(linkage.calls().size(), 1u);
  EXPECT_EQ(linkage.toString(), "JavaApplicationLinkage[calls={k:1=Stub}, types=[ui.desktop.kit.Table]]");
  EXPECT_EQ(linkage, JavaApplicationLinkage({{"k:1", stub}}, {"ui.desktop.kit.Table"}));
  EXPECT_EQ(linkage.hash(), JavaApplicationLinkage({{"k:1", stub}}, {"ui.desktop.kit.Table"}).hash());
  // Key, type and text form all match here. The linkages still differ because the second one holds
  // another Stub object.
  EXPECT_FALSE(linkage == JavaApplicationLinkage({{"k:1", std::make_shared<Stub>()}}, {"ui.desktop.kit.Table"}));
  // A null call is refused when the linkage is built, so it cannot surface later as a failed
  // lookup or call.
  EXPECT_THROW(JavaApplicationLinkage({{"k:1", nullptr}}, {}), NullPointerFailure);

  const auto& empty = JavaApplicationLinkage::empty();
  EXPECT_TRUE(empty.calls().empty());
  EXPECT_TRUE(empty.types().empty());
  // Comparing addresses shows that the empty linkage is one shared object and not a new one per
  // call.
  EXPECT_EQ(&empty, &JavaApplicationLinkage::empty());
  EXPECT_EQ(empty.toString(), "JavaApplicationLinkage[calls={}, types=[]]");
}

TEST(JarBindingRuntime, TheUnavailableRuntimeRefusesEveryCall) {
  const auto& runtime = JarBindingRuntime::unavailable();
  ASSERT_TRUE(runtime);
  std::vector<HostValue> arguments{HostValue(1)};
  // An empty key, a well-formed one and an arbitrary word all get the same code and message, so
  // the refusal does not depend on what the key looks like.
  for (std::string_view key : {"", "java.lang.String#length()I", "anything"}) {
    try {
      runtime->invoke(key, arguments);
      ADD_FAILURE() << key;
    } catch (const JarBindingRuntimeException& failure) {
      EXPECT_EQ(failure.code(), RuntimeErrorCode::JAR_BINDING);
      EXPECT_EQ(failure.messageText(), "JAR binding runtime is unavailable");
    }
  }
  // Only invoking is refused. Asking whether a key closes a resource answers false, and closing
  // the runtime itself does nothing that fails.
  EXPECT_FALSE(runtime->closesResource("java.io.Closeable#close()V"));
  EXPECT_NO_THROW(runtime->close());

  // The default description of a host object: its class, no candidates.
  auto reference = runtime->referenceResult(HostValue(std::make_shared<Widget>(1)));
  // Guards the static_cast below, which does no check of its own and would be undefined for a
  // result of another kind.
  ASSERT_EQ(reference->kind(), Result::Kind::Reference);
  const auto& described = static_cast<const Result::Reference&>(*reference);
  EXPECT_EQ(described.displayName(), "ui.desktop.kit.Table");
  EXPECT_TRUE(described.candidates().empty());
  EXPECT_EQ(static_cast<const Result::Reference&>(*runtime->referenceResult(HostValue("s"))).displayName(),
            "java.lang.String");
  // The description takes its name from the value's class, and the null has none, so it fails as
  // in the class name checks for HostValue.
  EXPECT_THROW(runtime->referenceResult(HostValue()), NullPointerFailure);
}

TEST(HostCallFailures, CarryTheirFailureAsCause) {
  auto guest = std::make_shared<IllegalStateFailure>("guest failed");
  // The wrapped failure is reachable both as failure() and as cause(), and both give the same
  // pointer, so the guest's failure keeps its identity on the way through.
  JarBindingCallbackException callback(guest);
  EXPECT_EQ(callback.failure(), guest);
  EXPECT_EQ(callback.cause(), guest);
  // Without a message of its own, the exception builds one from the Java class name of the wrapped
  // failure, a colon and that failure's message. Passing a text, as in the next case, replaces the
  // whole of it.
  EXPECT_EQ(callback.messageText(), "java.lang.IllegalStateException: guest failed");
  JarBindingCallbackException described(guest, "E1 guest failed");
  EXPECT_EQ(described.failure(), guest);
  EXPECT_EQ(described.messageText(), "E1 guest failed");

  JarBindingInvocationException invocation("JAR binding call failed: x", guest);
  EXPECT_EQ(invocation.failure(), guest);
  EXPECT_EQ(invocation.messageText(), "JAR binding call failed: x");

  // Unlike the two wrappers above, this failure carries a code and may have no cause.
  JarBindingRuntimeException refusal(RuntimeErrorCode::JAVA_MIGRATION_REQUIRED, "other linkage");
  EXPECT_EQ(refusal.code(), RuntimeErrorCode::JAVA_MIGRATION_REQUIRED);
  EXPECT_EQ(refusal.cause(), nullptr);

  // Each lambda has its own type, so all are wrapped in std::function to share one list. Both
  // callback constructors and the invocation constructor must refuse a missing failure.
  for (auto make : {std::function<void()>([] { JarBindingCallbackException(nullptr); }),
                    std::function<void()>([] { JarBindingCallbackException(nullptr, "m"); }),
                    std::function<void()>([] { JarBindingInvocationException("m", nullptr); })}) {
    FailurePtr failure = failureOf(make);
    ASSERT_TRUE(dynamic_cast<const NullPointerFailure*>(failure.get()));
    EXPECT_EQ(failure->messageText(), "failure");
  }
  // Cloned and raised with their kind and components intact.
  FailurePtr copy = callback.clone();
  // The copy is held through a base pointer. Raising it must throw the derived type; a plain throw
  // of the dereferenced pointer would slice it to the base and lose the wrapped failure.
  EXPECT_THROW(copy->raise(), JarBindingCallbackException);
  EXPECT_EQ(static_cast<const JarBindingCallbackException&>(*copy).failure(), guest);
}

}  // namespace
}  // namespace vesk::core::execution
