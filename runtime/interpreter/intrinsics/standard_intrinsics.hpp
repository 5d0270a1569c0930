#pragma once
// The standard registry of a run: the operation of every intrinsic that this
// build implements, one per IntrinsicId, from every dispatcher. The program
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
