/*
 * Makes one set of host classes for the whole test process and the guest-side table that points
 * into it. linkedClasses() and the test objects' hostClass() overrides both read classes(), so
 * they hand out the very same class pointers.
 */
#include "runtime/binding/tests/test_classes.hpp"

namespace vesk::binding::testing {

using core::execution::ClassRegistry;
using core::execution::HostClass;
using Kind = HostClass::Kind;
namespace host_classes = core::execution::host_classes;

const Classes& classes() {
  // The lambda runs once, on the first call, and the language makes concurrent first calls wait
  // for it. Order matters inside: closeable comes before handle, which lists it as an interface,
  // and counter before counters, whose element class it is.
  static const Classes made = [] {
    Classes c;
    c.closeable = HostClass::declare("java.io.Closeable", Kind::Interface, nullptr, {host_classes::autoCloseable()});
    c.counter = HostClass::declare("test.Counter", Kind::Class, host_classes::object());
    c.handle = HostClass::declare("test.Handle", Kind::Class, host_classes::object(), {c.closeable});
    c.color = HostClass::enumeration("test.Color", {"RED", "GREEN"});
    c.shade = HostClass::enumeration("test.Shade", {"DARK"});
    c.shell = HostClass::declare("qorvex.cli.LocalProxies", Kind::Class, host_classes::object());
    c.counters = HostClass::arrayOf(c.counter);
    c.runnable = HostClass::declare("java.lang.Runnable", Kind::Interface);
    c.consumer = HostClass::declare("java.util.function.Consumer", Kind::Interface);
    c.comparator = HostClass::declare("java.util.Comparator", Kind::Interface);
    ClassRegistry::Builder builder;
    // A class declared above but left out of this list would still be in Classes yet not in the
    // registry.
    for (const auto& each : {c.closeable, c.counter, c.handle, c.color, c.shade, c.shell, c.counters, c.runnable,
                             c.consumer, c.comparator}) {
      builder.add(each);
    }
    c.registry = builder.build();
    return c;
  }();
  return made;
}

core::execution::JarBindingClassReferencePtr counterView() { return linked::nominal("test", 1, "test", "Counter"); }
core::execution::JarBindingClassReferencePtr closeableView() {
  return linked::nominal("test", 1, "test.io", "Closeable");
}
core::execution::JarBindingClassReference::Nominal colorView() { return {{"test", 1}, "test", "Color"}; }

LinkedJavaClasses linkedClasses() {
  // Two guest views, Closeable and CloseableBindingValue, lead to the one class closeable. Shade
  // is linked as a class but gets no entry in enumConstants. Constants pair the guest name with
  // the host name, so "Green" stands for "GREEN".
  return {
      .classes = {{counterView(), classes().counter},
                  {closeableView(), classes().closeable},
                  {linked::nominal("test", 1, "test.io", "CloseableBindingValue"), classes().closeable},
                  {linked::nominal("test", 1, "test", "Color"), classes().color},
                  {linked::nominal("test", 1, "test", "Shade"), classes().shade},
                  {linked::builtin("std.core.Integer"), host_classes::primitive('I')},
                  {linked::builtin("std.core.String"), host_classes::string()}},
      .enumConstants = {{colorView(), {{"Green", "GREEN"}, {"Red", "RED"}}}},
  };
}

}  // namespace vesk::binding::testing
