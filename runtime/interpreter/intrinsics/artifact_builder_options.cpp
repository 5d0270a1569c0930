/*
 * Gathers what an artifact's own tables say, together with a set of intrinsic operations, into the
 * options a ProgramBuilder prepares the program with.
 */
#include "runtime/interpreter/intrinsics/artifact_builder_options.hpp"

#include "runtime/interpreter/intrinsics/standard_intrinsics.hpp"

namespace vesk::interpreter {

ProgramBuilder::Options artifactBuilderOptions(const core::encoding::ProgramArtifact& artifact,
                                               std::shared_ptr<const IntrinsicRegistry> intrinsics) {
  ProgramBuilder::Options options;
  options.intrinsics = intrinsics ? std::move(intrinsics) : standardIntrinsics();
  // A later entry for the same annotation type replaces an earlier one, as does a later layout for
  // the same constructor below.
  for (const auto& entry : artifact.policies())
    options.policies.insert_or_assign(entry.annotationType(), entry.policy());
  for (const auto& layout : artifact.constructorLayouts()) {
    options.constructorLayouts.insert_or_assign(layout.constructor(), layout.parameters());
  }
  options.applications = artifact.applications();
  return options;
}

}  // namespace vesk::interpreter
