#pragma once
// The link tables of a program with binding modules. vesk-bindgen writes the
// definitions, with the program's stubs and shells, into the program's runner.

#include <memory>

#include "runtime/binding/linked_calls.hpp"
#include "runtime/bridge/application_dispatch.hpp"
#include "runtime/launcher/entry/native_application_program.hpp"

namespace vesk::runner {

std::shared_ptr<const launcher::BindingLinkTables> generatedLinkTables();
// The call table of those link tables, one row per linked key in key order.
binding::LinkedCalls generatedLinkedCalls();
// The makers of the program's shells, or null for a program without shells.
std::shared_ptr<const bridge::ShellMakers> generatedShellMakers();

}  // namespace vesk::runner
