#pragma once
// The definition rewriter: a structural copy of a core definition (or of any
// part of one) in which every definition link is replaced by what a link
// mapper answers for it. Types are rewritten by CoreTypes::mapLinks with the
// same mapper.
//
// Every record of the copy is rebuilt through its constructor, so the
// model's checks run again on the result. Everything that is neither a link
// nor a type passes through unchanged: node indexes, local and parameter
// indexes, literal values, intrinsics, operators, flags and variant keys.
// Records that hold neither (ParameterProvided, BreakStatement, the wildcard
// pattern, a builtin iteration, literal and null annotation contents) come
// back as the very same objects.
//
// The model has no continue statement and no null pattern, so the rewriter
// has nothing to do for those two kinds.
//
// A link field that must hold a definition reference fails with a
// class-cast failure when the mapper answers a pending link; failures of the
// mapper itself pass through unchanged. An empty mapper fails with a
// null-pointer failure "mapper".

#include <vector>

#include "runtime/core/identity/core_types.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/conformance.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/expression_parts.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::identity {

class CoreRewriter {
 public:
  CoreRewriter() = delete;

  // One definition; the result has the same kind. An absent definition, and
  // any absent node or list element met on the way, fails with a
  // null-pointer failure.
  static ir::CoreDefinitionPtr map(const ir::CoreDefinitionPtr& definition, const LinkMapper& links);
  // A callable rewritten as `map` does, except that its body is replaced by
  // `body`, taken as it is (the old body is not visited). The same as mapping
  // a copy that already holds `body` when `body` holds no link, without
  // building that copy.
  static ir::CoreDefinitionPtr mapWithBody(const ir::CoreDefinition::Callable& callable, ir::CoreBlockPtr body,
                                           const LinkMapper& links);

  static ir::CoreBlockPtr resolve(const ir::CoreBlockPtr& block, const LinkMapper& links);
  static ir::CoreStatementPtr resolve(const ir::CoreStatementPtr& statement, const LinkMapper& links);
  static ir::CoreExpressionPtr resolve(const ir::CoreExpressionPtr& expression, const LinkMapper& links);
  static ir::CoreCollectionElementPtr resolve(const ir::CoreCollectionElementPtr& element, const LinkMapper& links);
  static ir::CorePatternPtr resolve(const ir::CorePatternPtr& pattern, const LinkMapper& links);
  static ir::CoreRuntimeType resolve(const ir::CoreRuntimeType& runtimeType, const LinkMapper& links);
  static ir::CoreFieldReference resolve(const ir::CoreFieldReference& fieldReference, const LinkMapper& links);
  static ir::CoreIterationPtr resolve(const ir::CoreIterationPtr& iteration, const LinkMapper& links);
  static ir::CoreConformance resolve(const ir::CoreConformance& conformance, const LinkMapper& links);

  static std::vector<ir::CoreArgument> resolveArguments(const std::vector<ir::CoreArgument>& arguments,
                                                        const LinkMapper& links);
  static std::vector<ir::CoreTypeParameter> resolveTypeParameters(
      const std::vector<ir::CoreTypeParameter>& typeParameters, const LinkMapper& links);
  static ir::CoreAnnotationValue resolveAnnotationValue(const ir::CoreAnnotationValue& value, const LinkMapper& links);
  static ir::CoreAnnotationValue::ContentPtr resolveAnnotationContent(
      const ir::CoreAnnotationValue::ContentPtr& content, const LinkMapper& links);
};

}  // namespace vesk::core::identity
