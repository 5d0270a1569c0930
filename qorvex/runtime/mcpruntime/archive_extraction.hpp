#pragma once
// Unpacking of the runtime archive, a zip archive whose entry names are UTF-8.
//
// Entries are unpacked in archive order into regular files below the target
// folder; parent folders are made on demand, so folder entries (names ending
// in "/") are skipped and empty folders are not reproduced. Each entry is
// copied in reads of at most 64 KiB, with a stop check before each write.
//
// Refusals (input/output failures):
//   "Invalid archive path"   a name holding "\" or ":", an absolute name, or
//                            one whose "." and ".." segments lead out of the
//                            folder (or onto the folder itself)
//   "Archive too large"      more than the limit (2 GiB) unpacked in total; an
//                            archive whose entries declare more than that is
//                            refused before anything is written
// A damaged archive (truncated, a bad checksum) fails with the zip reader's
// text. Whatever was unpacked before a failure stays in the folder: the caller
// unpacks into a staging folder that it removes.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "qorvex/runtime/mcpruntime/stop_check.hpp"

namespace qorvex::runtime::mcpruntime {

inline constexpr std::uint64_t kMaximumUnpackedBytes = std::uint64_t{2147483648};

// The archive in a file.
void extractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder, const StopCheck& stop,
                    std::uint64_t limit = kMaximumUnpackedBytes);

// The archive in memory (a packaged one); `bytes` must live until the call returns.
void extractArchive(std::string_view bytes, const std::filesystem::path& folder, const StopCheck& stop,
                    std::uint64_t limit = kMaximumUnpackedBytes);

}  // namespace qorvex::runtime::mcpruntime
