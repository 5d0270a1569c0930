#pragma once
// The operations of std.runtime's live source updates.
//
// Served ids: RUNTIME_STATUS, RUNTIME_LATEST, RUNTIME_PUBLISH,
// RUNTIME_PREVIEW, RUNTIME_PREVIEW_BATCH, RUNTIME_BEGIN, RUNTIME_COMMIT,
// RUNTIME_CLOSE, RUNTIME_ON_UPDATE.
//
// Every operation first asks the run's context for its source of updates.
// No run of this system has one, so each fails, before it reads its
// arguments, with "Source runtime updates are unavailable in this
// execution", which reaches the guest as a catchable exception and leaves
// nothing behind: no batch or subscription is ever made, and an update
// callback is never called. The operation of every site holds its id; one
// implementation serves them all.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class RuntimeUpdateIntrinsicDispatcher {
 public:
  RuntimeUpdateIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::RUNTIME_STATUS,        core::abi::IntrinsicId::RUNTIME_LATEST,
      core::abi::IntrinsicId::RUNTIME_PUBLISH,       core::abi::IntrinsicId::RUNTIME_PREVIEW,
      core::abi::IntrinsicId::RUNTIME_PREVIEW_BATCH, core::abi::IntrinsicId::RUNTIME_BEGIN,
      core::abi::IntrinsicId::RUNTIME_COMMIT,        core::abi::IntrinsicId::RUNTIME_CLOSE,
      core::abi::IntrinsicId::RUNTIME_ON_UPDATE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
