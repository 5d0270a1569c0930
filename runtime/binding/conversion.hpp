#pragma once
// The adapters of a linked call: one argument adapter per declared parameter
// and one result adapter. Both are immutable and may serve many calls and
// threads at once; they are chosen once, when the call table is built.

#include <memory>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"

namespace vesk::binding {

class ClassCatalog;

// Turns a guest-side argument into the exact host value the stub expects.
class ArgumentAdapter {
 public:
  virtual ~ArgumentAdapter() = default;
  // Resolves class references and enum values through the catalog; the host
  // null passes unchanged without reaching adapt.
  core::execution::HostValue apply(ClassCatalog& catalog, const core::execution::HostValue& value) const;
  // Whether the stub takes `value` as it is, so that a call need not copy it:
  // true after the checks apply would make, when apply would answer `value`
  // itself; false, before any check, when only apply can tell.
  bool passes(ClassCatalog& catalog, const core::execution::HostValue& value) const;

 protected:
  // `value` is resolved and not null.
  virtual core::execution::HostValue adapt(ClassCatalog& catalog, const core::execution::HostValue& value) const = 0;
  // passes for a resolved value that is not null; by default false.
  virtual bool passesAsIs(ClassCatalog&, const core::execution::HostValue&) const { return false; }
};

// Classifies a host result for the guest.
class ResultAdapter {
 public:
  explicit ResultAdapter(bool returnsVoid) noexcept : returnsVoid_(returnsVoid) {}
  virtual ~ResultAdapter() = default;
  // The host null is Void for a member without result and Null otherwise.
  core::execution::JarBindingResultPtr apply(ClassCatalog& catalog, const core::execution::HostValue& value) const;
  // Whether apply would answer a Scalar of `value` itself, so that a caller
  // that keeps such a Scalar for as long as it is used may lend it instead.
  bool scalarAsIs(const core::execution::HostValue& value) const {
    return !value.isNull() && classifiesAsScalar(value);
  }

 protected:
  // `value` is not null.
  virtual core::execution::JarBindingResultPtr classify(ClassCatalog& catalog,
                                                        const core::execution::HostValue& value) const = 0;
  // scalarAsIs for a value that is not null; by default false.
  virtual bool classifiesAsScalar(const core::execution::HostValue&) const { return false; }

 private:
  bool returnsVoid_;
};

using ArgumentAdapterPtr = std::shared_ptr<const ArgumentAdapter>;
using ResultAdapterPtr = std::shared_ptr<const ResultAdapter>;

}  // namespace vesk::binding
