/*
 * Unpacks a zip archive, from a file or from memory, into a folder. Both forms of extractArchive
 * only open the archive and hand it to unpack(), which first adds up the declared sizes and then
 * copies entry by entry. The limit is applied twice: to what the entries declare and to the bytes
 * really read. Handles and descriptors are owned by small types, so a throw at any step releases
 * them, while files already written stay.
 */
#include "qorvex/runtime/mcpruntime/archive_extraction.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "qorvex/runtime/mcpruntime/runtime_files.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::mcpruntime {

using vesk::core::IoFailure;

namespace {

[[noreturn]] void invalidPath() { throw IoFailure(std::string("Invalid archive path")); }
[[noreturn]] void tooLarge() { throw IoFailure(std::string("Archive too large")); }

std::string errorText(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text ? std::string(text) : std::string("zip archive unreadable");
}

// zip_discard() closes without writing anything back, which suits an archive opened only for
// reading.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Owns the descriptor of one output file. On success close() is called and reports errors; the
// destructor closes quietly when an exception cuts the copying short.
class Target {
 public:
  explicit Target(const std::filesystem::path& path) : path_(path) {
    // O_NOFOLLOW refuses a symbolic link standing at the file's own name. O_TRUNC means that of
    // two entries with the same name the later content remains.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) fail(errno);
  }
  ~Target() {
    if (fd_ >= 0) ::close(fd_);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  void write(const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t written = ::write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      // write() may take fewer bytes than asked, so the rest is offered again.
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  void close() {
    int fd = fd_;
    // Cleared before closing, so that the destructor does not close the same number again when
    // fail() throws.
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
  }

 private:
  [[noreturn]] void fail(int code) const { throw IoFailure(path_.string() + ": " + std::strerror(code)); }
  std::filesystem::path path_;
  int fd_ = -1;
};

bool isFolderEntry(std::string_view name) { return !name.empty() && name.back() == '/'; }

// What the entries say they unpack to, so that an archive that declares more
// than the limit is refused before the disk fills up.
void checkDeclaredSize(zip_t* archive, zip_int64_t count, std::uint64_t limit) {
  std::uint64_t declared = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &status) != 0) {
      throw IoFailure(errorText(zip_get_error(archive)));
    }
    if ((status.valid & ZIP_STAT_NAME) && isFolderEntry(status.name)) continue;
    // An entry without a declared size is not counted here; the running total in unpack() still
    // covers it.
    if ((status.valid & ZIP_STAT_SIZE) == 0) continue;
    // `declared` never exceeds `limit`, so the subtraction cannot wrap, whereas a sum could. With
    // a limit of 100 and 70 declared, an entry of 40 is refused because 40 > 30.
    if (status.size > limit - declared) tooLarge();
    declared += status.size;
  }
}

void unpack(zip_t* archive, const std::filesystem::path& folder, const StopCheck& stop, std::uint64_t limit) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) throw IoFailure(errorText(zip_get_error(archive)));
  checkDeclaredSize(archive, count, limit);

  auto buffer = std::make_unique<char[]>(kBlockBytes);
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    stop.check();
    auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!rawName) throw IoFailure(errorText(zip_get_error(archive)));
    std::string_view name(rawName);
    if (isFolderEntry(name)) continue;
    // Both characters are ordinary in Linux file names, so path resolution would let them pass,
    // but Windows reads them as a separator and a drive or stream mark.
    if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) invalidPath();
    auto target = resolveInside(folder, name);
    if (!target) invalidPath();

    std::error_code error;
    std::filesystem::create_directories(target->parent_path(), error);
    if (error) throw IoFailure(target->parent_path().string() + ": " + error.message());
    // Created before the entry is opened, so an entry that cannot be read leaves an empty file
    // behind.
    Target file(*target);
    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) throw IoFailure(errorText(zip_get_error(archive)));
    for (;;) {
      zip_int64_t read = zip_fread(entry.get(), buffer.get(), kBlockBytes);
      if (read < 0) throw IoFailure(std::string(name) + ": " + errorText(zip_file_get_error(entry.get())));
      // Reading goes on to the 0 at the end instead of stopping at the declared size, because the
      // zip reader compares the checksum only there.
      if (read == 0) break;
      stop.check();
      auto size = static_cast<std::uint64_t>(read);
      // Counts real bytes, as declared sizes may be wrong, and refuses a block before it is
      // written.
      if (size > limit - total) tooLarge();
      total += size;
      file.write(buffer.get(), static_cast<std::size_t>(read));
    }
    file.close();
  }
}

}  // namespace

void extractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder, const StopCheck& stop,
                    std::uint64_t limit) {
  int code = 0;
  Archive opened(zip_open(archive.c_str(), ZIP_RDONLY, &code));
  if (!opened) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text is copied out before zip_error_fini() releases the error it may point into.
    std::string text = archive.string() + ": " + errorText(&error);
    zip_error_fini(&error);
    throw IoFailure(text);
  }
  unpack(opened.get(), folder, stop, limit);
}

void extractArchive(std::string_view bytes, const std::filesystem::path& folder, const StopCheck& stop,
                    std::uint64_t limit) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = errorText(&error);
    zip_error_fini(&error);
    throw IoFailure(text);
  }
  Archive opened(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!opened) {
    // A failed open leaves the source with the caller. After a successful one the archive owns it
    // and ArchiveCloser releases both.
    zip_source_free(source);
    std::string text = errorText(&error);
    zip_error_fini(&error);
    throw IoFailure(text);
  }
  zip_error_fini(&error);
  unpack(opened.get(), folder, stop, limit);
}

}  // namespace qorvex::runtime::mcpruntime
