// The file operations on the run's log file and on host byte readers. Guest
// code reaches the log file only through the logging library, so its folder,
// limits and lifetime are shown here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/file_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using values::ByteSequence;
namespace fs = std::filesystem;
namespace ir = core::ir;

// What a guest catch would see of a failure thrown into the guest.
struct Thrown {
  // The text of the failure thrown into the guest. Thrown does not derive from core::Failure, so
  // outcomeOf can tell a failure the guest could catch from one that passes it by.
  std::string message;
};

// Values that register resources in the run's scope, as the bridge does, and
// mark the failures thrown into the guest.
class ResourceValues final : public HostlessTestValues {
 public:
  void throwAsGuest(const ExecutionState&, const core::Failure& failure, const RuntimeLocation*) const override {
    throw Thrown{failure.messageText()};
  }
  Value resource(const ExecutionState& state, const CoreTypePtr& type, const HostResourcePtr& value,
                 std::string displayName) const override {
    // Registering puts the value under the scope's control: it counts as open until it is closed,
    // and closing the scope closes it. The name is used here first because the next statement
    // moves it away.
    ManagedResourcePtr managed = state.resources()->registerResource(displayName, value);
    return Value(values::makeRef<values::OpaqueResource>(type, managed, Value(), std::move(displayName), nullptr));
  }
  Value bytes(const ExecutionState&, std::shared_ptr<ByteSequence> sequence) const override {
    // The sequence travels as the host value inside an opaque guest value, where ByteSequence::in
    // finds it again.
    return Value(values::makeRef<values::OpaqueValue>(Value(), ir::WellKnownTypes::anyType(), std::move(sequence),
                                                      "Bytes", nullptr));
  }
};

// A fresh folder that is also the current directory while it lives.
class TemporaryFolder {
 public:
  // The old directory is remembered before the change, so the destructor can go back to it.
  TemporaryFolder() : previous_(fs::current_path()) {
    // mkdtemp needs six trailing X characters and overwrites them in place with the unique part,
    // hence a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "vesk-files-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::current_path(path_);
  }
  ~TemporaryFolder() {
    // Leaves the folder before deleting it, so the process is not left with a current directory
    // that no longer exists.
    fs::current_path(previous_);
    // The overload with an error code is used because an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path previous_;
  fs::path path_;
};

// A run whose HOME comes from the context's own environment map, so the real home directory is not
// touched. Tests declare it after the TemporaryFolder, so the run closes its files before the
// folder is deleted.
struct FileRun {
  FileRun(const fs::path& home, std::string package)
      : context(ExecutionContext::Builder()
                    .environment({{"HOME", home.string()}})
                    .applicationPackage(std::move(package))
                    .build()),
        scheduler(std::make_shared<GuestCallbackScheduler>()),
        resources(ResourceScope::create()),
        state(context, nullptr, std::make_shared<const ResourceValues>(), resources, scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  ~FileRun() {
    // Resources go first, while the scheduler is still open.
    resources->close();
    scheduler->close();
  }

  // The limits are passed as text because the operation parses them itself. The defaults are 1 MiB
  // per segment, 7 days, and 10 MiB in total, which is room for ten full segments.
  Value open(const char* directory, const char* segmentBytes = "1048576", const char* retainDays = "7",
             const char* totalBytes = "10485760") {
    return call(IntrinsicId::LOG_OPEN_FILE, Value(),
                {text(directory), text(segmentBytes), text(retainDays), text(totalBytes)},
                ir::WellKnownTypes::anyType(), &state);
  }
  Value run(IntrinsicId id, std::vector<Value> arguments) {
    return call(id, Value(), arguments, ir::WellKnownTypes::anyType(), &state);
  }

  // The state is built from the three members above it, so it has to stay last.
  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<ResourceScope> resources;
  ExecutionState state;
};

Value bytesOf(const std::string& content) {
  return Value(values::makeRef<values::OpaqueValue>(
      Value(), ir::WellKnownTypes::anyType(), ByteSequence::of(ByteSequence::Storage(content.begin(), content.end())),
      "Bytes", nullptr));
}

// The run folders of the log directory.
std::vector<fs::path> runFolders(const fs::path& directory) {
  std::vector<fs::path> found;
  // Iterating over a missing directory would throw; a log folder that was not created counts as
  // one without runs.
  if (!fs::is_directory(directory)) return found;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with("vesk-run-")) found.push_back(entry.path());
  }
  return found;
}

// Reads the first segment only. Binary mode keeps the line ends as written, and a file that is
// missing gives an empty text.
std::string segmentText(const fs::path& runFolder) {
  std::ifstream in(runFolder / "events-1.jsonl", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How a call ended: "thrown <message>" for a guest exception, "failed
// <message>" for any other failure, "returned" otherwise.
std::string outcomeOf(const std::function<void()>& action) {
  // Exceptions of other types are not caught and fail the test that called this.
  try {
    action();
  } catch (const Thrown& thrown) {
    return "thrown " + thrown.message;
  } catch (const core::Failure& failure) {
    return "failed " + failure.messageText();
  }
  return "returned";
}

TEST(FileIntrinsics, LogFolderIsTheHomeDefaultOrResolvedAgainstTheWorkingDirectory) {
  TemporaryFolder folder;
  const fs::path home = folder.path() / "home";
  struct Case {
    std::string directory;
    const char* package;
    fs::path expected;
  };
  // The empty directory selects the default below HOME, with "application" in place of an empty
  // package name. A single space is not empty: it names a real folder in the working directory. An
  // absolute path is used as it is.
  const std::vector<Case> cases = {
      {"", "qorvex.cli", home / ".vesk" / "log" / "qorvex.cli"},
      {"", "", home / ".vesk" / "log" / "application"},
      {"logs", "qorvex.cli", folder.path() / "logs"},
      {" ", "qorvex.cli", folder.path() / " "},
      {(folder.path() / "absolute").string(), "qorvex.cli", folder.path() / "absolute"},
  };
  for (const Case& c : cases) {
    FileRun run(home, c.package);
    run.open(c.directory.c_str());
    // Checked while the run is alive, because a log that was closed without a write removes its
    // run folder again.
    EXPECT_EQ(runFolders(c.expected).size(), 1u) << "'" << c.directory << "' with package '" << c.package << "'";
  }
}

TEST(FileIntrinsics, LogLimitsAreDecimalLongsAndPositive) {
  TemporaryFolder folder;
  FileRun run(folder.path(), "qorvex.cli");
  struct Case {
    const char* segmentBytes;
    const char* retainDays;
    const char* totalBytes;
    std::string outcome;
  };
  // The first three rows fail while a number is parsed: a unit suffix, a value of twenty digits,
  // which is beyond a signed 64-bit integer, and an empty text. The next two parse well but are
  // zero or negative. A leading plus sign is accepted. The refusals are thrown into the guest, so
  // it can catch them.
  const std::vector<Case> cases = {
      {"10MB", "7", "100", "thrown For input string: \"10MB\""},
      {"10", "99999999999999999999", "100", "thrown For input string: \"99999999999999999999\""},
      {"10", "7", "", "thrown For input string: \"\""},
      {"0", "7", "100", "thrown log retention limits must be positive"},
      {"10", "7", "-1", "thrown log retention limits must be positive"},
      {"+10", "7", "100", "returned"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcomeOf([&] { run.open("logs", c.segmentBytes, c.retainDays, c.totalBytes); }), c.outcome)
        << c.segmentBytes << " " << c.retainDays << " " << c.totalBytes;
  }
}

TEST(FileIntrinsics, WritesExactBytesAndClosesOnce) {
  TemporaryFolder folder;
  FileRun run(folder.path(), "qorvex.cli");
  const Value log = run.open("logs");
  // An empty write is allowed and answers 0; the next one answers 4, the three letters and the
  // line end.
  EXPECT_EQ(run.run(IntrinsicId::FILE_WRITER_WRITE, {log, bytesOf("")}).asInteger(), 0);
  EXPECT_EQ(run.run(IntrinsicId::FILE_WRITER_WRITE, {log, bytesOf("one\n")}).asInteger(), 4);
  // Flushed so that the bytes are in the file when the test reads it through a stream of its own.
  run.run(IntrinsicId::FILE_WRITER_FLUSH, {log});
  const std::vector<fs::path> folders = runFolders(folder.path() / "logs");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(segmentText(folders[0]), "one\n");

  run.run(IntrinsicId::FILE_CLOSE, {log});
  // Closing also takes the log out of the run's scope, so the end of the run has nothing left to
  // close.
  EXPECT_EQ(run.resources->openCount(), 0u);
  // A second close does nothing, unlike a write or flush after the close, which is thrown into the
  // guest.
  EXPECT_EQ(outcomeOf([&] { run.run(IntrinsicId::FILE_CLOSE, {log}); }), "returned");
  EXPECT_EQ(outcomeOf([&] {
              run.run(IntrinsicId::FILE_WRITER_WRITE, {log, bytesOf("two\n")});
            }),
            "thrown closed resource is unavailable");
  EXPECT_EQ(outcomeOf([&] { run.run(IntrinsicId::FILE_WRITER_FLUSH, {log}); }),
            "thrown closed resource is unavailable");
  // The run folder outlives the close because something was written, and the refused "two\n" has
  // not reached the file.
  EXPECT_EQ(segmentText(folders[0]), "one\n");
}

TEST(FileIntrinsics, RunEndClosesALogTheGuestLeftOpen) {
  TemporaryFolder folder;
  fs::path runFolder;
  {
    // The inner block ends the run: its destructor closes the scope and with it the log that is
    // still open.
    FileRun run(folder.path(), "qorvex.cli");
    run.open("logs");
    EXPECT_EQ(run.resources->openCount(), 1u);
    // at() throws if no run folder was made, so the check after the block cannot pass on an empty
    // path.
    runFolder = runFolders(folder.path() / "logs").at(0);
  }
  // Nothing was written: the closed log leaves no run folder behind.
  EXPECT_FALSE(fs::exists(runFolder));
}

// A reader handing out the planned chunks, then the end.
class PlannedReader final : public HostByteReader {
 public:
  explicit PlannedReader(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}
  std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
    // Recorded before anything else, so a test can see whether the reader was asked at all and for
    // how much.
    requested.push_back(buffer.size());
    if (next_ == chunks_.size()) return std::nullopt;
    const std::string& chunk = chunks_[next_++];
    // A chunk is used up by one read even when the buffer is smaller, and the rest is dropped:
    // "abcdef" read with 4 bytes gives "abcd", and the next read is already the end.
    const std::size_t count = std::min(chunk.size(), buffer.size());
    std::copy_n(chunk.begin(), count, buffer.begin());
    return count;
  }
  void close() override {}
  std::vector<std::size_t> requested;

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
};

TEST(FileIntrinsics, ReadsAnswerExactBytesThenNullAndRefuseWrongArguments) {
  TemporaryFolder folder;
  FileRun run(folder.path(), "qorvex.cli");
  auto reader = std::make_shared<PlannedReader>(std::vector<std::string>{"abcdef"});
  // Wraps the reader directly as a resource of the run, so no file is needed to test the read
  // operation.
  const Value resource = run.state.values()->resource(run.state, ir::WellKnownTypes::anyType(), reader, "Reader");

  expectGuestFailure(
      [&] {
        run.run(IntrinsicId::FILE_READER_READ, {resource, Value::integer(0)});
      },
      core::execution::RuntimeErrorCode::INVALID_ARGUMENT, "maximumBytes must be positive", "a read of 0 bytes");
  // The size is checked before the reader is called, so the refused read has not used up the
  // chunk.
  EXPECT_TRUE(reader->requested.empty());
  const Value data = run.run(IntrinsicId::FILE_READER_READ, {resource, Value::integer(4)});
  ASSERT_NE(ByteSequence::in(data), nullptr);
  EXPECT_EQ(ByteSequence::in(data)->size(), 4);
  // The one planned chunk is gone, so the reader reports its end, which the guest sees as null.
  EXPECT_TRUE(run.run(IntrinsicId::FILE_READER_READ, {resource, Value::integer(4)}).isNull());

  // A reader is no writer, bytes are no resource, and a resource is no Bytes.
  const Value log = run.open("logs");
  // These mistakes end as "failed", not "thrown": they are internal failures and do not become
  // guest exceptions.
  EXPECT_EQ(outcomeOf([&] {
              run.run(IntrinsicId::FILE_WRITER_WRITE, {resource, bytesOf("x")});
            }),
            "failed file resource host value is unavailable");
  EXPECT_EQ(outcomeOf([&] {
              run.run(IntrinsicId::FILE_READER_READ, {log, Value::integer(4)});
            }),
            "failed file resource host value is unavailable");
  EXPECT_EQ(outcomeOf([&] { run.run(IntrinsicId::FILE_WRITER_FLUSH, {bytesOf("x")}); }),
            "failed file resource host value is unavailable");
  EXPECT_EQ(outcomeOf([&] {
              run.run(IntrinsicId::FILE_WRITER_WRITE, {log, log});
            }),
            "failed bytes host value is unavailable");
}

// A relative path is opened under the run's working directory, not the
// process's; the reader answers the file's bytes, then the end, and its
// close is the run's. Failures to open name the path as given.
TEST(FileIntrinsics, OpenReadGivesARunOwnedReaderOfTheFile) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "data.txt", std::ios::binary) << "hello";
  // The context is built while the process is still in `folder`, which fixes the run's working
  // directory before the process moves on.
  auto context = ExecutionContext::Builder().build();
  fs::create_directory(folder.path() / "other");
  // A file of the same name but with other content, so the bytes that are read tell which
  // directory was used.
  std::ofstream(folder.path() / "other" / "data.txt", std::ios::binary) << "elsewhere";
  fs::current_path(folder.path() / "other");
  auto scheduler = std::make_shared<GuestCallbackScheduler>();
  auto resources = ResourceScope::create();
  ExecutionState state(context, nullptr, std::make_shared<const ResourceValues>(), resources, scheduler,
                       std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>());
  const auto run = [&](IntrinsicId id, std::vector<Value> arguments) {
    return call(id, Value(), arguments, ir::WellKnownTypes::anyType(), &state);
  };

  const Value reader = run(IntrinsicId::FILE_OPEN_READ, {text("data.txt")});
  // The limit of 64 is larger than the file, so one read returns all 5 bytes and the next one
  // finds the end.
  const Value data = run(IntrinsicId::FILE_READER_READ, {reader, Value::integer(64)});
  ASSERT_NE(ByteSequence::in(data), nullptr);
  const auto bytes = ByteSequence::in(data)->bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
  EXPECT_TRUE(run(IntrinsicId::FILE_READER_READ, {reader, Value::integer(64)}).isNull());
  run(IntrinsicId::FILE_CLOSE, {reader});
  EXPECT_EQ(outcomeOf([&] {
              run(IntrinsicId::FILE_READER_READ, {reader, Value::integer(64)});
            }),
            "thrown closed resource is unavailable");

  // Left open on purpose, to be closed by the scope at the end of the test.
  const Value open = run(IntrinsicId::FILE_OPEN_READ, {text("data.txt")});
  EXPECT_EQ(outcomeOf([&] { run(IntrinsicId::FILE_OPEN_READ, {text("missing.txt")}); }),
            "thrown missing.txt: No such file or directory");
  EXPECT_EQ(outcomeOf([&] { run(IntrinsicId::FILE_OPEN_READ, {text("")}); }), "thrown invalid file path");
  // Opening a directory succeeds; the system's error appears at the first read, again with the
  // path as the guest gave it.
  const Value directory = run(IntrinsicId::FILE_OPEN_READ, {text(".")});
  EXPECT_EQ(outcomeOf([&] {
              run(IntrinsicId::FILE_READER_READ, {directory, Value::integer(8)});
            }),
            "thrown .: Is a directory");
  // The run's end closes what the guest left open.
  resources->close();
  // The reader was not read before, so the refusal comes from the closed scope and not from the
  // end of the file.
  EXPECT_EQ(outcomeOf([&] {
              run(IntrinsicId::FILE_READER_READ, {open, Value::integer(8)});
            }),
            "thrown closed resource is unavailable");
  // Follows the closing of the resources, the same order as in FileRun's destructor.
  scheduler->close();
}

}  // namespace
}  // namespace vesk::interpreter::testing
