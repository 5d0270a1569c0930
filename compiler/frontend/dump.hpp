#pragma once
// A stable text form of a syntax tree, one node per line: the node's role in
// its parent, its name, its span as LINE:COLUMN-LINE:COLUMN and its
// attributes; children indented by two spaces. Names carry the position of
// their first character ("name@3:7"). Tests compare it with golden files.

#include <string>

#include "compiler/frontend/source.hpp"
#include "compiler/frontend/syntax.hpp"

namespace vesk::compiler {

std::string dumpTree(const syntax::File& file, const SourceText& source);

// A text as the dump shows it: in double quotes, with \\, \", \n, \r, \t and
// \uXXXX for other control characters and lone surrogates.
std::string quoteText(const std::string& utf8);

}  // namespace vesk::compiler
