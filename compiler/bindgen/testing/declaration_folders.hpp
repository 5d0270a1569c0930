#pragma once
// What tests of binding modules share: a module's view made, as vesk-bindgen
// makes it, from the declaration files of some folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"

namespace vesk::compiler::bindgen::testing {

// The declaration files (*.bindings) of each folder in turn; a file that
// cannot be read fails the test.
inline std::vector<DeclarationSource> readDeclarations(std::initializer_list<const char*> folders) {
  std::vector<DeclarationSource> sources;
  for (const char* folder : folders) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".bindings") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_TRUE(in.good()) << entry.path();
      sources.push_back({entry.path().filename().string(), text.str()});
    }
  }
  return sources;
}

// The files of `folders` read as one set (a file may import the classes of
// the others), and those of binding module `module` made into one: the
// calls of all and their sources one after the other.
inline GuestModule guestModuleOf(const std::string& module, std::initializer_list<const char*> folders) {
  GuestModule all;
  for (const auto& file : parseDeclarationSet(readDeclarations(folders))) {
    if (file.module != module) continue;
    GuestModule one = generateGuestModule(file);
    all.source += one.source;
    all.calls.insert(all.calls.end(), one.calls.begin(), one.calls.end());
  }
  return all;
}

}  // namespace vesk::compiler::bindgen::testing
