#pragma once
// The options that prepare a loaded program artifact with the intrinsic
// operations of a registry. vesk-run prepares its artifact with them (and the
// bridge's registry), and so do
// the tools that load an artifact without running it (the compiler's pipeline
// fuzzer, the artifact load benchmark), without linking the launcher.

#include <memory>

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

// The builder options an artifact's own tables give: its annotation policies,
// applications and constructor layouts, and the operations of `intrinsics`
// (the standard ones when absent; a run that reaches host code passes the
// bridge's registry).
ProgramBuilder::Options artifactBuilderOptions(const core::encoding::ProgramArtifact& artifact,
                                               std::shared_ptr<const IntrinsicRegistry> intrinsics = nullptr);

}  // namespace vesk::interpreter
