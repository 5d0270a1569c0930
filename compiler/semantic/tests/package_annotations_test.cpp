// Annotations on a package clause: they apply to the package of the
// declaring module, are checked like any other application and reach the
// artifact's application table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/semantic/tests/compile_support.hpp"
#include "runtime/core/encoding/program_artifact.hpp"

namespace vesk::compiler::semantic::testing {
namespace {

using core::encoding::AnnotatedDeclaration;
using core::ir::AnnotationTarget;

const SourceFile kMarkers{"std/annotation/protocols.vesk",
                          "package std.annotation\n"
                          "interface AnnotationTarget\n"
                          "interface PackageTarget : AnnotationTarget\n"
                          "interface TypeTarget : AnnotationTarget\n"
                          "interface ParameterTarget : AnnotationTarget\n"
                          "interface BinaryRetention\n"
                          "interface SourceRetention\n"};

const SourceFile kDocs{"app/docs.vesk",
                       "package app\n"
                       "import std.annotation.*\n"
                       "annotation Doc(val text: String, val types: List<Class<?>>? = null)\n"
                       "    : PackageTarget, TypeTarget, BinaryRetention\n"
                       "annotation Note(val text: String) : PackageTarget, SourceRetention\n"
                       "annotation Header(val name: String) : ParameterTarget\n"};

std::int32_t ordinalOf(const assembly::AuthoredApplication& application) {
  return std::get<core::ir::CoreAnnotationApplicationId>(application.site.owner).ordinal();
}

TEST(PackageAnnotations, APackageClauseCarriesItsApplications) {
  Compilation compilation = compile({kMarkers,
                                     kDocs,
                                     {"app/main.vesk",
                                      "@Doc(\"The application.\", types: [Widget::class]) @Note(\"kept out\")\n"
                                      "package app\n"
                                      "@Doc(\"A widget.\")\n"
                                      "class Widget\n"}});
  ASSERT_TRUE(compilation.program) << compilation.diagnostics;
  const auto& applications = compilation.program->applications;
  ASSERT_EQ(applications.size(), 2u);  // the source-retained note is checked, not stored
  const auto& package = applications[0];
  EXPECT_EQ(package.target, AnnotationTarget::PACKAGE);
  EXPECT_EQ(package.declaration.kind, AnnotatedDeclaration::Kind::PACKAGE);
  EXPECT_EQ(package.declaration.symbol, "app");
  ASSERT_TRUE(package.declaration.module);
  EXPECT_EQ(*package.declaration.module, core::source::ModuleCoordinate("qorvex.cli", 1));
  ASSERT_EQ(package.values.size(), 2u);
  EXPECT_EQ(package.values[0].value()->toString(), "Literal[value=The application.]");
  // The clause's applications count first among the file's ordinals.
  EXPECT_EQ(ordinalOf(package), 0);
  EXPECT_EQ(ordinalOf(applications[1]), 2);
  EXPECT_EQ(applications[1].target, AnnotationTarget::TYPE);
  // The class literal in the package's application names its class.
  bool named = false;
  for (const auto& [site, symbol] : compilation.program->annotationReferences) {
    const auto owner = std::get<core::ir::CoreAnnotationApplicationId>(site.owner);
    if (owner.ordinal() == 0 && !site.path.steps().empty()) named = symbol.find("Widget") != std::string::npos;
  }
  EXPECT_TRUE(named);

  // The artifact keeps the application under the package and the module,
  // and loads back to the same bytes.
  auto artifact = assembleOrFail(compilation);
  ASSERT_TRUE(artifact);
  const AnnotatedDeclaration expected =
      AnnotatedDeclaration::package(core::source::ModuleCoordinate("qorvex.cli", 1), "app");
  int found = 0;
  for (const auto& application : artifact->applications()) {
    if (application.target() == AnnotationTarget::PACKAGE && application.declaration() == expected) ++found;
  }
  EXPECT_EQ(found, 1);
  const std::vector<std::uint8_t> bytes = artifact->encode();
  EXPECT_EQ(core::encoding::ProgramArtifact::load(bytes)->encode(), bytes);
}

TEST(PackageAnnotations, TargetsAndRepetitionAreCheckedPerPackageOfAModule) {
  // A second application on the package in another file of the module is a
  // repetition; an annotation that does not target packages is refused.
  Compilation compilation = compile({kMarkers,
                                     kDocs,
                                     {"app/a.vesk", "@Doc(\"first\")\npackage app\n"},
                                     {"app/b.vesk", "@Doc(\"second\") @Header(\"h\")\npackage app\n"}});
  EXPECT_EQ(compilation.diagnostics, uriOf("app/b.vesk") + ":1:2: error: annotation Doc is not repeatable\n" +
                                         uriOf("app/b.vesk") +
                                         ":1:17: error: annotation Header cannot be applied to a package\n");

  // One package name in two modules is two packages, each with its own.
  Compilation modules = compile(
      std::vector<ModuleSources>{{"base", false, {kMarkers, kDocs, {"app/a.vesk", "@Doc(\"base\")\npackage app\n"}}},
                                 {"more", false, {{"app/c.vesk", "@Doc(\"more\")\npackage app\nimport app.Doc\n"}}}});
  ASSERT_TRUE(modules.program) << modules.diagnostics;
  std::vector<std::string> owners;
  for (const auto& application : modules.program->applications) {
    if (application.target == AnnotationTarget::PACKAGE) owners.push_back(application.declaration.module->name());
  }
  EXPECT_EQ(owners, (std::vector<std::string>{"base", "more"}));
}

}  // namespace
}  // namespace vesk::compiler::semantic::testing
