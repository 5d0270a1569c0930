#pragma once
// The host facts the client's services read from the system: where its local
// state lives, the computer's name, the machine's identity and the operating
// system's name. The client was shaped for Windows; on Linux each fact comes
// from the closest system source, decided here once:
//
//   local application-data folder  LOCALAPPDATA when set, else $XDG_DATA_HOME
//                                  (when absolute), else ~/.local/share
//   computer name                  COMPUTERNAME when set, else the host name,
//                                  else "Windows PC"
//   machine identity               /etc/machine-id, else /var/lib/dbus/machine-id
//   operating system               PRETTY_NAME of /etc/os-release, else of
//                                  /usr/lib/os-release, else the kernel's name

#include <filesystem>
#include <string>
#include <vector>

namespace qorvex::runtime::platform {

// The user's local application-data folder (see above). Fails with an
// input/output failure when neither a variable nor a home folder is known.
std::filesystem::path localApplicationDataFolder();

// The client's local state folder: "qorvex-cli" in the local application-data folder.
std::filesystem::path stateFolder();

// The computer's name (see above).
std::string computerName();

// The machine identity's text as stored, surrounding white space removed, from
// the first of `candidates` that exists. A file that exists but cannot be read
// fails with an input/output failure; so does the absence of every candidate.
std::string machineIdentityText(const std::vector<std::filesystem::path>& candidates);
// From the system's files (see above).
std::string machineIdentityText();

// The PRETTY_NAME of the first of `candidates` that exists and names one
// (shell-style quoting undone), else the kernel's name from uname.
std::string operatingSystemName(const std::vector<std::filesystem::path>& candidates);
std::string operatingSystemName();

}  // namespace qorvex::runtime::platform
