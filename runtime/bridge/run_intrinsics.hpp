#pragma once
// The intrinsic registry of a run that may reach host code: the standard
// operations of the interpreter and, on top of them, the host calls (the
// bodies of the binding declarations) and guest tasks, whose operations
// convert values through this layer.

#include <memory>

#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::bridge {

// Adds the operations of every dispatcher, standard and host, to `table`.
void registerRunIntrinsics(interpreter::IntrinsicTable& table);

// One shared, immutable registry, built on first use.
std::shared_ptr<const interpreter::IntrinsicRegistry> runIntrinsics();

}  // namespace vesk::bridge
