// Configuration properties: kebab-case segments of declared names, and the
// plan cache of value types (one plan per type, nothing kept of a plan that
// fails to build).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/interpreter/program/testing/annotation_program.hpp"
#include "runtime/interpreter/serialization/configuration_properties.hpp"
#include "runtime/interpreter/serialization/mapper_engine.hpp"

namespace vesk::interpreter::serialization {
namespace {

using testing::AnnotationProgram;
using testing::integerType;

TEST(ConfigurationKebabTest, SegmentsFollowWordsOnUtf16Units) {
  // Each row is a rule by example. The last capital of a run starts the next word (XMLParser), a
  // digit stays with the word before it (item2Name), a run of separators shrinks to one hyphen
  // (a__b, a_ B), and a leading separator vanishes while a trailing one stays as a hyphen. U+1D400
  // is a capital letter as a code point, but its two UTF-16 units are surrogates, so no word
  // starts there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"staticResources", "static-resources"},
      {"detailsVisible", "details-visible"},
      {"XMLParser", "xml-parser"},
      {"item2Name", "item2-name"},
      {"hbm2ddl", "hbm2ddl"},
      {"snake_case", "snake-case"},
      {"a__b", "a-b"},
      {"CreateDrop", "create-drop"},
      {"Never", "never"},
      {"_Id", "id"},
      {"trailing_", "trailing-"},
      {"already-kebab", "already-kebab"},
      {"two words", "two-words"},
      {"a_ B", "a-b"},
      {"ÉtatCivil", "état-civil"},  // categories beyond ASCII
      {"ΑβΓ", "αβ-γ"},
      {"x\U0001D400y", "x\U0001D400y"},  // a surrogate pair is no letter
      {"", ""},
  };
  for (const auto& [name, segment] : cases) EXPECT_EQ(kebab(name), segment) << name;
}

// The annotation program with std.configuration's ConfigurationKey applied to
// Point.x, so that a shape naming Point.x twice has two key fields.
struct KeyedProgram : AnnotationProgram {
  testing::DefinitionId key = none();

  KeyedProgram() {
    using Kind = core::ir::CoreAggregateKind;
    auto declaration = std::make_shared<const core::ir::CoreDefinition::Aggregate>(
        core::ir::CoreNominalTypeKey(core::source::ModuleCoordinate("std", 1), "std.configuration", "ConfigurationKey",
                                     core::ir::CoreVisibility::PUBLIC, std::nullopt),
        Kind::ANNOTATION, core::ir::CoreValueCategory::IDENTITY, std::vector<core::ir::CoreTypeParameter>{},
        std::nullopt, 0, std::vector<core::ir::CoreField>{}, std::vector<core::ir::CoreMethodDispatch>{},
        std::vector<testing::DefinitionReferencePtr>{testing::member(1)}, std::vector<core::ir::CoreConformance>{});
    // The order fixes the indices the parts refer to: the declaration is member 0, which the
    // constructor names, and the constructor is member 1, which the declaration lists.
    auto group = ir.group({declaration, constructor(testing::userType(testing::member(0)), {}, {})});
    key = testing::DefinitionId(group, 0);
    ir.member(testing::DefinitionId(group, 1), ir.type(key, "std.configuration", "ConfigurationKey"),
              core::ir::CoreDefinitionRole::CONSTRUCTOR, "ConfigurationKey", 300);
    policies.emplace(key, core::ir::CoreAnnotationPolicy({core::ir::AnnotationTarget::FIELD},
                                                         core::ir::AnnotationRetention::RUNTIME, false, false));
    // size() is read before the new element goes in, so site() gets the index this application is
    // about to have.
    applications.emplace_back(
        key, core::ir::AnnotationTarget::FIELD, core::encoding::AnnotatedDeclaration::field(point, "x"),
        std::vector<core::ir::CoreAnnotationValue>{}, site(static_cast<std::int32_t>(applications.size())));
  }
};

class ConfigurationPlanTest : public ::testing::Test {
 protected:
  // A shape of Point's type (or `type`) whose fields are Point.x under the
  // given serialized names.
  ShapePtr pointShape(const std::vector<std::string>& names, CoreTypePtr type = nullptr) const {
    const values::AggregateInfoPtr info = prepared->annotations().aggregateInfo(program.point);
    // The fields built below all reuse the index and owner of Point.x, so the ConfigurationKey
    // application belongs to each of them whatever its serialized name.
    const values::FieldPlan& x = info->fields().at(0);
    std::vector<FieldShape> fields;
    std::unordered_map<std::string, std::int32_t> byName;
    for (const std::string& name : names) {
      fields.push_back(FieldShape{x.index(), "x", name, x.owner(), integerType(), false,
                                  std::make_shared<ScalarShape>(integerType(), ScalarKind::INTEGER)});
      byName.emplace(name, x.index());
    }
    if (!type) type = program.userOf(program.point, core::ir::CoreValueCategory::VALUE);
    // Built by hand because SerializationRuntime makes one field per entry of the layout and would
    // not name Point.x twice.
    return std::make_shared<AggregateShape>(type, program.point, "Point", info, std::move(fields), std::move(byName));
  }

  // The order of these members matters: prepared is made from program, and runtime is made from
  // prepared's annotations. They are destroyed in reverse.
  KeyedProgram program;
  std::shared_ptr<const PreparedProgram> prepared = program.prepare();
  ConfigurationRuntime runtime{prepared->annotations(), MapperEngine::of(prepared->annotations()).serialization()};
};

TEST_F(ConfigurationPlanTest, OnePlanPerTypeAndNoneOfAFailure) {
  const ShapePtr keyed = pointShape({"x"});
  const auto plan = runtime.plan(keyed);
  ASSERT_NE(plan->key, nullptr);
  // The only field is the key, so it is found in plan->key and the ordinary fields stay empty.
  EXPECT_TRUE(plan->fields.empty());
  // Equal pointers show that the second call returned the kept plan and not an equal new one.
  EXPECT_EQ(runtime.plan(keyed), plan);
  EXPECT_EQ(runtime.cachedPlans(), 1u);

  // Two key fields: refused at the root each time, and never kept.
  const CoreTypePtr other = program.boxType(integerType());
  // The second round would return a plan instead of throwing if the first had left one behind. The
  // box type is used because Point's own type already has its plan.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      runtime.plan(pointShape({"x", "y"}, other));
      FAIL() << "a type with two key fields was planned";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), "$: configuration type has multiple key fields");
    }
    // The one plan counted is still that of Point.
    EXPECT_EQ(runtime.cachedPlans(), 1u);
  }
}

}  // namespace
}  // namespace vesk::interpreter::serialization
