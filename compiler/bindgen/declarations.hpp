#pragma once
// Binding declarations: the one source of truth from which vesk-bindgen makes
// a binding module's guest sources, its host-call keys and (later) its stubs
// and link tables. docs/binding-declarations.md describes the line format.
//
// A declaration file holds one module's view of some host classes: the
// module's name and version (which fix its binding-module hash), the guest
// package of the generated file, and per host class its binary name, kind,
// supertypes, C++ type and header and members. Member types are written in
// the host type language: primitives, classes with type arguments, arrays,
// box classes, callback interfaces and type variables.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::compiler::bindgen {

struct BindingType;
using BindingTypePtr = std::shared_ptr<const BindingType>;

// One type of the host type language.
struct BindingType {
  enum class Kind : std::uint8_t { Primitive, Reference, Array, Boxed, Callback, Variable };
  Kind kind = Kind::Reference;
  // Primitive: "int", "boolean", ..., "void"; Reference, Boxed, Callback: the
  // dotted binary name ("javafx.scene.control.ScrollPane$ScrollBarPolicy");
  // Variable: its name.
  std::string name;
  // Reference: the type arguments; Callback: the operation's parameters.
  std::vector<BindingTypePtr> arguments;
  // Array: the component; Callback: the operation's result; Variable: the
  // erasure (java.lang.Object).
  BindingTypePtr inner;
  // Callback: the operation's name.
  std::string method;

  // The descriptor: "I", "Ljava/util/List;" (arguments never appear),
  // "[Ljava/lang/String;"; a variable is its erasure's, a box or callback
  // its class's.
  std::string descriptor() const;
  bool isVoid() const { return kind == Kind::Primitive && name == "void"; }
};

enum class ClassKind : std::uint8_t { Class, Interface, Enum, Callback };
enum class MemberKind : std::uint8_t { Constructor, StaticMethod, InstanceMethod };

struct MemberDeclaration {
  MemberKind kind = MemberKind::InstanceMethod;
  std::string name;  // "<init>" for a constructor
  std::vector<std::string> typeParameters;
  std::vector<BindingTypePtr> parameters;
  // VOID for none; a constructor's is its class.
  BindingTypePtr result;
  bool borrowed = false;
  // The descriptor as written, when it overrides the derived one (a host
  // result wider than the declared one).
  std::optional<std::string> descriptorOverride;
  // An instance method that the class inherits, declared on it by a view:
  // the binary name of the ancestor that declares it on the host, from an
  // `owner` flag, which names the key's owner; empty for the class itself.
  std::string owner;
  int line = 0;
};

struct ClassDeclaration {
  std::string binaryName;
  // The guest interface's own name from an `as` line (a second view of a host
  // class that another file may declare too); empty: the name the binary
  // name gives (guestTypeName).
  std::string guestName;
  // The guest type's name from a `guest` line, for a nested host class whose
  // joined name is not the one to use (`ComponentConfig$Density` as
  // `Density`); empty: the name the binary name gives. It renames the plain
  // view, which stays the one an import takes.
  std::string ownName;
  ClassKind kind = ClassKind::Class;
  std::vector<std::string> typeParameters;
  // Absent for interfaces, enumerations and classes below java.lang.Object.
  BindingTypePtr superclass;
  std::vector<BindingTypePtr> interfaces;
  std::string cppType;
  std::string cppHeader;
  // The class's adapter, from a `via` line: a C++ type whose static
  // functions the stubs call instead of the facade's members (a member as
  // `A::name(self, ...)`, a constructor as `A::create(...)`), and its header;
  // both empty for none. The class test and cast stay on the facade.
  std::string adapterType;
  std::string adapterHeader;
  // The class's one-time initialisation: a static member function of the C++
  // type, without parameters, that the stubs of the class's constructors and
  // static methods run once per run before their call; empty for none.
  std::string initialiser;
  std::vector<std::string> constants;  // enumerations, as written
  // Callbacks: the one operation (an instance method).
  std::vector<MemberDeclaration> members;
  int line = 0;
};

// A host class of another binding module that a file names by an `import`
// line: its declaration there, the guest package that declares its guest
// type and the file that declares it.
struct ImportedClass {
  ClassDeclaration declaration;
  std::string package;
  std::string file;
  int line = 0;  // of the import line
};

// The guest type name of a declaration: its `as` name, else its binary name's.
std::string guestNameOf(const ClassDeclaration& declaration);

// A `shell` line: a guest type of the file's module, by its qualified name,
// whose host shell the program's second generator phase writes.
struct ShellDeclaration {
  std::string qualifiedName;
  int line = 0;
};

struct DeclarationFile {
  std::string name;  // as given, for reports
  std::string module;
  std::int32_t version = 0;
  // The module whose sources the guest file joins, from a `within` line,
  // when it is not `module` (an application module that carries its own
  // views of a binding module's classes): its guest types are that module's,
  // its keys `module`'s. Empty: `module`.
  std::string guestModule;
  std::int32_t guestVersion = 0;
  std::string package;
  std::vector<ClassDeclaration> classes;
  std::vector<ImportedClass> imports;    // in the order of the import lines
  std::vector<ShellDeclaration> shells;  // in the order of the shell lines

  // A class the file declares.
  const ClassDeclaration* find(std::string_view binaryName) const;
  // A class the file declares or imports.
  const ClassDeclaration* findVisible(std::string_view binaryName) const;
  // The guest package of a visible class: the file's own or the importing one's.
  const std::string& packageOf(std::string_view binaryName) const;
  // The guest type name of a visible class (its `as` name or its binary name's).
  std::string guestNameOf(std::string_view binaryName) const;
  // The module and version its guest types belong to.
  const std::string& guestModuleName() const { return guestModule.empty() ? module : guestModule; }
  std::int32_t guestModuleVersion() const { return guestModule.empty() ? version : guestVersion; }
};

// Reads a declaration file. A fault fails with InvalidArgumentFailure
// "NAME:LINE: MESSAGE": an unknown line, a malformed type or member, a
// member before any class, a type naming a host class that is neither
// declared nor one of java.lang.Object, String and Class or a box, a
// missing module or package line, two classes of one binary name, a class,
// interface or enumeration without its cpp line, an initialise line that is
// not a class's or is the class's second, a via line that is the class's
// second or a callback's, an import of a class that no file
// of `importable` declares (or that is a callback, or that this file
// declares too; with `as NAME`, whose view of that name no file or two
// packages' files declare), an import line twice, an owner flag that is not an
// instance method's or names no declared or imported ancestor of its class,
// an `as` name on anything but an interface or one that is no identifier, a
// second `within` line.
DeclarationFile parseDeclarations(std::string_view text, std::string name,
                                  const std::vector<DeclarationFile>& importable = {});

// The `module` and `shell` lines of a declaration file, the rest of it
// unread (veskc writes the shell manifest from them). Fails as
// parseDeclarations does for a malformed module or shell line, a type listed
// twice, or shell lines without a module line.
struct ShellList {
  std::string name;
  std::string module;
  std::vector<ShellDeclaration> shells;
};
ShellList readShellList(std::string_view text, std::string name);

// One declaration file's text and its name.
struct DeclarationSource {
  std::string name;
  std::string text;
};

// Reads the declaration files of one program, each able to import the
// classes of the others: a file is read after the files that declare what it
// imports. Answers them in the given order. Fails as parseDeclarations does,
// and with "NAME: ..." for imports that run in a cycle, or a host class
// (other than a callback) that two files declare as one view (the plain one,
// or one `as` name in one package): a program's tables hold each view of a
// host class once, and another module's view imports it instead.
std::vector<DeclarationFile> parseDeclarationSet(const std::vector<DeclarationSource>& sources);

// The derived descriptor of a member: "(" its parameters' descriptors ")"
// and its result's, "V" for a constructor.
std::string derivedDescriptor(const MemberDeclaration& member);

}  // namespace vesk::compiler::bindgen
