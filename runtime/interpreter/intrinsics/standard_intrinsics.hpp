#pragma once
// The standard registry: the operation of every intrinsic that the
// interpreter implements by itself, one per IntrinsicId, from every
// dispatcher of this layer. The host calls and guest tasks convert values
// through the bridge, which adds them on top (bridge::runIntrinsics). The program
// builder gives each intrinsic call site the registry's operation; an id the
// registry lacks is prepared as an operation that fails, when it runs, with
// "intrinsic <NAME> is not available".

#include <memory>

#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

// Adds the operations of every dispatcher to `table`.
void registerStandardIntrinsics(IntrinsicTable& table);

// One shared, immutable registry, built on first use.
std::shared_ptr<const IntrinsicRegistry> standardIntrinsics();

}  // namespace vesk::interpreter
