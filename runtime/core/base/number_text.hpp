#pragma once
// The host's double and float texts (javaDoubleText, javaFloatText in
// text_form.hpp) appended to a buffer, for writers that make many of them.

#include <string>

namespace vesk::core {

void appendJavaDoubleText(std::string& out, double value);
void appendJavaFloatText(std::string& out, float value);

}  // namespace vesk::core
