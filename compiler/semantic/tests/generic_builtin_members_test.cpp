// Calls of builtin members with type parameters of their own
// (`Field.hasAnnotation<A>`, the `annotation<A>()` readers): their type
// arguments are written or inferred like a generic function's, beside the
// receiver's. Running them is shown by the guest programs of
// compiler/tools/tests/end_to_end.

#include <gtest/gtest.h>

#include <string>

#include "compiler/semantic/tests/compile_support.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

std::string program(const std::string& body) {
  return "package qorvex.cli\n"
         "annotation Key\n"
         "annotation Other\n"
         "class Box(val name: String)\n" +
         body;
}

TEST(GenericBuiltinMembers, TypeArgumentsAreInferredWrittenOrRefused) {
  struct Case {
    const char* what;
    const char* body;
    const char* diagnostics;  // empty when the program compiles
  };
  const Case cases[] = {
      {"from the argument", "fun f(field: Field<Box, String>): Boolean = field.hasAnnotation(Key::class)\n", ""},
      {"written", "fun f(field: Field<Box, String>): Boolean = field.hasAnnotation<Key>(Key::class)\n", ""},
      {"from the expected type", "fun f(field: Field<Box, String>): Key? = field.annotation()\n", ""},
      {"written without arguments", "fun f(c: Class<Box>) { val k = c.annotation<Key>() }\n", ""},
      // The member's own parameter stays apart from the caller's, which
      // may stand in the receiver's arguments and in the expected type.
      {"beside the caller's own", "fun f<T>(field: Field<Box, T>): T? = field.annotation()\n", ""},
      {"the receiver's argument", "fun f<T>(field: Field<T, String>, c: Class<T>): Boolean = field.hasAnnotation(c)\n",
       ""},
      {"null-safe", "fun f(field: Field<Box, String>?): Boolean? = field?.hasAnnotation(Key::class)\n", ""},
      {"not inferable", "fun f(field: Field<Box, String>) { val k = field.annotation() }\n",
       ":5:50: error: the type argument A of annotation cannot be inferred: write it\n"},
      {"not a class", "fun f(field: Field<Box, String>): Boolean = field.hasAnnotation(\"Key\")\n",
       ":5:51: error: no function hasAnnotation accepts these arguments\n"},
      {"written against the argument",
       "fun f(field: Field<Box, String>): Boolean = field.hasAnnotation<Other>(Key::class)\n",
       ":5:51: error: no function hasAnnotation accepts these arguments\n"},
      {"too many written", "fun f(field: Field<Box, String>): Boolean = field.hasAnnotation<Key, Key>(Key::class)\n",
       ":5:45: error: hasAnnotation takes 1 type argument\n"},
  };
  for (const Case& c : cases) {
    Compilation compilation = compile(program(std::string(c.body) + "fun main() {}\n"));
    std::string want = *c.diagnostics ? uriOf("app/main.vesk") + c.diagnostics : "";
    EXPECT_EQ(compilation.diagnostics, want) << c.what;
  }
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
