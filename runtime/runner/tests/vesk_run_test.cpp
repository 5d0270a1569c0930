// Runs the real vesk-run executable on artifact files written here from small
// core programs, and checks what a user sees: the exit status and the text on
// the standard streams.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"

namespace vesk::runner {
namespace {

namespace fs = std::filesystem;
using namespace vesk::interpreter::testing;
using core::identity::DeclarationKeys;
using Op = ir::CoreBinaryOperator;

constexpr const char* kUri = "bootstrap:/cli/main.vesk";

// The source the test programs are said to come from. Only the positions
// matter: the division of main sits on line 3, column 12.
constexpr const char* kSource =
    "package qorvex.cli\n"
    "fun main(): Integer {\n"
    "    return 10 / 0\n"
    "}\n";

// A position in kSource: 1-based line and column, and a length.
struct Place {
  // Line and column count from 1, while source spans hold offsets from 0; ArtifactBuilder::span
  // converts between them.
  std::int32_t line;
  std::int32_t column;
  std::int32_t length;
};

// Node places of a main of the form `return <left> <op> <right>`: the
// function, its block, the return, the binary expression and its operands.
const std::vector<Place> kReturnBinaryPlaces{{2, 1, 20}, {2, 21, 1}, {3, 5, 13}, {3, 12, 6}, {3, 12, 2}, {3, 17, 1}};

// Builds one-source artifacts: groups numbered and named by the hash of their
// encoding, one function occurrence each with the node places given.
class ArtifactBuilder {
 public:
  // The one source file is shared: each span points into it, and encode() lists it as the
  // artifact's only source.
  ArtifactBuilder()
      : file_(std::make_shared<const core::source::SourceFile>(core::source::DocumentId(core::source::Uri(kUri)),
                                                               std::nullopt, std::string(kSource))) {}

  // Adds `definition` as a group of its own, under a group id of the hash of
  // its encoding, or of `idBytes` when given; answers the definition's id.
  DefinitionId add(ir::CoreDefinitionPtr definition, std::optional<std::vector<std::uint8_t>> idBytes = std::nullopt) {
    // The numbered form is the one both encoded and stored, so the bytes and the definitions of
    // the group agree.
    std::vector<ir::CoreDefinitionPtr> definitions{ir::numberDefinition(definition)};
    std::vector<std::uint8_t> bytes = core::encoding::CoreCodec::encodeGroup(definitions);
    // With idBytes the id is the hash of those bytes while the group keeps its real encoding,
    // which gives a well-formed group under a wrong id.
    const DefinitionGroupId id = core::encoding::definitionGroupId(idBytes ? *idBytes : bytes);
    // The id is computed before this line because the bytes are moved away here.
    groups_.push_back(std::make_shared<const ir::CoreDefinitionGroup>(id, std::move(definitions), std::move(bytes)));
    // The group holds a single definition, so its index is 0.
    return DefinitionId(id, 0);
  }

  // A group of several definitions, named by the hash of its encoding.
  DefinitionGroupId addGroup(std::vector<ir::CoreDefinitionPtr> definitions) {
    // Each definition is numbered on its own, and the order of the list is kept: the caller forms
    // a DefinitionId from the returned id and the position in the list, as in DefinitionId(group,
    // 1) for the second.
    for (auto& definition : definitions) definition = ir::numberDefinition(definition);
    std::vector<std::uint8_t> bytes = core::encoding::CoreCodec::encodeGroup(definitions);
    const DefinitionGroupId id = core::encoding::definitionGroupId(bytes);
    groups_.push_back(std::make_shared<const ir::CoreDefinitionGroup>(id, std::move(definitions), std::move(bytes)));
    return id;
  }
  // A class occurrence, and a constructor occurrence of it.
  void type(const DefinitionId& id, const std::string& packageName, const std::string& name) {
    // The key is kept because a constructor's key is built from its owner's, so type() has to be
    // called for a class before constructor().
    typeKeys_[id] = DeclarationKeys::type(DeclarationKeys::document("cli", 1, "main.vesk"), packageName,
                                          core::identity::DeclarationKind::AGGREGATE, name);
    occurrence(id, ir::CoreDefinitionRole::AGGREGATE, name, typeKeys_[id], kReturnBinaryPlaces);
  }
  void constructor(const DefinitionId& id, const DefinitionId& owner, const std::string& name) {
    // at() throws std::out_of_range when the owner was not registered through type() first.
    occurrence(id, ir::CoreDefinitionRole::CONSTRUCTOR, name,
               DeclarationKeys::member(typeKeys_.at(owner), core::identity::MemberKind::CONSTRUCTOR, name, name + "()"),
               kReturnBinaryPlaces);
  }
  void function(const DefinitionId& id, const std::string& packageName, const std::string& name,
                const std::vector<Place>& places) {
    occurrence(id, ir::CoreDefinitionRole::FUNCTION, name,
               DeclarationKeys::topLevel(DeclarationKeys::document("cli", 1, "main.vesk"), packageName,
                                         core::identity::DeclarationKind::FUNCTION, name, name + "()"),
               places);
  }
  // Records where a definition comes from. The position of a place in the list is the number of
  // the node it belongs to, so the list must follow the numbering of the definition's nodes. It
  // must not be empty: the first place is also the span of the whole definition.
  void occurrence(const DefinitionId& id, ir::CoreDefinitionRole role, const std::string& name, std::string key,
                  const std::vector<Place>& places) {
    std::map<std::int32_t, core::source::SourceSpan> nodes;
    for (std::size_t i = 0; i < places.size(); ++i) nodes.emplace(static_cast<std::int32_t>(i), span(places[i]));
    // Occurrence number 0 is enough as long as a definition is registered once; a second call for
    // the same id would repeat the occurrence id.
    occurrences_.emplace_back(DefinitionOccurrenceId(id, 0), std::set<DefinitionId>{id}, role,
                              ir::CoreDefinitionOrigin(name, span(places.at(0)), std::move(nodes), std::move(key), {}),
                              std::map<std::int32_t, DefinitionOccurrenceId>{});
  }
  std::vector<std::uint8_t> encode() const {
    // The groups and occurrences are copied into the program, so encoding leaves the builder as it
    // was.
    auto artifact = std::make_shared<const ir::CoreArtifact>(
        std::make_shared<const ir::CoreProgram>(groups_),
        std::make_shared<const ir::CoreAuthoringMap>(occurrences_, std::vector<ir::CoreAuthoringMap::Reference>{}));
    core::encoding::ProgramArtifact program(core::encoding::kProgramIdentityVersion, {file_}, std::move(artifact), {},
                                            {}, {}, {});
    return program.encode();
  }

 private:
  core::source::SourceSpan span(const Place& place) const {
    std::int32_t offset = 0;
    for (std::int32_t line = 1; line < place.line; ++line) {
      offset = static_cast<std::int32_t>(std::string_view(kSource).find('\n', offset)) + 1;
    }
    offset += place.column - 1;
    return core::source::SourceSpan(file_, offset, offset + place.length, 0);
  }

  core::source::SourceFilePtr file_;
  std::vector<ir::CoreDefinitionGroupPtr> groups_;
  std::vector<ir::CoreDefinitionOccurrence> occurrences_;
  // Keys of the classes registered by type(), looked up by constructor().
  std::map<DefinitionId, std::string> typeKeys_;
};

// An artifact whose qorvex.cli.main is `return left op right`.
std::vector<std::uint8_t> binaryMain(std::int32_t left, Op op, std::int32_t right) {
  ArtifactBuilder builder;
  auto main =
      builder.add(callable(std::nullopt, {}, integerType(), block({ret(binary(integer(left), op, integer(right)))})));
  builder.function(main, "qorvex.cli", "main", kReturnBinaryPlaces);
  return builder.encode();
}

// A file that cannot be opened reads as an empty string, without a failure.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final newline adds no empty line: "a\n" gives one line and an empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ChildRun {
  // Stays -1 when the program could not be started or waited for, a value that no exit status or
  // signal gives.
  int status = -1;  // 128 + the signal when the child was killed
  std::string output;
  std::string error;
  long peakKilobytes = 0;  // the child's largest resident size
};

// Gives each test a temporary folder of its own, which holds the artifacts, the captured streams
// and the child's home directory.
class VeskRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vesk-run-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
    // pattern holds the folder's real name only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::path path = root_ / name;
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // child finds the complete file. An empty vector gives an empty file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Starts vesk-run with the arguments, waits for it to end and collects its streams. They go to
  // files and not to pipes, so a child that writes a lot cannot block on a full pipe while this
  // process waits for it.
  ChildRun run(const std::vector<std::string>& arguments) {
    ChildRun result;
    const fs::path out = root_ / "run.out";
    const fs::path err = root_ / "run.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Reading standard input gives end of file at once, so the child cannot wait for a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_TRUNC matters when a test runs several children: the same two files are used again, and
    // text of an earlier run must not remain.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = VESK_RUN_PATH;
    // posix_spawn takes pointers to non-const characters, so argv points into these copies. They
    // must stay alive and unchanged until the call returns.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{program.data()};
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The child gets just these two variables, so settings of whoever runs the tests do not reach
    // it.
    std::string path = "PATH=/usr/bin:/bin";
    std::string home = "HOME=" + root_.string();
    std::vector<char*> envp{path.data(), home.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, and 0 on success.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      // The ASSERT macros return without a value and cannot be used in a function that answers a
      // ChildRun.
      ADD_FAILURE() << "cannot start " << program;
      return result;
    }
    int waitStatus = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child; getrusage for children would give the largest
    // peak among those already waited for.
    if (::wait4(pid, &waitStatus, 0, &usage) == pid) {
      if (WIFEXITED(waitStatus)) result.status = WEXITSTATUS(waitStatus);
      // A child killed by signal 11 gets status 139, as a shell would report it.
      if (WIFSIGNALED(waitStatus)) result.status = 128 + WTERMSIG(waitStatus);
      result.peakKilobytes = usage.ru_maxrss;
    }
    // The files are read after the wait, when the child has written all it is going to write.
    result.output = readFile(out);
    result.error = readFile(err);
    return result;
  }

  fs::path root_;
};

TEST_F(VeskRun, MainThatReturnsEndsWithStatusZeroWhateverItAnswers) {
  // The exit status is set by guest code in the run, never taken from main's result.
  struct Case {
    std::int32_t left, right;
    std::vector<std::string> arguments;
  };
  // The second main answers 7, so a status taken from the result would show up. Its arguments
  // include one with a space and an empty one, which must pass without disturbing the run.
  for (const Case& c : {Case{0, 0, {}}, Case{3, 4, {"one", "two words", ""}}}) {
    SCOPED_TRACE(c.left + c.right);
    fs::path artifact = write("main.vart", binaryMain(c.left, Op::ADD, c.right));
    std::vector<std::string> arguments{artifact.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ChildRun result = run(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.output, "");
  }
}

TEST_F(VeskRun, UncaughtDivisionByZeroIsReportedAtItsSourcePositionWithStatusOne) {
  fs::path artifact = write("divide.vart", binaryMain(10, Op::DIVIDE, 0));
  ChildRun result = run({artifact.string(), "ignored"});
  EXPECT_EQ(result.status, 1);
  std::vector<std::string> lines = linesOf(result.error);
  // Has to be fatal, since the next checks index the first two lines. Further lines are allowed.
  ASSERT_GE(lines.size(), 2u) << result.error;
  EXPECT_EQ(lines[0], "error[VESK-RUNTIME-0004]: division by zero");
  // The position is the place of node 3, the whole division, and not that of the return statement
  // at column 5.
  EXPECT_EQ(lines[1], std::string(" --> ") + kUri + ":3:12");
  EXPECT_EQ(result.output, "");
}

TEST_F(VeskRun, UncaughtWrappedHostFailureReportsTheHostFailureAsItsCause) {
  // The standard Exception (module std, one constructor storing its message),
  // and a main of `return null!!`: the failed assertion is a host failure
  // that reaches the guest as that Exception.
  ArtifactBuilder builder;
  // member(0) is the class and member(1) its constructor, by position in the group. They refer to
  // each other, and a group's id is a hash of its contents, so neither could name the other by a
  // finished id.
  const auto self = userType(member(0));
  const DefinitionGroupId group = builder.addGroup(
      {std::make_shared<const ir::CoreDefinition::Aggregate>(
           ir::CoreNominalTypeKey(core::source::ModuleCoordinate("std", 1), "std.core", "Exception",
                                  ir::CoreVisibility::PUBLIC, std::nullopt),
           ir::CoreAggregateKind::CLASS, ir::CoreValueCategory::IDENTITY, std::vector<ir::CoreTypeParameter>{},
           std::nullopt, 1,
           std::vector<ir::CoreField>{ir::CoreField(ir::CoreVisibility::PUBLIC, "message", 0, textType(),
                                                    std::vector<ir::CoreInterceptor>{}, std::nullopt)},
           std::vector<ir::CoreMethodDispatch>{}, std::vector<DefinitionReferencePtr>{member(1)},
           std::vector<ir::CoreConformance>{}),
       callable(self, {{"message", textType()}}, voidType(),
                block({setField(local(0, self), member(0), 0, local(1, textType()))}))});
  // The class comes first because the constructor's key is derived from the one stored here.
  builder.type(DefinitionId(group, 0), "std.core", "Exception");
  builder.constructor(DefinitionId(group, 1), DefinitionId(group, 0), "Exception");
  // The assertion is node 3 here as well, after the function, the block and the return, so the
  // same list of places puts it at 3:12.
  auto main = builder.add(callable(std::nullopt, {}, textType(),
                                   block({ret(unary(ir::CoreUnaryOperator::NON_NULL, nullLiteral(), textType()))})));
  builder.function(main, "qorvex.cli", "main", kReturnBinaryPlaces);
  fs::path artifact = write("wrapped.vart", builder.encode());
  ChildRun result = run({artifact.string()});
  EXPECT_EQ(result.status, 1);
  // The whole error stream is compared, so a missing, additional or reordered cause fails the
  // test.
  EXPECT_EQ(linesOf(result.error),
            (std::vector<std::string>{"error[VESK-RUNTIME-0007]: non-null assertion failed",
                                      std::string(" --> ") + kUri + ":3:12",
                                      "Caused by: dev.vesk.runtime.VeskThrownException: non-null assertion failed",
                                      "Caused by: java.lang.NullPointerException: non-null assertion failed"}))
      << result.error;
}

TEST_F(VeskRun, IntrinsicWithoutAnOperationFailsAsTheUnsupportedOperationItIs) {
  // main: block 1, expression statement 2, intrinsic 3, literal 4, return 5
  ArtifactBuilder builder;
  auto main = builder.add(
      callable(std::nullopt, {}, integerType(),
               block({evaluate(intrinsic(core::abi::IntrinsicId::PRINT_LINE, {text("hello")})), ret(integer(0))})));
  // The places follow the numbering above: the fourth belongs to the intrinsic, and the sixth
  // covers the word "return" for node 5.
  builder.function(main, "qorvex.cli", "main", {{2, 1, 20}, {2, 21, 1}, {3, 5, 13}, {3, 12, 6}, {3, 12, 2}, {3, 5, 6}});
  fs::path artifact = write("intrinsic.vart", builder.encode());
  ChildRun result = run({artifact.string()});
  EXPECT_EQ(result.status, 1);
  // Only this part of the report is required; the text around it may differ.
  EXPECT_NE(result.error.find("java.lang.UnsupportedOperationException: intrinsic PRINT_LINE is not available"),
            std::string::npos)
      << result.error;
  // An empty output shows that "hello" was not printed before the failure.
  EXPECT_EQ(result.output, "");
}

TEST_F(VeskRun, ProgramWithoutTheEntryFunctionIsRefusedBeforeItRuns) {
  ArtifactBuilder builder;
  // The artifact is well formed and has a function, though not under the entry name.
  auto helper = builder.add(callable(std::nullopt, {}, integerType(), block({ret(integer(1))})));
  builder.function(helper, "qorvex.cli", "helper", {{2, 1, 20}, {2, 21, 1}, {3, 5, 13}, {3, 12, 2}});
  fs::path artifact = write("helper.vart", builder.encode());
  ChildRun result = run({artifact.string()});
  EXPECT_EQ(result.status, 1);
  // The message says "prepare" and not "load": the file itself was read successfully, and the
  // search for the entry function failed afterwards.
  EXPECT_EQ(result.error, "vesk-run: cannot prepare program artifact " + artifact.string() +
                              ": java.lang.IllegalStateException: guest entry function qorvex.cli.main is absent\n");
}

TEST_F(VeskRun, FileThatCannotBeReadOrIsMalformedGivesOneLineNamingItAndStatusOne) {
  const std::vector<std::uint8_t> valid = binaryMain(1, Op::ADD, 2);

  // A group stored under the id of other bytes: loads only without verification.
  ArtifactBuilder mislabelled;
  auto main =
      mislabelled.add(callable(std::nullopt, {}, integerType(), block({ret(binary(integer(1), Op::ADD, integer(2)))})),
                      std::vector<std::uint8_t>{1, 2, 3});
  mislabelled.function(main, "qorvex.cli", "main", kReturnBinaryPlaces);
  // Shows that the file loads once the id check is off, so the wrong group id is what the run
  // below must refuse.
  ASSERT_NO_THROW(core::encoding::ProgramArtifact::load(mislabelled.encode(), {.verifyGroupIds = false}));

  struct Case {
    std::string name;
    fs::path path;
  };
  // A directory with an artifact's name exists but cannot be read as a file.
  fs::create_directory(root_ / "folder.vart");
  const std::vector<Case> cases{
      {"missing", root_ / "absent.vart"},
      {"folder", root_ / "folder.vart"},
      {"empty", write("empty.vart", {})},
      {"garbage", write("garbage.vart", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 't', 'i', 'f', 'a', 'c', 't'})},
      {"truncated",
       write("truncated.vart", std::vector<std::uint8_t>(valid.begin(), valid.begin() + valid.size() / 2))},
      {"mislabelled group", write("mislabelled.vart", mislabelled.encode())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun result = run({c.path.string(), "argument"});
    EXPECT_EQ(result.status, 1);
    // The path is part of the prefix, so the message must name the file at fault; the reason after
    // it is left open.
    const std::string prefix = "vesk-run: cannot load program artifact " + c.path.string() + ": ";
    EXPECT_EQ(result.error.substr(0, prefix.size()), prefix) << result.error;
    EXPECT_EQ(linesOf(result.error).size(), 1u) << result.error;
    // Counting lines cannot show whether the text ends in a newline, so that is checked
    // separately.
    EXPECT_EQ(result.error.back(), '\n');
    EXPECT_EQ(result.output, "");
  }
}

// A file above the format's bound is refused before it is read: a run on a
// file just over the bound, or on one of twice the bound, takes no more memory
// than a run on an empty file (beyond a margin far below the files' sizes).
// The large files are sparse.
TEST_F(VeskRun, ArtifactAboveTheFormatsBoundIsRefusedWithoutReadingIt) {
  // The peak of a run on an empty file is the baseline: what the program needs before any artifact
  // content counts.
  const long emptyPeak = run({write("empty.vart", {}).string()}).peakKilobytes;
  // A peak of 0 would mean that the child was never measured.
  ASSERT_GT(emptyPeak, 0);
  // Widened first, so that bound + 1 and 2 * bound are computed without overflowing a narrower
  // type.
  const auto bound = static_cast<std::uintmax_t>(core::encoding::kMaxProgramArtifactBytes);
  for (std::uintmax_t size : {bound + 1, 2 * bound}) {
    SCOPED_TRACE(size);
    const fs::path path = write("large-" + std::to_string(size) + ".vart", {});
    // Extends the empty file to the size under test; the added range reads as zeros.
    fs::resize_file(path, size);
    ChildRun result = run({path.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "vesk-run: cannot load program artifact " + path.string() +
                                ": java.io.IOException: program artifact " + path.string() +
                                " is larger than 2147483647 bytes\n");
    // Both peaks are in kilobytes, so the margin is 32 MiB.
    EXPECT_LT(result.peakKilobytes - emptyPeak, 32 * 1024)
        << "kilobytes: " << result.peakKilobytes << " against " << emptyPeak << " for an empty file";
  }
}

TEST_F(VeskRun, CommandLineWithoutAnArtifactShowsTheUsage) {
  ChildRun result = run({});
  // Wrong usage ends with 2, which sets it apart from the 1 expected for artifacts that fail to
  // load or run.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.error, "usage: vesk-run ARTIFACT [ARGS...]\n");
}

}  // namespace
}  // namespace vesk::runner
