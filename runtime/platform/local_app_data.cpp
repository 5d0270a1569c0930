/*
 * Picks the data folder by trying environment values in order and falling back to the account
 * database. The map and process-environment overloads only wrap their source in a lookup and pass
 * it to the first overload, which holds the order. Nothing here creates the folder or checks that
 * it exists.
 */
#include "runtime/platform/local_app_data.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vesk::platform {

namespace {

std::optional<std::filesystem::path> absoluteValue(const EnvironmentLookup& lookup, std::string_view name) {
  std::optional<std::string> value = lookup(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> accountHome() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fallback size.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A missing account entry still returns 0, so found must be tested too.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr) return std::nullopt;
  // pw_dir points into buffer, so the path copies it before buffer is destroyed.
  std::filesystem::path home(found->pw_dir);
  if (!home.is_absolute()) return std::nullopt;
  return home;
}

}  // namespace

std::optional<std::filesystem::path> localAppDataDirectory(const EnvironmentLookup& lookup) {
  if (auto local = absoluteValue(lookup, "LOCALAPPDATA")) return local;
  if (auto data = absoluteValue(lookup, "XDG_DATA_HOME")) return data;
  std::optional<std::filesystem::path> home = absoluteValue(lookup, "HOME");
  // A relative HOME such as "me" also lands here.
  if (!home) home = accountHome();
  if (!home) return std::nullopt;
  // HOME=/home/a gives /home/a/.local/share.
  return *home / ".local" / "share";
}

std::optional<std::filesystem::path> localAppDataDirectory(const std::map<std::string, std::string>& environment) {
  return localAppDataDirectory([&environment](std::string_view name) -> std::optional<std::string> {
    auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

std::optional<std::filesystem::path> localAppDataDirectory() {
  return localAppDataDirectory([](std::string_view name) -> std::optional<std::string> {
    // A string_view need not end in a null, which getenv requires.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace vesk::platform
