#pragma once
// Calls something that opens a path where a FIFO stands, without letting the
// test hang when the call opens it: opening a FIFO waits for its other end.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

namespace qorvex::runtime::testing {

struct FifoOutcome {
  // The call was found waiting on the FIFO and had to be released.
  bool waited = false;
  // What the call answered.
  std::string outcome;
};

// Runs `call` on a thread of its own while standing by `fifo`: a call that
// opens it for reading is released at once by a writer (so `waited` is
// exact); one that opens it for writing is released by a reader after two
// seconds without an answer.
inline FifoOutcome runBesideFifo(const std::filesystem::path& fifo, const std::function<std::string()>& call) {
  auto answer = std::async(std::launch::async, call);
  FifoOutcome result;
  int reader = -1;
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
      result.waited = true;
      ::close(writer);
    }
    if (reader < 0 && std::chrono::steady_clock::now() > patience) {
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (reader >= 0) result.waited = true;
    }
  }
  if (reader >= 0) ::close(reader);
  result.outcome = answer.get();
  return result;
}

}  // namespace qorvex::runtime::testing
