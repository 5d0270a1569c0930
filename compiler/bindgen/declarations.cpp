/*
 * Reads the text of binding files into DeclarationFile records in two stages, because a type may
 * be named before the line that declares it. The first stage cuts each line into tokens and keeps
 * types as written; the second matches imports against files already read and turns the written
 * types into BindingType trees by way of a map from binary name to pending class. Errors leave as
 * an InvalidArgumentFailure that starts with the file name and line number, so positions are
 * carried along through both stages. For a set of files, a light scan of class and import lines
 * first settles the reading order, so that a file is parsed after those it imports from.
 */
#include "compiler/bindgen/declarations.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <utility>

#include "compiler/bindgen/guest_module.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::bindgen {

namespace {

// A type as written, resolved once every class of the file is known.
struct TypeSyntax {
  std::string name;
  std::vector<TypeSyntax> arguments;
  // Counts the bracket pairs after the name and arguments: int[][] has the name int and a depth of
  // 2.
  int arrayDepth = 0;
};

// Pairs a member with its types as written. The second stage of parseDeclarations resolves them
// and stores the results in the member itself.
struct PendingMember {
  MemberDeclaration member;
  std::vector<TypeSyntax> parameters;
  std::optional<TypeSyntax> result;  // absent for constructors
};

// Kept behind a unique_ptr while parsing, since the name map holds raw pointers to these objects
// and the vectors owning them grow. An imported class gets only its declaration filled in; the
// other fields stay empty.
struct PendingClass {
  ClassDeclaration declaration;
  std::optional<TypeSyntax> superclass;
  std::vector<TypeSyntax> interfaces;
  // A callback has exactly one entry here, made from its own class line, and Resolver::resolve
  // relies on that when it reads the first one.
  std::vector<PendingMember> members;
};

// Dots and dollar signs count, so a dotted host name such as java.lang.String is one token.
// Characters such as '<', '(', '[' and ',' end it.
bool nameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '$';
}

// Stricter than a name token: one undotted part, not empty, with no leading digit and no '$'.
bool identifier(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return nameCharacter(c) && c != '.' && c != '$'; });
}

// Rejects empty parts, so "a..b", ".a" and "a." fail. A name without a dot passes; callers that
// need a package test for the dot themselves.
bool binaryName(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos) {
    return false;
  }
  return std::all_of(text.begin(), text.end(), nameCharacter);
}

// A cursor over one line. The reading methods skip blanks first and move forward only, and a
// failed expectation throws with the file and line. It holds a view of the text and a reference to
// the file name, so both must outlive it. Later stages build one with empty text merely to report
// an error at a known line.
class Line {
 public:
  Line(std::string_view text, const std::string& file, int number) : text_(text), file_(file), number_(number) {}

  [[noreturn]] void fail(const std::string& message) const {
    throw core::InvalidArgumentFailure(file_ + ":" + std::to_string(number_) + ": " + message);
  }

  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool atEnd() {
    skipBlanks();
    return at_ >= text_.size();
  }
  // On a mismatch only blanks have been passed, so the caller can go on to try another character
  // or token.
  bool accept(char c) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!accept(c)) fail(std::string("expected '") + c + "'");
  }
  std::string name() {
    skipBlanks();
    std::size_t start = at_;
    while (at_ < text_.size() && nameCharacter(text_[at_])) ++at_;
    if (start == at_) fail("expected a name");
    return std::string(text_.substr(start, at_ - start));
  }
  // Everything up to the next blank.
  std::string word() {
    // Unlike name(), this takes punctuation too, which C++ types, header paths and descriptors
    // need: "ns::View<int> a/view.h" gives two words. A type written with a blank inside would be
    // split in two.
    skipBlanks();
    std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t') ++at_;
    if (start == at_) fail("expected a word");
    return std::string(text_.substr(start, at_ - start));
  }
  // Compares the whole next token, so "extendsX" does not match "extends". Nothing but blanks is
  // consumed; a caller that gets true still has to call name() to step over the word.
  bool peekName(std::string_view expected) {
    skipBlanks();
    std::size_t end = at_;
    while (end < text_.size() && nameCharacter(text_[end])) ++end;
    return text_.substr(at_, end - at_) == expected;
  }

  // Recursive descent over NAME<ARGUMENTS>[]. For "a.Map<K, int[]>[]" the name is a.Map, the
  // arguments are K and int with depth 1, and the outer depth is 1. Nested closing brackets need
  // no special care, as each level takes one '>'.
  TypeSyntax type() {
    TypeSyntax type;
    type.name = name();
    if (accept('<')) {
      do {
        // The local variable hides the method of the same name, hence the explicit this.
        type.arguments.push_back(this->type());
      } while (accept(','));
      expect('>');
    }
    while (accept('[')) {
      expect(']');
      ++type.arrayDepth;
    }
    return type;
  }
  // "()" gives an empty list. After a comma another type must follow, so "(int,)" fails with
  // "expected a name".
  std::vector<TypeSyntax> typeList() {
    std::vector<TypeSyntax> types;
    expect('(');
    if (accept(')')) return types;
    do {
      types.push_back(type());
    } while (accept(','));
    expect(')');
    return types;
  }
  // The list is optional, but "<>" is an error because a name must follow the opening bracket.
  // Order matters to callers: type arguments are matched to these names by position.
  std::vector<std::string> typeParameters() {
    std::vector<std::string> names;
    if (!accept('<')) return names;
    do {
      std::string parameter = name();
      if (!identifier(parameter)) fail("type parameter " + parameter + " is not an identifier");
      if (std::find(names.begin(), names.end(), parameter) != names.end())
        fail("type parameter " + parameter + " twice");
      names.push_back(std::move(parameter));
    } while (accept(','));
    expect('>');
    return names;
  }

  const std::string& file() const { return file_; }
  int number() const { return number_; }

 private:
  std::string_view text_;
  const std::string& file_;
  int number_;
  std::size_t at_ = 0;
};

// The transparent comparator lets a string_view be looked up without building a string. Since void
// is in the set, resolve() has to refuse it outside a result.
const std::set<std::string, std::less<>>& primitives() {
  static const std::set<std::string, std::less<>> names{"boolean", "byte",   "short", "int", "long",
                                                        "float",   "double", "char",  "void"};
  return names;
}

// The name must be one of primitives(): the lookup result is used without a check. descriptor()
// calls this for the Primitive kind alone, which resolve() gives only to names in that set.
char primitiveLetter(std::string_view name) {
  static const std::map<std::string, char, std::less<>> letters{{"boolean", 'Z'}, {"byte", 'B'}, {"short", 'S'},
                                                                {"int", 'I'},     {"long", 'J'}, {"float", 'F'},
                                                                {"double", 'D'},  {"char", 'C'}, {"void", 'V'}};
  return letters.find(name)->second;
}

bool boxName(std::string_view name) {
  static const std::set<std::string, std::less<>> names{"java.lang.Boolean", "java.lang.Byte",     "java.lang.Short",
                                                        "java.lang.Integer", "java.lang.Long",     "java.lang.Float",
                                                        "java.lang.Double",  "java.lang.Character"};
  return names.contains(name);
}

// The host classes every file may name without declaring them.
bool knownHostClass(std::string_view name) {
  return name == "java.lang.Object" || name == "java.lang.String" || name == "java.lang.Class" || boxName(name);
}

// One shared node, built on first use, stands as the erasure of each type variable.
BindingTypePtr objectType() {
  static const BindingTypePtr type = [] {
    auto made = std::make_shared<BindingType>();
    made->kind = BindingType::Kind::Reference;
    made->name = "java.lang.Object";
    return made;
  }();
  return type;
}

// Turns written types into BindingType trees within one scope of type variables. The class map and
// the line are held by reference and must outlive the resolver; the line only supplies the
// position for errors.
class Resolver {
 public:
  Resolver(const std::map<std::string, PendingClass*>& classes, const Line& line, std::vector<std::string> scope)
      : classes_(classes), line_(line), scope_(std::move(scope)) {}

  // A supertype may name a class the file does not declare (it then has no
  // guest view).
  BindingTypePtr supertype(const TypeSyntax& syntax) const {
    // The lenient path is for a dotted name that is neither an array, a box class nor in the class
    // map. Thus "extends a.Unlisted" is accepted, while a.Unlisted as a parameter type fails as
    // not declared. The supertype's type arguments still go through the strict resolve().
    if (syntax.arrayDepth == 0 && !classes_.contains(syntax.name) && binaryName(syntax.name) &&
        syntax.name.find('.') != std::string::npos && !boxName(syntax.name)) {
      auto made = std::make_shared<BindingType>();
      made->kind = BindingType::Kind::Reference;
      made->name = syntax.name;
      for (const auto& argument : syntax.arguments) made->arguments.push_back(resolve(argument, false));
      return made;
    }
    return resolve(syntax, false);
  }

  // The order of the tests decides what a name means: array, primitive, type variable, box class,
  // then declared or well-known host class. resultPosition permits void at the outermost level
  // only; component types and type arguments are resolved with false.
  BindingTypePtr resolve(const TypeSyntax& syntax, bool resultPosition) const {
    // Peels off one dimension per call. For int[][] the inner type is int[] with the descriptor
    // "[I", so this level is named "[[I".
    if (syntax.arrayDepth > 0) {
      TypeSyntax component = syntax;
      --component.arrayDepth;
      BindingTypePtr inner = resolve(component, false);
      if (inner->isVoid()) line_.fail("there is no array of void");
      auto made = std::make_shared<BindingType>();
      made->kind = BindingType::Kind::Array;
      made->name = "[" + inner->descriptor();
      made->inner = std::move(inner);
      return made;
    }
    auto made = std::make_shared<BindingType>();
    made->name = syntax.name;
    if (primitives().contains(syntax.name)) {
      if (!syntax.arguments.empty()) line_.fail("primitive " + syntax.name + " takes no type arguments");
      if (syntax.name == "void" && !resultPosition) line_.fail("void is only a result");
      made->kind = BindingType::Kind::Primitive;
      return made;
    }
    // Type variables are tried before the check for a dotted name, which they could not pass. The
    // attached Object type makes their descriptor Ljava/lang/Object;, as JVM erasure does for an
    // unbounded variable.
    if (std::find(scope_.begin(), scope_.end(), syntax.name) != scope_.end()) {
      if (!syntax.arguments.empty()) line_.fail("type variable " + syntax.name + " takes no type arguments");
      made->kind = BindingType::Kind::Variable;
      made->inner = objectType();
      return made;
    }
    if (!binaryName(syntax.name) || syntax.name.find('.') == std::string::npos) {
      line_.fail("unknown type " + syntax.name);
    }
    // Tested ahead of the class map, so a box class gets the Boxed kind whether or not the file
    // declares it.
    if (boxName(syntax.name)) {
      if (!syntax.arguments.empty()) line_.fail("box class " + syntax.name + " takes no type arguments");
      made->kind = BindingType::Kind::Boxed;
      return made;
    }
    std::vector<BindingTypePtr> arguments;
    for (const auto& argument : syntax.arguments) {
      BindingTypePtr resolved = resolve(argument, false);
      // As in Java, a.List<int> is refused, while a.List<int[]> passes because the argument is
      // then of the Array kind.
      if (resolved->kind == BindingType::Kind::Primitive) line_.fail("primitive type argument " + argument.name);
      arguments.push_back(std::move(resolved));
    }
    auto declared = classes_.find(syntax.name);
    if (declared == classes_.end()) {
      if (!knownHostClass(syntax.name)) line_.fail("host class " + syntax.name + " is not declared");
      // Class may stand bare or with one argument; the other well-known classes that reach this
      // point, Object and String, take none.
      if (syntax.name == "java.lang.Class" ? arguments.size() > 1 : !arguments.empty()) {
        line_.fail("wrong number of type arguments for " + syntax.name);
      }
      made->kind = BindingType::Kind::Reference;
      made->arguments = std::move(arguments);
      return made;
    }
    const PendingClass& target = *declared->second;
    // The count must match exactly, so a generic class cannot be used without its arguments.
    // Imported classes are held to this too, since their declaration is copied with its type
    // parameters.
    if (arguments.size() != target.declaration.typeParameters.size()) {
      line_.fail("wrong number of type arguments for " + syntax.name);
    }
    if (target.declaration.kind != ClassKind::Callback) {
      made->kind = BindingType::Kind::Reference;
      made->arguments = std::move(arguments);
      return made;
    }
    // A callback use: the operation's types with the use's arguments.
    const PendingMember& operation = target.members.front();
    std::vector<std::string> inner = target.declaration.typeParameters;
    // The operation is resolved in the callback's own scope, not that of the class using it,
    // because the same letter may mean different things in each. Only afterwards are its variables
    // replaced by the arguments of this use.
    Resolver substituted(classes_, line_, inner);
    // A lambda cannot name itself, so it is handed itself as a parameter to recurse through nested
    // type arguments and array components.
    auto substitute = [&](const BindingTypePtr& type, auto& self) -> BindingTypePtr {
      if (type->kind == BindingType::Kind::Variable) {
        // The search cannot miss, because the types passed in were resolved with exactly these
        // names as scope. The position in the callback's parameter list is also the position in
        // the checked argument list.
        auto position = std::find(inner.begin(), inner.end(), type->name) - inner.begin();
        return arguments[static_cast<std::size_t>(position)];
      }
      if (type->arguments.empty() && !type->inner) return type;
      // A node that may contain a variable is copied before its parts are replaced; leaves are
      // shared as they are.
      auto copy = std::make_shared<BindingType>(*type);
      for (auto& argument : copy->arguments) argument = self(argument, self);
      if (copy->inner && copy->kind == BindingType::Kind::Array) copy->inner = self(copy->inner, self);
      return copy;
    };
    // For "callback a.Mapper<T, R> apply(T) R" used as a.Mapper<java.lang.String,
    // java.lang.Integer>, method becomes apply, arguments holds String and inner holds Integer.
    // The name stays a.Mapper, so the descriptor is still that of the callback class.
    made->kind = BindingType::Kind::Callback;
    made->method = operation.member.name;
    for (const auto& parameter : operation.parameters) {
      made->arguments.push_back(substitute(substituted.resolve(parameter, false), substitute));
    }
    made->inner = substitute(substituted.resolve(*operation.result, true), substitute);
    return made;
  }

 private:
  const std::map<std::string, PendingClass*>& classes_;
  const Line& line_;
  std::vector<std::string> scope_;
};

// Whatever is not one of the three named keywords counts as a callback, so the caller must pass a
// class keyword; parseDeclarations tests for the four beforehand.
ClassKind classKind(std::string_view keyword) {
  if (keyword == "class") return ClassKind::Class;
  if (keyword == "interface") return ClassKind::Interface;
  if (keyword == "enum") return ClassKind::Enum;
  return ClassKind::Callback;
}

}  // namespace

// Gives the JVM descriptor, in which type arguments do not appear: a.List<java.lang.String>
// becomes La/List; and an array of it [La/List;. A type variable yields the descriptor of its
// erasure.
std::string BindingType::descriptor() const {
  switch (kind) {
    case Kind::Primitive: return std::string(1, primitiveLetter(name));
    case Kind::Array: return "[" + inner->descriptor();
    case Kind::Variable: return inner->descriptor();
    case Kind::Reference:
    case Kind::Boxed:
    case Kind::Callback: {
      std::string text = "L" + name + ";";
      std::replace(text.begin(), text.end(), '.', '/');
      return text;
    }
  }
  return {};
}

// Looks at the file's own classes only, not its imports. The pointer refers into the vector and
// ends its life when the vector is changed or destroyed; null means not found.
const ClassDeclaration* DeclarationFile::find(std::string_view binaryName) const {
  for (const auto& declaration : classes) {
    if (declaration.binaryName == binaryName) return &declaration;
  }
  return nullptr;
}

// A constructor is written with V although its result field holds the class it makes. A method
// taking (int, java.lang.String[]) and returning boolean gives "(I[Ljava/lang/String;)Z". A
// descriptor override on the member is not consulted.
std::string derivedDescriptor(const MemberDeclaration& member) {
  std::string text = "(";
  for (const auto& parameter : member.parameters) text += parameter->descriptor();
  text += ")";
  text += member.kind == MemberKind::Constructor ? "V" : member.result->descriptor();
  return text;
}

const ClassDeclaration* DeclarationFile::findVisible(std::string_view binaryName) const {
  if (const ClassDeclaration* own = find(binaryName)) return own;
  for (const auto& imported : imports) {
    if (imported.declaration.binaryName == binaryName) return &imported.declaration;
  }
  return nullptr;
}

// A name that is not imported gets this file's package, even when the file does not declare it
// either.
const std::string& DeclarationFile::packageOf(std::string_view binaryName) const {
  for (const auto& imported : imports) {
    if (imported.declaration.binaryName == binaryName) return imported.package;
  }
  return package;
}

// The name from `as` comes first, then the one from a guest line, then one derived from the binary
// name. The parser refuses a class that has both of the first two.
std::string guestNameOf(const ClassDeclaration& declaration) {
  if (!declaration.guestName.empty()) return declaration.guestName;
  return declaration.ownName.empty() ? guestTypeName(declaration.binaryName) : declaration.ownName;
}

// A class the file does not know still gets the derived name. The namespace qualifier is needed
// because the member function hides the free function of the same name.
std::string DeclarationFile::guestNameOf(std::string_view binaryName) const {
  const ClassDeclaration* declaration = findVisible(binaryName);
  return declaration ? bindgen::guestNameOf(*declaration) : guestTypeName(std::string(binaryName));
}

namespace {

// A qualified guest type name: identifiers joined by dots.
bool qualifiedGuestName(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = text.find('.', start);
    // The last part has no dot after it, and a length of npos makes substr run to the end. Empty
    // parts, as in "a..B" or "a.", are refused by identifier().
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!identifier(std::string(part))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Serves both module and within lines. An empty module string means that none was read yet, which
// holds because name() never returns an empty token.
void readModuleLine(Line& line, std::string& module, std::int32_t& version) {
  if (!module.empty()) line.fail("a second module line");
  module = line.name();
  const std::string text = line.name();
  auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  // The number must use up the whole token, so "3x" and "1.2" fail, as do zero and a value too
  // large for 32 bits. A minus sign is no name character and already stops name() before this.
  if (error != std::errc() || ptr != text.data() + text.size() || version <= 0) {
    line.fail("module version must be a positive number");
  }
}

void readShellLine(Line& line, int number, std::vector<ShellDeclaration>& shells) {
  std::string type = line.name();
  if (!qualifiedGuestName(type)) line.fail("shell type " + type + " is not a qualified guest type name");
  if (!line.atEnd()) line.fail("unexpected text after the shell line");
  for (const ShellDeclaration& earlier : shells) {
    if (earlier.qualifiedName == type) line.fail("shell type " + type + " is listed twice");
  }
  shells.push_back(ShellDeclaration{std::move(type), number});
}

// Calls `each` with every line of `text` (comments and a final CR removed)
// and its number.
template <class Each>
void eachLine(std::string_view text, const std::string& name, Each&& each) {
  int number = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    ++number;
    // The comment is cut before the CR test: a CR after a comment goes with the comment, and
    // otherwise it is the last character. There is no quoting, so a '#' ends the line wherever it
    // stands.
    if (auto hash = content.find('#'); hash != std::string_view::npos) content = content.substr(0, hash);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    Line line(content, name, number);
    each(line, number);
    start = end + 1;
  }
}

}  // namespace

// Picks out the module and shell lines and passes over the rest by keyword, so a full binding file
// can be read as well. The version is checked but not kept. Shells without a module line are an
// error; a text with neither gives an empty list.
ShellList readShellList(std::string_view text, std::string name) {
  ShellList list;
  list.name = std::move(name);
  std::int32_t version = 0;
  int last = 0;
  eachLine(text, list.name, [&](Line& line, int number) {
    last = number;
    if (line.atEnd()) return;
    const std::string keyword = line.name();
    if (keyword == "module") readModuleLine(line, list.module, version);
    if (keyword == "shell") readShellLine(line, number, list.shells);
  });
  if (list.module.empty() && !list.shells.empty()) Line("", list.name, last).fail("the file has no module line");
  return list;
}

namespace {

// Whether `ancestor`, a class the file declares or imports, is a proper
// supertype of `declaration`; supertypes the file does not name are looked
// up in the files that declare them.
bool inherits(const DeclarationFile& file, const std::vector<DeclarationFile>& importable,
              const ClassDeclaration& declaration, const std::string& ancestor, int depth = 0) {
  // The depth limit ends the search when the declared supertypes form a loop. An ancestor that
  // this file neither declares nor imports is refused at once, even if another file knows it.
  if (depth > 64 || !file.findVisible(ancestor)) return false;
  std::vector<BindingTypePtr> supertypes = declaration.interfaces;
  if (declaration.superclass) supertypes.push_back(declaration.superclass);
  for (const auto& type : supertypes) {
    if (type->name == ancestor) return true;
    // The file's own view of the parent is preferred, then the first importable file that declares
    // it. If none does, this branch of the search ends there, as its supertypes are unknown.
    const ClassDeclaration* parent = file.findVisible(type->name);
    for (auto other = importable.begin(); !parent && other != importable.end(); ++other) {
      parent = other->find(type->name);
    }
    if (parent && inherits(file, importable, *parent, ancestor, depth + 1)) return true;
  }
  return false;
}

}  // namespace

namespace {

// The guest name of an `as NAME` that may follow a class's binary name (an
// identifier) or an import's (an identifier, or qualified by the package of
// the view it names); empty when none follows.
std::string guestAlias(Line& line, bool qualified) {
  if (!line.peekName("as")) return {};
  // Steps over the word "as", which peekName left in place.
  line.name();
  std::string alias = line.name();
  if (qualified ? !qualifiedGuestName(alias) : !identifier(alias)) {
    line.fail("guest name " + alias + " is not " + (qualified ? "a guest type name" : "an identifier"));
  }
  return alias;
}

}  // namespace

// The steps depend on each other: lines are collected, imports are added to the name map, types
// are resolved against the full map, and owners are checked once the class list is complete.
// importable must already hold the files this one imports from; parseDeclarationSet sees to that.
// The first error throws and no partial result is returned.
DeclarationFile parseDeclarations(std::string_view text, std::string name,
                                  const std::vector<DeclarationFile>& importable) {
  DeclarationFile file;
  file.name = std::move(name);
  std::vector<std::unique_ptr<PendingClass>> pending;
  std::vector<std::unique_ptr<PendingClass>> importedClasses;
  // Holds declared and imported classes alike, one per binary name, which is why a file cannot
  // declare and import the same class or use two views of it.
  std::map<std::string, PendingClass*> byName;
  struct ImportLine {
    std::string binaryName;
    std::string alias;  // from `as NAME`; empty for the plain view
    int line = 0;
  };
  std::vector<ImportLine> importLines;
  // After the pass this is the number of the last line, where errors about the file as a whole are
  // reported.
  int number = 0;
  eachLine(text, file.name, [&](Line& line, int lineNumber) {
    number = lineNumber;
    if (!line.atEnd()) {
      const std::string keyword = line.name();
      if (keyword == "module") {
        readModuleLine(line, file.module, file.version);
      } else if (keyword == "within") {
        if (!file.guestModule.empty()) line.fail("a second within line");
        // Read into a local and moved over afterwards; the test above gives the repeated line its
        // own message, since readModuleLine would speak of a module line.
        std::string guestModule;
        readModuleLine(line, guestModule, file.guestVersion);
        file.guestModule = std::move(guestModule);
        if (!line.atEnd()) line.fail("unexpected text after the within line");
      } else if (keyword == "shell") {
        readShellLine(line, number, file.shells);
      } else if (keyword == "import") {
        std::string imported = line.name();
        if (!binaryName(imported) || imported.find('.') == std::string::npos) {
          line.fail("imported host class " + imported + " is not a dotted binary name");
        }
        std::string alias = guestAlias(line, true);
        if (!line.atEnd()) line.fail("unexpected text after the import line");
        // The alias does not make a difference here: types refer to a class by binary name alone,
        // so two views of it could not be told apart.
        for (const auto& earlier : importLines) {
          if (earlier.binaryName == imported) line.fail("host class " + imported + " is imported twice");
        }
        importLines.push_back({std::move(imported), std::move(alias), number});
      } else if (keyword == "package") {
        if (!file.package.empty()) line.fail("a second package line");
        file.package = line.name();
      } else if (keyword == "class" || keyword == "interface" || keyword == "enum" || keyword == "callback") {
        auto declared = std::make_unique<PendingClass>();
        ClassDeclaration& declaration = declared->declaration;
        declaration.kind = classKind(keyword);
        declaration.line = number;
        declaration.binaryName = line.name();
        if (!binaryName(declaration.binaryName) || declaration.binaryName.find('.') == std::string::npos) {
          line.fail("host class name " + declaration.binaryName + " is not a dotted binary name");
        }
        if (declaration.kind != ClassKind::Enum) declaration.typeParameters = line.typeParameters();
        declaration.guestName = guestAlias(line, false);
        if (!declaration.guestName.empty() && declaration.kind != ClassKind::Interface) {
          line.fail("only an interface takes a guest name of its own");
        }
        // "extends" is taken here for a class and below for an interface. A class therefore has at
        // most one superclass, while an interface may list several parents separated by commas.
        if (declaration.kind == ClassKind::Class && line.peekName("extends")) {
          line.name();
          declared->superclass = line.type();
        }
        if ((declaration.kind == ClassKind::Class && line.peekName("implements")) ||
            (declaration.kind == ClassKind::Interface && line.peekName("extends"))) {
          line.name();
          do {
            declared->interfaces.push_back(line.type());
          } while (line.accept(','));
        }
        if (declaration.kind == ClassKind::Enum) {
          // Constants are separated by blanks and run to the end of the line, with their written
          // order kept.
          while (!line.atEnd()) {
            std::string constant = line.name();
            if (!identifier(constant)) line.fail("enum constant " + constant + " is not an identifier");
            if (std::find(declaration.constants.begin(), declaration.constants.end(), constant) !=
                declaration.constants.end()) {
              line.fail("enum constant " + constant + " twice");
            }
            declaration.constants.push_back(std::move(constant));
          }
          if (declaration.constants.empty()) line.fail("enum " + declaration.binaryName + " has no constants");
        }
        // The operation stands on the class line itself, after any type parameters: "callback
        // a.Mapper<T, R> apply(T) R". It is stored as an ordinary instance method, so the later
        // stage resolves it like other members.
        if (declaration.kind == ClassKind::Callback) {
          PendingMember operation;
          operation.member.kind = MemberKind::InstanceMethod;
          operation.member.line = number;
          operation.member.name = line.name();
          operation.parameters = line.typeList();
          operation.result = line.type();
          declared->members.push_back(std::move(operation));
        }
        if (!line.atEnd()) line.fail("unexpected text after the class line");
        // The raw pointer stays valid after the move below, because moving a unique_ptr does not
        // move the object it owns.
        if (!byName.emplace(declaration.binaryName, declared.get()).second) {
          line.fail("host class " + declaration.binaryName + " is declared twice");
        }
        pending.push_back(std::move(declared));
      } else if (keyword == "cpp" || keyword == "via" || keyword == "initialise" || keyword == "guest" ||
                 keyword == "constructor" || keyword == "method" || keyword == "static") {
        if (pending.empty()) line.fail(keyword + " line before any class");
        // A member line belongs to the nearest class line above it; import or shell lines in
        // between do not change that.
        PendingClass& owner = *pending.back();
        if (owner.declaration.kind == ClassKind::Callback) line.fail("a callback has only its one operation");
        if (keyword == "cpp") {
          if (!owner.declaration.cppType.empty()) line.fail("a second cpp line");
          owner.declaration.cppType = line.word();
          owner.declaration.cppHeader = line.word();
          if (!line.atEnd()) line.fail("unexpected text after the cpp line");
        } else if (keyword == "via") {
          if (!owner.declaration.adapterType.empty()) line.fail("a second via line");
          owner.declaration.adapterType = line.word();
          owner.declaration.adapterHeader = line.word();
          if (!line.atEnd()) line.fail("unexpected text after the via line");
        } else if (keyword == "guest") {
          if (!owner.declaration.ownName.empty()) line.fail("a second guest line");
          if (!owner.declaration.guestName.empty()) line.fail("a view named by `as` takes no guest line");
          owner.declaration.ownName = line.name();
          if (!identifier(owner.declaration.ownName)) {
            line.fail("guest name " + owner.declaration.ownName + " is not an identifier");
          }
          if (!line.atEnd()) line.fail("unexpected text after the guest line");
        } else if (keyword == "initialise") {
          if (owner.declaration.kind != ClassKind::Class) line.fail("only a class has an initialisation");
          if (!owner.declaration.initialiser.empty()) line.fail("a second initialise line");
          owner.declaration.initialiser = line.word();
          if (!identifier(owner.declaration.initialiser)) {
            line.fail("initialiser " + owner.declaration.initialiser + " is not a function name");
          }
          if (!line.atEnd()) line.fail("unexpected text after the initialise line");
        } else {
          PendingMember member;
          member.member.line = number;
          if (keyword == "constructor") {
            if (owner.declaration.kind != ClassKind::Class) line.fail("only a class has constructors");
            member.member.kind = MemberKind::Constructor;
            // The JVM's name for constructors. It is set directly, as it would not pass the
            // identifier test for written member names.
            member.member.name = "<init>";
          } else {
            member.member.kind = keyword == "static" ? MemberKind::StaticMethod : MemberKind::InstanceMethod;
            member.member.typeParameters = line.typeParameters();
            member.member.name = line.name();
            if (!identifier(member.member.name)) line.fail("member name " + member.member.name + " is not valid");
          }
          member.parameters = line.typeList();
          if (keyword != "constructor") member.result = line.type();
          // Flags may come in either order but once each. A repeated one fails its "not yet set"
          // test and falls through to the error, so "borrowed borrowed" reports an unexpected
          // borrowed.
          while (!line.atEnd()) {
            const std::string flag = line.name();
            if (flag == "borrowed" && !member.member.borrowed) {
              member.member.borrowed = true;
            } else if (flag == "descriptor" && !member.member.descriptorOverride) {
              // Read as a word, since a descriptor contains parentheses, slashes and semicolons
              // that would end a name.
              member.member.descriptorOverride = line.word();
            } else if (flag == "owner" && member.member.owner.empty()) {
              if (member.member.kind != MemberKind::InstanceMethod) line.fail("only an instance method has an owner");
              member.member.owner = line.name();
            } else {
              line.fail("unexpected " + flag + " after the member");
            }
          }
          owner.members.push_back(std::move(member));
        }
      } else {
        line.fail("unknown line " + keyword);
      }
    }
  });
  if (file.module.empty()) Line("", file.name, number).fail("the file has no module line");
  // A file that lists shells only declares no guest source of its own.
  const bool shellsOnly = pending.empty() && importLines.empty() && !file.shells.empty();
  if (file.package.empty() && !shellsOnly) Line("", file.name, number).fail("the file has no package line");

  // Imported classes are named by types as declared ones are; they keep the
  // declaration, guest package and facade of the file that declares them.
  for (const auto& [imported, alias, at] : importLines) {
    const Line line("", file.name, at);
    if (byName.contains(imported)) line.fail("host class " + imported + " is both declared and imported");
    // A plain import takes the class's plain view, `as NAME` the view of that
    // name (`as PACKAGE.NAME` the one of that package).
    const DeclarationFile* source = nullptr;
    const ClassDeclaration* declaration = nullptr;
    for (const auto& other : importable) {
      // With no alias only a view without a guest name of its own matches. "View" matches that
      // view in whichever package has it, and "pkg.View" only the one in pkg. The loop runs on
      // after a match so that a second one is reported instead of the first winning silently.
      const ClassDeclaration* found = other.find(imported);
      if (!found || (found->guestName != alias &&
                     (found->guestName.empty() || other.package + "." + found->guestName != alias))) {
        continue;
      }
      if (declaration) {
        line.fail("host class " + imported + " as " + alias + " is declared by " + source->name + " and " + other.name +
                  "; import it as PACKAGE." + alias);
      }
      declaration = found;
      source = &other;
    }
    if (!declaration) {
      line.fail("imported host class " + imported + (alias.empty() ? "" : " as " + alias) +
                " is declared by no other binding file");
    }
    // An import copies the declaration but creates no pending members, and resolve() needs a
    // callback's pending operation to work out its types.
    if (declaration->kind == ClassKind::Callback) {
      line.fail("callback " + imported + " is declared in each file that names it, not imported");
    }
    auto made = std::make_unique<PendingClass>();
    made->declaration = *declaration;
    byName.emplace(imported, made.get());
    importedClasses.push_back(std::move(made));
    file.imports.push_back(ImportedClass{*declaration, source->package, source->name, at});
  }

  for (const auto& declared : pending) {
    ClassDeclaration& declaration = declared->declaration;
    const Line line("", file.name, declaration.line);
    if (declaration.kind != ClassKind::Callback && declaration.cppType.empty()) {
      line.fail("host class " + declaration.binaryName + " has no cpp line");
    }
    Resolver resolver(byName, line, declaration.typeParameters);
    if (declared->superclass) {
      declaration.superclass = resolver.supertype(*declared->superclass);
      // Refuses arrays, primitives, type variables, box classes and callbacks, each of which has a
      // kind of its own.
      if (declaration.superclass->kind != BindingType::Kind::Reference) line.fail("the superclass must be a class");
    }
    for (const auto& type : declared->interfaces) {
      BindingTypePtr resolved = resolver.supertype(type);
      if (resolved->kind != BindingType::Kind::Reference) line.fail("a supertype must be a class or interface");
      declaration.interfaces.push_back(std::move(resolved));
    }
    for (auto& member : declared->members) {
      const Line memberLine("", file.name, member.member.line);
      std::vector<std::string> scope = declaration.typeParameters;
      // A static method does not see the type variables of its class, only its own: in a.Box<T>,
      // "static make(T) int" fails with an unknown type, while "static <T> make(T) int" works.
      if (member.member.kind == MemberKind::StaticMethod) scope.clear();
      scope.insert(scope.end(), member.member.typeParameters.begin(), member.member.typeParameters.end());
      Resolver inScope(byName, memberLine, scope);
      for (const auto& parameter : member.parameters) {
        member.member.parameters.push_back(inScope.resolve(parameter, false));
      }
      if (member.result) {
        member.member.result = inScope.resolve(*member.result, true);
      } else {
        // A constructor yields its own class applied to its own variables, so the constructor of
        // a.Box<T> has the result a.Box<T>.
        auto self = std::make_shared<BindingType>();
        self->kind = BindingType::Kind::Reference;
        self->name = declaration.binaryName;
        for (const auto& parameter : declaration.typeParameters) {
          self->arguments.push_back(inScope.resolve(TypeSyntax{parameter, {}, 0}, false));
        }
        member.member.result = std::move(self);
      }
      declaration.members.push_back(member.member);
    }
    // Copied, not moved: the name map still points to the pending entry, and classes resolved
    // later read its kind and type parameters from there.
    file.classes.push_back(declaration);
  }
  for (const auto& declaration : file.classes) {
    for (const auto& member : declaration.members) {
      // Checked only now because an owner, or a class on the way to it, may be declared further
      // down the file.
      if (!member.owner.empty() && !inherits(file, importable, declaration, member.owner)) {
        Line("", file.name, member.line)
            .fail("owner " + member.owner + " of " + member.name + " is no declared or imported ancestor of " +
                  declaration.binaryName);
      }
    }
  }
  return file;
}

namespace {

// The names a file declares and imports, read from its
// class and import lines alone, to order the files before reading them.
struct DeclarationNames {
  // Entries are views, not bare classes: "a.B" for the plain one and "a.B as Name" for a named
  // one.
  std::set<std::string> declared;
  std::vector<std::string> imported;
};

// Throws nothing on malformed lines; it takes what names it can find, and the full parse reports
// the errors. Lines are split as in eachLine, but a CR simply counts as a blank.
DeclarationNames scanNames(std::string_view text) {
  DeclarationNames names;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    if (auto hash = content.find('#'); hash != std::string_view::npos) content = content.substr(0, hash);
    // Takes the next name and cuts it off the front of content. It returns an empty view at the
    // end of the line or when the next character cannot start a name.
    auto token = [&content]() {
      std::size_t from = content.find_first_not_of(" \t\r");
      if (from == std::string_view::npos) return std::string_view();
      std::size_t to = from;
      while (to < content.size() && nameCharacter(content[to])) ++to;
      std::string_view word = content.substr(from, to - from);
      content.remove_prefix(to);
      return word;
    };
    // A view under an `as` name is named with it: "BINARY as NAME".
    auto viewName = [&token, &content]() {
      std::string name(token());
      const std::size_t next = content.find_first_not_of(" \t\r");
      // Type parameters stand between the name and "as", so "a.B<T> as View" has to skip them.
      // With no closing bracket the rest of the line is dropped.
      if (next != std::string_view::npos && content[next] == '<') {
        const std::size_t close = content.find('>', next);
        content.remove_prefix(close == std::string_view::npos ? content.size() : close + 1);
      }
      if (token() == "as") {
        const std::string_view alias = token();
        // The package is dropped so that "import a.B as pkg.View" finds "interface a.B as View".
        // Same-named views in other packages may then be read first as well, and parseDeclarations
        // picks the right one. Without a dot, npos plus one wraps to 0 and the whole alias stays.
        name += " as " + std::string(alias.substr(alias.find_last_of('.') + 1));
      }
      return name;
    };
    const std::string_view keyword = token();
    if (keyword == "import") {
      names.imported.push_back(viewName());
    } else if (keyword == "class" || keyword == "interface" || keyword == "enum" || keyword == "callback") {
      names.declared.insert(viewName());
    }
    start = end + 1;
  }
  return names;
}

}  // namespace

// Reads the files depth first along their imports, then checks across files that each view has a
// single declaration. The result is in the order of the sources, not in the order of reading.
std::vector<DeclarationFile> parseDeclarationSet(const std::vector<DeclarationSource>& sources) {
  std::vector<DeclarationNames> names;
  for (const auto& source : sources) names.push_back(scanNames(source.text));
  std::vector<std::optional<DeclarationFile>> parsed(sources.size());
  std::vector<DeclarationFile> ready;         // in reading order, what later files may import
  std::vector<int> state(sources.size(), 0);  // 0 unread, 1 reading, 2 read
  auto read = [&](std::size_t index, auto& self) -> void {
    if (state[index] == 2) return;
    // Meeting a file that is still being read means the chain of imports has come back to it.
    if (state[index] == 1) {
      throw core::InvalidArgumentFailure(sources[index].name + ": its imports run in a cycle");
    }
    state[index] = 1;
    for (const auto& imported : names[index].imported) {
      for (std::size_t other = 0; other < sources.size(); ++other) {
        // A file that imports a name it declares itself is not followed here; parseDeclarations
        // reports it as both declared and imported. A name that no source declares is passed over
        // and reported there too.
        if (other != index && names[other].declared.contains(imported)) self(other, self);
      }
    }
    // The imports have been read by now, so ready holds the files this one needs, along with
    // others read earlier.
    parsed[index] = parseDeclarations(sources[index].text, sources[index].name, ready);
    ready.push_back(*parsed[index]);
    state[index] = 2;
  };
  for (std::size_t index = 0; index < sources.size(); ++index) read(index, read);

  std::map<std::pair<std::string, std::string>, const DeclarationFile*> owners;
  std::vector<DeclarationFile> files;
  // The files are moved before any address is taken, and the vector does not grow afterwards, so
  // the pointers in owners stay valid.
  for (auto& file : parsed) files.push_back(std::move(*file));
  for (const auto& file : files) {
    for (const auto& declaration : file.classes) {
      // Callbacks are declared anew in each file that uses them, so repeats across files are
      // expected.
      if (declaration.kind == ClassKind::Callback) continue;
      // The package is part of the key: a.B as View may be declared once in package p and once in
      // package q, giving "p.View" and "q.View". The plain view has an empty key part and can
      // occur only once in the whole set.
      const std::string view = declaration.guestName.empty() ? "" : file.package + "." + declaration.guestName;
      auto [at, fresh] = owners.emplace(std::pair(declaration.binaryName, view), &file);
      if (!fresh) {
        throw core::InvalidArgumentFailure(
            file.name + ":" + std::to_string(declaration.line) + ": host class " + declaration.binaryName +
            (declaration.guestName.empty() ? "" : " as " + declaration.guestName) + " is declared by " +
            at->second->name + " too; a program declares each view of a host class once and imports it elsewhere");
      }
    }
  }
  return files;
}

}  // namespace vesk::compiler::bindgen
