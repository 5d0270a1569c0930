#pragma once
// vesk-bindgen's second phase: the C++ side of a program's host calls. From
// the declaration files of every binding module and the program's reachable
// host-call keys it writes one C++ source holding
//
//   - one stub per linked key, `Stub<N>` with N the rank of the key text in
//     ascending byte order, that reads its arguments, checks and casts them
//     and calls the facade member the declaration names directly;
//   - the LinkedCalls table (one row per linked key, in key order) and the
//     LinkedJavaClasses table (each declared class, interface and
//     enumeration of the modules, an interface also under its
//     `NameBindingValue` class, and the constants of the enumerations);
//   - vesk::runner::generatedLinkTables(), the program's BindingLinkTables,
//     whose closedWorld makes the linked binding runtime over them, and
//     generatedLinkedCalls(), the call table itself (for contract tests).
//
// Facades: the `cpp` line of a class names its C++ type and header. The type
// is a host object (an interface: a class that host objects derive from)
// with a static `javaClass()` answering its host class. Members map to C++
// as follows (T the facade of a declared class):
//
//   boolean int long double        bool std::int32_t std::int64_t double
//   java.lang.String               const std::string* (null: the host null);
//                                  a result is std::optional<std::string>
//   a declared class or interface  std::shared_ptr<T> (null: the host null);
//                                  an imported one's T is the facade of the
//                                  file that declares it
//   java.lang.String[]             std::shared_ptr<core::execution::HostStringArray>
//   java.lang.Class (a parameter)  std::shared_ptr<core::execution::HostClassObject>
//   a callback                     std::shared_ptr<binding::HostRunnable> and
//                                  the other callback interfaces
//   a declared enumeration, a box, const core::execution::HostValue& as given
//   java.lang.Object, a variable   (a result: core::execution::HostValue)
//
//   constructor(A)          std::make_shared<T>(a)
//   static name(A) R        T::name(a)
//   method name(A) R        receiver->name(a); of an enumeration
//                           T::name(receiverValue, a)
//
// A class with a `via A HEADER` line keeps T for the class test and the
// cast, and calls its adapter A instead: a constructor as A::create(a)
// (answering a std::shared_ptr of T or of a class below it), a static
// method as A::name(a), an instance method as A::name(*receiver, a) with the
// receiver a T&, and an enumeration's instance method as
// A::name(receiverValue, a).
//
// A class with an `initialise` line gets one binding::ClassInitialisation per
// run (made with the call table) over `T::initialiser()`; the stubs of its
// constructors run it first, those of its static methods after reading their
// arguments and before the call.
//
// Stubs read the arguments in order, as the host does: the receiver is cast
// first (null passes), then each parameter is read and cast or unboxed (a
// null primitive fails before a later element is read), and a null receiver
// fails last. Elements past the member's are ignored.
//
// With the program's shells (shell_sources.hpp) the file also holds their
// application stubs, the JavaApplicationLinkage the binding runtime gets and
// vesk::runner::generatedShellMakers(); without them the linkage is empty and
// generatedShellMakers() answers null. With `shellsApart` those live in a
// second source, generateShellSection's, and the file declares and calls its
// shellApplicationLinkage(), shellSectionMakers() and addShellClasses(): the
// section depends on the shells alone, so programs whose shells are the same
// compile it once and share it.
//
// The output depends on nothing but the declarations, their base names, the
// keys and the shells, so a rerun gives the same bytes.

#include <string>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/shell_sources.hpp"

namespace vesk::compiler::bindgen {

// Fails with InvalidArgumentFailure as linkedCalls does for an undeclared
// reachable key, or "NAME:LINE: MESSAGE" for a linked member whose types
// have no C++ form (byte, short, char, float, an array other than
// java.lang.String[], an unknown callback interface) or a declared class
// without a cpp line.
std::string generateLinkTables(const std::vector<DeclarationFile>& files, const std::vector<std::string>& reachable,
                               const ShellSources* shells = nullptr, bool shellsApart = false);

// The shell section of a links file made with `shellsApart`: the shells
// header's include, the application stubs, and the three functions that
// file calls.
std::string generateShellSection(const ShellSources& shells, const std::string& manifestName);

}  // namespace vesk::compiler::bindgen
