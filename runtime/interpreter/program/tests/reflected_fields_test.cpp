// Reflected fields: field lists, field types seen from an owner type, and
// reads, writes, copies and identities through the field-write path.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/program/testing/annotation_program.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::testing {
namespace {

// Exercises field reflection against one prepared program. Each test builds a Reflection, which
// prepares the program and exposes its annotation runtime. Types pass through runtimeForm before
// the runtime lists their fields, and the tests pick listed fields by position, relying on
// inherited fields coming first. Tests that touch objects do so inside program.run, because making
// boxes and reading, writing or copying fields needs an ExecutionState. Refusals are compared by
// exact message through failureOf.
CoreTypePtr fieldType() { return builtinOf("std.core.Field", {dynamicType(), dynamicType()}); }
CoreTypePtr fieldList() { return builtinOf("std.core.List", {fieldType()}); }

// Member order matters: prepared is made from program, and runtime is a reference into what
// prepared holds, so each initializer needs the ones before it.
struct Reflection {
  AnnotationProgram program;
  std::shared_ptr<const PreparedProgram> prepared = program.prepare();
  const ProgramAnnotationRuntime& runtime = prepared->annotations();

  CoreTypePtr runtimeForm(const CoreTypePtr& type) const { return prepared->identity().absoluteType(type); }
  std::vector<values::Ref<values::FieldValue>> fields(const CoreTypePtr& type) const {
    auto list = runtime.fields(runtimeForm(type), fieldList());
    std::vector<values::Ref<values::FieldValue>> out;
    // The references are copied out of the list, so callers can index fields without holding the
    // list itself.
    for (const Value& element : list->view()) out.emplace_back(element.as<values::FieldValue>());
    return out;
  }
  Value box(const ExecutionState& state, CoreTypePtr argument, Value item) const {
    return AnnotationProgram::make(*prepared, state, program.box, program.boxConstructor,
                                   program.boxType(std::move(argument)), {std::move(item)});
  }
};

TEST(ReflectedFields, ListsInheritedFieldsFirstWithTypesSeenFromTheOwner) {
  Reflection r;
  struct Case {
    CoreTypePtr owner;
    std::vector<std::string> fields;  // name: type, owner
  };
  auto text = [](const std::string& name) { return name; };
  // The two boxType rows list the same declared field and differ only in how the owner's argument
  // is substituted: String gives "String", nullable String gives "String?". The sub and deep rows
  // expect equal lists, with item already seen as Integer although Box declares it.
  const Case cases[] = {
      {r.program.boxType(textType()), {text("item: String by Box")}},
      {r.program.boxType(nullable(textType())), {text("item: String? by Box")}},
      {r.program.userOf(r.program.sub), {text("item: Integer by Box"), text("label: String by Sub")}},
      {r.program.userOf(r.program.deep), {text("item: Integer by Box"), text("label: String by Sub")}},
      {r.program.userOf(r.program.point, ir::CoreValueCategory::VALUE), {text("x: Integer by Point")}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> listed;
    for (const auto& field : r.fields(c.owner)) {
      listed.push_back(field->name() + ": " + r.runtime.displayName(field->fieldType()) + " by " +
                       r.runtime.nominal(field->owner().representative()));
      EXPECT_EQ(*field->type(), *fieldType()) << "the element type of the requested list";
      // The owner type is the type that was asked about, while owner() names the declaring
      // aggregate. For sub, item therefore reports Box as its owner but sub's own type as its
      // owner type.
      EXPECT_EQ(*field->ownerType(), *r.runtimeForm(c.owner));
      EXPECT_EQ(field->binding(), values::ReflectionBinding(&r.runtime, false));
    }
    EXPECT_EQ(listed, c.fields) << c.owner->toString();
  }

  // A parameter the owner type gives no argument for stays itself.
  const auto& item = r.runtime.aggregateInfo(r.program.box)->fields()[0];
  auto raw = r.runtimeForm(r.program.userOf(r.program.box));
  // The raw type is Box without arguments, so there is nothing to substitute and the declared
  // parameter comes back.
  EXPECT_EQ(*r.runtime.reflectedFieldType(item, raw), *typeParameter(0));

  struct Refused {
    CoreTypePtr type;
    const char* message;
  };
  // The color row carries the VALUE category and is still refused, so the category alone does not
  // make a type listable. The last two rows fail with other messages: String is no aggregate, and
  // a bare type parameter is no declared type.
  const Refused refused[] = {
      {r.program.userOf(r.program.marker), "fields require a class or value type"},
      {r.program.userOf(r.program.shape, ir::CoreValueCategory::POLYMORPHIC), "fields require a class or value type"},
      {r.program.userOf(r.program.color, ir::CoreValueCategory::VALUE), "fields require a class or value type"},
      {textType(), "fields require an aggregate type"},
      {typeParameter(0), "reflected type must be declared"},
  };
  for (const Refused& c : refused) {
    EXPECT_EQ(failureOf([&] { r.runtime.fields(r.runtimeForm(c.type), fieldList()); }), c.message)
        << c.type->toString();
  }
}

// A program's field lists are shared by all its runs, so one listed field
// answers annotation tests on several threads at once: through the type
// object asked before, through equal types met for the first time, and for
// a type it does not carry.
TEST(ReflectedFields, OneListedFieldAnswersAnnotationTestsOnSeveralThreads) {
  Reflection r;
  const auto sub = r.fields(r.program.userOf(r.program.sub));
  // Stops the test here if the list is short, since both elements are indexed below.
  ASSERT_EQ(sub.size(), 2U);
  // A reference into an object held by sub, so sub has to stay alive until the threads are joined.
  const values::FieldValue& label = *sub[1];
  const CoreTypePtr marker = r.runtimeForm(r.program.userOf(r.program.marker));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Four threads run 50 rounds each. A round asks with the shared marker object, with an equal
  // type built in that round, with String, and about the other field, which lacks the annotation.
  // Only the first two questions may be answered yes.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const CoreTypePtr equal = r.runtimeForm(r.program.userOf(r.program.marker));
        if (!r.runtime.hasFieldAnnotation(label, marker) || !r.runtime.hasFieldAnnotation(label, equal) ||
            r.runtime.hasFieldAnnotation(label, textType()) || r.runtime.hasFieldAnnotation(*sub[0], marker)) {
          // Mismatches are counted in an atomic and asserted once after the join, so the threads
          // share no other mutable test state.
          ++wrong;
        }
      }
    });
  }
  // The lambdas capture locals by reference, so every thread must finish before the scope ends.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ReflectedFields, PublicFlagsComeFromTheDeclaringAggregate) {
  Reflection r;
  auto sub = r.fields(r.program.userOf(r.program.sub));
  // Index 0 is item, declared by Box, and index 1 is label, declared by Sub. Both are listed from
  // Sub, yet the flags differ.
  EXPECT_TRUE(r.runtime.publicField(*sub[0]));
  EXPECT_FALSE(r.runtime.publicField(*sub[1]));
}

// Records what the observers of an object are told.
class Journal final : public values::FieldObservationRecord {
 public:
  // Keeps a reference, so the vector must outlive the object that owns this journal.
  explicit Journal(std::vector<std::string>& lines) : lines_(lines) {}
  void read(const values::FieldKey& key, const values::AggregateInfoPtr&) override {
    lines_.push_back("read " + key.name());
  }
  // Binds are left out of the journal, so the expected lines hold only reads and changes.
  void bind(const values::FieldKey&, const values::AggregateInfoPtr&) override {}
  void changed(const values::FieldKey& key, const values::AggregateInfoPtr&, const Value& previous,
               const Value& current) override {
    lines_.push_back("changed " + key.name() + " " + values::textForm(previous) + " -> " + values::textForm(current));
  }

 private:
  std::vector<std::string>& lines_;
};

TEST(ReflectedFields, ReadsWritesAndCopiesGoThroughTheFieldWritePath) {
  Reflection r;
  std::vector<std::string> observed;
  r.program.run(r.prepared, [&](const ExecutionState& state) {
    auto item = r.fields(r.program.boxType(textType()))[0];
    Value first = r.box(state, textType(), Value::string("first"));
    Value second = r.box(state, textType(), Value::string("second"));
    // Only second is observed, so reads of first leave no line in the journal.
    second.as<values::ObjectValue>()->setObservations(std::make_unique<Journal>(observed));

    EXPECT_EQ(r.runtime.readField(*item, first, state).asString().toUtf8(), "first");
    r.runtime.copyField(*item, second, first, state);
    EXPECT_EQ(r.runtime.readField(*item, second, state).asString().toUtf8(), "first");
    r.runtime.writeField(*item, second, Value::string("third"), state);
    EXPECT_EQ(r.runtime.readField(*item, first, state).asString().toUtf8(), "first") << "the source is unchanged";
    return Value();
  });
  // Three lines for six calls: the copy into second, the read of second, and the write of "third".
  // The copy shows up as an ordinary change with the old and new values, which is how the test
  // knows it took the write path.
  EXPECT_EQ(observed,
            (std::vector<std::string>{"changed item second -> first", "read item", "changed item first -> third"}));
}

TEST(ReflectedFields, WritesAndReceiversAreChecked) {
  Reflection r;
  r.program.run(r.prepared, [&](const ExecutionState& state) {
    auto item = r.fields(r.program.boxType(textType()))[0];
    Value box = r.box(state, textType(), Value::string("x"));
    Value integers = r.box(state, integerType(), Value::integer(1));
    Value point =
        AnnotationProgram::make(*r.prepared, state, r.program.point, r.program.pointConstructor,
                                r.program.userOf(r.program.point, ir::CoreValueCategory::VALUE), {Value::integer(1)});
    auto x = r.fields(r.program.userOf(r.program.point, ir::CoreValueCategory::VALUE))[0];
    struct Case {
      const char* what;
      std::function<void()> action;
      const char* message;
    };
    // Each action breaks one rule and keeps the rest valid, so the message identifies the check.
    // Writing Integer 2 to x matches the field's type, which leaves the value-type target as the
    // reason. The integers box is of the same class as item's owner but has Integer as its
    // argument.
    const Case cases[] = {
        {"a value-type target", [&] { r.runtime.writeField(*x, point, Value::integer(2), state); },
         "field writing requires a mutable class target"},
        {"an Integer into a String field", [&] { r.runtime.writeField(*item, box, Value::integer(2), state); },
         "field value does not match its declared type"},
        {"null into a non-null field", [&] { r.runtime.writeField(*item, box, Value::null(), state); },
         "field value does not match its declared type"},
        {"an unrelated class", [&] { r.runtime.readField(*item, point, state); },
         "field receiver does not match its declaring type"},
        {"other type arguments", [&] { r.runtime.readField(*item, integers, state); },
         "field receiver does not match its declaring type"},
        {"no object", [&] { r.runtime.readField(*item, Value::string("x"), state); },
         "field receiver does not match its declaring type"},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.action), c.message) << c.what;
    // The refused writes aimed at this box carried an Integer and null, so finding "x" shows that
    // the check precedes the store.
    EXPECT_EQ(r.runtime.readField(*item, box, state).asString().toUtf8(), "x") << "no refused write stored";
    return Value();
  });
}

TEST(ReflectedFields, IdentitiesCompareByFieldAndContent) {
  Reflection r;
  r.program.run(r.prepared, [&](const ExecutionState& state) {
    auto identityType = builtinOf("std.core.FieldIdentity", {});
    auto item = r.fields(r.program.boxType(textType()))[0];
    // Each call boxes a new string, so equal identities cannot come from sharing one box.
    auto identity = [&](const char* content) {
      return r.runtime.fieldIdentity(*item, r.box(state, textType(), Value::string(content)), identityType, state);
    };
    Value a = identity("a");
    EXPECT_TRUE(values::equal(a, identity("a")));
    // Equal identities must also hash alike, or they would fail as keys in hashed collections.
    EXPECT_EQ(values::hash(a), values::hash(identity("a")));
    EXPECT_FALSE(values::equal(a, identity("b")));
    EXPECT_EQ(a.as<values::OpaqueValue>()->displayName(), "FieldIdentity");

    auto optional = r.fields(r.program.boxType(nullable(textType())))[0];
    // The field is nullable, so the box itself may hold null. It is the identity that refuses it.
    Value empty = r.box(state, nullable(textType()), Value::null());
    EXPECT_EQ(failureOf([&] { r.runtime.fieldIdentity(*optional, empty, identityType, state); }),
              "field identity requires a non-null value");
    return Value();
  });
}

}  // namespace
}  // namespace vesk::interpreter::testing
