#pragma once
// The data formats. JSON and YAML: their plans hold the shape and run the
// token engine of their format (token_data_runtime.hpp); compiling does no
// other work. XML: its plans hold the type's XML layout (xml_plan.hpp) and
// run the XML engine (xml_data_runtime.hpp). One object of each for the
// process.

#include "runtime/interpreter/serialization/mapper_engine.hpp"

namespace vesk::interpreter::serialization {

const DataFormat& jsonFormat();
const DataFormat& yamlFormat();
const DataFormat& xmlFormat();

}  // namespace vesk::interpreter::serialization
