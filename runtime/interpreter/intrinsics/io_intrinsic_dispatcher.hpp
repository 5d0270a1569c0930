#pragma once
// The operations behind std.io: the immutable Bytes values (a
// values::ByteSequence inside an opaque guest value of std.io BytesValue),
// the strict UTF-8 codec, `use` and the closing of host resources.
//
// Served ids: IO_BYTES_CREATE, IO_BYTES_SIZE, IO_BYTES_AT, IO_BYTES_SLICE,
// IO_BYTES_TO_ARRAY, IO_BYTES_JOIN, IO_TEXT_ENCODE_UTF8, IO_TEXT_DECODE_UTF8,
// IO_USE, RESOURCE_CLOSE. Ownership transfer (RESOURCE_TRANSFER_OWNERSHIP)
// has no operation: std.io's ownResource declares the call, but the run's
// resource scope has no transfer, so such a call stops as one without an
// operation.
//
// Create, slice, join and to-array make values of the site's type argument.
// Create keeps the low 8 bits of each element (the guest `bytes` checks the
// range first); slices share their source's storage; join sizes its result
// in 64 bits first and refuses more than 2147483647 bytes. An index or slice
// outside the sequence is a run-time failure at the call site. The codec
// answers guest null for text or bytes it refuses, which std.io turns into
// its TextException.
//
// Internal errors, which the standard library's declarations never cause:
// "bytes runtime type is unavailable", "byte array runtime type is
// unavailable", "bytes host value is unavailable", "resource callback is
// unavailable", "host resource close receiver is unavailable" and "borrowed
// resource must be closed by its owner".

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class IoIntrinsicDispatcher {
 public:
  IoIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::IO_BYTES_CREATE,
      core::abi::IntrinsicId::IO_BYTES_SIZE,
      core::abi::IntrinsicId::IO_BYTES_AT,
      core::abi::IntrinsicId::IO_BYTES_SLICE,
      core::abi::IntrinsicId::IO_BYTES_TO_ARRAY,
      core::abi::IntrinsicId::IO_BYTES_JOIN,
      core::abi::IntrinsicId::IO_TEXT_ENCODE_UTF8,
      core::abi::IntrinsicId::IO_TEXT_DECODE_UTF8,
      core::abi::IntrinsicId::IO_USE,
      core::abi::IntrinsicId::RESOURCE_CLOSE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
