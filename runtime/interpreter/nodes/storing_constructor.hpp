#pragma once
// Constructors that only store their parameters. The body of such a
// constructor (the primary constructor of a plain value type) is one field
// store per parameter, each reading its parameter once, into distinct fields
// of the new object. When every one of those stores would take the direct
// path of the field-write node (a scalar kind the cell's type takes, or a
// container of the cell's very type, on a new object outside a transaction),
// what the constructor makes is known without running it: the new object
// whose cells hold the parameters' values. That object is then built at once,
// with its cells filled, without a frame and without the stores; any other
// argument list runs the constructor as before.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/interpreter/nodes/frame.hpp"
#include "runtime/interpreter/nodes/inline_cache.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter {

class StoringConstructor {
 public:
  // The stores of `root`, a prepared constructor root, when its body is such
  // a body; else nullptr.
  static std::unique_ptr<const StoringConstructor> of(const FunctionRootNode& root);

  std::size_t parameterCount() const noexcept { return fields_.size(); }

  // The new object of `info` at `type` (no type arguments left to bind) that
  // running the constructor in the run `state` with `arguments` (one per
  // parameter, each a copy that nobody else holds, as the constructor's
  // frame would hold it) would make, before its remaining field initializers
  // run; the arguments are moved into its cells. The absent value, with the
  // arguments untouched, when a store would not take the direct path: the
  // caller then runs the constructor. Counts as one guest call against the
  // call-depth limit, as running the constructor does.
  Value construct(const values::RunServices& state, const values::AggregateInfoPtr& info,
                  const core::ir::CoreTypePtr& type, std::span<Value> arguments) const;

 private:
  // What the stores need of one schema: where each parameter goes and what
  // its cell takes without the schema check.
  struct Layout {
    values::StateSchemaPtr schema;
    const values::AnnotationRuntime* annotations;
    // Per parameter.
    std::vector<std::uint32_t> acceptedTags;
    std::vector<core::ir::CoreTypePtr> containerTypes;
    // Per schema position: the parameter stored there, or the parameter
    // count for a cell the constructor does not store.
    std::vector<std::uint32_t> sources;

    bool accepts(std::size_t parameter, const Value& value) const;
  };

  StoringConstructor(std::string packageName, std::vector<values::FieldKey> fields, std::vector<SlotKind> kinds)
      : packageName_(std::move(packageName)), fields_(std::move(fields)), kinds_(std::move(kinds)) {}
  // The layout of `schema` for runs over `annotations`, or nullptr when the
  // stores cannot take the direct path on objects of that schema.
  std::unique_ptr<const Layout> learn(const values::StateSchemaPtr& schema, const values::AggregateInfoPtr& info,
                                      const values::RunServices& state) const;

  std::string packageName_;
  // Per parameter: the field it is stored into and its frame slot's kind.
  std::vector<values::FieldKey> fields_;
  std::vector<SlotKind> kinds_;
  mutable InlineCache<Layout> layouts_;
};

namespace ExpressionNodes {

// A construction whose constructor only stores its parameters and whose
// arguments give every parameter (StoringConstructor, chosen when the
// program is prepared). Its arguments are evaluated once, in written order;
// the object is built with its cells filled when they fit, and otherwise the
// constructor runs on them as in the general construction.
class StoringConstruct final : public Construct {
 public:
  StoringConstruct(NodePlace place, std::int32_t parameterCount, values::AggregateInfoPtr aggregateInfo,
                   const values::CallTarget* initializer, TypeExpressionPtr type, Expressions fields,
                   std::vector<std::int32_t> fieldIndices, std::unique_ptr<const StoringConstructor> stores);
  Value execute(Frame& frame) const override;

  // Whether a construction of `parameterCount` parameters with arguments at
  // `fieldIndices` gives every parameter of `stores` once.
  static bool fits(const StoringConstructor& stores, std::int32_t parameterCount,
                   const std::vector<std::int32_t>& fieldIndices);

 private:
  std::unique_ptr<const StoringConstructor> stores_;
};

}  // namespace ExpressionNodes

}  // namespace vesk::interpreter
