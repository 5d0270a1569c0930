#pragma once
// Small helpers shared by the native layer's tests: a temporary folder, an
// environment variable set for one test, a child process with pipes, and
// doubles of the platform interfaces.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qorvex/runtime/native/platform_interfaces.hpp"
#include "qorvex/runtime/testing/temp_folder.hpp"

extern char** environ;

namespace qorvex::runtime::testing {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A child process with its standard input and output on pipes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Child() {
    closeInput();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      wait();
    }
    if (stdout_ >= 0) ::close(stdout_);
  }

  bool started() const { return pid_ > 0; }

  void send(const std::string& text) { [[maybe_unused]] auto n = ::write(stdin_, text.data(), text.size()); }
  void closeInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  // The next line of output, or none when the child ended or `limit` passed.
  std::optional<std::string> line(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string text = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return text;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd wait{stdout_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
      char bytes[512];
      ssize_t got = ::read(stdout_, bytes, sizeof bytes);
      if (got <= 0) return std::nullopt;
      buffer_.append(bytes, static_cast<std::size_t>(got));
    }
  }

  // The rest of the output up to the child's end.
  std::string rest() {
    std::string all = buffer_;
    buffer_.clear();
    char bytes[512];
    ssize_t got;
    while ((got = ::read(stdout_, bytes, sizeof bytes)) > 0) all.append(bytes, static_cast<std::size_t>(got));
    return all;
  }

  // The exit status once the child has ended.
  int wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

// Records the addresses it is asked to open and answers a chosen code; an
// optional action plays the browser.
class RecordingOpener final : public ShellOpener {
 public:
  int open(const std::string& address) override {
    std::function<void(const std::string&)> action;
    {
      std::lock_guard lock(mutex_);
      opened_.push_back(address);
      action = onOpen;
    }
    if (action) action(address);
    return code;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  int code = 0;
  std::function<void(const std::string&)> onOpen;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

class RecordingClipboard final : public ClipboardAccess {
 public:
  Outcome putText(const std::string& text) override {
    if (outcome == Outcome::Stored) content = text;
    return outcome;
  }
  Outcome outcome = Outcome::Stored;
  std::optional<std::string> content;
};

class FixedAccount final : public UserAccount {
 public:
  explicit FixedAccount(std::string id) : id_(std::move(id)) {}
  std::string currentUserId() override { return id_; }

 private:
  std::string id_;
};

}  // namespace qorvex::runtime::testing
