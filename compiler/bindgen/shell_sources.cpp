#include "compiler/bindgen/shell_sources.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::bindgen {

namespace {

struct Member {
  std::string kind;  // method, abstract, default
  std::string identity;
  std::string name;
  std::string result;
  std::vector<std::string> parameters;
};

struct Constructor {
  std::string identity;
  std::size_t required = 0;
  std::vector<std::string> parameters;
};

struct Field {
  std::string name;
  std::string type;
};

struct Type {
  std::string kind;  // class, value, interface, enum
  std::string binaryName;
  std::string identity;
  std::string superclass;
  std::vector<std::string> interfaces;
  std::vector<Field> fields;
  std::vector<Constructor> constructors;
  bool allocate = false;
  std::vector<Member> members;
  std::vector<std::string> constants;
  bool payload = false;
};

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ') ++end;
    if (end > at) out.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

std::vector<Type> parseManifest(const std::string& text, const std::string& name) {
  std::vector<Type> types;
  Type* current = nullptr;
  int number = 0;
  auto fail = [&](const std::string& message) {
    throw core::InvalidArgumentFailure(name + ":" + std::to_string(number) + ": " + message);
  };
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    const std::vector<std::string> line = words(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    const std::string& keyword = line[0];
    if (number == 1) {
      if (line.size() != 2 || keyword != "vesk-shell-manifest" || line[1] != "1") fail("not a shell manifest");
      continue;
    }
    if (keyword == "type") {
      if (current) fail("type inside a type");
      if (line.size() != 4) fail("malformed type line");
      Type type;
      type.kind = line[1];
      type.binaryName = line[2];
      type.identity = line[3];
      if (type.kind != "class" && type.kind != "value" && type.kind != "interface" && type.kind != "enum") {
        fail("unknown type kind " + type.kind);
      }
      types.push_back(std::move(type));
      current = &types.back();
      continue;
    }
    if (!current) fail(keyword + " outside a type");
    if (keyword == "end") {
      current = nullptr;
    } else if (keyword == "extends" && line.size() == 2) {
      current->superclass = line[1];
    } else if (keyword == "implements" && line.size() == 2) {
      current->interfaces.push_back(line[1]);
    } else if (keyword == "field" && line.size() == 3) {
      current->fields.push_back({line[1], line[2]});
    } else if (keyword == "constructor" && line.size() >= 3) {
      Constructor constructor{line[1], static_cast<std::size_t>(std::stoul(line[2])), {}};
      constructor.parameters.assign(line.begin() + 3, line.end());
      if (constructor.required > constructor.parameters.size()) fail("more required parameters than parameters");
      current->constructors.push_back(std::move(constructor));
    } else if (keyword == "allocate" && line.size() == 1) {
      current->allocate = true;
    } else if ((keyword == "method" || keyword == "abstract" || keyword == "default") && line.size() >= 4) {
      Member member{keyword, line[1], line[2], line[3], {}};
      member.parameters.assign(line.begin() + 4, line.end());
      current->members.push_back(std::move(member));
    } else if (keyword == "constant" && line.size() == 2) {
      current->constants.push_back(line[1]);
    } else if (keyword == "payload" && line.size() == 1) {
      current->payload = true;
    } else {
      fail("malformed " + keyword + " line");
    }
  }
  if (current) fail("the last type has no end line");
  return types;
}

bool cppKeyword(const std::string& name) {
  static const std::set<std::string, std::less<>> keywords{
      "alignas",   "alignof",  "and",      "asm",       "auto",     "bitand",   "bitor",     "bool",      "break",
      "case",      "catch",    "char",     "class",     "compl",    "concept",  "const",     "consteval", "constexpr",
      "constinit", "continue", "co_await", "co_return", "co_yield", "decltype", "default",   "delete",    "do",
      "double",    "else",     "enum",     "explicit",  "export",   "extern",   "false",     "float",     "for",
      "friend",    "goto",     "if",       "inline",    "int",      "long",     "mutable",   "namespace", "new",
      "noexcept",  "not",      "nullptr",  "operator",  "or",       "private",  "protected", "public",    "register",
      "requires",  "return",   "short",    "signed",    "sizeof",   "static",   "struct",    "switch",    "template",
      "this",      "throw",    "true",     "try",       "typedef",  "typeid",   "typename",  "union",     "unsigned",
      "using",     "virtual",  "void",     "volatile",  "while",    "xor",      "final",     "override"};
  return keywords.contains(name);
}

// The names of a shell's own operations, which a guest member or field may not take in C++.
bool shellOperation(const std::string& name) {
  static const std::set<std::string, std::less<>> reserved{
      "create",       "constructShell", "allocateShell",    "javaClass",           "hostClass",
      "publicFields", "fieldTable",     "publicFieldValue", "setPublicFieldValue", "publicFieldHolds"};
  return reserved.contains(name);
}

// A guest member's or field's C++ name: "_" after a keyword; "create", the
// one operation name a guest method commonly takes, also gets it, so that it
// does not hide the shell's static create.
std::string cppName(const std::string& name) { return cppKeyword(name) || name == "create" ? name + "_" : name; }

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// `name`, with "_" appended until it is none of `taken`.
std::string freeName(std::string name, const std::set<std::string>& taken) {
  while (taken.contains(name)) name += "_";
  return name;
}

class ShellGenerator {
 public:
  ShellGenerator(std::vector<Type> types, std::string manifestName)
      : types_(std::move(types)), manifestName_(std::move(manifestName)) {
    for (const Type& type : types_) byName_.emplace(type.binaryName, &type);
    std::set<std::string> identities;
    for (const Type& type : types_) {
      for (const Member& member : type.members) {
        if (member.name != "create" && shellOperation(member.name)) {
          fail("guest member " + type.binaryName + "." + member.name + " takes the name of a shell operation");
        }
        if (!identities.insert(member.identity).second) fail("two members of identity " + member.identity);
      }
      for (const Field& field : type.fields) {
        if (field.name != "create" && shellOperation(field.name)) {
          fail("guest field " + type.binaryName + "." + field.name + " takes the name of a shell operation");
        }
      }
    }
    for (const Type& type : types_) nameOverloads(type);
  }

  ShellSources run(const std::string& headerName) {
    ShellSources out;
    out.headerName = headerName;
    out.header = header();
    out.linkSection = links();
    for (const Type& type : types_) out.registrations.push_back(qualified(type) + "::javaClass()");
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& message) const {
    throw core::InvalidArgumentFailure(manifestName_ + ": " + message);
  }

  static std::string packageOf(const std::string& binaryName) {
    const std::size_t dot = binaryName.rfind('.');
    std::string package = dot == std::string::npos ? std::string() : binaryName.substr(0, dot);
    std::replace(package.begin(), package.end(), '.', '_');
    return package;
  }
  static std::string simpleName(const std::string& binaryName) {
    const std::size_t dot = binaryName.rfind('.');
    return dot == std::string::npos ? binaryName : binaryName.substr(dot + 1);
  }
  static std::string qualified(const Type& type) {
    return "::vesk::shells::" + packageOf(type.binaryName) + "::" + simpleName(type.binaryName);
  }

  const Type* shell(const std::string& host) const {
    auto found = byName_.find(host);
    return found == byName_.end() ? nullptr : found->second;
  }

  // ---- Host types in C++

  std::string cppType(const std::string& host) const {
    if (host == "int") return "std::int32_t";
    if (host == "long") return "std::int64_t";
    if (host == "float") return "float";
    if (host == "double") return "double";
    if (host == "boolean") return "bool";
    if (host == "void") return "void";
    if (host == "java.lang.String") return "std::optional<std::string>";
    if (const Type* type = shell(host)) {
      if (type->kind == "enum") return "::vesk::core::execution::HostObjectPtr";
      return "std::shared_ptr<" + qualified(*type) + ">";
    }
    return "::vesk::core::execution::HostValue";
  }
  static bool scalar(const std::string& host) {
    return host == "int" || host == "long" || host == "float" || host == "double" || host == "boolean";
  }
  std::string parameterType(const std::string& host) const {
    return scalar(host) ? cppType(host) : "const " + cppType(host) + "&";
  }
  // The expression's host value.
  std::string toHost(const std::string& host, const std::string& expression) const {
    if (scalar(host)) return "::vesk::core::execution::HostValue(" + expression + ")";
    if (host == "java.lang.String") return "::vesk::bridge::shells::text(" + expression + ")";
    if (const Type* type = shell(host)) {
      if (type->kind == "enum") return "::vesk::core::execution::HostValue(" + expression + ")";
      return "::vesk::core::execution::HostValue(::vesk::core::execution::HostObjectPtr(" + expression + "))";
    }
    return expression;
  }
  // The C++ value of the host value `expression`, cast and unboxed.
  std::string fromHost(const std::string& host, const std::string& expression) const {
    if (host == "int") return "::vesk::binding::unboxInt(" + expression + ")";
    if (host == "long") return "::vesk::binding::unboxLong(" + expression + ")";
    if (host == "float") return "::vesk::binding::unboxFloat(" + expression + ")";
    if (host == "double") return "::vesk::binding::unboxDouble(" + expression + ")";
    if (host == "boolean") return "::vesk::binding::unboxBoolean(" + expression + ")";
    if (host == "java.lang.String") return "::vesk::bridge::shells::textOf(" + expression + ")";
    if (const Type* type = shell(host)) {
      if (type->kind == "enum") {
        return "::vesk::bridge::shells::constantOf(" + expression + ", *" + qualified(*type) + "::javaClass())";
      }
      return "::vesk::binding::objectArgument<" + qualified(*type) + ">(" + expression + ", *" + qualified(*type) +
             "::javaClass())";
    }
    static const std::map<std::string, std::string, std::less<>> interfaces{
        {"java.util.List", "::vesk::core::execution::HostList::javaClass()"},
        {"java.lang.Runnable", "::vesk::bridge::HostRunnable::interfaceClass()"},
        {"java.util.function.Supplier", "::vesk::bridge::HostSupplier::interfaceClass()"},
        {"java.util.function.Consumer", "::vesk::bridge::HostConsumer::interfaceClass()"},
        {"java.util.function.Function", "::vesk::bridge::HostFunction::interfaceClass()"},
        {"java.util.function.BiConsumer", "::vesk::bridge::HostBiConsumer::interfaceClass()"},
        {"java.util.function.BiFunction", "::vesk::bridge::HostBiFunction::interfaceClass()"}};
    if (auto found = interfaces.find(host); found != interfaces.end()) {
      return "::vesk::bridge::shells::checked(" + expression + ", *" + found->second + ")";
    }
    return expression;
  }

  std::string parameterList(const std::vector<std::string>& parameters, std::size_t count) const {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += ", ";
      out += parameterType(parameters[i]) + " arg" + std::to_string(i);
    }
    return out;
  }
  std::string argumentArray(const std::vector<std::string>& parameters, std::size_t count, const std::string& indent,
                            const std::string& name) const {
    if (count == 0) return indent + "const std::span<const ::vesk::core::execution::HostValue> " + name + ";\n";
    std::string out = indent + "const ::vesk::core::execution::HostValue " + name + "[] = {";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += ", ";
      out += toHost(parameters[i], "arg" + std::to_string(i));
    }
    return out + "};\n";
  }

  std::vector<std::string> cppParameters(const std::vector<std::string>& parameters, std::size_t count) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(parameterType(parameters[i]));
    return out;
  }

  // Overloads that C++ cannot tell apart (host types it holds alike, a list
  // and a function among them) keep apart by name: one whose C++ parameters
  // repeat an earlier overload's takes "_N" after its name, N its position
  // from 1 among the members of that name (or the type's constructors: its
  // `create`s and `constructShell`s).
  void nameOverloads(const Type& type) {
    std::map<std::string, std::vector<std::vector<std::string>>> earlier;
    std::map<std::string, int> positions;
    for (const Member& member : type.members) {
      const int position = ++positions[member.name];
      std::vector<std::string> signature = cppParameters(member.parameters, member.parameters.size());
      auto& seen = earlier[member.name];
      const bool repeats = std::find(seen.begin(), seen.end(), signature) != seen.end();
      seen.push_back(std::move(signature));
      memberNames_[&member] = cppName(member.name) + (repeats ? "_" + std::to_string(position) : "");
    }
    std::vector<std::vector<std::string>> creates;
    int position = 0;
    for (const Constructor& constructor : type.constructors) {
      ++position;
      std::vector<std::vector<std::string>> own;
      bool repeats = false;
      for (std::size_t count : counts(constructor)) {
        own.push_back(cppParameters(constructor.parameters, count));
        repeats = repeats || std::find(creates.begin(), creates.end(), own.back()) != creates.end();
      }
      creates.insert(creates.end(), own.begin(), own.end());
      constructorSuffixes_[&constructor] = repeats ? "_" + std::to_string(position) : "";
    }
  }
  const std::string& memberName(const Member& member) const { return memberNames_.at(&member); }
  const std::string& suffix(const Constructor& constructor) const { return constructorSuffixes_.at(&constructor); }

  // The C++ names of the fields of `type` and of its shell superclasses,
  // which the names of a definition's locals and parameters must avoid.
  std::set<std::string> fieldNames(const Type& type) const {
    std::set<std::string> taken;
    for (const Type* above = &type; above; above = shell(above->superclass)) {
      for (const Field& field : above->fields) taken.insert(cppName(field.name));
    }
    return taken;
  }

  // ---- The header

  // Types with their supertypes first, each once.
  std::vector<const Type*> ordered() const {
    std::vector<const Type*> out;
    std::set<std::string> done;
    std::function<void(const Type&)> visit = [&](const Type& type) {
      if (!done.insert(type.binaryName).second) return;
      if (const Type* parent = shell(type.superclass)) visit(*parent);
      for (const std::string& interface : type.interfaces) {
        if (const Type* parent = shell(interface)) visit(*parent);
      }
      out.push_back(&type);
    };
    for (const Type& type : types_) visit(type);
    return out;
  }

  std::string header() const {
    std::ostringstream out;
    out << "#pragma once\n// Generated by vesk-bindgen from " << manifestName_
        << "; do not edit.\n// The program's host shells of guest types.\n\n"
           "#include <cstdint>\n#include <memory>\n#include <optional>\n#include <span>\n#include <string>\n"
           "#include <string_view>\n#include <vector>\n\n"
           "#include \"runtime/binding/stub_support.hpp\"\n"
           "#include \"runtime/bridge/application_bridge.hpp\"\n"
           "#include \"runtime/bridge/function_proxies.hpp\"\n"
           "#include \"runtime/bridge/shell_support.hpp\"\n"
           "#include \"runtime/core/execution/host_class.hpp\"\n"
           "#include \"runtime/core/execution/host_collections.hpp\"\n\n";
    const std::vector<const Type*> types = ordered();
    for (const Type* type : types) {
      out << "namespace vesk::shells::" << packageOf(type->binaryName) << " {\nclass " << simpleName(type->binaryName)
          << ";\n}  // namespace vesk::shells::" << packageOf(type->binaryName) << "\n";
    }
    out << "\n";
    for (const Type* type : types) {
      out << "namespace vesk::shells::" << packageOf(type->binaryName) << " {\n\n";
      if (type->kind == "enum") {
        out << enumClass(*type);
      } else {
        out << shellClass(*type);
      }
      out << "}  // namespace vesk::shells::" << packageOf(type->binaryName) << "\n\n";
    }
    for (const Type* type : types) {
      if (type->kind == "enum") continue;
      out << "namespace vesk::shells::" << packageOf(type->binaryName) << " {\n\n"
          << definitions(*type) << "}  // namespace vesk::shells::" << packageOf(type->binaryName) << "\n\n";
    }
    return out.str();
  }

  std::string enumClass(const Type& type) const {
    const std::string name = simpleName(type.binaryName);
    std::string constants;
    for (const std::string& constant : type.constants) {
      if (!constants.empty()) constants += ", ";
      constants += inQuotes(constant);
    }
    return "// The shell of the guest enum " + type.binaryName + " (identity " + type.identity +
           "): its constants, made once.\nclass " + name + " final {\n public:\n  " + name +
           "() = delete;\n"
           "  static const ::vesk::core::execution::HostClassPtr& javaClass() {\n"
           "    static const ::vesk::core::execution::HostClassPtr type =\n"
           "        ::vesk::core::execution::HostClass::enumeration(" +
           inQuotes(type.binaryName) + ", {" + constants +
           "});\n    return type;\n  }\n"
           "  // The constant of that name, or nullptr.\n"
           "  static ::vesk::core::execution::HostObjectPtr constant(std::string_view name) {\n"
           "    return table().constant(name);\n  }\n"
           "  static std::vector<::vesk::core::execution::HostObjectPtr> values() { return table().values(); }\n"
           "  static ::vesk::core::execution::HostObjectPtr valueOf(const std::optional<std::string>& name) {\n"
           "    return table().valueOf(name);\n  }\n\n private:\n"
           "  static const ::vesk::bridge::shells::ShellEnumConstants& table() {\n"
           "    static const auto* constants = new ::vesk::bridge::shells::ShellEnumConstants(javaClass());\n"
           "    return *constants;\n  }\n};\n\n";
  }

  // The argument counts each constructor's create overloads take.
  static std::vector<std::size_t> counts(const Constructor& constructor) {
    std::vector<std::size_t> out;
    for (std::size_t count = constructor.parameters.size() + 1; count-- > constructor.required;) out.push_back(count);
    return out;
  }

  bool allocates(const Type& type) const {
    if (!type.allocate) return false;
    for (const Constructor& constructor : type.constructors) {
      if (constructor.required == 0) return false;
    }
    return true;
  }

  std::string shellClass(const Type& type) const {
    const std::string name = simpleName(type.binaryName);
    const Type* parent = shell(type.superclass);
    std::string bases =
        parent ? "public " + qualified(*parent) : "public virtual ::vesk::bridge::JavaApplicationObject";
    for (const std::string& interface : type.interfaces) {
      if (const Type* implemented = shell(interface)) bases += ", public virtual " + qualified(*implemented);
    }
    const bool interface = type.kind == "interface";
    const std::string shellName = freeName("shell", fieldNames(type));
    std::string out = "// The shell of the guest " + type.kind + " " + type.binaryName + " (identity " + type.identity +
                      ").\nclass " + name + " : " + bases + " {\n public:\n";
    for (const Field& field : type.fields) {
      out += "  " + cppType(field.type) + " " + cppName(field.name) + (scalar(field.type) ? "{};\n" : ";\n");
    }
    if (!type.fields.empty()) out += "\n";
    out += "  static const ::vesk::core::execution::HostClassPtr& javaClass();\n";
    if (!interface) {
      out += "  explicit " + name + "(::vesk::bridge::JavaApplicationBridge::SuperCall" +
             (parent ? " token) : " + qualified(*parent) + "(token) {}\n" : ") {}\n");
      out += "  ::vesk::core::execution::HostClassPtr hostClass() const override { return javaClass(); }\n";
      for (const Constructor& constructor : type.constructors) {
        for (std::size_t count : counts(constructor)) {
          out += "  static std::shared_ptr<" + name + "> create" + suffix(constructor) + "(" +
                 parameterList(constructor.parameters, count) + ");\n";
        }
      }
      if (allocates(type)) out += "  static std::shared_ptr<" + name + "> create();\n";
      out += "  std::span<const Field> publicFields() const noexcept override;\n";
      out += "  static const std::vector<Field>& fieldTable();\n";
      if (!type.fields.empty()) {
        out += "  ::vesk::core::execution::HostValue publicFieldValue(std::size_t) const override;\n";
        out += "  void setPublicFieldValue(std::size_t, const ::vesk::core::execution::HostValue&) override;\n";
        out += "  bool publicFieldHolds(std::size_t, const ::vesk::core::execution::HostValue&) const override;\n";
      }
    }
    for (const Member& member : type.members) {
      out += "  virtual " + cppType(member.result) + " " + memberName(member) + "(" +
             parameterList(member.parameters, member.parameters.size()) + ")" +
             (member.kind == "abstract" ? " = 0;\n" : ";\n");
    }
    if (!interface) {
      out += "\n protected:\n";
      for (const Constructor& constructor : type.constructors) {
        for (std::size_t count : counts(constructor)) {
          std::string parameters = parameterList(constructor.parameters, count);
          out +=
              "  // Runs the guest constructor for `shell` (a host subclass's object); its handle.\n"
              "  static ::vesk::core::execution::HostObjectPtr constructShell" +
              suffix(constructor) + "(const ::vesk::core::execution::HostObjectPtr& " + shellName +
              (parameters.empty() ? "" : ", " + parameters) + ");\n";
        }
      }
      if (type.allocate) {
        out +=
            "  // Makes the guest object of `shell` without a guest constructor; its handle.\n"
            "  static ::vesk::core::execution::HostObjectPtr allocateShell(const "
            "::vesk::core::execution::HostObjectPtr& " +
            shellName + ");\n";
      }
    }
    return out + "};\n\n";
  }

  // Defined inside the type's namespace, by its simple name: a qualified
  // name right after a result type would continue that type.
  std::string definitions(const Type& type) const {
    const std::string name = simpleName(type.binaryName);
    const std::string self = name;
    const Type* parent = shell(type.superclass);
    std::string out;
    std::string supertypes;
    for (const std::string& interface : type.interfaces) {
      if (const Type* implemented = shell(interface)) {
        if (!supertypes.empty()) supertypes += ", ";
        supertypes += qualified(*implemented) + "::javaClass()";
      }
    }
    const bool interface = type.kind == "interface";
    const std::set<std::string> fields = fieldNames(type);
    const std::string typeName = freeName("type", fields);
    const std::string identityName = freeName("identity", fields);
    const std::string argumentsName = freeName("arguments", fields);
    const std::string resultName = freeName("result", fields);
    const std::string shellName = freeName("shell", fields);
    out += "inline const ::vesk::core::execution::HostClassPtr& " + self +
           "::javaClass() {\n  static const ::vesk::core::execution::HostClassPtr " + typeName +
           " =\n"
           "      ::vesk::core::execution::HostClass::declare(" +
           inQuotes(type.binaryName) +
           ", ::vesk::core::execution::HostClass::Kind::" + (interface ? "Interface" : "Class") + ", " +
           (parent      ? qualified(*parent) + "::javaClass()"
            : interface ? std::string("nullptr")
                        : std::string("::vesk::core::execution::host_classes::object()")) +
           ", {" + supertypes + "});\n  return " + typeName + ";\n}\n\n";
    if (!interface) {
      for (const Constructor& constructor : type.constructors) {
        for (std::size_t count : counts(constructor)) {
          std::string arguments;
          for (std::size_t i = 0; i < count; ++i) arguments += ", arg" + std::to_string(i);
          const std::string parameters = parameterList(constructor.parameters, count);
          out += "inline std::shared_ptr<" + self + "> " + self + "::create" + suffix(constructor) + "(" + parameters +
                 ") {\n" + "  return std::dynamic_pointer_cast<" + name + ">(constructShell" + suffix(constructor) +
                 "(std::make_shared<" + name + ">(::vesk::bridge::JavaApplicationBridge::SuperCall{})" + arguments +
                 "));\n}\n\n";
          out += "inline ::vesk::core::execution::HostObjectPtr " + self + "::constructShell" + suffix(constructor) +
                 "(const ::vesk::core::execution::HostObjectPtr& " + shellName +
                 (parameters.empty() ? "" : ", " + parameters) + ") {\n" + "  static constexpr std::string_view " +
                 identityName + " = " + inQuotes(constructor.identity) + ";\n" +
                 argumentArray(constructor.parameters, count, "  ", argumentsName) +
                 "  return ::vesk::bridge::JavaApplicationBridge::construct(javaClass(), " + shellName + ", " +
                 identityName + ", " + argumentsName + ");\n}\n\n";
        }
      }
      if (type.allocate) {
        out += "inline ::vesk::core::execution::HostObjectPtr " + self +
               "::allocateShell(const ::vesk::core::execution::HostObjectPtr& " + shellName + ") {\n" +
               "  static constexpr std::string_view " + identityName + " = " + inQuotes(type.identity) + ";\n" +
               "  return ::vesk::bridge::JavaApplicationBridge::allocate(javaClass(), " + shellName + ", " +
               identityName + ");\n}\n\n";
      }
      if (allocates(type)) {
        out += "inline std::shared_ptr<" + self + "> " + self + "::create() {\n  return std::dynamic_pointer_cast<" +
               name + ">(allocateShell(std::make_shared<" + name +
               ">(::vesk::bridge::JavaApplicationBridge::SuperCall{})));\n}\n\n";
      }
      // The fields of the shell superclasses come first in the table. The
      // accessors' parameters take names that no field of the chain has.
      std::size_t inherited = 0;
      for (const Type* above = parent; above; above = shell(above->superclass)) inherited += above->fields.size();
      const std::string index = freeName("index", fields);
      const std::string value = freeName("value", fields);
      std::string rows;
      std::string reads;
      std::string writes;
      std::string compares;
      for (std::size_t i = 0; i < type.fields.size(); ++i) {
        const Field& field = type.fields[i];
        const std::string slot = std::to_string(inherited + i);
        rows += "        {" + inQuotes(field.name) +
                ",\n         [](const ::vesk::bridge::JavaApplicationObject& shell) { return "
                "shell.publicFieldValue(" +
                slot +
                "); },\n         [](::vesk::bridge::JavaApplicationObject& shell, const "
                "::vesk::core::execution::HostValue& value) { shell.setPublicFieldValue(" +
                slot + ", value); }},\n";
        reads += "    case " + slot + ":\n      return " + toHost(field.type, cppName(field.name)) + ";\n";
        writes += "    case " + slot + ":\n      " + cppName(field.name) + " = " + fromHost(field.type, value) +
                  ";\n      return;\n";
        compares += "    case " + slot + ":\n      return ::vesk::bridge::shells::holds(" + value + ", " +
                    cppName(field.name) + ");\n";
      }
      const std::string above =
          parent ? qualified(*parent) + "::" : std::string("::vesk::bridge::JavaApplicationObject::");
      if (!type.fields.empty()) {
        out += "inline ::vesk::core::execution::HostValue " + self + "::publicFieldValue(std::size_t " + index +
               ") const {\n  switch (" + index + ") {\n" + reads + "    default:\n      return " + above +
               "publicFieldValue(" + index + ");\n  }\n}\n\n";
        out += "inline void " + self + "::setPublicFieldValue(std::size_t " + index +
               ", const ::vesk::core::execution::HostValue& " + value + ") {\n  switch (" + index + ") {\n" + writes +
               "    default:\n      " + above + "setPublicFieldValue(" + index + ", " + value + ");\n  }\n}\n\n";
        out += "inline bool " + self + "::publicFieldHolds(std::size_t " + index +
               ", const ::vesk::core::execution::HostValue& " + value + ") const {\n  switch (" + index + ") {\n" +
               compares + "    default:\n      return " + above + "publicFieldHolds(" + index + ", " + value +
               ");\n  }\n}\n\n";
      }
      const std::string table = freeName("fields", fields);
      const std::string all = freeName("all", fields);
      const std::string own = freeName("own", fields);
      out += "inline const std::vector<::vesk::bridge::JavaApplicationObject::Field>& " + self +
             "::fieldTable() {\n  static const std::vector<Field> " + table + " = [] {\n    std::vector<Field> " + all +
             (parent ? " = " + qualified(*parent) + "::fieldTable()" : "") + ";\n    const Field " + own + "[] = {\n" +
             rows + "        {}};\n    " + all + ".insert(" + all + ".end(), std::begin(" + own + "), std::end(" + own +
             ") - 1);\n    return " + all + ";\n  }();\n  return " + table + ";\n}\n\n";
      out += "inline std::span<const ::vesk::bridge::JavaApplicationObject::Field> " + self +
             "::publicFields() const noexcept {\n  return fieldTable();\n}\n\n";
    }
    for (const Member& member : type.members) {
      if (member.kind == "abstract") continue;
      out += "inline " + cppType(member.result) + " " + self + "::" + memberName(member) + "(" +
             parameterList(member.parameters, member.parameters.size()) + ") {\n" +
             "  static const ::vesk::bridge::ShellMember " + identityName + "(" + inQuotes(member.identity) + ");\n" +
             argumentArray(member.parameters, member.parameters.size(), "  ", argumentsName);
      const std::string call = "::vesk::bridge::JavaApplicationBridge::invoke(javaClass(), this, " + identityName +
                               ", " + argumentsName + ")";
      if (member.result == "void") {
        out += "  (void)" + call + ";\n}\n\n";
      } else {
        out += "  const ::vesk::core::execution::HostValue " + resultName + " = " + call + ";\n  return " +
               fromHost(member.result, resultName) + ";\n}\n\n";
      }
    }
    return out;
  }

  // ---- The link section

  std::string links() const {
    struct Stub {
      const Type* type;
      const Member* member;
    };
    std::map<std::string, Stub> stubs;  // by identity text: the rank order
    for (const Type& type : types_) {
      for (const Member& member : type.members) stubs.emplace(member.identity, Stub{&type, &member});
    }
    std::string out;
    std::string rows;
    std::size_t rank = 0;
    for (const auto& [identity, stub] : stubs) {
      const std::string name = "ApplicationStub" + std::to_string(rank++);
      const std::string self = qualified(*stub.type);
      out += "// " + identity + ": " + stub.type->binaryName + "." + stub.member->name + "\nclass " + name +
             " final : public core::execution::JavaDirectCall {\n public:\n"
             "  HostValue invoke(std::span<const HostValue> arguments) const override {\n"
             "    auto self = objectArgument<" +
             self + ">(argumentAt(arguments, 0), *" + self + "::javaClass());\n";
      std::string call = "self->" + memberName(*stub.member) + "(";
      for (std::size_t i = 0; i < stub.member->parameters.size(); ++i) {
        out += "    auto arg" + std::to_string(i) + " = " +
               fromHost(stub.member->parameters[i], "argumentAt(arguments, " + std::to_string(i + 1) + ")") + ";\n";
        call += (i > 0 ? ", arg" : "arg") + std::to_string(i);
      }
      call += ")";
      out += "    if (!self) throw core::NullPointerFailure();\n";
      if (stub.member->result == "void") {
        out += "    " + call + ";\n    return {};\n";
      } else {
        out += "    return " + toHost(stub.member->result, call) + ";\n";
      }
      out += "  }\n};\n\n";
      rows += "      {" + inQuotes(identity) + ", std::make_shared<const " + name + ">()},\n";
    }
    std::string types;
    std::string makers;
    for (const Type& type : types_) {
      types += "      " + inQuotes(type.binaryName) + ",\n";
      if (type.kind == "enum") {
        makers += "  (*makers)[" + inQuotes(type.binaryName) + "].constant = [](std::string_view name) { return " +
                  qualified(type) + "::constant(name); };\n";
      } else if (type.kind != "interface") {
        makers += "  (*makers)[" + inQuotes(type.binaryName) +
                  "].make = [] {\n    return core::execution::HostObjectPtr(std::make_shared<" + qualified(type) +
                  ">(bridge::JavaApplicationBridge::SuperCall{}));\n  };\n";
      }
    }
    out +=
        "core::execution::JavaApplicationLinkage applicationLinkage() {\n  return core::execution::"
        "JavaApplicationLinkage(\n      {\n" +
        rows + "      },\n      {\n" + types + "      });\n}\n\n";
    out +=
        "std::shared_ptr<const bridge::ShellMakers> shellMakers() {\n"
        "  auto makers = std::make_shared<bridge::ShellMakers>();\n" +
        makers + "  return makers;\n}\n\n";
    return out;
  }

  std::vector<Type> types_;
  std::string manifestName_;
  std::map<std::string, const Type*> byName_;
  std::map<const Member*, std::string> memberNames_;
  std::map<const Constructor*, std::string> constructorSuffixes_;
};

}  // namespace

ShellSources generateShellSources(const std::string& manifest, const std::string& manifestName,
                                  const std::string& headerName) {
  return ShellGenerator(parseManifest(manifest, manifestName), manifestName).run(headerName);
}

}  // namespace vesk::compiler::bindgen
