#include <date/tz.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/core/execution/context.hpp"

namespace vesk::core::execution {
namespace {

namespace fs = std::filesystem;

class RecordingWriter final : public TextWriter {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override {}
  std::string text_;
};

TEST(ExecutionContext, AFreshBuilderBuildsTheDefaults) {
  ExecutionContext::Builder builder;
  auto context = builder.build();
  EXPECT_TRUE(context->environment().empty());
  EXPECT_TRUE(context->arguments().empty());
  EXPECT_EQ(context->applicationPackage(), "");
  EXPECT_FALSE(context->applicationDirectory());
  EXPECT_FALSE(context->cancellation()());
  EXPECT_EQ(context->exitCode()->load(), 0);
  EXPECT_FALSE(context->timeZoneSetting()->get());
  EXPECT_EQ(context->timeZone(), ExecutionTimeZone::systemDefault());
  if (!std::getenv("TZ")) {
    EXPECT_EQ(context->timeZone().id(), date::current_zone()->name());
  }
  EXPECT_EQ(context->updates(), nullptr);
  EXPECT_FALSE(context->logDebug());
  EXPECT_EQ(context->platform(), SystemPlatform::unavailable());
  EXPECT_EQ(context->jarBindingRuntime(), JarBindingRuntime::unavailable());
  EXPECT_EQ(context->workingDirectory(), fs::current_path());
  EXPECT_TRUE(context->workingDirectory().is_absolute());

  std::uint8_t buffer[4];
  EXPECT_EQ(context->input()->read(buffer), -1);
  EXPECT_EQ(context->input()->read(std::span<std::uint8_t>()), 0);
  for (const auto& writer : {context->output(), context->error(), context->expectedOutput()}) {
    ASSERT_TRUE(writer);
    writer->write("discarded");
    writer->flush();
  }
  EXPECT_NE(context->output(), context->error());

  // Each builder has streams and holders of its own.
  auto other = ExecutionContext::Builder().build();
  EXPECT_NE(other->output(), context->output());
  EXPECT_NE(other->input(), context->input());
  EXPECT_NE(other->exitCode(), context->exitCode());
  EXPECT_NE(other->timeZoneSetting(), context->timeZoneSetting());
}

TEST(ExecutionContext, MissingComponentsAreRefusedInTheirOrder) {
  using Builder = ExecutionContext::Builder;
  struct Case {
    std::function<void(Builder&)> clear;
    std::string message;
  };
  const Case cases[] = {
      {[](Builder& b) { b.input(nullptr).output(nullptr); }, "input"},
      {[](Builder& b) { b.error(nullptr).output(nullptr); }, "error"},
      {[](Builder& b) { b.output(nullptr).expectedOutput(nullptr); }, "output"},
      {[](Builder& b) { b.expectedOutput(nullptr).cancellation(nullptr); }, "expectedOutput"},
      {[](Builder& b) { b.cancellation(nullptr).jarBindingRuntime(nullptr); }, "cancellation"},
      {[](Builder& b) { b.jarBindingRuntime(nullptr).platform(nullptr); }, "jarBindingRuntime"},
      {[](Builder& b) { b.platform(nullptr); }, "platform"},
  };
  for (const auto& c : cases) {
    Builder builder;
    c.clear(builder);
    FailurePtr failure = failureOf([&] { builder.build(); });
    ASSERT_TRUE(dynamic_cast<const NullPointerFailure*>(failure.get())) << c.message;
    EXPECT_EQ(failure->messageText(), c.message);
  }
}

TEST(ExecutionContext, TheBuilderStoresWhatItIsGiven) {
  auto output = std::make_shared<RecordingWriter>();
  std::map<std::string, std::string> environment{{"LOCALAPPDATA", "/home/u/.local/share"}};
  std::vector<std::string> arguments{"--autostart"};
  bool cancelled = false;
  ExecutionContext::Builder builder;
  builder.output(output)
      .environment(environment)
      .arguments(arguments)
      .applicationPackage("qorvex.cli")
      .cancellation([&] { return cancelled; });
  // Later changes to the caller's map and list do not reach the context.
  environment["OTHER"] = "x";
  arguments.push_back("extra");
  auto context = builder.build();
  EXPECT_EQ(context->environment(), (std::map<std::string, std::string>{{"LOCALAPPDATA", "/home/u/.local/share"}}));
  EXPECT_EQ(context->arguments(), std::vector<std::string>{"--autostart"});
  EXPECT_EQ(context->applicationPackage(), "qorvex.cli");
  EXPECT_EQ(context->output(), output);
  cancelled = true;
  EXPECT_TRUE(context->cancellation()());
}

TEST(ExecutionContext, ContextsOfOneBuilderShareTheirHolders) {
  ExecutionContext::Builder builder;
  auto first = builder.build();
  auto second = builder.build();
  EXPECT_NE(first, second);
  EXPECT_EQ(first->exitCode(), second->exitCode());
  EXPECT_EQ(first->timeZoneSetting(), second->timeZoneSetting());

  first->exitCode()->store(3);
  EXPECT_EQ(second->exitCode()->load(), 3);

  // A stored zone is answered instead of the system default, by every context.
  const date::time_zone* shanghai = date::locate_zone("Asia/Shanghai");
  first->timeZoneSetting()->set(ExecutionTimeZone::region("Asia/Shanghai", shanghai));
  EXPECT_EQ(second->timeZone().id(), "Asia/Shanghai");
  EXPECT_EQ(second->timeZone().zone(), shanghai);
  second->timeZoneSetting()->set(ExecutionTimeZone::fixedOffset(std::chrono::hours(8)));
  EXPECT_EQ(first->timeZone().id(), "+08:00");
  EXPECT_FALSE(first->timeZone().isRegion());
}

TEST(ExecutionTimeZone, TheSystemDefaultHonoursTZ) {
  const char* saved = std::getenv("TZ");
  std::string savedText = saved ? saved : "";
  struct Case {
    const char* tz;
    std::string expected;  // empty: the system's zone
  };
  const Case cases[] = {
      {"Asia/Shanghai", "Asia/Shanghai"},
      {":America/New_York", "America/New_York"},
      {"CST-8", ""},  // a POSIX rule, not a zone of the database
      {"", ""},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    std::string expected = c.expected.empty() ? std::string(date::current_zone()->name()) : c.expected;
    EXPECT_EQ(ExecutionTimeZone::systemDefault().id(), expected) << c.tz;
    EXPECT_EQ(ExecutionContext::Builder().build()->timeZone().id(), expected) << c.tz;
  }
  if (saved) {
    setenv("TZ", savedText.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

TEST(ExecutionTimeZone, OffsetsAreNamedTheHostWay) {
  struct Case {
    std::chrono::seconds offset;
    std::string id;
  };
  const Case cases[] = {
      {std::chrono::seconds(0), "Z"},
      {std::chrono::hours(8), "+08:00"},
      {-std::chrono::minutes(3 * 60 + 30), "-03:30"},
      {std::chrono::seconds(5 * 3600 + 45 * 60 + 15), "+05:45:15"},
      {std::chrono::hours(18), "+18:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExecutionTimeZone::fixedOffset(c.offset).id(), c.id);
  EXPECT_THROW(ExecutionTimeZone::fixedOffset(std::chrono::hours(18) + std::chrono::seconds(1)),
               InvalidArgumentFailure);
  EXPECT_THROW(ExecutionTimeZone::region("Nowhere", nullptr), NullPointerFailure);
  // A link keeps the name it was asked for.
  EXPECT_EQ(ExecutionTimeZone::region("Asia/Calcutta", date::locate_zone("Asia/Calcutta")).id(), "Asia/Calcutta");
}

TEST(ExecutionContext, DirectoriesAreAbsoluteAndSimplified) {
  struct Case {
    std::string path;
    std::string base;
    std::string expected;
  };
  const Case cases[] = {
      {"a/./b/../c", "/work", "/work/a/c"},
      {"a/b/", "/work", "/work/a/b"},
      {"a/b/.", "/work", "/work/a/b"},
      {"", "/work", "/work"},
      {".", "/work/", "/work"},
      {"..", "/work", "/"},
      {"/../x", "/work", "/x"},
      {"/x//y///z/", "/work", "/x/y/z"},
      {"//x", "/work", "/x"},
      {"/", "/work", "/"},
      {"../../..", "/a", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(absoluteNormalPath(c.path, c.base).string(), c.expected) << c.path << " on " << c.base;
  }

  ExecutionContext::Builder builder;
  builder.applicationDirectory("bin/./tools/../app/");
  auto context = builder.build();
  ASSERT_TRUE(context->applicationDirectory());
  EXPECT_EQ(*context->applicationDirectory(), fs::current_path() / "bin" / "app");
  builder.applicationDirectory("/opt/qorvex/./bin/");
  EXPECT_EQ(builder.build()->applicationDirectory()->string(), "/opt/qorvex/bin");
}

// Runs `body` with the current directory removed, then restores the directory
// and $PWD.
template <class Body>
void withRemovedCurrentDirectory(const char* pwd, Body body) {
  fs::path saved = fs::current_path();
  const char* savedPwd = std::getenv("PWD");
  std::string savedPwdText = savedPwd ? savedPwd : "";
  fs::path doomed = fs::temp_directory_path() / ("vesk-context-" + std::to_string(getpid()));
  fs::create_directory(doomed);
  ASSERT_EQ(chdir(doomed.c_str()), 0);
  fs::remove(doomed);
  if (pwd) {
    setenv("PWD", pwd, 1);
  } else {
    unsetenv("PWD");
  }
  body();
  EXPECT_EQ(chdir(saved.c_str()), 0);
  if (savedPwd) {
    setenv("PWD", savedPwdText.c_str(), 1);
  } else {
    unsetenv("PWD");
  }
}

TEST(ExecutionContext, ARemovedCurrentDirectoryFallsBackInsteadOfFailing) {
  struct Case {
    const char* pwd;
    std::string expected;
  };
  const Case cases[] = {
      {"/srv/app/./bin/", "/srv/app/bin"},
      {"relative/dir", "/"},
      {nullptr, "/"},
  };
  for (const auto& c : cases) {
    withRemovedCurrentDirectory(c.pwd, [&] {
      std::error_code error;
      (void)fs::current_path(error);
      ASSERT_TRUE(error) << "the directory should be gone";
      std::shared_ptr<const ExecutionContext> context;
      ExecutionContext::Builder builder;
      EXPECT_NO_THROW(builder.applicationDirectory("lib"));
      EXPECT_NO_THROW(context = builder.build());
      ASSERT_TRUE(context);
      EXPECT_EQ(context->workingDirectory().string(), c.expected);
      EXPECT_EQ(context->applicationDirectory()->string(), (fs::path(c.expected) / "lib").string());
    });
  }
}

}  // namespace
}  // namespace vesk::core::execution
