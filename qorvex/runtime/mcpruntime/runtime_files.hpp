#pragma once
// The file work of a runtime preparation: digests of files, the check of a
// runtime folder against the manifest's list, names inside a folder, removal
// of a tree, and the execute bit of the runtime's interpreter.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qorvex/runtime/mcpruntime/stop_check.hpp"
#include "qorvex/runtime/service/json.hpp"

namespace qorvex::runtime::mcpruntime {

// The size of every read of a file that is hashed or unpacked.
inline constexpr std::size_t kBlockBytes = 65536;

// SHA-256 of bytes, in 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// SHA-256 of a file's content in 64 lower-case hexadecimal digits, read in
// blocks of kBlockBytes with a stop check after each read. Fails with an
// input/output failure naming the file when it cannot be opened or read.
std::string sha256File(const std::filesystem::path& path, const StopCheck& stop);

// Whether `text` is 64 lower-case hexadecimal digits.
bool isLowerHexDigest(std::string_view text);

// `name`, a relative name with "/" as separator, resolved against `folder`
// with its "." and ".." segments dropped; none when the result is not strictly
// inside the folder (an absolute name, one that climbs out, or one that names
// the folder itself).
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& folder, std::string_view name);

// Whether `folder` is a directory holding every file that `files` lists (a
// JSON object: relative name -> SHA-256 in lower-case hexadecimal) with that
// content. False as well when `files` has no members. Files present in the
// folder but not listed are ignored. Stops at the first file that differs.
bool validRuntime(const std::filesystem::path& folder, const JsonValue& files, const StopCheck& stop);

// Deletes `path` and everything below it; nothing when it does not exist.
// Symbolic links are removed, never followed.
void removeTree(const std::filesystem::path& path);

// Adds the execute bits that match the read bits of `path` when it is a
// regular file that its owner cannot execute yet; nothing when it is missing.
void makeExecutable(const std::filesystem::path& path);

}  // namespace qorvex::runtime::mcpruntime
