#pragma once
// The operations behind std.runtime's MigrationState: a state converter
// reads the previous representation of the value it migrates and stages the
// new one through them. Each forwards to the migration context that the
// state's handle yields while its converter runs; afterwards every one fails
// with the handle's "Migration state is no longer active".
//
// Served ids: STATE_MIGRATION_TYPE, STATE_MIGRATION_VARIANT,
// STATE_MIGRATION_PAYLOAD, STATE_MIGRATION_REPLACE,
// STATE_MIGRATION_CONTAINS, STATE_MIGRATION_READ, STATE_MIGRATION_WRITE,
// STATE_MIGRATION_COPY, STATE_MIGRATION_REMOVE. The operation of every site
// holds its id; one implementation serves them all. The migration state is
// always argument 0; the site's type argument is the type a read checks
// against, or the class value's type. Failures of the context pass on
// unchanged: they end the converter, and the object keeps its state.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class MigrationIntrinsicDispatcher {
 public:
  MigrationIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::STATE_MIGRATION_TYPE,     core::abi::IntrinsicId::STATE_MIGRATION_VARIANT,
      core::abi::IntrinsicId::STATE_MIGRATION_PAYLOAD,  core::abi::IntrinsicId::STATE_MIGRATION_REPLACE,
      core::abi::IntrinsicId::STATE_MIGRATION_CONTAINS, core::abi::IntrinsicId::STATE_MIGRATION_READ,
      core::abi::IntrinsicId::STATE_MIGRATION_WRITE,    core::abi::IntrinsicId::STATE_MIGRATION_COPY,
      core::abi::IntrinsicId::STATE_MIGRATION_REMOVE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
