#pragma once
// The linked-call table: one row per host-call key the program reaches, with
// the declaration of its member and the stub that calls it. The binding
// generator writes it as plain data:
//
//   const LinkedCalls calls{
//       {.key = "java-v19:...:instance_method:javafx.scene.control.TextInputControl:textProperty:"
//               "()Ljavafx/beans/property/StringProperty;",
//        .declaration = {.owner = "javafx.scene.control.TextInputControl",
//                        .name = "textProperty",
//                        .descriptor = "()Ljavafx/beans/property/StringProperty;",
//                        .kind = JavaCallableKind::InstanceMethod,
//                        .returnType = java_types::reference("javafx.beans.property.StringProperty",
//                                                            JavaReferenceKind::Opaque)},
//        .target = std::make_shared<const TextPropertyStub>()},
//   };
//
// The adapters are not part of the rows: link() chooses them from the
// declared types when the binding runtime is built, and refuses a declared
// type that has none.

#include <string>
#include <vector>

#include "runtime/binding/java_types.hpp"
#include "runtime/binding/linked_call.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"

namespace vesk::binding {

struct LinkedCallEntry {
  std::string key{};
  JavaBindingCallable declaration{};
  core::execution::JavaDirectCallPtr target{};
};

using LinkedCalls = std::vector<LinkedCallEntry>;

// The link of one row: an argument adapter per declared parameter and a
// result adapter by the declared result. A declared type without an adapter
// fails with JarBindingRuntimeException(JAR_BINDING) naming it and the member.
LinkedCall link(const LinkedCallEntry& entry);

}  // namespace vesk::binding
