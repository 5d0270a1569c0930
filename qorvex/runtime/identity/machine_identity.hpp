#pragma once
// The installation id: the text form of the name-based UUID (version 3, MD5,
// no namespace) of "qorvex-cli:windows:" followed by the machine identity in
// canonical lower-case 8-4-4-4-12 form. The machine identity is read afresh at
// every use (on Linux from /etc/machine-id, which has no dashes), so the id is
// the same for every user and every copy of the client on one computer.

#include <functional>
#include <string>
#include <string_view>

namespace qorvex::runtime {

class MachineIdentity {
 public:
  using Source = std::function<std::string()>;

  // Reads the system's machine identity.
  MachineIdentity();
  // Reads the machine identity from `source` (a missing source fails with a
  // null-pointer failure "source").
  explicit MachineIdentity(Source source);

  // Fails with "Windows 机器标识无效" for the all-zero identity, with the
  // source's failure when it cannot be read, and with an invalid-argument
  // failure when it is not a UUID.
  std::string id() const;

  // A UUID written as 32 hexadecimal digits, with or without the dashes of the
  // 8-4-4-4-12 form, in any letter case, as canonical lower-case 8-4-4-4-12 text.
  static std::string canonicalUuid(std::string_view text);
  // The version-3 name-based UUID of the bytes of `name`, as canonical text.
  static std::string nameUuid(std::string_view name);

 private:
  Source source_;
};

}  // namespace qorvex::runtime
