/*
 * Checks how a guest failure is turned into an execution exception that carries source positions.
 * A small source map, rebuilt for each fixture test, ties a definition occurrence and a node index
 * to a file, line and column. The first tests query that map directly, both through the lookup
 * that throws and the one that returns null. The later ones hand it to the backend together with
 * stub nodes and hand-built stack traces, then compare the resulting frames, position and cause.
 * Occurrences 1 and 2 are in the map, while 9 is left out so that lookups can miss.
 */
#include "runtime/interpreter/failure_translation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/source_map.hpp"

namespace vesk::interpreter {
namespace {

using core::execution::GuestStackFrame;
using core::execution::RuntimeErrorCode;
using core::ids::DefinitionOccurrenceId;
using core::source::Uri;
using Location = RuntimeSourceMap::Location;
using GuestLocation = TruffleExecutionBackend::GuestLocation;

// Builds an id whose hash is zero except for its first byte, so equal seeds and ordinals give
// equal ids across calls. occurrence(1) and occurrence(1, 1) share the definition and differ only
// in the ordinal.
DefinitionOccurrenceId occurrence(std::uint8_t seed, std::int32_t ordinal = 0) {
  core::ids::ContentHash::Bytes bytes{};
  bytes[0] = seed;
  return DefinitionOccurrenceId(core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), 0),
                                ordinal);
}

// A node of the prepared tree as the failures see it.
struct Node final : values::RuntimeLocation {
  // The index is stored unchecked, which lets a test build a node at -1.
  Node(DefinitionOccurrenceId occurrenceId, std::int32_t at) : id(occurrenceId), index(at) {}
  std::int32_t nodeIndex() const noexcept override { return index; }
  // Returns a reference into this node, so the node must outlive whatever reads it.
  const DefinitionOccurrenceId& occurrence() const noexcept override { return id; }
  DefinitionOccurrenceId id;
  std::int32_t index;
};

// The two files have different URIs and line numbers, so a position taken from the wrong
// occurrence shows up in a comparison.
const Uri kMain("file:///app/qorvex/cli/main.vesk");
const Uri kLib("stdlib:/std/validation/constraints.vesk");

class SourceMapFixture : public testing::Test {
 protected:
  // Occurrence 1 has its own entry for node 0 at column 5, while its root is at column 1;
  // occurrence 2 has no entry for node 0. The expected positions below therefore tell a recorded
  // node from the fallback to the root.
  SourceMapFixture()
      : map_(RuntimeSourceMap::Occurrences{
            {occurrence(1), RuntimeSourceMap::Occurrence(Location(kMain, 10, 1),
                                                         {{0, Location(kMain, 10, 5)}, {3, Location(kMain, 12, 9)}})},
            {occurrence(2), RuntimeSourceMap::Occurrence(Location(kLib, 40, 3), {{7, Location(kLib, 44, 17)}})},
        }) {}

  RuntimeSourceMap map_;
};

TEST_F(SourceMapFixture, LooksNodesUpAndFallsBackToTheOccurrence) {
  struct Case {
    const char* name;
    DefinitionOccurrenceId id;
    std::int32_t index;
    Location expected;
  };
  // A missing index takes the root's place, not that of the nearest entry: index 2 lies between
  // entries 0 and 3 of occurrence 1 and yields 10:1, neither 10:5 nor 12:9.
  const Case cases[] = {
      {"node 0 with an entry", occurrence(1), 0, Location(kMain, 10, 5)},
      {"recorded node", occurrence(1), 3, Location(kMain, 12, 9)},
      {"index between entries", occurrence(1), 2, Location(kMain, 10, 1)},
      {"index beyond the last entry", occurrence(1), 568, Location(kMain, 10, 1)},
      {"node 0 without an entry", occurrence(2), 0, Location(kLib, 40, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(map_.location(c.id, c.index), c.expected);
    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_NE(map_.find(c.id, c.index), nullptr);
    EXPECT_EQ(*map_.find(c.id, c.index), c.expected);
  }
}

TEST_F(SourceMapFixture, RefusesNegativeIndexesAndUnknownOccurrences) {
  struct Case {
    const char* name;
    DefinitionOccurrenceId id;
    std::int32_t index;
    const char* message;
  };
  // The second row is wrong in both ways, a negative index and an absent occurrence, and so pins
  // that the index is checked first. The last row shows that the ordinal is part of the key.
  const Case cases[] = {
      {"negative index", occurrence(1), -1, "node index must not be negative"},
      {"negative index first", occurrence(9), -1, "node index must not be negative"},
      {"unknown occurrence", occurrence(9), 0, "definition occurrence is absent"},
      {"other ordinal", occurrence(1, 1), 0, "definition occurrence is absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      map_.location(c.id, c.index);
      ADD_FAILURE() << "lookup must fail";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.message);
    }
    // The same bad input that makes location throw gives null here.
    EXPECT_EQ(map_.find(c.id, c.index), nullptr);
  }
}

TEST(RuntimeSourceMapRecords, TextFormsAndEquality) {
  Location location(kLib, 3, 14);
  EXPECT_EQ(location.toString(), "Location[uri=stdlib:/std/validation/constraints.vesk, line=3, column=14]");
  RuntimeSourceMap::Occurrence occurrence(Location(kMain, 1, 1), {{2, location}});
  EXPECT_EQ(occurrence.toString(),
            "Occurrence[root=Location[uri=file:///app/qorvex/cli/main.vesk, line=1, column=1], "
            "nodes={2=Location[uri=stdlib:/std/validation/constraints.vesk, line=3, column=14]}]");
  EXPECT_EQ(occurrence, RuntimeSourceMap::Occurrence(Location(kMain, 1, 1), {{2, location}}));
  // The two sides differ only in the node key, 2 against 3, so equality has to cover the keys as
  // well as the locations.
  EXPECT_NE(occurrence, RuntimeSourceMap::Occurrence(Location(kMain, 1, 1), {{3, location}}));
  EXPECT_EQ(location.hash(), Location(kLib, 3, 14).hash());
  EXPECT_EQ(GuestLocation::unknown(), GuestLocation(Uri("vesk:unknown"), 0, 0, false));
  EXPECT_EQ(GuestLocation::unknown().toString(), "GuestLocation[uri=vesk:unknown, line=0, column=0, known=false]");
}

TEST_F(SourceMapFixture, NodeLocations) {
  Node known(occurrence(1), 3);
  Node unmapped(occurrence(9), 0);
  Node negative(occurrence(1), -1);
  EXPECT_EQ(TruffleExecutionBackend::location(&known, &map_), GuestLocation(kMain, 12, 9, true));
  EXPECT_EQ(TruffleExecutionBackend::location(&known, nullptr), GuestLocation::unknown());
  EXPECT_EQ(TruffleExecutionBackend::location(nullptr, &map_), GuestLocation::unknown());
  // A node the map does not know is reported at the unknown location, not as a lookup failure.
  EXPECT_EQ(TruffleExecutionBackend::location(&unmapped, &map_), GuestLocation::unknown());
  // The map's own location call throws for index -1, yet the backend answers with the unknown
  // location, so a bad node cannot replace the failure being reported.
  EXPECT_EQ(TruffleExecutionBackend::location(&negative, &map_), GuestLocation::unknown());
}

TEST_F(SourceMapFixture, TranslationCarriesCodeMessagePositionAndFramesInnermostFirst) {
  Node division(occurrence(2), 7);  // the raising node, inside a library function
  Node callSite(occurrence(1), 3);  // main's call of it
  Node libraryRoot(occurrence(2), 0);
  Node mainRoot(occurrence(1), 0);
  values::VeskGuestException failure(RuntimeErrorCode::DIVISION_BY_ZERO, "division by zero", &division);
  // Each element holds the executing node, the root of its function and the function's name,
  // innermost call first.
  GuestStackTrace trace{GuestTraceElement(&division, &libraryRoot, "ratio"),
                        GuestTraceElement(&callSite, &mainRoot, "main")};

  core::execution::VeskExecutionException translated = TruffleExecutionBackend::translate(failure, trace, &map_);

  EXPECT_EQ(translated.code(), RuntimeErrorCode::DIVISION_BY_ZERO);
  EXPECT_EQ(core::execution::code(translated.code()), "VESK-RUNTIME-0004");
  EXPECT_EQ(translated.messageText(), "division by zero");
  EXPECT_EQ(translated.uri(), kLib);
  EXPECT_EQ(translated.line(), 44);
  EXPECT_EQ(translated.column(), 17);
  // Frames take the executing node's place when it is mapped. Using the roots instead would give
  // 40:3 for ratio and 10:5 for main.
  EXPECT_EQ(translated.frames(), (std::vector<GuestStackFrame>{GuestStackFrame("ratio", kLib, 44, 17),
                                                               GuestStackFrame("main", kMain, 12, 9)}));
  ASSERT_TRUE(translated.cause());
  const auto* cause = dynamic_cast<const values::VeskGuestException*>(translated.cause().get());
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->messageText(), "division by zero");
}

TEST_F(SourceMapFixture, FramesWithoutAPlaceOfTheirOwn) {
  // This node maps to 12:9 and the root to 10:5, so each expected frame shows whether its place
  // came from the failure or from the root.
  Node raising(occurrence(1), 3);
  Node mainRoot(occurrence(1), 0);
  Node unmapped(occurrence(9), 4);
  values::VeskGuestException failure(RuntimeErrorCode::MISSING_MAP_KEY, "map key does not exist", &raising);
  GuestStackTrace trace{
      // a task callback root made at run time: no node, no name
      GuestTraceElement(nullptr, nullptr, std::nullopt),
      // no executing node: the root's own place
      GuestTraceElement(nullptr, &mainRoot, "main"),
      // a node outside the map borrows the failure's place
      GuestTraceElement(&unmapped, nullptr, "helper"),
  };

  auto translated = TruffleExecutionBackend::translate(failure, trace, &map_);

  EXPECT_EQ(translated.frames(),
            (std::vector<GuestStackFrame>{GuestStackFrame("", kMain, 12, 9), GuestStackFrame("main", kMain, 10, 5),
                                          GuestStackFrame("helper", kMain, 12, 9)}));
}

// An empty trace still produces one frame, named <guest>, at the failure's own place or at the
// unknown location when that cannot be found.
TEST_F(SourceMapFixture, FailureWithoutTraceOrPlace) {
  struct Case {
    const char* name;
    const values::RuntimeLocation* node;
    const RuntimeSourceMap* map;
    GuestStackFrame expected;
  };
  Node raising(occurrence(2), 7);
  Node unmapped(occurrence(9), 1);
  const Case cases[] = {
      {"at a known node", &raising, &map_, GuestStackFrame("<guest>", kLib, 44, 17)},
      {"without a node", nullptr, &map_, GuestStackFrame("<guest>", Uri("vesk:unknown"), 0, 0)},
      {"at a node the map lacks", &unmapped, &map_, GuestStackFrame("<guest>", Uri("vesk:unknown"), 0, 0)},
      {"without a map", &raising, nullptr, GuestStackFrame("<guest>", Uri("vesk:unknown"), 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    values::VeskGuestException failure(RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, "index out of range", c.node);
    auto translated = TruffleExecutionBackend::translate(failure, {}, c.map);
    EXPECT_EQ(translated.frames(), std::vector<GuestStackFrame>{c.expected});
    // The exception's own position must agree with its single frame, in the unknown cases too.
    EXPECT_EQ(translated.uri(), c.expected.uri());
    EXPECT_EQ(translated.line(), c.expected.line());
    EXPECT_EQ(translated.column(), c.expected.column());
    EXPECT_EQ(translated.messageText(), "index out of range");
  }
}

TEST_F(SourceMapFixture, AGivenCauseReplacesTheGuestFailure) {
  values::VeskGuestException failure(RuntimeErrorCode::UNCAUGHT_EXCEPTION, "socket closed", nullptr);
  auto host = std::make_shared<core::IoFailure>("socket closed");
  auto translated = TruffleExecutionBackend::translate(failure, {}, &map_, host);
  // Compares the pointers, so the very object passed in has to come back, not a copy with the same
  // text.
  EXPECT_EQ(translated.cause(), host);
  EXPECT_EQ(core::execution::code(translated.code()), "VESK-RUNTIME-0007");
}

}  // namespace
}  // namespace vesk::interpreter
