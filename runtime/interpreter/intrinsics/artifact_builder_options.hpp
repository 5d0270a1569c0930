#pragma once
// The options that prepare a loaded program artifact with the standard
// intrinsic operations. vesk-run prepares its artifact with them, and so do
// the tools that load an artifact without running it (the compiler's pipeline
// fuzzer, the artifact load benchmark), without linking the launcher.

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

// The builder options an artifact's own tables give: its annotation policies,
// applications and constructor layouts, and the standard intrinsic operations.
ProgramBuilder::Options artifactBuilderOptions(const core::encoding::ProgramArtifact& artifact);

}  // namespace vesk::interpreter
