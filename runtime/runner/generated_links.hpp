#pragma once
// The link tables of a program with binding modules. vesk-bindgen writes the
// one definition, with the program's stubs, into the program's runner.

#include <memory>

#include "runtime/launcher/entry/native_application_program.hpp"

namespace vesk::runner {

std::shared_ptr<const launcher::BindingLinkTables> generatedLinkTables();

}  // namespace vesk::runner
