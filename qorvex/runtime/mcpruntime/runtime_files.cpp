#include "qorvex/runtime/mcpruntime/runtime_files.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::mcpruntime {

using vesk::core::IoFailure;

namespace {

[[noreturn]] void fileFailure(const std::filesystem::path& path, int code) {
  throw IoFailure(path.string() + ": " + std::strerror(code));
}

// The algorithm is fetched once; a fetch per digest costs more than hashing a
// small file.
const EVP_MD* sha256Algorithm() {
  static const EVP_MD* algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (!algorithm) throw IoFailure(std::string("SHA-256 is not available"));
  return algorithm;
}

struct DigestContext {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  DigestContext() {
    if (!context || EVP_DigestInit_ex(context, sha256Algorithm(), nullptr) != 1) {
      throw IoFailure(std::string("SHA-256 cannot be started"));
    }
  }
  ~DigestContext() { EVP_MD_CTX_free(context); }
  DigestContext(const DigestContext&) = delete;
  DigestContext& operator=(const DigestContext&) = delete;

  void update(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context, data, size) != 1) throw IoFailure(std::string("SHA-256 failed"));
  }
  std::string hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) throw IoFailure(std::string("SHA-256 failed"));
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
      text += digits[digest[i] >> 4];
      text += digits[digest[i] & 0xF];
    }
    return text;
  }
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  DigestContext digest;
  digest.update(bytes.data(), bytes.size());
  return digest.hex();
}

std::string sha256File(const std::filesystem::path& path, const StopCheck& stop) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) fileFailure(path, errno);
  DigestContext digest;
  auto buffer = std::make_unique<unsigned char[]>(kBlockBytes);
  for (;;) {
    ssize_t count = ::read(file.get(), buffer.get(), kBlockBytes);
    if (count < 0) {
      if (errno == EINTR) continue;
      fileFailure(path, errno);
    }
    stop.check();
    if (count == 0) break;
    digest.update(buffer.get(), static_cast<std::size_t>(count));
  }
  return digest.hex();
}

bool isLowerHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& folder, std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::nullopt;
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    if (segment == "..") {
      if (segments.empty()) return std::nullopt;
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  if (segments.empty()) return std::nullopt;
  std::filesystem::path result = folder;
  for (auto segment : segments) result /= std::filesystem::path(std::string(segment));
  return result;
}

bool validRuntime(const std::filesystem::path& folder, const JsonValue& files, const StopCheck& stop) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  if (files.members().empty()) return false;
  for (const auto& [name, digest] : files.members()) {
    stop.check();
    auto path = resolveInside(folder, name);
    if (!path) return false;
    if (!std::filesystem::is_regular_file(*path, error)) return false;
    if (sha256File(*path, stop) != digest.text()) return false;
  }
  return true;
}

void removeTree(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) throw IoFailure(path.string() + ": " + error.message());
}

void makeExecutable(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return;
    fileFailure(path, errno);
  }
  if (!S_ISREG(status.st_mode) || (status.st_mode & S_IXUSR) != 0) return;
  mode_t mode = status.st_mode & 07777;
  mode |= (mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2;
  if (::chmod(path.c_str(), mode) != 0) fileFailure(path, errno);
}

}  // namespace qorvex::runtime::mcpruntime
