#include "qorvex/runtime/platform/host_platform.hpp"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/core/base/failure.hpp"
#include "runtime/platform/local_app_data.hpp"

namespace qorvex::runtime::platform {

namespace fs = std::filesystem;
using vesk::core::IoFailure;

namespace {

std::string trimmed(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r\n\v\f");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(begin, end - begin + 1);
}

// Undoes the shell-style quoting os-release values may use: double quotes
// (with backslash escapes of $ " \ `), single quotes, and bare backslashes.
std::string unquoted(std::string_view value) {
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (quote == '\'') {
      if (c == '\'')
        quote = 0;
      else
        out += c;
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < value.size() && std::strchr("$\"\\`", value[i + 1])) {
        out += value[++i];
      } else {
        out += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '\\' && i + 1 < value.size()) {
      out += value[++i];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

fs::path localApplicationDataFolder() {
  // The one rule of the platform layer, shared with the launcher's log folder.
  if (auto folder = vesk::platform::localAppDataDirectory()) return *folder;
  throw IoFailure(std::string("the user's home folder is unknown"));
}

fs::path stateFolder() { return localApplicationDataFolder() / "qorvex-cli"; }

std::string computerName() {
  // Set but empty is still set, as the variable's own value.
  if (const char* name = std::getenv("COMPUTERNAME")) return name;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return host;
  return "Windows PC";
}

std::string machineIdentityText(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (!fs::exists(candidate, error)) continue;
    std::ifstream in(candidate, std::ios::binary);
    std::stringstream content;
    if (in) content << in.rdbuf();
    if (!in || in.bad()) throw IoFailure("cannot read the machine identity from " + candidate.string());
    return trimmed(content.str());
  }
  throw IoFailure(std::string("the machine identity is not available"));
}

std::string machineIdentityText() {
  return machineIdentityText({fs::path("/etc/machine-id"), fs::path("/var/lib/dbus/machine-id")});
}

std::string operatingSystemName(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    std::ifstream in(candidate);
    if (!in) continue;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string name = trimmed(unquoted(trimmed(line.substr(12))));
      if (!name.empty()) return name;
    }
  }
  utsname system{};
  if (::uname(&system) == 0 && system.sysname[0] != '\0') return system.sysname;
  throw IoFailure(std::string("the operating system's name is not available"));
}

std::string operatingSystemName() {
  return operatingSystemName({fs::path("/etc/os-release"), fs::path("/usr/lib/os-release")});
}

}  // namespace qorvex::runtime::platform
