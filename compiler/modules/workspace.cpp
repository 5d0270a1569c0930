/*
 * Turns a list of module root folders into a workspace of loaded source files, sending what goes
 * wrong to a diagnostic sink and going on with the rest. Control starts in loadWorkspace, which
 * evaluates each root's module.vesk, keeps one root per module name, checks dependencies and
 * cycles, and then loads sources in dependency order. The Root records sit in one vector, and the
 * later steps share plain pointers into it, so that vector must not change once the pointers are
 * taken. Documents are identified by URIs built from module name, version and relative path, not
 * by their place on disk.
 */
#include "compiler/modules/workspace.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "compiler/frontend/parser.hpp"
#include "compiler/modules/module_evaluator.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::compiler::modules {

namespace fs = std::filesystem;
using core::source::ModuleCoordinate;
using core::source::ModuleSourceCoordinate;

namespace {

// Percent-escapes every byte that is not a URI path character.
std::string escapePath(std::string_view path) {
  // The percent sign is not in this set, so a literal one becomes %25 and cannot be mistaken for
  // an escape. The slash is in it, so folder structure survives.
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    // Where char is signed, a byte above 0x7F would be negative and its shifted value would index
    // outside kHex. As unsigned, the byte 0xC3 gives %C3.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        kKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::string nameSegments(std::string_view moduleName) {
  std::string out(moduleName);
  std::replace(out.begin(), out.end(), '.', '/');
  return out;
}

// The fixed folder a workspace module's files claim to live in.
std::string workspaceFolder(const ModuleCoordinate& module) {
  // Module a.b at version 3 gets the root followed by /a/b/3, so two versions of one module have
  // separate folders.
  return std::string(kWorkspaceRoot) + "/" + nameSegments(module.name()) + "/" + std::to_string(module.version());
}

// Goes by name alone; the version plays no part.
bool isBootstrap(const ModuleSourceCoordinate& file) { return file.module().name() == kBootstrapModule; }

// The UTF-16 offset of the first byte sequence that is not well-formed UTF-8
// (an encoded surrogate included), if any.
std::optional<std::int32_t> firstInvalidUtf8(std::string_view text) {
  const std::optional<std::size_t> invalid = core::firstInvalidUtf8(text);
  if (!invalid) return std::nullopt;
  // Spans count UTF-16 units, not bytes. In a text of é (two bytes) followed by a stray 0xFF, the
  // bad byte is at byte offset 2 but at UTF-16 offset 1.
  return static_cast<std::int32_t>(core::utf16OffsetOfByte(text, *invalid));
}

// Accepts ASCII letters, underscores and, after the first character, digits. A lone underscore and
// the empty string are refused.
bool isIdentifier(std::string_view text) {
  if (text.empty() || text == "_") return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Checks the pieces between dots one at a time, so an empty piece fails: a.b passes, while a..b,
// .a and a. do not. For a. the last start equals the length, which substr allows and answers with
// an empty piece.
bool isDottedName(std::string_view name) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    if (!isIdentifier(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Whether `path` is `root` or lies below it (both canonical).
bool isInside(const fs::path& path, const fs::path& root) {
  // Compares whole path components, not characters: /a/bc is not inside /a/b, though its text
  // begins with it. A path that runs out before the root does is outside.
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Answers the bytes unchanged, since binary mode does no newline translation. The problem text is
// written only on failure, and an empty file is a success with an empty string.
std::optional<std::string> readFile(const fs::path& path, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno has to be read before another library call can overwrite it.
    problem = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    problem = "read error";
    return std::nullopt;
  }
  return std::move(content).str();
}

// A source text with no content, for reports about a file as a whole.
SourceTextPtr placeholder(std::string name) { return std::make_shared<const SourceText>(std::move(name), ""); }

// One module root on its way into the workspace.
struct Root {
  fs::path given;                 // as given to the build
  fs::path canonical;             // where it really is
  SourceTextPtr shownText;        // module.vesk named by the path as given
  SourceTextPtr declarationText;  // module.vesk named by its URI
  // Its spans fit both texts above, because the two have the same content and differ only in name.
  ModuleDeclaration declaration;
  // Filled in last by loadRoot, once name and version have been checked. A Root that loadRoot
  // answers has it set, which is why the code below dereferences it without a test.
  std::optional<ModuleCoordinate> coordinate;
};

// Evaluates a root's module.vesk; answers the root when it declares a module
// that can be built.
std::optional<Root> loadRoot(const fs::path& given, DiagnosticSink& sink) {
  const std::string shownPath = (given / "module.vesk").generic_string();
  std::error_code error;
  Root root;
  root.given = given;
  root.canonical = fs::canonical(given, error);
  if (error || !fs::is_directory(root.canonical, error)) {
    sink.error(placeholder(shownPath), Span{}, "module root is not a folder");
    return std::nullopt;
  }
  const fs::path declarationPath = root.canonical / "module.vesk";
  // Resolves links before the containment test, so a module.vesk that links to a file outside the
  // root is refused. A missing file need not be an error here; the regular file test catches it.
  const fs::path declarationTarget = fs::weakly_canonical(declarationPath, error);
  if (error || !isInside(declarationTarget, root.canonical) || !fs::is_regular_file(declarationTarget, error)) {
    sink.error(placeholder(shownPath), Span{}, "module root has no module.vesk");
    return std::nullopt;
  }
  std::string problem;
  std::optional<std::string> text = readFile(declarationTarget, problem);
  if (!text) {
    sink.error(placeholder(shownPath), Span{}, "cannot read module.vesk: " + problem);
    return std::nullopt;
  }
  SourceTextPtr shown;
  try {
    // Takes a copy of the text, because the same string is moved into declarationText at the end.
    // It comes before the UTF-8 check so that a bad byte can be reported inside the named file.
    shown = std::make_shared<const SourceText>(shownPath, *text);
  } catch (const core::InvalidArgumentFailure&) {
    sink.error(placeholder(shownPath), Span{}, "source text is too long");
    return std::nullopt;
  }
  if (auto invalid = firstInvalidUtf8(*text)) {
    sink.error(shown, Span{*invalid, *invalid + 1}, "invalid UTF-8 byte sequence");
    return std::nullopt;
  }

  // Evaluation reports into a sink of its own. When no declaration results, its diagnostics are
  // passed on in sorted order and the root is dropped.
  DiagnosticSink local;
  std::optional<ModuleDeclaration> declaration = evaluateModuleDeclaration(shown, bootstrapLibrary(), local);
  if (!declaration) {
    for (const Diagnostic& diagnostic : local.sorted())
      sink.error(diagnostic.source, diagnostic.span, diagnostic.message);
    return std::nullopt;
  }
  root.shownText = shown;
  root.declaration = std::move(*declaration);
  const ModuleDeclaration& module = root.declaration;
  if (!module.name || !module.version) {
    sink.error(shown, module.span, "a module to build needs a name and a version");
    return std::nullopt;
  }
  // The name later becomes a folder path, with dots turned into slashes. Allowing identifiers only
  // keeps slashes and parent steps out of that path.
  if (!isDottedName(*module.name)) {
    sink.error(shown, module.nameSpan, "module name must be a dotted name of identifiers");
    return std::nullopt;
  }
  // isBootstrap looks only at the name, so documentUri would give all files of such a module the
  // one bootstrap URI.
  if (*module.name == kBootstrapModule) {
    sink.error(shown, module.nameSpan, "module name bootstrap is reserved for the bootstrap library");
    return std::nullopt;
  }
  root.coordinate = ModuleCoordinate(*module.name, *module.version);
  // From here on the file is named by its URI, like every other document.
  root.declarationText = std::make_shared<const SourceText>(
      documentUri(ModuleSourceCoordinate(*root.coordinate, "module.vesk")), std::move(*text));
  return root;
}

// The roots in dependency order (dependencies first, ties by name); the
// modules of a cycle, and those that depend on one, come last by name.
std::vector<const Root*> dependencyOrder(const std::vector<const Root*>& roots,
                                         const std::map<std::string, const Root*, core::Utf16Less>& byName) {
  // Number of distinct dependencies among the given roots that are not yet placed. If c needs a
  // and b, and b needs a, the counts start as a 0, b 1, c 2, and the order comes out as a, b, c.
  std::map<std::string, std::size_t, core::Utf16Less> waitingOn;
  std::map<std::string, std::vector<std::string>, core::Utf16Less> dependents;
  for (const Root* root : roots) {
    std::set<std::string> seen;
    waitingOn[root->coordinate->name()] = 0;
    for (const ModuleRequirement& requirement : root->declaration.dependencies) {
      // Skips names that are not among the roots, since nothing would ever count them down, and
      // counts a dependency listed twice once.
      if (!byName.count(requirement.name) || !seen.insert(requirement.name).second) continue;
      ++waitingOn[root->coordinate->name()];
      dependents[requirement.name].push_back(root->coordinate->name());
    }
  }
  // Sorted by name, so taking its first element settles ties and the result does not depend on the
  // order of the roots.
  std::set<std::string, core::Utf16Less> ready;
  for (const auto& [name, count] : waitingOn) {
    if (count == 0) ready.insert(name);
  }
  std::vector<const Root*> order;
  std::set<std::string> placed;
  while (!ready.empty()) {
    const std::string next = *ready.begin();
    ready.erase(ready.begin());
    order.push_back(byName.at(next));
    placed.insert(next);
    for (const std::string& dependent : dependents[next]) {
      if (--waitingOn[dependent] == 0) ready.insert(dependent);
    }
  }
  // What is left never reached zero: members of a cycle, a module that depends on itself, and
  // modules that wait on one of these. They are still placed, so their sources load and can be
  // checked.
  for (const auto& [name, root] : byName) {
    if (!placed.count(name)) order.push_back(root);
  }
  return order;
}

// Reports every dependency cycle: at each module of the cycle, at its first
// dependency on another module of it.
void reportCycles(const std::map<std::string, const Root*, core::Utf16Less>& byName, DiagnosticSink& sink) {
  // Tarjan's strongly connected components over the modules in name order.
  std::map<std::string, int> index;
  // Lowest index known to be reachable from a module through modules still on the stack. A module
  // whose low equals its own index is the first visited of its component.
  std::map<std::string, int> low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  int counter = 0;
  std::vector<std::vector<std::string>> components;
  // Recursive, so its depth follows the longest chain of dependencies walked. For a needing b and
  // b needing a, a gets index 0 and b index 1; b sees a on the stack and lowers its low to 0, so
  // only a closes a component, popping b and then a.
  std::function<void(const std::string&)> connect = [&](const std::string& name) {
    index[name] = low[name] = counter++;
    stack.push_back(name);
    onStack.insert(name);
    for (const ModuleRequirement& requirement : byName.at(name)->declaration.dependencies) {
      if (!byName.count(requirement.name)) continue;
      if (!index.count(requirement.name)) {
        connect(requirement.name);
        low[name] = std::min(low[name], low[requirement.name]);
      } else if (onStack.count(requirement.name)) {
        low[name] = std::min(low[name], index[requirement.name]);
      }
    }
    if (low[name] == index[name]) {
      std::vector<std::string> component;
      std::string member;
      do {
        member = stack.back();
        stack.pop_back();
        onStack.erase(member);
        component.push_back(member);
      } while (member != name);
      components.push_back(std::move(component));
    }
  };
  for (const auto& [name, root] : byName) {
    if (!index.count(name)) connect(name);
  }
  for (std::vector<std::string>& component : components) {
    // Components come off the stack in visiting order; sorting makes the message list and the
    // order of reports follow the names.
    std::sort(component.begin(), component.end(), core::Utf16Less{});
    const std::set<std::string> members(component.begin(), component.end());
    std::string list;
    for (const std::string& member : component) list += (list.empty() ? "" : ", ") + member;
    for (const std::string& member : component) {
      const Root& root = *byName.at(member);
      for (const ModuleRequirement& requirement : root.declaration.dependencies) {
        // A component of one module without a dependency on itself finds no match here, so
        // ordinary modules report nothing.
        if (!members.count(requirement.name)) continue;
        if (component.size() == 1) {
          sink.error(root.declarationText, requirement.span, "module " + member + " depends on itself");
        } else {
          sink.error(root.declarationText, requirement.span, "dependency cycle between modules " + list);
        }
        break;
      }
    }
  }
}

// Collects the `.vesk` files below one source root.
class SourceWalker {
 public:
  // The skipped folders must be canonical, since visit compares them with canonical paths. The
  // root is held by reference and must outlive the walker.
  SourceWalker(const Root& root, std::set<fs::path> skippedFolders)
      : root_(root), skipped_(std::move(skippedFolders)) {}

  // Relative path ("/"-separated) to the file to read.
  std::map<std::string, fs::path> walk(const fs::path& folder) {
    files_.clear();
    visit(folder, folder, true);
    return std::move(files_);
  }

  const std::vector<std::string>& badNames() const noexcept { return badNames_; }

 private:
  // Walks the real folder but builds names from the path it was reached by. The folder argument
  // may therefore run through links, while listing and duplicate checks use its canonical form.
  void visit(const fs::path& sourceRoot, const fs::path& folder, bool top) {
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    // Entering a real folder once ends link loops. If a is a link to its sibling b, the files are
    // found as a/x.vesk, because a sorts first, and b is then passed over.
    if (error || !visited_.insert(real).second) return;
    if (skipped_.count(real)) return;
    // The top folder is exempt because a source root may be the module root itself, which holds
    // its own module.vesk.
    if (!top && fs::exists(real / "module.vesk", error)) return;  // another module's root
    // Stepping with an error code: a folder that changes or fails while it is
    // read ends its listing instead of throwing. The entries are taken in name
    // order, so which path reaches a folder first (through a link) does not
    // depend on the order the file system lists them in.
    std::vector<fs::path> paths;
    fs::directory_iterator entries(real, fs::directory_options::skip_permission_denied, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) paths.push_back(entries->path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      std::error_code entryError;
      const fs::file_status link = fs::symlink_status(path, entryError);
      if (entryError) continue;
      fs::path target = path;
      if (fs::is_symlink(link)) {
        target = fs::canonical(path, entryError);
        if (entryError || !isInside(target, root_.canonical)) continue;  // links out of the module are not followed
      }
      const fs::file_status status = fs::status(target, entryError);
      if (entryError) continue;
      // Keeps the name of the link rather than its target, so relative paths follow the tree as it
      // is laid out in the module.
      const fs::path inRoot = folder / path.filename();
      if (fs::is_directory(status)) {
        visit(sourceRoot, inRoot, false);
      } else if (fs::is_regular_file(status) && path.extension() == ".vesk" && path.filename() != "module.vesk") {
        // With source root /m/src and file /m/src/a/x.vesk this gives a/x.vesk, the path that goes
        // into the file's coordinate and URI.
        const std::string relative = inRoot.lexically_relative(sourceRoot).generic_string();
        if (firstInvalidUtf8(relative)) {
          // Kept aside for the caller to report, since the walker has no sink.
          badNames_.push_back(relative);
          continue;
        }
        files_.emplace(relative, target);
      }
    }
  }

  const Root& root_;
  std::set<fs::path> skipped_;
  // Canonical folders already entered.
  std::set<fs::path> visited_;
  std::map<std::string, fs::path> files_;
  std::vector<std::string> badNames_;
};

// Whether a declared root is a relative path that stays inside the module.
bool isRelativeInside(const std::string& declared) {
  const fs::path path(declared);
  if (path.is_absolute() || declared.empty()) return false;
  for (const fs::path& part : path) {
    if (part == "..") return false;
  }
  return true;
}

// Gathers the module's files by relative path first, from source roots and then generated folders,
// and reads them only afterwards, so clashes are settled before any source is read.
LoadedModule loadSources(const Root& root, const std::vector<fs::path>& generatedFolders, DiagnosticSink& sink) {
  LoadedModule module{*root.coordinate, root.declaration, {}};
  const ModuleDeclaration& declaration = root.declaration;
  std::error_code error;

  // Canonical test folders, which the walker leaves out when they lie below a source root. One
  // that cannot be resolved is passed over without a report.
  std::set<fs::path> testFolders;
  for (const std::string& test : declaration.tests) {
    if (!isRelativeInside(test)) continue;
    const fs::path real = fs::canonical(root.canonical / test, error);
    if (!error) testFolders.insert(real);
  }

  // The key order is also the order of the module's sources. On a clash emplace keeps the earlier
  // entry, so the first source root listed wins.
  std::map<std::string, fs::path, core::Utf16Less> files;
  for (const std::string& sourceRoot : declaration.sources) {
    if (!isRelativeInside(sourceRoot)) {
      sink.error(root.declarationText, declaration.sourcesSpan,
                 "source root " + sourceRoot + " must be a relative path inside the module root");
      continue;
    }
    const fs::path folder = (root.canonical / sourceRoot).lexically_normal();
    const fs::path real = fs::canonical(folder, error);
    if (error || !fs::is_directory(real, error)) {
      sink.error(root.declarationText, declaration.sourcesSpan, "source root " + sourceRoot + " is not a folder");
      continue;
    }
    // The declared path has no parent steps by now, but a link along it can still lead elsewhere,
    // so the resolved folder is tested too.
    if (!isInside(real, root.canonical)) {
      sink.error(root.declarationText, declaration.sourcesSpan,
                 "source root " + sourceRoot + " leads out of the module root");
      continue;
    }
    SourceWalker walker(root, testFolders);
    for (auto& [relative, path] : walker.walk(real)) {
      if (!files.emplace(relative, path).second) {
        sink.error(root.declarationText, declaration.sourcesSpan,
                   "source file " + relative + " is in more than one source root");
      }
    }
    for (const std::string& name : walker.badNames()) {
      sink.error(root.declarationText, declaration.sourcesSpan, "source file name " + name + " is not UTF-8");
    }
  }

  // Generated binding sources join the module as files of its folder
  // "bindings", beside the declaration files they are made from.
  std::set<std::string> generated;
  for (const fs::path& folder : generatedFolders) {
    // Lists files directly in the folder, not in its subfolders. They are collected and sorted
    // before being added; if listing fails part way, none of this folder's files join the module.
    std::vector<fs::path> found;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      if (entries->path().extension() == ".vesk" && fs::is_regular_file(entries->path()))
        found.push_back(entries->path());
    }
    if (error) {
      sink.error(placeholder(folder.generic_string()), Span{}, "generated sources' folder cannot be read");
      error.clear();
      continue;
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
      const std::string relative = std::string(kGeneratedBindingsFolder) + "/" + path.filename().generic_string();
      if (files.emplace(relative, path).second) {
        generated.insert(relative);
      } else {
        sink.error(root.declarationText, declaration.sourcesSpan,
                   "source file " + relative + " is both a generated binding source and the module's own");
      }
    }
  }

  // A file that cannot be read or is not UTF-8 is reported and left out, while the remaining files
  // still load.
  for (const auto& [relative, path] : files) {
    ModuleSourceCoordinate coordinate(*root.coordinate, relative);
    const bool binding = declaration.binding.has_value();
    const std::string uri = documentUri(coordinate, binding);
    std::string problem;
    std::optional<std::string> text = readFile(path, problem);
    if (!text) {
      sink.error(placeholder(uri), Span{}, "cannot read source file: " + problem);
      continue;
    }
    if (auto invalid = firstInvalidUtf8(*text)) {
      sink.error(std::make_shared<const SourceText>(uri, std::move(*text)), Span{*invalid, *invalid + 1},
                 "invalid UTF-8 byte sequence");
      continue;
    }
    try {
      // A failure while making the unit is thrown before push_back changes the list, so no partial
      // entry stays behind. On success back() is the unit just added.
      module.sources.push_back(makeSourceUnit(std::move(coordinate), std::move(*text), FileKind::Source, binding));
      module.sources.back().generatedBinding = generated.contains(relative);
    } catch (const core::InvalidArgumentFailure&) {
      sink.error(placeholder(uri), Span{}, "source text is too long");
    }
  }
  return module;
}

}  // namespace

// The cases are tested in order, so the standard library keeps its own prefix even if the binding
// flag is set. Binding URIs carry neither module name nor version: a.vesk of any binding module is
// stdlib:/java/base/a.vesk.
std::string documentUri(const ModuleSourceCoordinate& file, bool bindingModule) {
  if (isBootstrap(file)) return std::string(kBootstrapUri);
  if (file.module().name() == kStandardLibraryModule) return "stdlib:/std/" + escapePath(file.relativePath());
  if (bindingModule) return "stdlib:/java/base/" + escapePath(file.relativePath());
  return "file://" + escapePath(workspaceFolder(file.module()) + "/" + file.relativePath());
}

SourceUnit makeSourceUnit(ModuleSourceCoordinate coordinate, std::string text, FileKind kind, bool bindingModule) {
  const std::string uri = documentUri(coordinate, bindingModule);
  std::optional<fs::path> path;
  // Holds in just the cases where documentUri answers a file URI, so the two conditions must be
  // changed together. Other units get no path.
  if (!bindingModule && !isBootstrap(coordinate) && coordinate.module().name() != kStandardLibraryModule) {
    path = fs::path(workspaceFolder(coordinate.module()) + "/" + coordinate.relativePath());
  }
  // Copies the text, because the document below takes the original by move.
  auto source = std::make_shared<const SourceText>(uri, text);
  auto document = std::make_shared<const core::source::SourceFile>(core::source::DocumentId(core::source::Uri(uri)),
                                                                   std::move(path), std::move(text));
  return SourceUnit{std::move(coordinate), std::move(document), std::move(source), kind};
}

// Errors do not stop the load: what fails is left out and the workspace is answered anyway, so a
// caller has to consult the sink to learn whether it is complete.
Workspace loadWorkspace(const std::vector<fs::path>& moduleRoots, DiagnosticSink& sink,
                        const std::vector<GeneratedSources>& generated) {
  Workspace workspace{
      makeSourceUnit(
          ModuleSourceCoordinate(ModuleCoordinate(std::string(kBootstrapModule), kBootstrapVersion), "module.vesk"),
          std::string(bootstrapLibraryText()), FileKind::Source),
      {}};

  std::vector<Root> loaded;
  for (const fs::path& given : moduleRoots) {
    if (std::optional<Root> root = loadRoot(given, sink)) loaded.push_back(std::move(*root));
  }

  // One root per module name: every root of a name declared twice is
  // reported (by the path given: the URIs of both are the same), and the
  // first one given stays in the build.
  std::map<std::string, std::vector<const Root*>, core::Utf16Less> declaring;
  // Stores pointers into loaded, which must not grow or be reordered from here to the end.
  for (const Root& root : loaded) declaring[root.coordinate->name()].push_back(&root);
  std::map<std::string, const Root*, core::Utf16Less> byName;
  std::vector<const Root*> roots;
  for (const auto& [name, all] : declaring) {
    if (all.size() > 1) {
      for (const Root* root : all) {
        sink.error(root->shownText, root->declaration.nameSpan,
                   "module " + name + " is declared by more than one module root");
      }
    }
    byName.emplace(name, all.front());
    roots.push_back(all.front());
  }

  for (const Root* root : roots) {
    for (const ModuleRequirement& requirement : root->declaration.dependencies) {
      const auto found = byName.find(requirement.name);
      if (found == byName.end()) {
        // The standard library may be absent from the roots. If it is among them, its version is
        // checked like that of another module.
        if (requirement.name == kStandardLibraryModule) continue;
        sink.error(root->declarationText, requirement.span,
                   "module " + requirement.name + " is not among the module roots");
      } else if (requirement.version && *requirement.version != found->second->coordinate->version()) {
        sink.error(root->declarationText, requirement.span,
                   "module " + requirement.name + " version " + std::to_string(*requirement.version) +
                       " is not among the module roots (found version " +
                       std::to_string(found->second->coordinate->version()) + ")");
      }
    }
  }
  reportCycles(byName, sink);

  std::map<fs::path, std::vector<fs::path>> generatedByRoot;
  for (const GeneratedSources& sources : generated) {
    std::error_code error;
    // Roots are compared by canonical path, so the folder may be spelled differently here than in
    // the list of roots. A root dropped as a duplicate name is not in roots and counts as unknown.
    const fs::path real = fs::canonical(sources.moduleRoot, error);
    const bool known =
        !error && std::any_of(roots.begin(), roots.end(), [&](const Root* root) { return root->canonical == real; });
    if (!known) {
      sink.error(placeholder(sources.moduleRoot.generic_string()), Span{},
                 "module root of generated binding sources is not among the module roots");
      continue;
    }
    generatedByRoot[real].push_back(sources.folder);
  }
  for (const Root* root : dependencyOrder(roots, byName)) {
    // Looking up a root without generated folders creates an empty list, which loadSources takes
    // as nothing to add.
    workspace.modules.push_back(loadSources(*root, generatedByRoot[root->canonical], sink));
  }
  // The files of all binding modules share one URI space: two files of one
  // path in two of them would be one document.
  std::map<std::string, const LoadedModule*> owners;
  for (auto& module : workspace.modules) {
    for (auto source = module.sources.begin(); source != module.sources.end();) {
      auto [owner, fresh] = owners.emplace(source->uri(), &module);
      if (fresh) {
        ++source;
        continue;
      }
      sink.error(placeholder(source->uri()), Span{},
                 "source file " + source->coordinate.relativePath() + " of module " + module.coordinate.name() +
                     " has the document URI of a file of module " + owner->second->coordinate.name());
      // erase answers the position after the removed file, so the loop steps forward itself only
      // when a file is kept.
      source = module.sources.erase(source);
    }
  }
  return workspace;
}

}  // namespace vesk::compiler::modules
