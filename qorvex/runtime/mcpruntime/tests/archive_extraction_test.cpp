// Unpacking the runtime archive: names that would leave the folder, archives
// that unpack too much, damaged archives and stops.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "qorvex/runtime/mcpruntime/archive_extraction.hpp"
#include "qorvex/runtime/mcpruntime/tests/zip_fixture.hpp"
#include "qorvex/runtime/testing/temp_folder.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::mcpruntime {
namespace {

using testing::ZipFixture;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
  }
  return names;
}

std::string failureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vesk::core::Failure& failure) {
    return failure.messageText();
  }
  return "(no failure)";
}

TEST(ArchiveExtraction, UnpacksFilesInArchiveOrderAndMakesFoldersOnDemand) {
  qorvex::runtime::testing::TempFolder temp;
  std::string binary("\x00\x01\xff\x7f", 4);
  ZipFixture zip;
  zip.add("python.exe", "interpreter")
      .add("Lib/site-packages/windows_mcp/__init__.py", std::string(100000, 'x'))
      .add("Lib/empty/", "")
      .add("stored.bin", binary, false)
      .add("./Scripts/../top.txt", "dots")
      .add("python.exe", "replaced");
  fs::path folder = temp.path() / "out";
  fs::create_directory(folder);
  fs::path archive = temp.path() / "runtime.zip";
  writeFile(archive, zip.bytes());

  extractArchive(archive, folder, StopCheck());

  EXPECT_EQ(tree(folder), (std::set<std::string>{"Lib/", "Lib/site-packages/", "Lib/site-packages/windows_mcp/",
                                                 "Lib/site-packages/windows_mcp/__init__.py", "python.exe",
                                                 "stored.bin", "top.txt"}));
  EXPECT_EQ(readFile(folder / "python.exe"), "replaced");
  EXPECT_EQ(readFile(folder / "Lib/site-packages/windows_mcp/__init__.py"), std::string(100000, 'x'));
  EXPECT_EQ(readFile(folder / "stored.bin"), binary);

  // The same archive from memory, as a packaged one is read.
  fs::path second = temp.path() / "second";
  fs::create_directory(second);
  std::string bytes = zip.bytes();
  extractArchive(std::string_view(bytes), second, StopCheck());
  EXPECT_EQ(tree(second), tree(folder));
}

TEST(ArchiveExtraction, RefusesNamesThatLeaveTheFolder) {
  for (std::string name : {"../escape.txt", "Lib/../../escape.txt", "/tmp/escape.txt", "Lib\\escape.txt",
                           "C:escape.txt", "Lib/a:b", ".", "Lib/.."}) {
    SCOPED_TRACE(name);
    qorvex::runtime::testing::TempFolder temp;
    fs::path folder = temp.path() / "staging" / "inner";
    fs::create_directories(folder);
    std::string bytes = ZipFixture().add("ok.txt", "fine").add(name, "payload").bytes();

    EXPECT_EQ(failureOf([&] { extractArchive(std::string_view(bytes), folder, StopCheck()); }), "Invalid archive path");
    EXPECT_FALSE(fs::exists(temp.path() / "staging" / "escape.txt"));
    EXPECT_FALSE(fs::exists(temp.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
  }
}

TEST(ArchiveExtraction, RefusesAnArchiveThatUnpacksTooMuch) {
  qorvex::runtime::testing::TempFolder temp;
  // A megabyte of zeros (about a kilobyte on disk) that says it unpacks to 3 GiB.
  ZipFixture::Entry bomb{"Lib/bomb.bin", std::string(1 << 20, '\0'), true, std::uint32_t{3} << 30};
  std::string bytes = ZipFixture().add("python.exe", "x").add(bomb).bytes();
  ASSERT_LT(bytes.size(), 8192u);

  EXPECT_EQ(failureOf([&] { extractArchive(std::string_view(bytes), temp.path(), StopCheck()); }), "Archive too large");
  EXPECT_TRUE(fs::is_empty(temp.path()));  // refused before anything was written

  // The total counts every entry: exactly the limit passes, one byte more does not.
  std::string exact = ZipFixture().add("a", std::string(600, 'a')).add("b", std::string(400, 'b')).bytes();
  extractArchive(std::string_view(exact), temp.path(), StopCheck(), 1000);
  std::string over = ZipFixture().add("c", std::string(600, 'c')).add("d", std::string(401, 'd')).bytes();
  EXPECT_EQ(failureOf([&] { extractArchive(std::string_view(over), temp.path(), StopCheck(), 1000); }),
            "Archive too large");

  // What is unpacked counts, not what the entry declares: the zip reader hands
  // out more than a lying entry declares.
  ZipFixture::Entry liar{"e", std::string(200000, 'e'), true, 10};
  std::string lying = ZipFixture().add(liar).bytes();
  EXPECT_EQ(failureOf([&] { extractArchive(std::string_view(lying), temp.path(), StopCheck(), 1000); }),
            "Archive too large");
  EXPECT_LE(fs::file_size(temp.path() / "e"), 1000u);
}

TEST(ArchiveExtraction, FailsOnADamagedArchive) {
  std::string bytes = ZipFixture().add("python.exe", std::string(5000, 'p')).add("Lib/os.py", "import sys").bytes();
  std::string truncated = bytes.substr(0, bytes.size() / 2);
  std::string corrupted = bytes;
  corrupted[40] ^= 0x55;  // inside the first entry's data: its checksum fails
  std::string empty;

  for (const auto& [label, archive] : std::vector<std::pair<std::string, std::string>>{
           {"truncated", truncated}, {"corrupted", corrupted}, {"not a zip", "PK not really"}}) {
    SCOPED_TRACE(label);
    qorvex::runtime::testing::TempFolder temp;
    fs::path file = temp.path() / "runtime.zip";
    writeFile(file, archive);
    fs::path folder = temp.path() / "out";
    fs::create_directory(folder);
    std::string fromFile = failureOf([&] { extractArchive(file, folder, StopCheck()); });
    std::string fromMemory = failureOf([&] { extractArchive(std::string_view(archive), folder, StopCheck()); });
    EXPECT_NE(fromFile, "(no failure)");
    EXPECT_NE(fromMemory, "(no failure)");
  }
}

TEST(ArchiveExtraction, AStopEndsUnpacking) {
  qorvex::runtime::testing::TempFolder temp;
  std::string bytes = ZipFixture().add("a", std::string(200000, 'a')).add("b", "b").bytes();
  int checks = 0;
  StopCheck stop([&] { return ++checks > 2; });
  EXPECT_THROW(extractArchive(std::string_view(bytes), temp.path(), stop), vesk::core::InterruptionFailure);
  EXPECT_FALSE(fs::exists(temp.path() / "b"));
}

}  // namespace
}  // namespace qorvex::runtime::mcpruntime
