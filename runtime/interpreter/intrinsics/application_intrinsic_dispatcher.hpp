#pragma once
// The operations through which a program sees the process it runs in: its
// arguments, environment, package, working directory and exit code, and the
// console's standard output and error.
//
// Served ids: CONSOLE_WRITE, CONSOLE_READ, APPLICATION_ARGUMENTS, APPLICATION_ENVIRONMENT,
// APPLICATION_LOG_DEBUG, APPLICATION_PACKAGE, APPLICATION_WORKING_DIRECTORY,
// APPLICATION_EXIT_CODE.
//
// Everything is read from the run's context as the launcher built it: the
// environment is the run's own copy (with the log directory the launcher puts
// there), looked up by exact name; each arguments call answers a new list.
// A console write writes the text to the context's output or error writer
// and flushes it, then asks the writer whether any write has failed so far;
// a failure is thrown to the guest as an Exception "standard output write
// failed" (for either stream), so a writer that failed once keeps failing.
// A console read reads once from the context's input into a buffer of at
// most 8192 bytes, keeping the execution lock while it blocks; the end of the
// input is null, and an I/O failure of the input is thrown to the guest.
// The exit code is stored in the context's holder, which the launcher reads
// after the run; the guest library has already refused codes outside 0..255.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class ApplicationIntrinsicDispatcher {
 public:
  ApplicationIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::CONSOLE_WRITE,           core::abi::IntrinsicId::APPLICATION_ARGUMENTS,
      core::abi::IntrinsicId::APPLICATION_ENVIRONMENT, core::abi::IntrinsicId::APPLICATION_LOG_DEBUG,
      core::abi::IntrinsicId::APPLICATION_PACKAGE,     core::abi::IntrinsicId::APPLICATION_WORKING_DIRECTORY,
      core::abi::IntrinsicId::APPLICATION_EXIT_CODE,   core::abi::IntrinsicId::CONSOLE_READ,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
