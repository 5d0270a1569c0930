#pragma once
// Helpers shared by the front-end tests: parse a text, and print expressions
// in a compact prefix form, "(+ a (* b c))", so a table of cases states the
// tree the parser must build.

#include <memory>
#include <string>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/parser.hpp"
#include "compiler/frontend/syntax.hpp"

namespace vesk::compiler::testing {

struct Parsed {
  SourceTextPtr source;
  DiagnosticSink sink;
  std::unique_ptr<syntax::File> file;

  std::string diagnostics() const { return sink.formatAll(); }
};

std::unique_ptr<Parsed> parseText(const std::string& text, FileKind kind = FileKind::Source,
                                  const std::string& name = "test.vesk");

// The statements of `fun f() { BODY }`, in prefix form, one per line.
std::string statementsOf(const std::string& body, std::string* diagnostics = nullptr);

std::string prefixForm(const syntax::Expression& expression);
std::string prefixForm(const syntax::Statement& statement);
std::string prefixForm(const syntax::TypeNode& type);
std::string prefixForm(const syntax::Pattern& pattern);

}  // namespace vesk::compiler::testing
