#pragma once
// The argument and result adapters of linked calls, chosen by the declared
// host types when the call table is built:
//
//   parameter                         argument adapter
//   Reference (any kind but Number)   reference: the value checked against the class
//   Array                             array: the same against the array class
//   Primitive                         primitive: a box of the declared type in range
//   Variable                          type variable: the value unchanged
//   Callback                          callback: a proxy for the guest function
//
//   result                            result adapter
//   void                              Void
//   boolean, int, long, float, double Scalar (the stub's box as it is)
//   Reference String                  Scalar
//   Reference Opaque                  Reference with the declared display text
//   Reference Resource                ResourceReference (the value must be closable)
//   Variable                          ResourceReference when closable, else by its class;
//                                     both shown by the value's class name
//   Array                             Reference without candidates
//   Boxed                             Scalar (byte, short, char as an int)
//
// Every other declared type has no adapter and is refused when the table is
// built (a JarBindingRuntimeException naming the type and the member).

#include <string>

#include "runtime/binding/class_catalog.hpp"
#include "runtime/binding/conversion.hpp"
#include "runtime/binding/java_types.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"

namespace vesk::binding {

// Whether `value` may be passed where `expected` is expected: the null and
// instances pass. A value whose class or supertype has the expected name but
// is another class fails with "MIGRATION_REQUIRED: Java value X belongs to a
// different linkage component than the current Y" (JAVA_MIGRATION_REQUIRED);
// any other value with "Java argument expected Y but received X" (JAR_BINDING).
void compatible(const core::execution::HostClass& expected, const core::execution::HostValue& value);

// Whether `value` is a host object whose class implements AutoCloseable.
bool closable(const core::execution::HostValue& value);

// The primitive argument adapter's body. A number is narrowed as the host
// narrows it (a wider integer keeps its low 32 bits, a floating value is
// truncated toward zero and saturated); byte, short and char check the range
// of the narrowed value ("JAR byte argument is out of range" and the like).
// A value that is not a number fails with the host cast failure.
core::execution::HostValue adaptPrimitive(JavaPrimitive type, const core::execution::HostValue& value);

// The boxed result adapter's body: byte and short boxes as an int, a
// character as its code; Void fails with IllegalStateFailure "Void cannot be boxed".
core::execution::JarBindingResultPtr boxedResult(JavaPrimitive type, const core::execution::HostValue& value);

// The classification of a host value by its own class: a class object as a
// ClassReference, a constant of a mapped enumeration as an EnumReference,
// scalars as a Scalar (byte and short as an int), any other object as a
// Reference with its class's binary name. The null fails with NullPointerFailure.
core::execution::JarBindingResultPtr dynamicResult(ClassCatalog& catalog, const core::execution::HostValue& value);

// The adapters of a declared parameter and result type; `member` names the
// declaration in a refusal ("owner.name(descriptor)").
ArgumentAdapterPtr argumentAdapter(const JavaTypePtr& type, const std::string& member);
ResultAdapterPtr resultAdapter(const JavaTypePtr& type, const std::string& member);

}  // namespace vesk::binding
