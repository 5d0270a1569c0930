#include "qorvex/runtime/protect/data_protection.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "qorvex/runtime/platform/host_platform.hpp"

namespace qorvex::runtime {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 4> kDataMagic = {'Q', 'V', 'D', 'P'};
constexpr std::array<std::uint8_t, 4> kKeyMagic = {'Q', 'V', 'K', 'Y'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 5;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kKeyFileBytes = kKeyMagic.size() + 1 + kKeyBytes;

// The key, wiped when it goes out of scope.
struct Key {
  std::array<std::uint8_t, kKeyBytes> bytes{};
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

[[noreturn]] void unavailable(const std::string& detail) {
  throw ProtectionUnavailableFailure(std::string("data protection is unavailable"),
                                     std::make_shared<vesk::core::IoFailure>(detail));
}

[[noreturn]] void unreadable(const std::string& detail) {
  throw UnreadableProtectedDataFailure(std::string("protected data cannot be decrypted"),
                                       std::make_shared<vesk::core::IoFailure>(detail));
}

std::string systemError(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads the key file; false when there is none.
bool readKey(const fs::path& file, Key& key) {
  // Only a regular file is ever opened: opening a FIFO waits for a writer, and
  // opening a device may act on it. The path is inspected first; the open
  // cannot wait either (O_NONBLOCK, which reads of a regular file ignore), so
  // something swapped in between is refused by the second look below.
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    unavailable(systemError("cannot inspect", file));
  }
  if (!S_ISREG(status.st_mode)) unavailable("not a regular file: " + file.string());
  Descriptor in;
  in.fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in.fd < 0) {
    if (errno == ENOENT) return false;
    unavailable(systemError("cannot open", file));
  }
  if (::fstat(in.fd, &status) != 0) unavailable(systemError("cannot inspect", file));
  if (!S_ISREG(status.st_mode)) unavailable("not a regular file: " + file.string());
  if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    unavailable("key file is open to other users: " + file.string());
  }
  std::array<std::uint8_t, kKeyFileBytes + 1> content{};
  std::size_t filled = 0;
  while (filled < content.size()) {
    ssize_t count = ::read(in.fd, content.data() + filled, content.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      OPENSSL_cleanse(content.data(), content.size());
      unavailable(systemError("cannot read", file));
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bool valid = filled == kKeyFileBytes && std::equal(kKeyMagic.begin(), kKeyMagic.end(), content.begin()) &&
               content[kKeyMagic.size()] == kVersion;
  if (valid) std::memcpy(key.bytes.data(), content.data() + kKeyMagic.size() + 1, kKeyBytes);
  OPENSSL_cleanse(content.data(), content.size());
  if (!valid) unavailable("damaged key file: " + file.string());
  return true;
}

void syncFolder(const fs::path& folder) {
  Descriptor dir;
  dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
}

void randomBytes(std::uint8_t* out, std::size_t count) {
  if (!fillRandom(std::span<std::uint8_t>(out, count))) unavailable("the random source failed");
}

// Reads the key, making it first when there is none.
void loadOrCreateKey(const fs::path& file, Key& key) {
  if (readKey(file, key)) return;
  fs::path folder = file.parent_path();
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) unavailable("cannot create " + folder.string() + ": " + error.message());

  std::array<std::uint8_t, kKeyFileBytes> content{};
  std::copy(kKeyMagic.begin(), kKeyMagic.end(), content.begin());
  content[kKeyMagic.size()] = kVersion;
  randomBytes(content.data() + kKeyMagic.size() + 1, kKeyBytes);
  std::array<std::uint8_t, 8> suffix{};
  randomBytes(suffix.data(), suffix.size());
  std::string name = file.filename().string() + ".tmp-";
  for (auto byte : suffix) {
    static constexpr char kHex[] = "0123456789abcdef";
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  fs::path temporary = file.parent_path() / name;

  auto cleanup = [&] {
    OPENSSL_cleanse(content.data(), content.size());
    ::unlink(temporary.c_str());
  };
  {
    Descriptor out;
    out.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out.fd < 0) {
      OPENSSL_cleanse(content.data(), content.size());
      unavailable(systemError("cannot create", temporary));
    }
    // The mode is exact whatever the umask.
    std::size_t written = 0;
    bool ok = ::fchmod(out.fd, 0600) == 0;
    while (ok && written < content.size()) {
      ssize_t count = ::write(out.fd, content.data() + written, content.size() - written);
      if (count < 0 && errno == EINTR) continue;
      ok = count > 0;
      if (ok) written += static_cast<std::size_t>(count);
    }
    ok = ok && ::fsync(out.fd) == 0;
    if (!ok) {
      std::string detail = systemError("cannot write", temporary);
      cleanup();
      unavailable(detail);
    }
  }
  // Never replace a key made meanwhile by another process: data may already
  // be protected under it.
  int moved = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
    moved = ::link(temporary.c_str(), file.c_str());
    if (moved == 0) ::unlink(temporary.c_str());
  }
  if (moved != 0) {
    int reason = errno;
    cleanup();
    if (reason == EEXIST && readKey(file, key)) return;
    errno = reason;
    unavailable(systemError("cannot install", file));
  }
  syncFolder(folder.empty() ? fs::path(".") : folder);
  std::memcpy(key.bytes.data(), content.data() + kKeyMagic.size() + 1, kKeyBytes);
  OPENSSL_cleanse(content.data(), content.size());
}

struct CipherContext {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

FileKeyDataProtection::FileKeyDataProtection(fs::path keyFile) : keyFile_(std::move(keyFile)) {}

fs::path FileKeyDataProtection::defaultKeyFile() { return platform::stateFolder() / "protection.key"; }

Bytes FileKeyDataProtection::protect(std::span<const std::uint8_t> clear) const {
  Key key;
  loadOrCreateKey(keyFile_, key);
  Bytes out(kHeaderBytes + kNonceBytes + clear.size() + kTagBytes);
  std::copy(kDataMagic.begin(), kDataMagic.end(), out.begin());
  out[kDataMagic.size()] = kVersion;
  std::uint8_t* nonce = out.data() + kHeaderBytes;
  randomBytes(nonce, kNonceBytes);
  std::uint8_t* cipher = nonce + kNonceBytes;

  CipherContext c;
  int length = 0;
  bool ok = c.context && EVP_EncryptInit_ex(c.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.context, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_EncryptInit_ex(c.context, nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_EncryptUpdate(c.context, nullptr, &length, out.data(), kHeaderBytes) == 1;
  std::size_t done = 0;
  // Updates in pieces an int can count.
  while (ok && done < clear.size()) {
    int piece = static_cast<int>(std::min<std::size_t>(clear.size() - done, 1 << 30));
    ok = EVP_EncryptUpdate(c.context, cipher + done, &length, clear.data() + done, piece) == 1;
    done += static_cast<std::size_t>(length);
  }
  ok = ok && EVP_EncryptFinal_ex(c.context, cipher + done, &length) == 1 &&
       EVP_CIPHER_CTX_ctrl(c.context, EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + clear.size()) == 1;
  if (!ok) {
    ERR_clear_error();
    unavailable("encryption failed");
  }
  return out;
}

Bytes FileKeyDataProtection::unprotect(std::span<const std::uint8_t> data) const {
  if (data.size() < kHeaderBytes + kNonceBytes + kTagBytes ||
      !std::equal(kDataMagic.begin(), kDataMagic.end(), data.begin())) {
    unreadable("not protected data");
  }
  if (data[kDataMagic.size()] != kVersion)
    unreadable("unknown format version " + std::to_string(data[kDataMagic.size()]));
  Key key;
  if (!readKey(keyFile_, key)) unreadable("no key exists for this user");

  const std::uint8_t* nonce = data.data() + kHeaderBytes;
  const std::uint8_t* cipher = nonce + kNonceBytes;
  std::size_t cipherBytes = data.size() - kHeaderBytes - kNonceBytes - kTagBytes;
  std::array<std::uint8_t, kTagBytes> tag{};
  std::copy(cipher + cipherBytes, cipher + cipherBytes + kTagBytes, tag.begin());

  Bytes clear(cipherBytes);
  CipherContext c;
  int length = 0;
  bool ok = c.context && EVP_DecryptInit_ex(c.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.context, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(c.context, nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_DecryptUpdate(c.context, nullptr, &length, data.data(), kHeaderBytes) == 1;
  std::size_t done = 0;
  while (ok && done < cipherBytes) {
    int piece = static_cast<int>(std::min<std::size_t>(cipherBytes - done, 1 << 30));
    ok = EVP_DecryptUpdate(c.context, clear.data() + done, &length, cipher + done, piece) == 1;
    done += static_cast<std::size_t>(length);
  }
  if (!ok || EVP_CIPHER_CTX_ctrl(c.context, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1) {
    wipe(clear);
    ERR_clear_error();
    unavailable("decryption failed");
  }
  if (EVP_DecryptFinal_ex(c.context, clear.data() + done, &length) != 1) {
    // The tag did not match: damaged data or another key.
    wipe(clear);
    ERR_clear_error();
    unreadable("authentication failed");
  }
  return clear;
}

bool fillRandom(std::span<std::uint8_t> out) noexcept {
  // Not OpenSSL's generator: it keeps a generator per thread, freed only when
  // that thread ends before the process's OpenSSL clean-up.
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

void wipe(std::span<std::uint8_t> bytes) noexcept {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

void wipe(std::string& text) noexcept {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t n = std::uint32_t{bytes[i]} << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

Bytes base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::size_t end = text.size();
  std::size_t padding = 0;
  while (end > 0 && text[end - 1] == '=' && padding < 2) --end, ++padding;
  if (padding > 0 && (end + padding) % 4 != 0) {
    throw vesk::core::InvalidArgumentFailure(std::string("Base64 padding in the wrong place"));
  }
  Bytes out;
  out.reserve(end / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < end; ++i) {
    int v = value(text[i]);
    if (v < 0) {
      throw vesk::core::InvalidArgumentFailure("Illegal base64 character at index " + std::to_string(i));
    }
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  if (end % 4 == 1) throw vesk::core::InvalidArgumentFailure(std::string("Base64 text ends in a dangling character"));
  return out;
}

}  // namespace qorvex::runtime
