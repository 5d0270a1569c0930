// Declaration files that name the classes of another binding module through
// import lines: the guest source imports that module's guest types, the keys
// name them by its package, the stubs use its facades, and a program's set
// of files declares each host class once.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compiler/bindgen/declarations.hpp"
#include "compiler/bindgen/guest_module.hpp"
#include "compiler/bindgen/link_tables.hpp"
#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/compile.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::bindgen {
namespace {

// This text and the next belong to one module, java.base 1, but to two packages. An import
// therefore has to find the package of the declaring file, since the module name alone does not
// settle it.
const std::string kBaseLang = R"(module java.base 1
package java.base.lang
interface java.lang.AutoCloseable
  cpp vesk::platform::Closeable runtime/platform/closeable.hpp
)";

const std::string kBaseUtil = R"(module java.base 1
package java.base.util
interface java.util.List<E>
  cpp vesk::platform::List runtime/platform/list.hpp
  method size() int
)";

// The kit's view: a closable class over platform lists.
const std::string kKit = R"(module ui.kit 1
package ui.kit.internal
import java.util.List
import java.lang.AutoCloseable
class ui.kit.Basket implements java.lang.AutoCloseable
  cpp vesk::kit::Basket kit/basket.hpp
  constructor()
  method fill(java.util.List<java.lang.String>) int
  method contents() java.util.List<java.lang.String>
  static shut(java.lang.AutoCloseable) boolean
)";

// Read in an order where the importing file comes first.
std::vector<DeclarationFile> kitProgram() {
  // The result keeps the order of the arguments, and the tests index into it: 0 is the kit, 1 the
  // lang file, 2 the util file. Reordering this list breaks those indexes.
  return parseDeclarationSet({{"kit.bindings", kKit}, {"lang.bindings", kBaseLang}, {"util.bindings", kBaseUtil}});
}

// Returns the first match, which is enough for a member that has one key in its module. An unknown
// member gives an empty string instead of a failure; callOf below is the variant that throws.
std::string keyOf(const GuestModule& module, const std::string& member) {
  for (const auto& call : module.calls) {
    if (call.member == member) return call.key;
  }
  return {};
}

// Builds a module with a single source file. The module and each of its dependencies are at
// version 1, so the declarations used with it must say version 1 too.
modules::LoadedModule loadedModule(const std::string& name, const std::vector<std::string>& dependencies, bool binding,
                                   const std::string& path, const std::string& source) {
  core::source::ModuleCoordinate coordinate(name, 1);
  modules::ModuleDeclaration declaration;
  declaration.name = name;
  declaration.version = 1;
  // The binding flag acts in two places: it gives the declaration a jar binding here, and it is
  // passed on to makeSourceUnit below. Generated guest sources of a binding module need it to be
  // true.
  if (binding) declaration.binding = modules::JarBinding{modules::JarTarget{"jdk", "", "", name, "", {}}, {}};
  for (const auto& dependency : dependencies) {
    declaration.dependencies.push_back(modules::ModuleRequirement{"workspace", dependency, 1, false, {}});
  }
  return modules::LoadedModule{coordinate,
                               declaration,
                               {modules::makeSourceUnit(core::source::ModuleSourceCoordinate(coordinate, path), source,
                                                        FileKind::Source, binding)}};
}

// A workspace of the given modules after a small standard library.
modules::Workspace workspaceOf(std::vector<modules::LoadedModule> modules) {
  // The standard library goes in at the front, so the caller's modules start at index 1 of the
  // workspace. Code that edits workspace.modules afterwards has to count from there.
  modules.insert(modules.begin(), loadedModule("std", {}, false, "core/exception.vesk",
                                               "package std.core\npublic class Exception(val message: String)\n"));
  return modules::Workspace{modules::makeSourceUnit(core::source::ModuleSourceCoordinate(
                                                        core::source::ModuleCoordinate("bootstrap", 1), "module.vesk"),
                                                    "", FileKind::Source),
                            std::move(modules)};
}

TEST(BindingImports, NameTheOtherModulesGuestTypesAndCompile) {
  const std::vector<DeclarationFile> files = kitProgram();
  ASSERT_EQ(files.size(), 3u);
  ASSERT_EQ(files[0].imports.size(), 2u);
  // Imports keep the order of their lines. The kit names java.util.List first, so entry 0 resolves
  // to the package of the util file, although the lang file comes earlier in the set.
  EXPECT_EQ(files[0].imports[0].package, "java.base.util");
  const GuestModule kit = generateGuestModule(files[0]);
  // The guest name can differ from the host name: java.util.List becomes JavaList, while
  // java.lang.AutoCloseable keeps its simple name. The import lines use the guest names under the
  // guest packages.
  EXPECT_NE(kit.source.find("\nimport java.base.util.JavaList\nimport java.base.lang.AutoCloseable\n"),
            std::string::npos)
      << kit.source;
  EXPECT_NE(kit.source.find("public class Basket(token: __JarBindingToken) : AutoCloseable {"), std::string::npos);
  EXPECT_NE(kit.source.find("fun fill(arg0: JavaList<String>?): Integer"), std::string::npos);
  // The canonical signatures name the imported types by their own package.
  for (const auto& call : kit.calls) {
    // The source text may write the short name JavaList because of its import, but a signature has
    // to stand on its own. So java.util.List<java.lang.String> appears as
    // java.base.util.JavaList<String>, with a question mark because the result may be null.
    if (call.member == "contents") {
      EXPECT_EQ(call.signature, "()java.base.util.JavaList<String>?");
    }
    if (call.member == "shut") {
      EXPECT_EQ(call.signature, "(java.base.lang.AutoCloseable?)Boolean");
    }
  }
  // Only the kit's own class is the kit's: the imported ones add no guest type.
  EXPECT_EQ(kit.source.find("interface"), std::string::npos);

  // The sources compile as three binding modules and an application that
  // hands a platform list to the kit.
  modules::Workspace workspace =
      workspaceOf({loadedModule("java.base", {"std"}, true, "lang.vesk", generateGuestModule(files[1]).source),
                   loadedModule("java.base", {"std"}, true, "util.vesk", generateGuestModule(files[2]).source),
                   loadedModule("ui.kit", {"std", "java.base"}, true, "kit.vesk", kit.source),
                   loadedModule("qorvex.cli", {"ui.kit", "java.base"}, false, "main.vesk",
                                "import ui.kit.internal.*\nimport java.base.util.JavaList\n"
                                "fun main() {\n  val basket = basketNew()\n  val held = basket.contents()\n"
                                "  if (held != null) basket.fill(held)\n  basketShut(basket)\n}\n")});
  // One module of two files: merge the platform's.
  workspace.modules[1].sources.push_back(workspace.modules[2].sources.front());
  // Index 0 is std, 1 is java.base with lang.vesk, and 2 is java.base with util.vesk. The second
  // one's source is copied into the first before the erase; the other order would lose it. The
  // workspace then has one java.base module of two files.
  workspace.modules.erase(workspace.modules.begin() + 2);
  DiagnosticSink sink;
  auto program = semantic::compileWorkspace(workspace, sink);
  ASSERT_TRUE(program.has_value()) << sink.formatAll() << "\n---\n" << kit.source;
  // The four keys are the constructor, contents, fill and shut, which main reaches through
  // basketNew, basket.contents, basket.fill and basketShut.
  EXPECT_EQ(program->hostCallKeys.size(), 4u);
}

TEST(BindingImports, StubsUseTheDeclaringFilesFacadeAndEachClassIsLinkedOnce) {
  const std::vector<DeclarationFile> files = kitProgram();
  const GuestModule kit = generateGuestModule(files[0]);
  // Two kinds of member are linked to show where arguments start. fill is an instance method, so
  // argument 0 is the receiver and the list is argument 1. shut is static, so its closable is
  // argument 0.
  const std::string source = generateLinkTables(files, {keyOf(kit, "fill"), keyOf(kit, "shut")});
  EXPECT_NE(source.find("objectArgument<vesk::platform::List>(argumentAt(arguments, 1)"), std::string::npos);
  EXPECT_NE(source.find("objectArgument<vesk::platform::Closeable>(argumentAt(arguments, 0)"), std::string::npos);
  EXPECT_NE(source.find("#include \"runtime/platform/list.hpp\""), std::string::npos);
  // The platform's module rows, not the kit's, map the list's guest type.
  const std::string row = "linked::nominal(\"java.base\", 1, \"java.base.util\", \"JavaList\")";
  // This has to be an ASSERT: if the row were missing, npos + 1 would wrap to 0 in the next
  // statement, and the search for a second copy would find nothing and pass.
  ASSERT_NE(source.find(row), std::string::npos);
  EXPECT_EQ(source.find(row, source.find(row) + 1), std::string::npos);
  EXPECT_EQ(source.find("\"ui.kit.internal\", \"JavaList\""), std::string::npos);
}

// The framework's life cycle as its injection view declares it, and a
// runtime view whose server declares the inherited close again, keyed by
// the life cycle that declares it on the host.
const std::string kLife = R"(module web.inject 1
package web.inject
interface web.LifeCycle
  cpp vesk::web::LifeCycle web/life.hpp
  method close() void
)";
// Both Application and Server declare close with the owner web.LifeCycle, so the file yields three
// calls but two distinct keys. The import comes from a file in another module, which declares the
// same host method under a key of its own.
const std::string kServer = R"(module web.runtime 1
package web.runtime
import web.LifeCycle
interface web.Application extends web.LifeCycle
  cpp vesk::web::Application web/server.hpp
  method close() void owner web.LifeCycle
interface web.Server extends web.Application
  cpp vesk::web::Server web/server.hpp
  method port() int
  method close() void owner web.LifeCycle
)";

TEST(BindingImports, AnInheritedMemberDeclaredOnAViewIsKeyedAndCalledAsItsOwners) {
  // The server file is first although it imports from the second one, so files[0] is the runtime
  // view and files[1] the injection view.
  const std::vector<DeclarationFile> files = parseDeclarationSet({{"server", kServer}, {"life", kLife}});
  const GuestModule life = generateGuestModule(files[1]);
  const GuestModule server = generateGuestModule(files[0]);
  // Calls follow the order of the declarations: 0 is Application's close, 1 is Server's port, 2 is
  // Server's close. The comparison of 0 with 2 below depends on this.
  ASSERT_EQ(server.calls.size(), 3u);
  // Both of the view's declarations are one key: the owner's member under
  // the view's module, not the injection view's key.
  EXPECT_EQ(server.calls[0].key, server.calls[2].key);
  // The end of a key holds the kind of member, the host owner, the member's name and its JVM
  // descriptor. The owner is web.LifeCycle here, not web.Application, because the owner clause
  // replaces the declaring class.
  EXPECT_TRUE(server.calls[0].key.ends_with(":instance_method:web.LifeCycle:close:()V")) << server.calls[0].key;
  // The module hash is the part that separates this key from the injection view's close. Both name
  // the same owner, member and descriptor, but the hash is of web.runtime here and of web.inject
  // there.
  EXPECT_NE(server.calls[0].key.find(moduleHash("web.runtime", 1)), std::string::npos);
  EXPECT_NE(server.calls[0].key, keyOf(life, "close"));
  EXPECT_NE(server.source.find("  fun close(): Void"), std::string::npos) << server.source;

  // Its stub takes any life cycle as the receiver, the injection view's
  // facade, and the owner's row stays the injection view's.
  const std::string source = generateLinkTables(files, {server.calls[0].key, keyOf(server, "port")});
  EXPECT_NE(source.find("borrowedObject<vesk::web::LifeCycle>(argumentAt(arguments, 0), "
                        "*vesk::web::LifeCycle::javaClass())"),
            std::string::npos)
      << source;
  // port has no owner clause, so its receiver is the declaring class, web.Server. Compared with
  // close above, this shows that the wider receiver type comes from the owner and not from the
  // import.
  EXPECT_NE(source.find("borrowedObject<vesk::web::Server>(argumentAt(arguments, 0)"), std::string::npos);
  EXPECT_EQ(source.find("\"web.runtime\", \"LifeCycle\""), std::string::npos);

  // The redeclared member compiles beside the inherited one, and a call of
  // it on the server is the view's.
  modules::Workspace workspace =
      workspaceOf({loadedModule("web.inject", {"std"}, true, "life.vesk", life.source),
                   loadedModule("web.runtime", {"std", "web.inject"}, true, "server.vesk", server.source),
                   loadedModule("app", {"web.runtime", "web.inject"}, false, "main.vesk",
                                "import web.runtime.Server\nimport web.inject.LifeCycle\n"
                                "fun stop(server: Server, life: LifeCycle) {\n  server.close()\n  life.close()\n}\n"
                                "fun main() {}\n")});
  DiagnosticSink sink;
  // The program calls close through both static types. server.close() must reach the key of the
  // runtime view and life.close() that of the injection view, so the checks below look for both
  // among the reachable keys.
  auto program = semantic::compileWorkspace(workspace, sink);
  ASSERT_TRUE(program.has_value()) << sink.formatAll() << "\n---\n" << server.source;
  std::vector<std::string> keys(program->hostCallKeys.begin(), program->hostCallKeys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), server.calls[0].key), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), keyOf(life, "close")), keys.end());
}

TEST(BindingImports, AnOwnerIsAnAncestorThatTheFileSees) {
  const std::string head = "module web.runtime 1\npackage web.runtime\n";
  const std::string server = "interface web.Server extends web.LifeCycle\n  cpp S s.hpp\n";
  const std::pair<std::string, std::string> cases[] = {
      {head + "import web.LifeCycle\ninterface web.Other\n  cpp O o.hpp\n  method close() void owner web.LifeCycle\n",
       "server:6: owner web.LifeCycle of close is no declared or imported ancestor of web.Other"},
      {head + server + "  method close() void owner web.LifeCycle\n",
       "server:5: owner web.LifeCycle of close is no declared or imported ancestor of web.Server"},
      {head + "import web.LifeCycle\n" + server + "  method close() void owner web.Server\n",
       "server:6: owner web.Server of close is no declared or imported ancestor of web.Server"},
      {head + "import web.LifeCycle\nclass web.Made implements web.LifeCycle\n  cpp M m.hpp\n"
              "  static make() void owner web.LifeCycle\n",
       "server:6: only an instance method has an owner"},
      {head + "import web.LifeCycle\n" + server + "  method close() void owner web.LifeCycle owner web.LifeCycle\n",
       "server:6: unexpected owner after the member"},
  };
  for (const auto& [text, message] : cases) {
    try {
      // The life file is in the set for each case, so an owner is refused for what the server file
      // says and not because the class is unknown. ADD_FAILURE does not throw, so it is not caught
      // below; an exception of another type leaves the loop and fails the test.
      parseDeclarationSet({{"server", text}, {"life", kLife}});
      ADD_FAILURE() << "accepted: " << text;
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), message) << text;
    }
  }
}

// An application's own views of the framework's life cycle and server,
// under guest names of their own: keyed as the runtime view's members,
// linked as the application's guest types.
const std::string kAppLife = R"(module web.runtime 1
within app 1
package app.web
interface web.LifeCycle as Life
  cpp vesk::web::LifeCycle web/life.hpp
  method close() void
)";
// The module line and the within line do different jobs: web.runtime goes into the keys, while app
// is the module that holds the guest types. start has a declared result of web.Server but a
// descriptor that returns web/LifeCycle. The key takes the descriptor and the guest signature
// takes the declared type.
const std::string kManaged = R"(module web.runtime 1
within app 1
package app
import web.LifeCycle as Life
interface web.Server as Managed extends web.LifeCycle
  cpp vesk::web::Server web/server.hpp
  method start() web.Server descriptor ()Lweb/LifeCycle; owner web.LifeCycle
  method close() void owner web.LifeCycle
)";

// The result refers into the given module, so the module has to outlive it; passing a temporary
// would leave it dangling. A missing member throws, which ends the test instead of yielding an
// empty key.
const HostCall& callOf(const GuestModule& module, const std::string& member) {
  for (const auto& call : module.calls) {
    if (call.member == member) return call;
  }
  throw std::logic_error("no call " + member);
}

TEST(BindingImports, AViewUnderItsOwnNameStandsBesideThePlainOne) {
  // Positions in the set are 0 managed, 1 server, 2 app_life and 3 life. Two of these files
  // declare web.LifeCycle, one plainly and one as Life, and the set accepts both because they are
  // different views.
  const std::vector<DeclarationFile> files =
      parseDeclarationSet({{"managed", kManaged}, {"server", kServer}, {"app_life", kAppLife}, {"life", kLife}});
  // A plain import keeps taking the plain view, `as` the named one.
  EXPECT_EQ(files[1].imports[0].package, "web.inject");
  // The extends clause of the managed file writes the plain host name web.LifeCycle, yet it means
  // the view imported as Life, which is why the generated interface extends Life and not
  // LifeCycle.
  EXPECT_EQ(files[0].imports[0].package, "app.web");
  const GuestModule managed = generateGuestModule(files[0]);
  const GuestModule appLife = generateGuestModule(files[2]);
  const GuestModule server = generateGuestModule(files[1]);
  // Besides the public interface, the generator writes a private class that implements it. The
  // link tables below need a row for each of the two, and both rows map to the same host class.
  for (const char* text : {"\nimport app.web.Life\n", "public interface Managed : Life {", "  fun start(): Managed?",
                           "private class ManagedBindingValue(token: ManagedBindingToken) : Managed"}) {
    EXPECT_NE(managed.source.find(text), std::string::npos) << text << "\n---\n" << managed.source;
  }
  const HostCall& start = callOf(managed, "start");
  // The key ends in the descriptor given in the file, with web/LifeCycle as the result, although
  // the guest signature checked next says app.Managed. Deriving the descriptor from the declared
  // result would give web/Server and a different key.
  EXPECT_TRUE(start.key.ends_with(":instance_method:web.LifeCycle:start:()Lweb/LifeCycle;")) << start.key;
  EXPECT_EQ(start.signature, "()app.Managed?");
  // Every close of the runtime module's views is one key, the view's module's.
  EXPECT_EQ(callOf(managed, "close").key, callOf(appLife, "close").key);
  // Three files declare this close: managed, app_life and server. They agree on the module line,
  // the owner, the name and the descriptor, and neither the within line nor the guest name enters
  // the key.
  EXPECT_EQ(callOf(managed, "close").key, callOf(server, "close").key);
  EXPECT_NE(start.key.find(moduleHash("web.runtime", 1)), std::string::npos);

  // The keys carry the web.runtime module, but the rows for Managed and Life must name the module
  // app, where those types live. The plain Server and LifeCycle keep rows of their own, so one
  // host class can be mapped by two guest types.
  const std::string tables = generateLinkTables(files, {start.key, callOf(managed, "close").key});
  for (const char* row :
       {R"(linked::nominal("app", 1, "app", "Managed"), vesk::web::Server::javaClass())",
        R"(linked::nominal("app", 1, "app", "ManagedBindingValue"), vesk::web::Server::javaClass())",
        R"(linked::nominal("app", 1, "app.web", "Life"), vesk::web::LifeCycle::javaClass())",
        R"(linked::nominal("web.runtime", 1, "web.runtime", "Server"), vesk::web::Server::javaClass())",
        R"(linked::nominal("web.inject", 1, "web.inject", "LifeCycle"))"}) {
    EXPECT_NE(tables.find(row), std::string::npos) << row;
  }
  EXPECT_NE(tables.find("borrowedObject<vesk::web::LifeCycle>(argumentAt(arguments, 0)"), std::string::npos);

  // The generated views compile in the application's own module; the same
  // text written by hand there may not call the host.
  auto application = [&](bool generated) {
    modules::LoadedModule app = loadedModule("app", {"web.runtime", "web.inject"}, false, "main.vesk",
                                             "package app\nfun restart(server: Managed) {\n"
                                             "  val again = server.start()\n  again?.close()\n}\nfun main() {}\n");
    for (const auto& [path, text] :
         {std::pair{"bindings/managed.vesk", managed.source}, std::pair{"bindings/app_life.vesk", appLife.source}}) {
      app.sources.push_back(
          modules::makeSourceUnit(core::source::ModuleSourceCoordinate(app.coordinate, path), text, FileKind::Source));
      // The flag is set on the element just appended, so main.vesk keeps its default. It must be
      // set before the app is moved into the workspace below.
      app.sources.back().generatedBinding = generated;
    }
    return workspaceOf({loadedModule("web.inject", {"std"}, true, "life.vesk", generateGuestModule(files[3]).source),
                        loadedModule("web.runtime", {"std", "web.inject"}, true, "server.vesk", server.source),
                        std::move(app)});
  };
  DiagnosticSink sink;
  auto program = semantic::compileWorkspace(application(true), sink);
  ASSERT_TRUE(program.has_value()) << sink.formatAll() << "\n---\n" << managed.source;
  std::vector<std::string> keys(program->hostCallKeys.begin(), program->hostCallKeys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), start.key), keys.end());
  // A second sink keeps these diagnostics apart from the first compilation's. The returned program
  // is ignored, since the refusal is read from the messages.
  DiagnosticSink refused;
  semantic::compileWorkspace(application(false), refused);
  EXPECT_NE(refused.formatAll().find("error: intrinsic __jarInvoke1 is only for binding modules"), std::string::npos)
      << refused.formatAll();
}

// Declares the same host class under the same guest name as kAppLife, but in the package other.
// Together the two make the short form of the import ambiguous.
const std::string kOtherLife = R"(module web.runtime 1
package other
interface web.LifeCycle as Life
  cpp vesk::web::LifeCycle web/life.hpp
)";

TEST(BindingImports, AViewsOwnNameIsAnInterfacesIdentifierGivenOnce) {
  // Beside those of the faults below, a qualified import takes its package's view.
  const auto files = parseDeclarationSet({{"f", "module m 1\npackage p\nimport web.LifeCycle as other.Life\n"},
                                          {"life", kAppLife},
                                          {"other", kOtherLife}});
  // With other.Life the import picks the package other, even though app.web also has a Life. The
  // last case below drops the package and fails for that reason.
  EXPECT_EQ(files[0].imports.at(0).package, "other");
  const std::string head = "module m 1\npackage p\n";
  const std::pair<std::vector<DeclarationSource>, std::string> cases[] = {
      {{{"f", head + "class a.B as C\n  cpp C c.hpp\n"}}, "f:3: only an interface takes a guest name of its own"},
      {{{"f", head + "interface a.B as c.D\n  cpp C c.hpp\n"}}, "f:3: guest name c.D is not an identifier"},
      {{{"f", head + "import web.LifeCycle as Other\n"}, {"life", kAppLife}},
       "f:3: imported host class web.LifeCycle as Other is declared by no other binding file"},
      {{{"f", head + "import web.LifeCycle\n"}, {"life", kAppLife}},
       "f:3: imported host class web.LifeCycle is declared by no other binding file"},
      {{{"life", kAppLife}, {"again", kAppLife}},
       "again:4: host class web.LifeCycle as Life is declared by life too; a program declares each view of a host "
       "class once and imports it elsewhere"},
      {{{"f", head + "within app 1\nwithin app 1\n"}}, "f:4: a second within line"},
      // Two packages' views of one name: the import names the package.
      {{{"f", head + "import web.LifeCycle as Life\n"}, {"life", kAppLife}, {"other", kOtherLife}},
       "f:3: host class web.LifeCycle as Life is declared by life and other; import it as PACKAGE.Life"},
  };
  for (const auto& [sources, message] : cases) {
    try {
      parseDeclarationSet(sources);
      ADD_FAILURE() << "accepted: " << sources.front().text;
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), message) << sources.front().text;
    }
  }
}

TEST(BindingImports, AGuestLineNamesANestedClassAndItsImports) {
  // The dollar sign is the host's separator for a nested class. The guest line names the type
  // Density, and the method of Config below still refers to it by its host name.
  const std::string config = R"(module ui.kit 1
package ui.kit.internal
enum ui.kit.Config$Density COMPACT STANDARD
  cpp vesk::kit::Density kit/config.hpp
  guest Density
class ui.kit.Config
  cpp vesk::kit::Config kit/config.hpp
  method density() ui.kit.Config$Density
)";
  const std::string user = R"(module ui.kit 1
package ui.kit.user
import ui.kit.Config$Density
class ui.kit.Scale
  cpp vesk::kit::Scale kit/scale.hpp
  static of(ui.kit.Config$Density) double
)";
  // The importing file comes first again, so files[0] is the user and files[1] the configuration.
  // The guest name has to be known across the set before the importer's source is generated.
  const auto files = parseDeclarationSet({{"user", user}, {"config", config}});
  const GuestModule declared = generateGuestModule(files[1]);
  EXPECT_NE(declared.source.find("public enum Density { COMPACT, STANDARD }"), std::string::npos) << declared.source;
  EXPECT_NE(declared.source.find("fun density(): Density? {"), std::string::npos) << declared.source;
  const GuestModule importing = generateGuestModule(files[0]);
  EXPECT_NE(importing.source.find("import ui.kit.internal.Density\n"), std::string::npos) << importing.source;
  // The signature joins the declaring file's package with the name from its guest line. No trace
  // of Config or the dollar sign is left, and double appears as Double without a question mark.
  EXPECT_EQ(importing.calls.at(0).signature, "(ui.kit.internal.Density?)Double");

  const std::string head = "module m 1\npackage p\n";
  const std::pair<std::string, std::string> faults[] = {
      {head + "class a.B$C\n  cpp C c.hpp\n  guest C\n  guest D\n", "f:6: a second guest line"},
      {head + "class a.B$C\n  cpp C c.hpp\n  guest c.D\n", "f:5: guest name c.D is not an identifier"},
      {head + "interface a.B as C\n  cpp C c.hpp\n  guest D\n", "f:5: a view named by `as` takes no guest line"},
      {head + "guest D\n", "f:3: guest line before any class"},
  };
  for (const auto& [text, message] : faults) {
    try {
      parseDeclarationSet({{"f", text}});
      ADD_FAILURE() << "accepted: " << text;
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), message) << text;
    }
  }
}

TEST(BindingImports, AnImportNamedLikeOneOfTheFilesTypesIsWrittenWithItsPackage) {
  // Both modules have a guest type named Button, and the kit's one extends the toolkit's. An
  // import of the toolkit's Button would clash with the type that the file itself declares.
  const std::string toolkit = R"(module toolkit 1
package toolkit.view
class fx.Labeled
  cpp vesk::fx::Labeled fx/labeled.hpp
  method setText(java.lang.String) void
class fx.Button extends fx.Labeled
  cpp vesk::fx::Button fx/button.hpp
  constructor()
)";
  const std::string kit = R"(module ui.kit 1
package ui.kit.internal
import fx.Button
import fx.Labeled
class ui.kit.Button extends fx.Button
  cpp vesk::kit::Button kit/button.hpp
  constructor(java.lang.String)
  method setText(java.lang.String) void owner fx.Labeled
  static wrap(fx.Button) ui.kit.Button
)";
  const auto files = parseDeclarationSet({{"kit", kit}, {"toolkit", toolkit}});
  const GuestModule generated = generateGuestModule(files[0]);
  EXPECT_EQ(generated.source.find("import toolkit.view.Button"), std::string::npos) << generated.source;
  // The other import stays as usual. The spelling with a package is used per name, where there is
  // a clash, and not for the whole file.
  EXPECT_NE(generated.source.find("import toolkit.view.Labeled\n"), std::string::npos) << generated.source;
  // The base class is written in full, because a bare Button here would name the class being
  // declared.
  EXPECT_NE(generated.source.find("public class Button(token: __JarBindingToken) : toolkit.view.Button(token) {"),
            std::string::npos)
      << generated.source;
  // Both spellings meet in one signature: the parameter is the toolkit's class and the result is
  // the kit's own.
  EXPECT_NE(generated.source.find("public fun buttonWrap(arg0: toolkit.view.Button?): Button? {"), std::string::npos)
      << generated.source;
  // Keys name the imported type by its package, as always, and the inherited
  // member is the kit's own key on the toolkit's owner.
  for (const auto& call : generated.calls) {
    if (call.member == "wrap") {
      EXPECT_EQ(call.signature, "(toolkit.view.Button?)ui.kit.internal.Button?");
    }
    if (call.member == "setText") {
      EXPECT_EQ(call.owner, "fx.Labeled");
      // rfind with position 0 can match only at the start, so this is a prefix test. The key
      // starts with the hash of ui.kit although the owner belongs to the toolkit, because the
      // kit's file declares the member.
      EXPECT_EQ(call.key.rfind("java-v19:" + moduleHash("ui.kit", 1) + ":", 0), 0U) << call.key;
    }
  }

  // main covers what the qualified names have to keep working: setText is declared in the kit and
  // also inherited from the toolkit, and buttonWrap takes the toolkit's Button but is handed the
  // kit's, which needs the subclass relation to hold.
  modules::Workspace workspace =
      workspaceOf({loadedModule("toolkit", {"std"}, true, "toolkit.vesk", generateGuestModule(files[1]).source),
                   loadedModule("ui.kit", {"std", "toolkit"}, true, "kit.vesk", generated.source),
                   loadedModule("qorvex.cli", {"ui.kit", "toolkit"}, false, "main.vesk",
                                "import ui.kit.internal.*\n"
                                "fun main() {\n  val kitButton = buttonNew(\"a\")\n  kitButton.setText(\"b\")\n"
                                "  buttonWrap(kitButton)\n}\n")});
  DiagnosticSink sink;
  auto program = semantic::compileWorkspace(workspace, sink);
  ASSERT_TRUE(program.has_value()) << sink.formatAll() << "\n---\n" << generated.source;
}

TEST(BindingImports, FaultsNameTheFileAndLine) {
  struct Case {
    std::vector<DeclarationSource> sources;
    std::string message;
  };
  const std::string head = "module m 1\npackage p\n";
  const Case cases[] = {
      {{{"f", head + "import java.util.Map\n"}, {"util", kBaseUtil}},
       "f:3: imported host class java.util.Map is declared by no other binding file"},
      {{{"f", head + "import java.lang.Runnable\n"}, {"g", head + "callback java.lang.Runnable run() void\n"}},
       "f:3: callback java.lang.Runnable is declared in each file that names it, not imported"},
      {{{"f", head + "import java.util.List\nimport java.util.List\n"}, {"util", kBaseUtil}},
       "f:4: host class java.util.List is imported twice"},
      {{{"f", head + "import java.util.List\ninterface java.util.List<E>\n  cpp L l.hpp\n"}, {"util", kBaseUtil}},
       "f:3: host class java.util.List is both declared and imported"},
      {{{"f", head + "import java.util.List extra\n"}, {"util", kBaseUtil}},
       "f:3: unexpected text after the import line"},
      {{{"f", head + "import a.B\nclass a.C\n  cpp C c.hpp\n"}, {"g", head + "import a.C\nclass a.B\n  cpp B b.hpp\n"}},
       "f: its imports run in a cycle"},
      {{{"util", kBaseUtil}, {"copy", "module other 1\npackage q\ninterface java.util.List<E>\n  cpp L l.hpp\n"}},
       "copy:3: host class java.util.List is declared by util too; a program declares each view of a host class once "
       "and imports it elsewhere"},
  };
  for (const auto& c : cases) {
    try {
      // The messages are compared as whole strings, so the file names given as the first member of
      // each source are part of what is checked, as are the line numbers.
      parseDeclarationSet(c.sources);
      ADD_FAILURE() << "accepted: " << c.sources.front().text;
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.message) << c.sources.front().text;
    }
  }
  // Without the declaring file, an imported class is as unknown as any.
  EXPECT_THROW(parseDeclarations(kKit, "kit.bindings"), core::InvalidArgumentFailure);
}

}  // namespace
}  // namespace vesk::compiler::bindgen
