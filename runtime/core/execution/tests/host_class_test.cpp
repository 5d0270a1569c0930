/*
 * Checks the model of Java classes that values are tested against: assignability, names, enum
 * constants, lookup by name and the loader in force on a thread. Class identity is the common
 * thread, because a class is its HostClass object and not its name, so two declarations of
 * java.io.File stay unrelated. Toolkit therefore builds a fresh, connected set of classes for each
 * test that needs one. Registries collect such classes by name, and scopes then install a registry
 * as the context loader of the current thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"

namespace vesk::core::execution {
namespace {

using Kind = HostClass::Kind;

// A small toolkit: Node <- Parent <- Control, Control implements Skinnable,
// which extends Styleable; Parent implements Styleable too (a diamond).
struct Toolkit {
  // The members are initialised in the order they are declared, and later ones pass earlier ones
  // as supertypes. Moving a class above its supertype would hand over a pointer that is not yet
  // set.
  HostClassPtr styleable = HostClass::declare("javafx.css.Styleable", Kind::Interface);
  HostClassPtr skinnable = HostClass::declare("javafx.scene.control.Skinnable", Kind::Interface, nullptr, {styleable});
  HostClassPtr closeable =
      HostClass::declare("java.io.Closeable", Kind::Interface, nullptr, {host_classes::autoCloseable()});
  HostClassPtr node = HostClass::declare("javafx.scene.Node", Kind::Class);
  HostClassPtr parent = HostClass::declare("javafx.scene.Parent", Kind::Class, node, {styleable});
  HostClassPtr control = HostClass::declare("javafx.scene.control.Control", Kind::Class, parent, {skinnable});
  HostClassPtr policy =
      HostClass::enumeration("javafx.scene.control.ScrollPane$ScrollBarPolicy", {"NEVER", "ALWAYS", "AS_NEEDED"});
  HostClassPtr file = HostClass::declare("java.io.File", Kind::Class);
};

// Reports whatever class it was given, so the instance tests can also cover interfaces and arrays
// without a C++ type for each.
class Instance final : public HostObject {
 public:
  explicit Instance(HostClassPtr type) : type_(std::move(type)) {}
  HostClassPtr hostClass() const override { return type_; }

 private:
  HostClassPtr type_;
};

HostValue instanceOf(const HostClassPtr& type) { return HostValue(std::make_shared<Instance>(type)); }

TEST(HostClass, InstanceTestsFollowSuperclassesAndInterfaces) {
  Toolkit t;
  struct Case {
    const HostClassPtr& expected;
    const HostClassPtr& actual;
    bool assignable;
  };
  // Read each row as expected, then actual. Control reaches Styleable both through Parent and
  // through Skinnable, while Parent does not reach Skinnable because only Control adds it.
  const Case cases[] = {
      {t.node, t.control, true},
      {t.parent, t.control, true},
      {t.styleable, t.control, true},
      {t.skinnable, t.control, true},
      {t.styleable, t.parent, true},
      {t.skinnable, t.parent, false},
      {t.control, t.node, false},
      {t.file, t.control, false},
      {host_classes::object(), t.styleable, true},
      {host_classes::enumBase(), t.policy, true},
      {host_classes::autoCloseable(), t.closeable, true},
      {host_classes::object(), host_classes::stringArray(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected->isAssignableFrom(*c.actual), c.assignable)
        << c.expected->binaryName() << " <- " << c.actual->binaryName();
    // Asks the same question through a value, so the class test and the instance test have to
    // agree on all rows.
    EXPECT_EQ(c.expected->isInstance(instanceOf(c.actual)), c.assignable);
  }
  EXPECT_EQ(t.control->superclass(), t.parent);
  // A class declared without a superclass gets Object. An interface gets none, although the table
  // above shows that Object still accepts it.
  EXPECT_EQ(t.node->superclass(), host_classes::object());
  EXPECT_EQ(t.styleable->superclass(), nullptr);

  // Scalars are instances of their boxes; the null and guest-side values of nothing.
  EXPECT_TRUE(host_classes::number()->isInstance(HostValue(3)));
  EXPECT_FALSE(host_classes::number()->isInstance(HostValue("3")));
  EXPECT_TRUE(host_classes::string()->isInstance(HostValue("3")));
  EXPECT_FALSE(host_classes::object()->isInstance(HostValue()));
  // No boxing takes place in this test: int accepts int itself but not Integer.
  EXPECT_FALSE(host_classes::primitive('I')->isAssignableFrom(*host_classes::boxOf('I')));
  EXPECT_TRUE(host_classes::primitive('I')->isAssignableFrom(*host_classes::primitive('I')));
}

TEST(HostClass, NamesAndDescriptors) {
  Toolkit t;
  auto fileArray = HostClass::arrayOf(t.file);
  auto nested = HostClass::arrayOf(fileArray);
  struct Case {
    HostClassPtr type;
    std::string binaryName;
    std::string typeName;
    std::string descriptor;
  };
  // The three forms differ most for arrays. For an array of File arrays, the binary name is
  // [[Ljava.io.File; with dots, the type name is java.io.File[][], and the descriptor is
  // [[Ljava/io/File; with slashes. An int array has the same binary name and descriptor, [I.
  const Case cases[] = {
      {t.policy, "javafx.scene.control.ScrollPane$ScrollBarPolicy", "javafx.scene.control.ScrollPane$ScrollBarPolicy",
       "Ljavafx/scene/control/ScrollPane$ScrollBarPolicy;"},
      {host_classes::stringArray(), "[Ljava.lang.String;", "java.lang.String[]", "[Ljava/lang/String;"},
      {nested, "[[Ljava.io.File;", "java.io.File[][]", "[[Ljava/io/File;"},
      {HostClass::arrayOf(host_classes::primitive('I')), "[I", "int[]", "[I"},
      {host_classes::primitive('Z'), "boolean", "boolean", "Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type->binaryName(), c.binaryName);
    EXPECT_EQ(c.type->typeName(), c.typeName);
    EXPECT_EQ(c.type->descriptor(), c.descriptor);
  }
  // Taking the component removes one dimension only and returns the very array class that was
  // passed in.
  EXPECT_EQ(nested->component(), fileArray);
}

TEST(HostClass, DeclarationsAreChecked) {
  Toolkit t;
  EXPECT_THROW(HostClass::declare(" ", Kind::Class), InvalidArgumentFailure);
  // Three mix-ups of kinds: an interface given a superclass, a class extending an interface, and a
  // class listed among the interfaces. A null interface is reported differently, as a null pointer
  // failure.
  EXPECT_THROW(HostClass::declare("a.I", Kind::Interface, t.node), InvalidArgumentFailure);
  EXPECT_THROW(HostClass::declare("a.C", Kind::Class, t.styleable), InvalidArgumentFailure);
  EXPECT_THROW(HostClass::declare("a.C", Kind::Class, nullptr, {t.node}), InvalidArgumentFailure);
  EXPECT_THROW(HostClass::declare("a.C", Kind::Class, nullptr, {nullptr}), NullPointerFailure);
  // Constants are looked up by name, so a repeated name would make the lookup ambiguous.
  EXPECT_THROW(HostClass::enumeration("a.E", {"A", "B", "A"}), InvalidArgumentFailure);
}

TEST(HostClass, EnumConstantsAreOneObjectEachAndKeepTheirClass) {
  // Declared outside the inner block so that the constant outlives the toolkit that made its
  // class.
  HostObjectPtr always;
  {
    Toolkit t;
    EXPECT_EQ(t.policy->enumConstantNames(), (std::vector<std::string>{"NEVER", "ALWAYS", "AS_NEEDED"}));
    always = t.policy->enumConstant("ALWAYS");
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(always, t.policy->enumConstant("ALWAYS"));
    EXPECT_NE(always, t.policy->enumConstant("NEVER"));
    // An unknown constant gives null and does not throw, and so does asking a class that is no
    // enum.
    EXPECT_EQ(t.policy->enumConstant("SOMETIMES"), nullptr);
    EXPECT_EQ(t.node->enumConstant("ALWAYS"), nullptr);
    EXPECT_EQ(t.policy->superclass(), host_classes::enumBase());
  }
  // The toolkit is gone; the constant still knows its class.
  auto& constant = dynamic_cast<const HostEnumConstant&>(*always);
  EXPECT_EQ(constant.name(), "ALWAYS");
  // Ordinals count from zero in declaration order: NEVER is 0, so ALWAYS is 1.
  EXPECT_EQ(constant.ordinal(), 1);
  EXPECT_EQ(always->hostClassName(), "javafx.scene.control.ScrollPane$ScrollBarPolicy");
  EXPECT_TRUE(always->hostClass()->isEnum());
}

TEST(ClassRegistry, FindsClassesAndArraysByNameOnly) {
  Toolkit t;
  // Only Control and the File array are added. The other toolkit classes found below come in
  // through their supertypes or the array component.
  auto registry = ClassRegistry::Builder().add(t.control).add(HostClass::arrayOf(t.file)).build();
  EXPECT_EQ(registry->find("javafx.scene.control.Control"), t.control);
  EXPECT_EQ(registry->find("javafx.scene.Node"), t.node) << "supertypes come along";
  EXPECT_EQ(registry->find("javafx.scene.control.Skinnable"), t.skinnable);
  EXPECT_EQ(registry->find("java.io.File"), t.file) << "array components come along";
  EXPECT_EQ(registry->find("[Ljava.io.File;")->component(), t.file);
  // String arrays and the boxes are found without being added, but the primitive int cannot be
  // found by name.
  EXPECT_EQ(registry->find("[Ljava.lang.String;"), host_classes::stringArray());
  EXPECT_EQ(registry->find("java.lang.Integer"), host_classes::boxOf('I'));
  EXPECT_EQ(registry->find("[Ljava/lang/String;"), nullptr) << "arrays are named with dots";
  EXPECT_EQ(registry->find("int"), nullptr);
  EXPECT_EQ(registry->find("javafx.scene.control.Button"), nullptr);

  // Another linkage of the same name is another class.
  auto otherFile = HostClass::declare("java.io.File", Kind::Class);
  // One registry cannot hold two classes under one name, so the second add or the build has to
  // fail. Separate registries may each have their own java.io.File.
  EXPECT_THROW(ClassRegistry::Builder().add(t.file).add(otherFile), InvalidArgumentFailure);
  auto other = ClassRegistry::Builder().add(otherFile).build();
  EXPECT_NE(other->find("java.io.File"), registry->find("java.io.File"));
  EXPECT_FALSE(t.file->isInstance(instanceOf(otherFile)));
}

TEST(ContextClassLoader, ScopesNestPerThread) {
  auto outer = ClassRegistry::Builder().build();
  auto inner = ClassRegistry::Builder().build();
  EXPECT_EQ(contextClassLoader(), nullptr);
  {
    ContextClassLoaderScope first(outer);
    EXPECT_EQ(contextClassLoader(), outer);
    {
      ContextClassLoaderScope second(inner);
      EXPECT_EQ(contextClassLoader(), inner);
      // Starts as outer so that the null seen afterwards must have been written by the other
      // thread. The join comes before the read, so there is no race on this variable.
      ClassRegistryPtr seenElsewhere = outer;
      std::thread([&] { seenElsewhere = contextClassLoader(); }).join();
      EXPECT_EQ(seenElsewhere, nullptr);
      {
        // A borrowed loader is the caller's own; an owned one lives as long
        // as its scope, though nobody else holds it.
        ContextClassLoaderScope borrowed(outer, ContextClassLoaderScope::Borrowed{});
        EXPECT_EQ(contextClassLoader(), outer);
        // A weak pointer watches the registry without keeping it alive, so the scope stays its
        // only lasting owner. It must be alive inside the scope and gone right after it.
        std::weak_ptr<const ClassRegistry> temporary;
        {
          ContextClassLoaderScope owned(ClassRegistry::Builder().build());
          temporary = contextClassLoader();
          EXPECT_FALSE(temporary.expired());
          EXPECT_NE(contextClassLoader(), outer);
        }
        EXPECT_TRUE(temporary.expired());
        EXPECT_EQ(contextClassLoader(), outer);
      }
      EXPECT_EQ(contextClassLoader(), inner);
    }
    EXPECT_EQ(contextClassLoader(), outer);
  }
  EXPECT_EQ(contextClassLoader(), nullptr);
}

TEST(HostObjects, StringArraysClassesAndGuestSideValues) {
  HostStringArray array(2);
  EXPECT_EQ(array.length(), 2);
  // New elements are null, shown as an empty optional, which differs from an empty string. With
  // length 2 the valid indexes are 0 and 1, so 2 and -1 are refused.
  EXPECT_EQ(array.get(0), std::nullopt);
  array.set(1, "b");
  EXPECT_EQ(array.get(1), "b");
  EXPECT_THROW(array.get(2), IndexOutOfRangeFailure);
  EXPECT_THROW(array.set(-1, "x"), IndexOutOfRangeFailure);
  EXPECT_THROW(HostStringArray(-1), InvalidArgumentFailure);
  EXPECT_EQ(array.hostClassName(), "[Ljava.lang.String;");

  Toolkit t;
  // Here the class itself is the value, so its host class is Class and not File. Two wrappers are
  // equal when they stand for the same class object.
  HostValue fileClass(std::make_shared<HostClassObject>(t.file));
  EXPECT_EQ(fileClass.hostClass(), host_classes::classClass());
  EXPECT_EQ(fileClass, HostValue(std::make_shared<HostClassObject>(t.file)));
  EXPECT_NE(fileClass, HostValue(std::make_shared<HostClassObject>(t.node)));
  EXPECT_EQ(fileClass.toString(), "class java.io.File");
  EXPECT_EQ(HostValue(std::make_shared<HostClassObject>(t.styleable)).toString(), "interface javafx.css.Styleable");

  source::ModuleCoordinate module("java.base", 1);
  JarBindingClassReference::Nominal fileView(module, "java.base.io", "File");
  // Both values hold separate copies of one reference, so their equality and equal hashes must
  // come from the content.
  HostValue reference(std::make_shared<const JarBindingClassReference::Nominal>(fileView));
  HostValue sameReference(std::make_shared<const JarBindingClassReference::Nominal>(fileView));
  HostValue month(std::make_shared<const JarBindingEnumValue>(
      JarBindingClassReference::Nominal(module, "java.base.time", "Month"), "MARCH"));
  EXPECT_TRUE(reference.isGuestSide());
  EXPECT_FALSE(reference.isScalar());
  EXPECT_EQ(reference, sameReference);
  EXPECT_EQ(reference.hash(), sameReference.hash());
  EXPECT_NE(reference, month);
  EXPECT_THROW(month.hostClass(), IllegalStateFailure);
  EXPECT_EQ(reference.toString(), fileView.toString());
  // An absent guest-side pointer turns into the host null and does not become a guest-side value
  // holding nothing.
  EXPECT_TRUE(HostValue(HostValue::EnumValue()).isNull());

  class Callback final : public JarBindingCallback {
   public:
    HostValue invoke(std::span<const HostValue>) override { return {}; }
  };
  auto callback = std::make_shared<Callback>();
  HostValue first{HostValue::Callback(callback)};
  // Callbacks compare by the object they point to: wrapping the same one twice is equal, while a
  // second Callback is not, though it behaves the same.
  EXPECT_EQ(first, HostValue(HostValue::Callback(callback)));
  EXPECT_NE(first, HostValue(HostValue::Callback(std::make_shared<Callback>())));
}

}  // namespace
}  // namespace vesk::core::execution
