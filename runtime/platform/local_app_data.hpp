#pragma once
// The user's local application-data folder, where the client keeps its state
// and its logs. On Windows it is LOCALAPPDATA; on Linux the same variable is
// honoured when it is set, else the XDG data folder stands in for it.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform {

// Answers the value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The first of these that is an absolute path: LOCALAPPDATA; XDG_DATA_HOME;
// ".local/share" under HOME; ".local/share" under the home folder of the
// account that runs the process. An empty or relative value counts as unset,
// so that state never lands relative to whatever the current directory is.
// Absent only when no home folder is known at all.
std::optional<std::filesystem::path> localAppDataDirectory(const EnvironmentLookup& lookup);

// The same over an environment map (exact-name lookups).
std::optional<std::filesystem::path> localAppDataDirectory(const std::map<std::string, std::string>& environment);

// The same over the process environment.
std::optional<std::filesystem::path> localAppDataDirectory();

}  // namespace vesk::platform
