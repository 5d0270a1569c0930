/*
 * Encodes an artifact and puts the bytes at the target path through a sibling temporary file:
 * write, sync, close, rename. Any failure after the open removes the temporary before it is thrown
 * as an I/O failure.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::compiler::assembly {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, std::string_view what, int error) {
  throw core::IoFailure("cannot " + std::string(what) + " program artifact " + path.string() + ": " +
                        std::strerror(error));
}

}  // namespace

void writeArtifactFile(const core::encoding::ProgramArtifact& artifact, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = artifact.encode();
  // The temporary sits next to the target so that the rename stays within one
  // file system and is atomic; the process id keeps parallel builds apart.
  std::filesystem::path temporary = path;
  temporary += ".tmp." + std::to_string(::getpid());

  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(path, "create", errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      // A signal interrupted the call before any byte was written, so the same range is tried
      // again.
      if (errno == EINTR) continue;
      // Saved first, because close and unlink may overwrite errno.
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      fail(path, "write", error);
    }
    // A write may take fewer bytes than asked: after 10 of 25, the next call starts at offset 10
    // with 15 left.
    written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename makes it visible under the final name.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    fail(path, "write", error);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(path, "write", error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(path, "replace", error);
  }
}

}  // namespace vesk::compiler::assembly
