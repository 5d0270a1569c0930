#pragma once
// The operations of application service providers: the implementations
// registered for a service interface, and a new object of one of them.
//
// Served ids: APPLICATION_PROVIDERS, PROVIDER_CREATE.
//
// Both are the run's value factory's work. APPLICATION_PROVIDERS answers,
// from the provider table prepared with the program, a new list of the
// site's type argument (List<P>) holding one P per implementation of the
// service its Class argument reflects, in table order, each made from the
// implementation's qualified name and its Class value; a service without
// registrations gives an empty list. PROVIDER_CREATE makes a new object of
// the type its Class argument reflects through that type's constructor
// without arguments; the constructor's failures pass out unchanged.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class ProviderIntrinsicDispatcher {
 public:
  ProviderIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::APPLICATION_PROVIDERS,
      core::abi::IntrinsicId::PROVIDER_CREATE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
