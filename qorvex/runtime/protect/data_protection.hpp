#pragma once
// Protection of secrets the client keeps at rest (the sign-in session, the
// local tool server's access key), for the current user only.
//
// The Linux form: AES-256-GCM under a per-user key of 32 random bytes held in a
// key file that only the user can read (mode 0600, owned by the user; a key
// file that others could read is refused, and a key path that is not a
// regular file, such as a FIFO, is refused without being opened, so the
// failure comes at once). The key file is made on the first
// protect: written to a temporary file created exclusively with mode 0600,
// synced, then renamed into place without replacing a key another process made
// meanwhile. The clear text is never written anywhere.
//
// Protected data: "QVDP", a format version byte (1), a 12-byte nonce, the cipher
// text and the 16-byte tag; the first five bytes are authenticated too.
//
// Two failures that callers must tell apart:
//   ProtectionUnavailableFailure   the key cannot be read or made, or the crypto
//                                  library failed: nothing is known about the data
//   UnreadableProtectedDataFailure the data can never be read with this user's
//                                  key: damaged, of another format or version,
//                                  protected under another key, or no key exists

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

VESK_FAILURE_KIND(ProtectionUnavailableFailure, vesk::core::IllegalStateFailure,
                  "qorvex.runtime.DataProtection$Unavailable");
VESK_FAILURE_KIND(UnreadableProtectedDataFailure, vesk::core::IllegalStateFailure,
                  "qorvex.runtime.DataProtection$Unreadable");

using Bytes = std::vector<std::uint8_t>;

class DataProtection {
 public:
  virtual ~DataProtection() = default;
  virtual Bytes protect(std::span<const std::uint8_t> clear) const = 0;
  virtual Bytes unprotect(std::span<const std::uint8_t> protectedData) const = 0;
};

class FileKeyDataProtection final : public DataProtection {
 public:
  explicit FileKeyDataProtection(std::filesystem::path keyFile);

  // "protection.key" in the client's local state folder.
  static std::filesystem::path defaultKeyFile();

  const std::filesystem::path& keyFile() const noexcept { return keyFile_; }

  Bytes protect(std::span<const std::uint8_t> clear) const override;
  Bytes unprotect(std::span<const std::uint8_t> protectedData) const override;

 private:
  std::filesystem::path keyFile_;
};

// Fills `out` from the system's random source (the kernel's generator, read
// straight, so that no thread keeps generator state of its own); false when
// the source fails.
bool fillRandom(std::span<std::uint8_t> out) noexcept;

// Overwrites the bytes with zeros in a way the compiler keeps.
void wipe(std::span<std::uint8_t> bytes) noexcept;
void wipe(std::string& text) noexcept;

// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64Encode(std::span<const std::uint8_t> bytes);
// Refuses characters outside the alphabet, padding anywhere but at the end, and
// a dangling last character, with an invalid-argument failure; the padding
// itself may be left out.
Bytes base64Decode(std::string_view text);

}  // namespace qorvex::runtime
