// Preparation of the tool server's runtime against the stand-in management
// service: fresh installs, reuse, repair from the cache, every refusal, stops
// and the locks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "qorvex/runtime/mcpruntime/mcp_runtime.hpp"
#include "qorvex/runtime/mcpruntime/runtime_files.hpp"
#include "qorvex/runtime/mcpruntime/tests/stalling_server.hpp"
#include "qorvex/runtime/mcpruntime/tests/zip_fixture.hpp"
#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "qorvex/runtime/testing/temp_folder.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"

namespace qorvex::runtime {
namespace {

namespace fs = std::filesystem;
using mcpruntime::sha256Hex;
using mcpruntime::testing::ZipFixture;
using qorvex::runtime::testing::ManagementStandIn;
using qorvex::runtime::testing::StandInAnswer;

constexpr const char* kVerify = "校验运行环境";
constexpr const char* kDownload = "下载运行环境";
constexpr const char* kUnpack = "解包运行环境";
constexpr const char* kUnpackPackaged = "解包内置环境";
constexpr const char* kArchivePath = "/downloads/runtime.zip";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename().string());
  return names;
}

// How many descriptors of this process are open on `path`.
int openings(const fs::path& path) {
  int count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ignored)) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == path) ++count;
  }
  return count;
}

// A small runtime: its files, the archive of them and the manifest naming both.
struct Runtime {
  std::map<std::string, std::string> files{
      {"python.exe", "MZ interpreter"},
      {"python314.dll", std::string(70000, 'd')},
      {"python314._pth", "python314.zip\n.\nLib\nLib/site-packages\n"},
      {"Scripts/windows-mcp.exe", "launcher"},
      {"Lib/os.py", "import sys\n"},
      {"Lib/site-packages/windows_mcp/__init__.py", "from .server import main\n"},
      {"Lib/site-packages/windows_mcp-0.8.8.dist-info/RECORD", "windows_mcp/__init__.py,,\n"},
  };
  std::vector<std::string> extraEntries;  // names added to the archive (content "extra")
  JsonValue archiveMembers = JsonValue::object({{"appKey", JsonValue::string("qorvex-cli-runtime")},
                                                {"version", JsonValue::string("0.8.8-py3.14.4.git.2be40438")},
                                                {"platform", JsonValue::string("windows-x64")}});
  std::map<std::string, std::string> listedDigests;  // overrides of the manifest's file digests

  std::string archive() const {
    ZipFixture zip;
    zip.add("Lib/", "");
    for (const auto& [name, content] : files) zip.add(name, content);
    for (const auto& name : extraEntries) zip.add(name, "extra");
    return zip.bytes();
  }
  std::string digest() const { return sha256Hex(archive()); }
  std::string manifest() const {
    JsonValue::Members listed;
    for (const auto& [name, content] : files) {
      auto override = listedDigests.find(name);
      listed.emplace_back(name,
                          JsonValue::string(override != listedDigests.end() ? override->second : sha256Hex(content)));
    }
    JsonValue archiveObject = archiveMembers;
    if (archiveObject["sha256"].isAbsent()) archiveObject = archiveObject.with("sha256", JsonValue::string(digest()));
    return Json::write(JsonValue::object({{"python", JsonValue::string("3.14.4")},
                                          {"mcp", JsonValue::string("0.8.8")},
                                          {"mcpRevision", JsonValue::string(std::string(40, 'a'))},
                                          {"archive", archiveObject},
                                          {"files", JsonValue::object(listed)}}));
  }
};

class McpRuntimeTest : public ::testing::Test {
 protected:
  McpRuntimeTest() { session = signedIn(); }

  JsonValue signedIn(const std::string& token = "header.payload.signature") const {
    return JsonValue::object(
        {{"server", JsonValue::string(service->origin())}, {"accessToken", JsonValue::string(token)}});
  }

  // The stand-in names `runtime`'s archive in its release and serves it.
  void publish(const Runtime& runtime) {
    service->setRelease(R"({"data":{"sha256":")" + runtime.digest() + R"(","downloadUrl":)" +
                        ManagementStandIn::quote(service->origin() + kArchivePath) + "}}");
    service->respond("GET", kArchivePath, StandInAnswer{200, runtime.archive(), {{"Content-Type", "application/zip"}}});
  }

  McpRuntime make(std::optional<std::string> manifest, McpRuntime::ArchiveSupplier archive = {}) {
    return McpRuntime(lock, root, std::move(manifest), std::move(archive), [this] { return session; });
  }

  struct Outcome {
    std::optional<fs::path> python;
    std::string failure;
    std::vector<std::string> phases;
  };
  Outcome prepare(const McpRuntime& runtime, const McpRuntime::Cancelled& cancelled = {}) {
    Outcome outcome;
    try {
      outcome.python = runtime.prepare([&](const std::string& phase) { outcome.phases.push_back(phase); }, cancelled);
    } catch (const vesk::core::Failure& failure) {
      outcome.failure = failure.messageText();
    }
    return outcome;
  }

  std::size_t downloads() const {
    std::size_t count = 0;
    for (const auto& request : service->requests()) count += request.target == kArchivePath;
    return count;
  }

  // Staging folders and partial downloads in the runtime folder.
  std::set<std::string> leftovers() const {
    std::set<std::string> found;
    for (const auto& name : entries(root)) {
      if (name.rfind("prepare-", 0) == 0 || name.rfind("download-", 0) == 0) found.insert(name);
    }
    return found;
  }

  fs::path installOf(const Runtime& runtime) const { return root / sha256Hex(runtime.manifest()); }

  qorvex::runtime::testing::TempFolder temp;
  std::unique_ptr<ManagementStandIn> service = std::make_unique<ManagementStandIn>();
  PreparationLock lock;
  fs::path root = McpRuntime::runtimeFolder(temp.path() / "qorvex-cli");
  std::optional<JsonValue> session;
};

TEST_F(McpRuntimeTest, AFreshInstallDownloadsVerifiesAndUnpacks) {
  Runtime runtime;
  publish(runtime);

  Outcome outcome = prepare(make(runtime.manifest()));

  ASSERT_EQ(outcome.failure, "");
  fs::path install = installOf(runtime);
  EXPECT_EQ(outcome.python, install / "python.exe");
  EXPECT_EQ(outcome.phases, (std::vector<std::string>{kVerify, kDownload, kUnpack, kVerify}));
  for (const auto& [name, content] : runtime.files) EXPECT_EQ(readFile(install / name), content) << name;
  EXPECT_EQ(entries(root),
            (std::set<std::string>{"install.lock", install.filename().string(), runtime.digest() + ".zip"}));
  EXPECT_EQ(readFile(root / (runtime.digest() + ".zip")), runtime.archive());

  // Only the interpreter is made executable.
  EXPECT_EQ(::access((install / "python.exe").c_str(), X_OK), 0);
  EXPECT_NE(::access((install / "python314.dll").c_str(), X_OK), 0);
  EXPECT_NE(::access((install / "Scripts/windows-mcp.exe").c_str(), X_OK), 0);

  // The lookup carries the session's token; the download carries none.
  auto requests = service->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/apim/release/qorvex-cli-runtime/0.8.8-py3.14.4.git.2be40438?platform=windows-x64");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer header.payload.signature");
  EXPECT_EQ(requests[1].target, kArchivePath);
  EXPECT_FALSE(requests[1].header("Authorization"));
}

TEST_F(McpRuntimeTest, AnInstalledRuntimeIsUsedWithoutNetworkOrSignIn) {
  Runtime runtime;
  publish(runtime);
  ASSERT_EQ(prepare(make(runtime.manifest())).failure, "");
  fs::path install = installOf(runtime);
  auto modified = fs::last_write_time(install / "Lib/os.py");
  service->clearRequests();
  session.reset();

  Outcome outcome = prepare(make(runtime.manifest()));

  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.python, install / "python.exe");
  EXPECT_EQ(outcome.phases, std::vector<std::string>{kVerify});
  EXPECT_TRUE(service->requests().empty());
  EXPECT_EQ(fs::last_write_time(install / "Lib/os.py"), modified);

  // File modes are not part of the check; an interpreter that lost its
  // execute bit gets it back without a reinstall.
  fs::permissions(install / "python.exe", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  outcome = prepare(make(runtime.manifest()));
  EXPECT_EQ(outcome.phases, std::vector<std::string>{kVerify});
  EXPECT_EQ(fs::status(install / "python.exe").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(fs::last_write_time(install / "Lib/os.py"), modified);
}

TEST_F(McpRuntimeTest, ADamagedInstallIsRepairedFromTheCachedArchive) {
  Runtime runtime;
  publish(runtime);
  ASSERT_EQ(prepare(make(runtime.manifest())).failure, "");
  fs::path install = installOf(runtime);

  std::vector<std::pair<std::string, std::function<void()>>> damages{
      {"changed", [&] { writeFile(install / "Lib/os.py", "import evil\n"); }},
      {"missing", [&] { fs::remove(install / "python314.dll"); }},
      {"a folder instead",
       [&] {
         fs::remove(install / "python314._pth");
         fs::create_directory(install / "python314._pth");
       }},
  };
  for (const auto& [label, damage] : damages) {
    SCOPED_TRACE(label);
    damage();
    writeFile(install / "unlisted.txt", "stays out of the check");
    service->clearRequests();
    session.reset();  // no sign-in is needed while the cache is good

    Outcome outcome = prepare(make(runtime.manifest()));

    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.phases, (std::vector<std::string>{kVerify, kUnpack, kVerify}));
    EXPECT_TRUE(service->requests().empty());
    for (const auto& [name, content] : runtime.files) EXPECT_EQ(readFile(install / name), content) << name;
    EXPECT_FALSE(fs::exists(install / "unlisted.txt"));  // the install was replaced whole
    EXPECT_EQ(::access((install / "python.exe").c_str(), X_OK), 0);
    EXPECT_TRUE(leftovers().empty());
  }
}

TEST_F(McpRuntimeTest, ABadCachedArchiveIsFetchedAgain) {
  Runtime runtime;
  publish(runtime);
  ASSERT_EQ(prepare(make(runtime.manifest())).failure, "");
  fs::path cache = root / (runtime.digest() + ".zip");
  writeFile(cache, "damaged");
  McpRuntime::remove(installOf(runtime));
  service->clearRequests();

  Outcome outcome = prepare(make(runtime.manifest()));

  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.phases, (std::vector<std::string>{kVerify, kDownload, kUnpack, kVerify}));
  EXPECT_EQ(downloads(), 1u);
  EXPECT_EQ(readFile(cache), runtime.archive());
}

TEST_F(McpRuntimeTest, APackagedArchiveIsUnpackedWithoutTheService) {
  Runtime runtime;
  std::string packaged = runtime.archive();
  session.reset();

  Outcome outcome = prepare(
      make(runtime.manifest(), [&]() -> std::optional<std::string_view> { return std::string_view(packaged); }));

  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(outcome.phases, (std::vector<std::string>{kVerify, kUnpackPackaged, kVerify}));
  EXPECT_TRUE(service->requests().empty());
  EXPECT_EQ(readFile(installOf(runtime) / "Lib/os.py"), "import sys\n");
}

TEST_F(McpRuntimeTest, TheClientAsBuiltHasNoManifest) {
  Outcome outcome = prepare(McpRuntime::forClient(lock, temp.path(), [this] { return session; }));
  EXPECT_EQ(outcome.failure, "此构建缺少 Windows MCP 运行包清单，请重新构建客户端");
  EXPECT_TRUE(outcome.phases.empty());
  EXPECT_FALSE(fs::exists(McpRuntime::runtimeFolder(temp.path())));
}

// Each refusal fails with its message and leaves the runtime folder as it was
// (the lock file aside): no install, no cache, no staging folder, no partial
// download.
TEST_F(McpRuntimeTest, EveryRefusalLeavesNothingBehind) {
  struct Case {
    std::string label;
    std::function<void(Runtime&, std::string& manifest)> setUp;  // after publishing the good runtime
    std::string message;
    bool downloads;
    // A verified download stays as the cached archive, whatever follows.
    bool cached = false;
  };
  auto release = [this](const std::string& body) { service->setRelease(body); };
  std::vector<Case> cases{
      {"not signed in", [&](Runtime&, std::string&) { session.reset(); }, "请先登录管理员账户", false},
      {"blank token", [&](Runtime&, std::string&) { session = signedIn(" \t"); }, "请先登录管理员账户", false},
      {"archive digest in capitals",
       [](Runtime& r, std::string& m) {
         std::string upper = r.digest();
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         r.archiveMembers = r.archiveMembers.with("sha256", JsonValue::string(upper));
         m = r.manifest();
       },
       "Invalid artifact checksum", false},
      {"no archive digest",
       [](Runtime& r, std::string& m) {
         r.archiveMembers = r.archiveMembers.with("sha256", JsonValue::integer(1));
         m = r.manifest();
       },
       "Invalid artifact checksum", false},
      {"application key",
       [](Runtime& r, std::string& m) {
         r.archiveMembers = r.archiveMembers.with("appKey", JsonValue::string("Qorvex-cli"));
         m = r.manifest();
       },
       "运行包发布清单无效", false},
      {"version with a slash",
       [](Runtime& r, std::string& m) {
         r.archiveMembers = r.archiveMembers.with("version", JsonValue::string("0.8.8/../x"));
         m = r.manifest();
       },
       "运行包发布清单无效", false},
      {"platform",
       [](Runtime& r, std::string& m) {
         r.archiveMembers = r.archiveMembers.with("platform", JsonValue::string("windows_x64"));
         m = r.manifest();
       },
       "运行包发布清单无效", false},
      {"release without data", [&](Runtime&, std::string&) { release(R"({"sha256":"x"})"); },
       "运行包发布校验值与客户端不匹配", false},
      {"release of another archive",
       [&](Runtime&, std::string&) {
         release(R"({"data":{"sha256":")" + std::string(64, 'b') + R"(","downloadUrl":)" +
                 ManagementStandIn::quote(service->origin() + kArchivePath) + "}}");
       },
       "运行包发布校验值与客户端不匹配", false},
      {"release lookup failing",
       [&](Runtime&, std::string&) {
         service->respond("GET", "/apim/release/qorvex-cli-runtime/0.8.8-py3.14.4.git.2be40438?platform=windows-x64",
                          StandInAnswer{500, "{}", {}});
       },
       "服务器请求失败：HTTP 500", false},
      {"plain http elsewhere",
       [&](Runtime& r, std::string&) {
         release(R"({"data":{"sha256":")" + r.digest() + R"(","downloadUrl":"http://example.com/runtime.zip"}})");
       },
       "运行包下载地址无效", false},
      {"download address with a user",
       [&](Runtime& r, std::string&) {
         release(R"({"data":{"sha256":")" + r.digest() + R"(","downloadUrl":"https://user@example.com/r.zip"}})");
       },
       "运行包下载地址无效", false},
      {"download not found",
       [&](Runtime&, std::string&) {
         service->respond("GET", kArchivePath, StandInAnswer{404, "gone", {}});
       },
       "运行环境下载失败：HTTP 404", true},
      {"download of other bytes",
       [&](Runtime&, std::string&) {
         service->respond("GET", kArchivePath, StandInAnswer{200, "not it", {}});
       },
       "运行包校验失败", true},
      {"files differing from the manifest",
       [&](Runtime& r, std::string& m) {
         r.listedDigests["Lib/os.py"] = std::string(64, 'c');
         m = r.manifest();
       },
       "运行环境文件校验失败", true, true},
      {"a listed file the archive lacks",
       [&](Runtime& r, std::string& m) {
         std::string manifest = r.manifest();
         r.files.erase("Lib/os.py");  // the archive loses it, the manifest keeps it
         publish(r);
         JsonValue parsed = Json::read(manifest);
         m = Json::write(parsed.with("archive", parsed["archive"].with("sha256", JsonValue::string(r.digest()))));
       },
       "运行环境文件校验失败", true, true},
  };
  for (const char* name : {"../escape.txt", "Lib\\escape.txt", "C:escape.txt", "/tmp/escape.txt"}) {
    cases.push_back({std::string("archive entry ") + name,
                     [&, name](Runtime& r, std::string& m) {
                       r.extraEntries.push_back(name);
                       publish(r);
                       m = r.manifest();
                     },
                     "Invalid archive path", true, true});
  }
  cases.push_back(
      {"malformed manifest", [](Runtime&, std::string& m) { m = "{\"files\": [1, }"; }, "数据格式无效", false});
  cases.push_back(
      {"truncated manifest", [](Runtime&, std::string& m) { m = m.substr(0, m.size() / 2); }, "数据格式无效", false});

  for (auto& test : cases) {
    SCOPED_TRACE(test.label);
    qorvex::runtime::testing::TempFolder folder;
    root = folder.path() / "runtime";
    fs::create_directories(root);
    writeFile(root / "keep.txt", "there before");
    service = std::make_unique<ManagementStandIn>();  // answers fixed by one case stay out of the next
    session = signedIn();
    Runtime runtime;
    publish(runtime);
    std::string manifest = runtime.manifest();
    test.setUp(runtime, manifest);
    service->clearRequests();

    Outcome outcome = prepare(make(manifest));

    EXPECT_EQ(outcome.failure, test.message);
    EXPECT_FALSE(outcome.python);
    EXPECT_EQ(downloads(), test.downloads ? 1u : 0u);
    std::set<std::string> left{"keep.txt"};
    if (test.message != "数据格式无效") left.insert("install.lock");  // taken after the manifest is read
    if (test.cached) left.insert(runtime.digest() + ".zip");
    EXPECT_EQ(entries(root), left);
    EXPECT_FALSE(fs::exists(folder.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
  }
}

TEST_F(McpRuntimeTest, AStopDuringTheDownloadLeavesNoPartialFiles) {
  Runtime runtime;
  std::string archive = runtime.archive();
  vesk::platform::testing::LoopbackServer slow(mcpruntime::testing::stallAfter(
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n" + archive.substr(0, 100)));
  service->setRelease(R"({"data":{"sha256":")" + runtime.digest() + R"(","downloadUrl":"http://127.0.0.1:)" +
                      std::to_string(slow.port()) + R"(/runtime.zip"}})");
  McpRuntime preparation = make(runtime.manifest());

  std::atomic<bool> downloading{false};
  vesk::core::InterruptHandle handle = vesk::core::InterruptHandle::unbound();
  std::string failure;
  bool interrupted = false;
  std::thread thread([&] {
    handle.adoptForCurrentThread();
    try {
      preparation.prepare([&](const std::string& phase) { downloading = downloading || phase == kDownload; });
    } catch (const vesk::core::InterruptionFailure&) {
      interrupted = true;
    } catch (const vesk::core::Failure& other) {
      failure = other.messageText();
    }
  });
  // Wait until the partial download holds the first bytes.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool partial = false;
  while (!partial && std::chrono::steady_clock::now() < deadline) {
    for (const auto& name : entries(root)) {
      if (name.rfind("download-", 0) == 0 && fs::file_size(root / name) == 100) partial = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(partial);
  EXPECT_TRUE(downloading);
  auto stopped = std::chrono::steady_clock::now();
  handle.interrupt();
  thread.join();

  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
  EXPECT_TRUE(interrupted) << failure;
  EXPECT_EQ(entries(root), std::set<std::string>{"install.lock"});
}

TEST_F(McpRuntimeTest, TheLocksSerializePreparationsAndAStopEndsTheWait) {
  Runtime runtime;
  publish(runtime);
  fs::create_directories(root);

  // Another process holds the install lock: the preparation waits for it.
  int holder = ::open((root / "install.lock").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  McpRuntime first = make(runtime.manifest());
  Outcome firstOutcome;
  std::thread firstThread([&] { firstOutcome = prepare(first); });
  // The lock file is opened only under the process-wide lock: once the first
  // preparation has it open, it holds that lock.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (openings(root / "install.lock") < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(openings(root / "install.lock"), 2);

  // A preparation of another folder in this process waits for the first one
  // (the process-wide lock) until it is cancelled.
  qorvex::runtime::testing::TempFolder other;
  McpRuntime second(lock, other.path() / "runtime", runtime.manifest(), {}, [this] { return session; });
  std::atomic<bool> cancel{false};
  Outcome secondOutcome;
  std::thread secondThread([&] { secondOutcome = prepare(second, [&] { return cancel.load(); }); });

  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(service->requests().empty());
  cancel = true;
  secondThread.join();
  EXPECT_EQ(secondOutcome.failure, "preparation cancelled");
  EXPECT_TRUE(secondOutcome.phases.empty());

  ::flock(holder, LOCK_UN);
  ::close(holder);
  firstThread.join();
  EXPECT_EQ(firstOutcome.failure, "");
  EXPECT_EQ(firstOutcome.phases, (std::vector<std::string>{kVerify, kDownload, kUnpack, kVerify}));
}

TEST_F(McpRuntimeTest, AnInterruptedThreadDoesNotStartAPreparation) {
  Runtime runtime;
  publish(runtime);
  vesk::core::interruption::set();
  EXPECT_THROW(make(runtime.manifest()).prepare({}), vesk::core::InterruptionFailure);
  EXPECT_FALSE(vesk::core::interruption::isSet());
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(McpRuntimeTest, TwoProcessesSharingTheFolderDownloadOnce) {
  Runtime runtime;
  publish(runtime);
  // Separate process-wide locks stand for two processes; the file lock alone
  // keeps them apart.
  PreparationLock otherProcess;
  McpRuntime a = make(runtime.manifest());
  McpRuntime b(otherProcess, root, runtime.manifest(), {}, [this] { return session; });
  Outcome outcomeA, outcomeB;
  std::thread threadA([&] { outcomeA = prepare(a); });
  std::thread threadB([&] { outcomeB = prepare(b); });
  threadA.join();
  threadB.join();

  EXPECT_EQ(outcomeA.failure, "");
  EXPECT_EQ(outcomeB.failure, "");
  EXPECT_EQ(outcomeA.python, outcomeB.python);
  EXPECT_EQ(downloads(), 1u);
}

TEST_F(McpRuntimeTest, ARedirectedDownloadIsFollowed) {
  Runtime runtime;
  publish(runtime);
  service->setRelease(R"({"data":{"sha256":")" + runtime.digest() + R"(","downloadUrl":)" +
                      ManagementStandIn::quote(service->origin() + "/latest") + "}}");
  service->respond("GET", "/latest", StandInAnswer{302, "", {{"Location", kArchivePath}}});

  Outcome outcome = prepare(make(runtime.manifest()));

  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(downloads(), 1u);
}

}  // namespace
}  // namespace qorvex::runtime
