/*
 * Checks the console reader and writer, the UTF-8 and line writers and the descriptor streams
 * without a real console. FakeConsole plays the console from a script and records each call, while
 * MemoryOutput stands in for the byte stream and can be told to fail. Tests set up the script
 * first, drive the stream under test, then compare both the result and the recorded calls. The
 * descriptor tests use real pipes instead, and their order of closing the ends decides what the
 * streams see.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/console/console_api.hpp"
#include "runtime/console/native_standard_streams.hpp"
#include "runtime/console/streams.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::console {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A console that records what is written and answers scripted reads.
class FakeConsole final : public ConsoleApi {
 public:
  // One scripted answer to readConsole: the units to deliver, or a failure, with an optional count
  // that differs from the number of units.
  struct Read {
    Read(std::u16string read, bool failing = false, std::optional<std::uint32_t> reported = std::nullopt)
        : units(std::move(read)), fails(failing), reportedCount(reported) {}
    std::u16string units;
    bool fails;
    std::optional<std::uint32_t> reportedCount;  // overrides the count answered
  };

  Handle standardHandle(int standardId) override { return 100 - standardId; }
  // An empty set makes every handle a console, so tests that are not about choosing a writer need
  // no setup.
  bool isConsole(Handle handle) override { return consoleHandles.empty() || consoleHandles.count(handle) > 0; }

  bool writeConsole(Handle handle, const char16_t* units, std::uint32_t count, std::uint32_t& written) override {
    // Recorded before the failure check, so refused attempts are counted too.
    writeSizes.push_back(count);
    if (failWrites) {
      error = 6;
      return false;
    }
    written = acceptAtMost ? std::min(count, *acceptAtMost) : count;
    // Overrides acceptAtMost, which lets a test report 0 or more than was asked for.
    if (reportWritten) written = *reportWritten;
    // The smaller of the two counts is taken, so a reported 11 for a 10-unit write does not read
    // past the caller's text.
    text.append(units, std::min(count, written));
    return true;
  }

  bool readConsole(Handle, char16_t* buffer, std::uint32_t capacity, std::uint32_t& read) override {
    ++readCalls;
    capacities.push_back(capacity);
    // An exhausted script answers with an empty read, which the input takes as end of input, so
    // loops that read to the end do finish.
    if (reads.empty()) {
      read = 0;
      return true;
    }
    Read next = reads.front();
    reads.pop_front();
    if (next.fails) {
      error = 5;
      return false;
    }
    // The copy is limited by the capacity, but the count reported below is not, so an oversized
    // count can be scripted without overrunning the buffer.
    std::memcpy(buffer, next.units.data(), std::min<std::size_t>(next.units.size(), capacity) * sizeof(char16_t));
    read = next.reportedCount.value_or(static_cast<std::uint32_t>(next.units.size()));
    return true;
  }

  std::uint32_t lastError() override { return error; }

  std::set<Handle> consoleHandles;
  std::vector<std::uint32_t> writeSizes;
  std::u16string text;
  bool failWrites = false;
  std::optional<std::uint32_t> acceptAtMost;
  std::optional<std::uint32_t> reportWritten;
  std::deque<Read> reads;
  int readCalls = 0;
  std::vector<std::uint32_t> capacities;
  std::uint32_t error = 0;
};

// A byte sink that keeps what it is given, and can be made to fail.
class MemoryOutput final : public ByteOutput {
 public:
  // A failing write throws before it stores or counts anything, so data holds just what was
  // accepted.
  void write(std::span<const std::uint8_t> bytes) override {
    if (fail) throw core::IoFailure(std::string("disk full"));
    data.insert(data.end(), bytes.begin(), bytes.end());
    ++writes;
  }
  void flush() override { ++flushes; }
  void close() override { closed = true; }

  std::string str() const { return std::string(data.begin(), data.end()); }

  Bytes data;
  int writes = 0;
  int flushes = 0;
  bool closed = false;
  bool fail = false;
};

// Answers a marker text when nothing fails, so a missing failure shows up as a text mismatch
// instead of a null dereference.
template <class Body>
std::string failureMessage(Body&& body) {
  auto failure = core::failureOf(body);
  return failure ? failure->messageText() : std::string("<no failure>");
}

// ---- Console writer

TEST(WindowsWriterTest, WritesInPiecesOfAtMost16384Units) {
  auto console = std::make_shared<FakeConsole>();
  NativeStandardStreams::WindowsWriter writer(console, 7);
  std::u16string text(40000, u'x');
  writer.write(text, 0, text.size());
  // 40000 units make two full pieces of 16384, which is 32768, and a rest of 7232.
  EXPECT_EQ(console->writeSizes, (std::vector<std::uint32_t>{16384, 16384, 7232}));
  EXPECT_EQ(console->text, text);
}

TEST(WindowsWriterTest, AdvancesByTheCountTheConsoleReports) {
  auto console = std::make_shared<FakeConsole>();
  console->acceptAtMost = 4;
  NativeStandardStreams::WindowsWriter writer(console, 7);
  // Offset 2 and length 7 select "cdefghi". The console takes 4 units of the 7 offered, so the
  // second call must offer the remaining 3, starting at "g".
  writer.write(u"abcdefghij", 2, 7);
  EXPECT_EQ(console->text, u"cdefghi");
  EXPECT_EQ(console->writeSizes, (std::vector<std::uint32_t>{7, 3}));
}

TEST(WindowsWriterTest, ReportsFailuresAndNoProgress) {
  struct Case {
    const char* name;
    bool failWrites;
    std::optional<std::uint32_t> reportWritten;
    const char* message;
  };
  // A count of 0 would repeat the same piece forever, and 11 for a 10-unit piece would move past
  // the end of the text, so both must end in a failure.
  const Case cases[] = {
      {"call fails", true, std::nullopt, "Windows console write failed: 6"},
      {"nothing written", false, 0u, "Windows console write made no progress"},
      {"more than asked", false, 11u, "Windows console write made no progress"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto console = std::make_shared<FakeConsole>();
    console->failWrites = c.failWrites;
    console->reportWritten = c.reportWritten;
    NativeStandardStreams::WindowsWriter writer(console, 7);
    auto failure = core::failureOf([&] { writer.write(u"0123456789", 0, 10); });
    ASSERT_TRUE(failure);
    EXPECT_NE(dynamic_cast<const core::IoFailure*>(failure.get()), nullptr);
    EXPECT_EQ(failure->messageText(), c.message);
    // The writer stays usable: a later call tries again.
    console->failWrites = false;
    console->reportWritten.reset();
    // The "more than asked" case has already recorded its ten units, which would otherwise stand
    // before "ok".
    console->text.clear();
    writer.write(u"ok", 0, 2);
    EXPECT_EQ(console->text, u"ok");
  }
}

TEST(WindowsWriterTest, RefusesARangeOutsideTheCharactersBeforeWriting) {
  auto console = std::make_shared<FakeConsole>();
  NativeStandardStreams::WindowsWriter writer(console, 7);
  struct Range {
    std::size_t offset, length;
  };
  // The ranges cover an end past 5, an offset past 5 with nothing to write, a length that is too
  // long, and 1 + SIZE_MAX, which wraps round to 0 and would pass a check that simply adds the
  // two.
  for (Range range : {Range{4, 2}, Range{6, 0}, Range{0, 6}, Range{1, SIZE_MAX}}) {
    auto failure = core::failureOf([&] { writer.write(u"abcde", range.offset, range.length); });
    ASSERT_TRUE(failure);
    EXPECT_NE(dynamic_cast<const core::IndexOutOfRangeFailure*>(failure.get()), nullptr);
  }
  EXPECT_TRUE(console->writeSizes.empty());
  EXPECT_EQ(failureMessage([&] { writer.write(u"abcde", 4, 2); }), "Range [4, 4 + 2) out of bounds for length 5");
}

TEST(WindowsWriterTest, TextGoesOutAsItsUtf16UnitsLoneSurrogatesIncluded) {
  auto console = std::make_shared<FakeConsole>();
  NativeStandardStreams::WindowsWriter writer(console, 7);
  // The last three bytes are the generalised form of the lone surrogate D800. The text becomes
  // five units, because the four-byte character before it takes two.
  writer.write(std::string_view("a\xC3\xB1\xF0\x9F\x98\x80\xED\xA0\x80"));
  EXPECT_EQ(console->text, std::u16string(u"a\u00F1\U0001F600") + char16_t(0xD800));
}

// ---- Console reader

TEST(WindowsInputTest, HandsOutTheUtf8OfOneReadInAsManyCallsAsAsked) {
  auto console = std::make_shared<FakeConsole>();
  // Three units become four bytes: 61, C3 B1 and 0D.
  console->reads.push_back({u"a\u00F1\r"});
  NativeStandardStreams::WindowsInput input(console, 3);
  std::uint8_t buffer[4] = {};
  // Two bytes end in the middle of the second character, so its last byte must be kept for the
  // next call.
  ASSERT_EQ(input.read(std::span(buffer, 2)), 2);
  EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{0x61, 0xC3}));
  ASSERT_EQ(input.read(std::span(buffer, 4)), 2);
  EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{0xB1, 0x0D}));
  EXPECT_EQ(console->readCalls, 1);
  // The console is asked for 4096 units even though the caller had room for two bytes.
  EXPECT_EQ(console->capacities, (std::vector<std::uint32_t>{4096}));
}

TEST(WindowsInputTest, ZeroLengthReadDoesNotTouchTheConsole) {
  auto console = std::make_shared<FakeConsole>();
  NativeStandardStreams::WindowsInput input(console, 3);
  std::uint8_t buffer[1];
  EXPECT_EQ(input.read(std::span(buffer, 0)), 0);
  // The script is empty, so touching the console would have looked like end of input.
  EXPECT_EQ(console->readCalls, 0);
}

TEST(WindowsInputTest, EndOfInputIsFinal) {
  struct Case {
    const char* name;
    std::u16string first;
  };
  // The literal is split after \x1A because a hex escape takes in every hex digit that follows,
  // and "abc" would become part of it.
  const Case cases[] = {{"Ctrl+Z starts the line",
                         u"\x1A"
                         u"abc\r\n"},
                        {"empty read", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto console = std::make_shared<FakeConsole>();
    console->reads.push_back({c.first});
    // Still waiting in the script, so an input that forgot it had ended would hand this line out.
    // The single console read counted below shows that it is not asked for.
    console->reads.push_back({u"more\r\n"});
    NativeStandardStreams::WindowsInput input(console, 3);
    std::uint8_t buffer[16];
    EXPECT_EQ(input.read(std::span(buffer)), -1);
    EXPECT_EQ(input.read(std::span(buffer)), -1);
    EXPECT_EQ(input.read(), -1);
    EXPECT_EQ(console->readCalls, 1);
  }
}

TEST(WindowsInputTest, ReportsReadFailuresAndStaysUsable) {
  auto console = std::make_shared<FakeConsole>();
  console->reads.push_back({u"", true});
  // 4097 is one more than the 4096 units asked for, so the count cannot be true and the two units
  // must not be handed out.
  console->reads.push_back({u"xy", false, 4097u});
  console->reads.push_back({u"ok"});
  NativeStandardStreams::WindowsInput input(console, 3);
  std::uint8_t buffer[8];
  EXPECT_EQ(failureMessage([&] { input.read(std::span(buffer)); }), "Windows console read failed: 5");
  EXPECT_EQ(failureMessage([&] { input.read(std::span(buffer)); }), "Invalid console read count");
  // Neither failure counts as end of input, and "xy" left nothing behind.
  ASSERT_EQ(input.read(std::span(buffer)), 2);
  EXPECT_EQ(std::string(buffer, buffer + 2), "ok");
}

TEST(WindowsInputTest, SurrogatesAcrossReadsAreJoinedAndLoneOnesBecomeQuestionMarks) {
  const std::u16string pair = u"\U0001F600";
  // Taking one unit from either side of this two-unit string gives the high half, D83D, and the
  // low half, DE00.
  struct Case {
    const char* name;
    std::vector<std::u16string> reads;
    std::string expected;
  };
  // A read that holds just the high half yields no bytes by itself, so the input has to wait for
  // the next read. In the last case the script runs out, and the kept half must come out as "?"
  // before the end is reported.
  const std::vector<Case> cases = {
      {"pair split over two reads",
       {u"a" + pair.substr(0, 1), pair.substr(1) + u"b"},
       "a\xF0\x9F\x98\x80"
       "b"},
      {"a read of only the high half", {pair.substr(0, 1), pair.substr(1)}, "\xF0\x9F\x98\x80"},
      {"lone low half", {std::u16string(1, char16_t(0xDC00)) + u"z"}, "?z"},
      {"high half then no partner", {u"q" + pair.substr(0, 1), u"r"}, "q?r"},
      {"high half then end of input", {u"q" + pair.substr(0, 1)}, "q?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto console = std::make_shared<FakeConsole>();
    for (const auto& units : c.reads) console->reads.push_back({units});
    NativeStandardStreams::WindowsInput input(console, 3);
    std::string got;
    // Single-byte reads cut each multi-byte character apart, which also exercises the bytes kept
    // between calls.
    for (std::int32_t byte; (byte = input.read()) >= 0;) got += static_cast<char>(byte);
    EXPECT_EQ(got, c.expected);
  }
}

// ---- Writer factory

TEST(NativeStandardStreamsTest, ConsoleHandlesGetAConsoleWriterOthersTheUtf8Fallback) {
  auto console = std::make_shared<FakeConsole>();
  // Lists the output handle alone, so the error handle counts as redirected. The fake derives a
  // handle as 100 minus the standard id.
  console->consoleHandles = {100 - ConsoleApi::kStandardOutput};
  auto fallback = std::make_shared<MemoryOutput>();

  auto out = NativeStandardStreams::writer(fallback, ConsoleApi::kStandardOutput, console);
  out->println("to console \xC3\xB1");
  EXPECT_EQ(console->text, u"to console \u00F1\n");
  EXPECT_TRUE(fallback->data.empty());

  auto err = NativeStandardStreams::writer(fallback, ConsoleApi::kStandardError, console);
  err->println("to bytes \xC3\xB1");
  EXPECT_EQ(fallback->str(), "to bytes \xC3\xB1\n");
  // Unchanged since the first line, so the error text did not reach the console as well.
  EXPECT_EQ(console->text, u"to console \u00F1\n");
}

TEST(NativeStandardStreamsTest, LinuxHasNoConsole) {
  auto api = ConsoleApi::system();
  for (int id : {ConsoleApi::kStandardInput, ConsoleApi::kStandardOutput, ConsoleApi::kStandardError}) {
    EXPECT_FALSE(api->isConsole(api->standardHandle(id)));
  }
  auto fallback = std::make_shared<MemoryOutput>();
  // The overload without an api argument has to find out by itself that there is no console.
  auto out = NativeStandardStreams::writer(fallback, ConsoleApi::kStandardOutput);
  out->println("plain");
  EXPECT_EQ(fallback->str(), "plain\n");
}

// ---- UTF-8 writer and line writer

TEST(Utf8WriterTest, EncodesSurrogatesTheWayTheHostDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string expected;
  };
  const std::string high = "\xED\xA0\xBD";  // U+D83D
  const std::string low = "\xED\xB8\x80";   // U+DE00
  // Each surrogate half is written in its three-byte form. A pair must join both inside one write
  // and across two, and a half without a partner becomes one "?", not one per byte.
  const std::vector<Case> cases = {
      {"ordinary text", {"a\xC3\xB1\xE4\xB8\xAD\xF0\x9F\x98\x80"}, "a\xC3\xB1\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"pair in split form joins", {"x" + high + low + "y"}, "x\xF0\x9F\x98\x80y"},
      {"pair across two writes joins", {"x" + high, low + "y"}, "x\xF0\x9F\x98\x80y"},
      {"lone high", {high + "y"}, "?y"},
      {"lone low", {"x" + low}, "x?"},
      {"high waiting at close", {"x" + high}, "x?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = std::make_shared<MemoryOutput>();
    Utf8Writer writer(out);
    for (const auto& text : c.writes) writer.write(text);
    // Closing settles a high surrogate that is still waiting, so the output is compared after it.
    writer.close();
    EXPECT_EQ(out->str(), c.expected);
    EXPECT_TRUE(out->closed);
  }
}

TEST(Utf8WriterTest, HoldsBytesUntilFlushOrAFullBuffer) {
  auto out = std::make_shared<MemoryOutput>();
  Utf8Writer writer(out);
  writer.write("small");
  EXPECT_TRUE(out->data.empty());
  writer.flush();
  EXPECT_EQ(out->str(), "small");
  writer.write(std::string(10000, 'z'));
  // The 5 bytes of "small" are already out, and at least one full buffer of 8192 must have
  // followed without a flush. The rest, at most 1808 bytes, may still be held.
  EXPECT_GE(out->data.size(), 8192u + 5);
  writer.flush();
  // 5 + 10000 bytes: nothing is lost or written twice.
  EXPECT_EQ(out->data.size(), 10005u);
}

TEST(LineWriterTest, FlushesAfterLinesAndFormattedWritesOnly) {
  auto out = std::make_shared<MemoryOutput>();
  LineWriter writer(std::make_shared<Utf8Writer>(out));
  writer.print("no flush");
  // The text sits in the Utf8Writer beneath, and the flush of the next line brings both out in
  // order.
  EXPECT_TRUE(out->data.empty());
  writer.println(" line");
  EXPECT_EQ(out->str(), "no flush line\n");
  // The line end is passed as an argument because a formatted write adds none of its own.
  writer.format("error[{}]: {}{}", "VESK-RUNTIME-0007", "boom", kLineSeparator);
  EXPECT_EQ(out->str(), "no flush line\nerror[VESK-RUNTIME-0007]: boom\n");
  EXPECT_FALSE(writer.checkError());
}

TEST(LineWriterTest, AFailureIsSwallowedAndStaysReported) {
  auto out = std::make_shared<MemoryOutput>();
  LineWriter writer(std::make_shared<Utf8Writer>(out));
  out->fail = true;
  // The encoder empties its buffer before it writes, so this text is dropped with the failure and
  // does not reappear in front of "kept".
  writer.println("lost");
  out->fail = false;
  EXPECT_TRUE(writer.checkError());
  writer.println("kept");
  // A later success does not clear the error.
  EXPECT_TRUE(writer.checkError());
  EXPECT_EQ(out->str(), "kept\n");
}

TEST(LineWriterTest, WritesAfterCloseSetTheErrorState) {
  auto out = std::make_shared<MemoryOutput>();
  LineWriter writer(std::make_shared<Utf8Writer>(out));
  writer.print("tail");
  writer.close();
  EXPECT_EQ(out->str(), "tail");
  // Asking after a close does not flush, so a clean close stays free of errors until something is
  // written.
  EXPECT_FALSE(writer.checkError());
  writer.println("late");
  EXPECT_TRUE(writer.checkError());
  EXPECT_EQ(out->str(), "tail");
}

// ---- Process descriptors

TEST(FileDescriptorStreamsTest, PipeRoundTripAndEndOfInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FileDescriptorOutput out(fds[1]);
  // Five bytes fit in the pipe's own buffer, so the write returns although nobody is reading yet.
  out.write(bytesOf("hello"));
  ::close(fds[1]);
  // The write end is closed by now. Without that, the last read would wait for more bytes instead
  // of reporting the end.
  FileDescriptorInput in(fds[0]);
  std::uint8_t buffer[16];
  ASSERT_EQ(in.read(std::span(buffer)), 5);
  EXPECT_EQ(std::string(buffer, buffer + 5), "hello");
  // An empty buffer gets 0 even here, where a real read would report end of input.
  EXPECT_EQ(in.read(std::span(buffer, 0)), 0);
  EXPECT_EQ(in.read(std::span(buffer)), -1);
  ::close(fds[0]);
}

TEST(FileDescriptorStreamsTest, AClosedPipeIsAnIoFailure) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // The read end is already closed, so the write has no reader and the failure carries the
  // system's text for EPIPE.
  FileDescriptorOutput out(fds[1]);
  auto failure = core::failureOf([&] { out.write(bytesOf("x")); });
  ASSERT_TRUE(failure);
  EXPECT_NE(dynamic_cast<const core::IoFailure*>(failure.get()), nullptr);
  EXPECT_EQ(failure->messageText(), std::strerror(EPIPE));
  ::close(fds[1]);
}

}  // namespace
}  // namespace vesk::console
