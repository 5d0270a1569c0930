#pragma once
// What a module root's `module.vesk` declares, as the build evaluates it: the
// values of the bootstrap library's interfaces (`Module`, `ModuleRequirement`,
// `JarBinding` ...), held as plain data. The declaration is evaluated without
// an interpreter (module_evaluator.hpp); every value here came from a literal,
// a list, `null` or a parameter default of the bootstrap library.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/frontend/source.hpp"

namespace vesk::compiler::modules {

// `dependency(...)` / `exportedDependency(...)`.
struct ModuleRequirement {
  std::string repository;
  std::string name;
  std::optional<std::int32_t> version;
  bool exported = false;
  Span span;  // the call in module.vesk, for reports about the dependency

  bool operator==(const ModuleRequirement&) const = default;
};

// `sha256(value)`.
struct ContentDigest {
  std::string value;
  bool operator==(const ContentDigest&) const = default;
};

// `localJar`, `mavenJar` and `jdkModule`; `source` is "local", "maven" or "jdk".
struct JarTarget {
  std::string source;
  std::string path;
  std::string group;
  std::string artifact;
  std::string version;
  std::optional<ContentDigest> digest;
  bool operator==(const JarTarget&) const = default;
};

// `jarOverload(name, parameterTypes)`.
struct JarOverload {
  std::string name;
  std::vector<std::string> parameterTypes;
  bool operator==(const JarOverload&) const = default;
};

// `jarType(...)`.
struct JarType {
  std::optional<std::string> alias;
  std::string name;
  std::vector<std::string> members;
  std::vector<JarOverload> overloads;
  std::vector<std::string> borrowed;
  bool operator==(const JarType&) const = default;
};

// `jarBinding(target, api)`: the host library binding of a module.
struct JarBinding {
  JarTarget target;
  std::vector<JarType> api;
  bool operator==(const JarBinding&) const = default;
};

// `module(...)`: the declaration itself.
struct ModuleDeclaration {
  std::vector<std::string> sources{"."};
  std::vector<std::string> tests{"tests"};
  std::optional<std::string> name;
  std::optional<std::int32_t> version;
  std::vector<std::string> exports;
  std::vector<ModuleRequirement> dependencies;
  std::optional<JarBinding> binding;
  Span span;         // the `module(...)` call
  Span nameSpan;     // the `name` argument (the call when it was left out)
  Span sourcesSpan;  // the `sources` argument (the call when it was left out)

  bool operator==(const ModuleDeclaration&) const = default;
};

}  // namespace vesk::compiler::modules
