#pragma once
// vesk-bindgen's second phase for shells: from the shell manifest veskc writes
// (compiler/assembly/shell_manifest.hpp) the C++ of the program's shells and
// their application stubs.
//
// The shells header declares, in namespace vesk::shells::PACKAGE (the guest
// package with "_" for "."), one C++ type per manifest type:
//
//   a class or value    class Name : public virtual bridge::JavaApplicationObject
//                       (or its shell superclass), public virtual Interface...
//                         public fields as typed members, their {name, get,
//                         set} table (publicFields, the superclass's first),
//                         read, written and compared by position through
//                         publicFieldValue, setPublicFieldValue and
//                         publicFieldHolds, which reach the members without a
//                         cast;
//                         explicit Name(JavaApplicationBridge::SuperCall): the
//                         token constructor, which makes no guest object;
//                         static create(...) per constructor and per shorter
//                         argument list its defaults allow: runs the guest
//                         constructor and answers the shell's handle;
//                         static create() for an allocating class: the guest
//                         object without a constructor;
//                         protected constructShell(shell, ...) and
//                         allocateShell(shell), the same for a host subclass's
//                         own object;
//                         virtual methods forwarding to the bridge with their
//                         identities, each a ShellMember constant
//   an interface        class Name : public virtual bridge::JavaApplicationObject
//                       (and its parent interfaces): a pure virtual operation
//                       per member without a body, a forwarding one per member
//                       with a body
//   an enum             class Name: javaClass(), constant(name), values(),
//                       valueOf(name), its constants made once
//
// Every type has static javaClass(), its host class. Host types map to C++ as
//   int long float double boolean   std::int32_t std::int64_t float double bool
//   java.lang.String                std::optional<std::string>
//   a class or interface shell      std::shared_ptr<the shell>
//   an enum shell                   core::execution::HostObjectPtr (its constant)
//   anything else                   core::execution::HostValue
// A guest member whose C++ name is a keyword, or is create, gets "_" after it.
// An overload whose C++ parameters repeat an earlier one's (a list and a
// function are both host values) gets "_N" after its name, N its position
// from 1 among the members of that name; a constructor's `create`s and
// `constructShell`s likewise, N its position among the constructors.
//
// The link section (for the program's links file) holds one application stub
// per class method and interface member, `ApplicationStub<N>` with N the rank
// of its identity text in ascending byte order: it casts element 0 to the
// shell (null fails last), the further elements to the parameters' classes,
// and calls the member virtually; the program's JavaApplicationLinkage over
// them and the shells' binary names; and the program's ShellMakers.

#include <string>
#include <vector>

namespace vesk::compiler::bindgen {

struct ShellSources {
  std::string header;                      // the shells header's text
  std::string headerName;                  // as the links file includes it
  std::string linkSection;                 // stubs, applicationLinkage(), shellMakers()
  std::vector<std::string> registrations;  // host class expressions for the loader
};

// Fails with InvalidArgumentFailure "MANIFEST:LINE: MESSAGE" for a malformed
// manifest, and "MANIFEST: MESSAGE" for a guest member whose name a shell's
// own operations take (constructShell, allocateShell, javaClass, hostClass,
// publicFields, fieldTable, publicFieldValue, setPublicFieldValue,
// publicFieldHolds) or two members of one identity. A member or field named
// `create` is written `create_`, beside the shell's static create.
ShellSources generateShellSources(const std::string& manifest, const std::string& manifestName,
                                  const std::string& headerName);

}  // namespace vesk::compiler::bindgen
