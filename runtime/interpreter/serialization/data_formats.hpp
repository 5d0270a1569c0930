#pragma once
// The JSON and YAML data formats: their plans hold the shape and run the
// token engine of their format (token_data_runtime.hpp). Compiling does no
// other work. One object of each for the process.

#include "runtime/interpreter/serialization/mapper_engine.hpp"

namespace vesk::interpreter::serialization {

const DataFormat& jsonFormat();
const DataFormat& yamlFormat();

}  // namespace vesk::interpreter::serialization
