#pragma once
// The linked-class table: which host class stands for each guest class
// reference of the binding modules, and which host constant for each variant
// of the guest enums that host enumerations back. The binding generator
// writes one table per program as plain data:
//
//   const LinkedJavaClasses classes{
//       .classes = {{linked::nominal("java.base", 1, "java.base.io", "File"), fileClass},
//                   {linked::builtin("std.core.Integer"), host_classes::primitive('I')}},
//       .enumConstants = {{{{"java.base", 1}, "java.base.time", "Month"},
//                          {{"APRIL", "APRIL"}, {"AUGUST", "AUGUST"}}}},
//   };
//
// Rows keep the order written: it is the order of each host class's list of
// references. The host shells of the application's own guest types are not
// rows; the class catalog finds them by name.

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"

namespace vesk::binding {

struct LinkedClass {
  core::execution::JarBindingClassReferencePtr reference;
  core::execution::HostClassPtr hostClass;
};

struct LinkedEnum {
  core::execution::JarBindingClassReference::Nominal type;
  // Guest variant key → host constant name, in the guest enum's order.
  std::vector<std::pair<std::string, std::string>> constants;
};

struct LinkedJavaClasses {
  std::vector<LinkedClass> classes{};
  std::vector<LinkedEnum> enumConstants{};
};

namespace linked {
core::execution::JarBindingClassReferencePtr nominal(std::string module, std::int32_t version, std::string packageName,
                                                     std::string name);
core::execution::JarBindingClassReferencePtr builtin(std::string typeId);
}  // namespace linked

}  // namespace vesk::binding
