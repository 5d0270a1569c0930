#include "qorvex/runtime/identity/machine_identity.hpp"

#include <openssl/evp.h>

#include <array>

#include "qorvex/runtime/platform/host_platform.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

namespace {

std::string uuidText(const std::array<unsigned char, 16>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
  return out;
}

}  // namespace

MachineIdentity::MachineIdentity() : source_([] { return platform::machineIdentityText(); }) {}

MachineIdentity::MachineIdentity(Source source) : source_(std::move(source)) {
  if (!source_) throw vesk::core::NullPointerFailure(std::string("source"));
}

std::string MachineIdentity::canonicalUuid(std::string_view text) {
  auto refuse = [&] { throw vesk::core::InvalidArgumentFailure("Invalid UUID string: " + std::string(text)); };
  bool dashed = text.size() == 36;
  if (!dashed && text.size() != 32) refuse();
  std::string hex;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (dashed && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (c != '-') refuse();
      continue;
    }
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) refuse();
    hex += c;
  }
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string MachineIdentity::nameUuid(std::string_view name) {
  std::array<unsigned char, 16> digest{};
  unsigned int length = 0;
  if (EVP_Digest(name.data(), name.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 || length != 16) {
    throw vesk::core::IllegalStateFailure(std::string("MD5 is not available"));
  }
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x30);
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  return uuidText(digest);
}

std::string MachineIdentity::id() const {
  std::string guid = canonicalUuid(source_());
  if (guid == "00000000-0000-0000-0000-000000000000") {
    throw vesk::core::IllegalStateFailure(std::string("Windows 机器标识无效"));
  }
  return nameUuid("qorvex-cli:windows:" + guid);
}

}  // namespace qorvex::runtime
