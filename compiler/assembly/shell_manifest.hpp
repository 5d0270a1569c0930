#pragma once
// The shell manifest: what the generator's second phase needs to write the
// host shells of the guest types that a program's binding declaration files
// list (`shell` lines, docs/binding-declarations.md), read off the finished
// artifact. veskc writes it beside the artifact (--shell-manifest).
//
// One text, a line per fact, deterministic for one artifact:
//
//   vesk-shell-manifest 1
//   type KIND BINARY IDENTITY        KIND class, value, interface or enum;
//                                    BINARY the shell's host name
//                                    (`package.Name`, or
//                                    `vesk.generated.application.Name` for a
//                                    type without a package); IDENTITY the
//                                    type's run-time identity text
//   extends BINARY                   the superclass's shell (a class's, when
//                                    that class has a shell)
//   implements BINARY                one line per parent interface with a shell
//   field NAME HOST                  a public field of the type itself
//   constructor IDENTITY REQUIRED HOST...
//                                    REQUIRED of the parameters have no default
//   allocate                         the shell may make the object without a
//                                    guest constructor (a class none of whose
//                                    constructors takes no argument)
//   method IDENTITY NAME RESULT HOST...    a class's own method
//   abstract IDENTITY NAME RESULT HOST...  an interface member without a body
//   default IDENTITY NAME RESULT HOST...   an interface member with a body
//   constant KEY                     enum variants in ascending key order
//   payload                          an enum one of whose variants carries
//                                    fields: its values cross as themselves
//   end
//
// Types are listed by ascending binary name; members in the artifact's order
// (its canonical member order). Host types are written as the host names them: `int`, `long`,
// `float`, `double`, `boolean`, `void` (results); `java.lang.Integer` and
// the other boxes for nullable scalars; `java.lang.String`; `java.util.List`;
// `java.lang.Runnable`, `java.util.function.Supplier`, `...Consumer`,
// `...Function`, `...BiConsumer`, `...BiFunction` for functions of zero to
// two parameters; the shell's binary name for a guest type with a shell
// (not for an enum with payloads); `java.lang.Object` for anything else.

#include <string>
#include <vector>

#include "runtime/core/encoding/program_artifact.hpp"

namespace vesk::compiler::assembly {

// One `shell` line: a guest type of `module` by its qualified name.
struct ShellRequest {
  std::string module;
  std::string qualifiedName;
  std::string file;
  int line = 0;
};

// The manifest of the requested types. A request that names no type of its
// module, a type listed twice, or an annotation type (which cannot have a
// shell) fails with InvalidArgumentFailure "FILE:LINE: MESSAGE". A generic
// type's shell is its erasure: its type parameters are `java.lang.Object`
// wherever they appear. A private type may be listed like any other.
std::string shellManifest(const core::encoding::ProgramArtifact& artifact, const std::vector<ShellRequest>& shells);

// The host binary name of a guest type's shell.
std::string shellBinaryName(const std::string& packageName, const std::string& name);

}  // namespace vesk::compiler::assembly
