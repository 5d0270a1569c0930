#pragma once
// Build-time evaluation of a module root's `module.vesk`, without an
// interpreter. The file is one call of the bootstrap library's `module`
// function; its arguments may be literals (String, Integer, Boolean), lists,
// `null`, named arguments and nested calls of the other bootstrap functions.
//
// Everything the evaluation knows about those functions comes from the parsed
// bootstrap library: the overloads, the parameters' names, order, types and
// defaults, the `require` checks of their bodies (with their messages) and
// the values each function stores in the object it returns. Overloads are
// chosen by the language's rules (applicable, then most specific, then the
// one that uses no default).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/source.hpp"
#include "compiler/frontend/syntax.hpp"
#include "compiler/modules/module_declaration.hpp"

namespace vesk::compiler::modules {

// The parsed bootstrap library, ready for evaluations. Immutable once built;
// one library serves any number of evaluations.
class BootstrapLibrary {
 public:
  // Parses `source` (a source file). A bootstrap library that does not parse,
  // or whose functions use a construct the evaluation cannot follow, is an
  // internal error (illegal-state failure): the library ships with veskc.
  explicit BootstrapLibrary(SourceTextPtr source);
  ~BootstrapLibrary();
  BootstrapLibrary(const BootstrapLibrary&) = delete;
  BootstrapLibrary& operator=(const BootstrapLibrary&) = delete;

  const SourceTextPtr& source() const noexcept;

  // The names of the top-level functions in source order (an overloaded
  // name once per overload).
  std::vector<std::string> functionNames() const;

  // The evaluation's view of the declarations (defined with the evaluator).
  struct Parameter;
  struct Function;
  struct Class;
  const std::vector<Function>& functions() const noexcept;
  const Class* findClass(std::string_view name) const noexcept;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

// The library veskc ships with (URI "bootstrap:/module.vesk"), parsed once.
const BootstrapLibrary& bootstrapLibrary();
// Its text, as embedded at build time.
std::string_view bootstrapLibraryText();

// Evaluates the module expression of a parsed module.vesk. Faults are
// reported into `sink` at the offending expression, against `source`; the
// answer is empty when any was found (faults the parser reported included).
std::optional<ModuleDeclaration> evaluateModuleDeclaration(const syntax::File& file, const SourceTextPtr& source,
                                                           const BootstrapLibrary& library, DiagnosticSink& sink);

// Parses and evaluates one module.vesk text.
std::optional<ModuleDeclaration> evaluateModuleDeclaration(const SourceTextPtr& source, const BootstrapLibrary& library,
                                                           DiagnosticSink& sink);

}  // namespace vesk::compiler::modules
