/*
 * Exercises file-key protection against real key files in a temporary folder, then the Base64
 * helpers. Data sealed by one instance is read back by the same one, by another with a different
 * key, and after the key file's mode changes, so the two failure kinds are checked against their
 * causes. The FIFO test adds a time aspect: the refusal must come without waiting.
 */
#include "qorvex/runtime/protect/data_protection.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <utility>

#include "qorvex/runtime/testing/fifo_guard.hpp"
#include "qorvex/runtime/testing/temp_folder.hpp"

namespace qorvex::runtime {
namespace {

using testing::runBesideFifo;
using testing::TempFolder;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string fileContent(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(DataProtectionTest, RoundTripsAndNeverStoresTheClearText) {
  TempFolder temp;
  auto keyFile = temp.path() / "state" / "protection.key";
  // The umask belongs to the whole process. At zero it masks nothing, so extra permission bits
  // asked for at creation would show up in the mode check below.
  mode_t old = ::umask(0);  // the key's mode must not depend on the umask
  FileKeyDataProtection protection(keyFile);
  const std::string secret = R"({"server":"https://example.com","accessToken":"aaa.bbb.ccc"})";
  // The test does not create the "state" folder, so this first protect has to make the folder as
  // well as the key.
  Bytes sealed = protection.protect(bytesOf(secret));
  ::umask(old);

  struct stat status {};
  ASSERT_EQ(::stat(keyFile.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("accessToken"), std::string::npos);
  // Walks the whole temporary folder, so a leftover temporary file holding the clear text would be
  // found too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(fileContent(entry.path()).find("accessToken"), std::string::npos);
    }
  }
  Bytes clear = protection.unprotect(sealed);
  EXPECT_EQ(std::string(clear.begin(), clear.end()), secret);
  // A fresh nonce every time.
  EXPECT_NE(protection.protect(bytesOf(secret)), sealed);
  // Empty clear text is valid: it seals to 5 + 12 + 0 + 16 = 33 bytes and comes back empty.
  EXPECT_TRUE(protection.unprotect(protection.protect({})).empty());
}

TEST(DataProtectionTest, UnreadableDataIsToldApartFromUnavailableProtection) {
  TempFolder temp;
  FileKeyDataProtection mine(temp.path() / "mine.key");
  FileKeyDataProtection theirs(temp.path() / "theirs.key");
  Bytes sealed = mine.protect(bytesOf("secret"));

  Bytes flipped = sealed;
  // The last byte belongs to the tag, so authentication has to fail.
  flipped.back() ^= 1;
  Bytes otherVersion = sealed;
  // Index 4 is the version byte, right after the four letters "QVDP".
  otherVersion[4] = 2;
  // Without this call the next check would meet a missing key instead of a wrong one.
  theirs.protect(bytesOf("x"));  // makes their own key
  EXPECT_THROW(theirs.unprotect(sealed), UnreadableProtectedDataFailure);
  EXPECT_THROW(mine.unprotect(flipped), UnreadableProtectedDataFailure);
  EXPECT_THROW(mine.unprotect(otherVersion), UnreadableProtectedDataFailure);
  // Five bytes cannot hold even the header, nonce and tag.
  EXPECT_THROW(mine.unprotect(bytesOf("short")), UnreadableProtectedDataFailure);
  EXPECT_THROW(FileKeyDataProtection(temp.path() / "none.key").unprotect(sealed), UnreadableProtectedDataFailure);

  // A key others may read is refused, and that says nothing about the data.
  ::chmod((temp.path() / "mine.key").c_str(), 0644);
  EXPECT_THROW(mine.unprotect(sealed), ProtectionUnavailableFailure);
  EXPECT_THROW(mine.protect(bytesOf("x")), ProtectionUnavailableFailure);
  ::chmod((temp.path() / "mine.key").c_str(), 0600);
  // The same data opens again once the mode is restored, so the refusals neither replaced nor
  // changed the key.
  EXPECT_NO_THROW(mine.unprotect(sealed));

  // A key file that cannot be made.
  auto blocker = temp.path() / "blocker";
  // A regular file stands where the key's parent folder would be, so no key file can be created
  // below it.
  std::ofstream(blocker).put('x');
  EXPECT_THROW(FileKeyDataProtection(blocker / "k.key").protect(bytesOf("x")), ProtectionUnavailableFailure);
}

// The message of the protection failure `call` ends with.
std::string protectionOutcome(const std::function<void()>& call) {
  // The specific kind is caught first. Other outcomes become distinct texts, so a wrong failure or
  // none at all cannot match the expected message.
  try {
    call();
  } catch (const ProtectionUnavailableFailure& failure) {
    return failure.messageText();
  } catch (const vesk::core::Failure& failure) {
    return "other failure: " + failure.toString();
  }
  return "no failure";
}

TEST(DataProtectionTest, KeyFileThatIsNotARegularFileIsRefusedWithoutOpeningIt) {
  TempFolder temp;
  auto fifo = temp.path() / "protection.key";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Sealed under a separate, regular key, so the data is well formed and unprotect can fail only
  // because of the FIFO.
  Bytes sealed = FileKeyDataProtection(temp.path() / "mine.key").protect(bytesOf("secret"));
  FileKeyDataProtection protection(fifo);

  const std::pair<const char*, std::function<void()>> calls[] = {
      {"protect", [&] { protection.protect(bytesOf("x")); }},
      {"unprotect", [&] { protection.unprotect(sealed); }},
  };
  for (const auto& [name, call] : calls) {
    auto [waited, failure] = runBesideFifo(fifo, [&] { return protectionOutcome(call); });
    EXPECT_FALSE(waited) << name << " waited on the FIFO";
    EXPECT_EQ(failure, "data protection is unavailable") << name;
  }
  // Nothing replaced it with a key of its own.
  EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST(DataProtectionTest, Base64) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE\xFD", "//79"},
  };
  for (const auto& [clear, text] : cases) {
    EXPECT_EQ(base64Encode(bytesOf(clear)), text);
    EXPECT_EQ(base64Decode(text), bytesOf(clear));
  }
  EXPECT_EQ(base64Decode("Zg"), bytesOf("f"));
  // In order: padding inside the text, a lone character carrying only 6 bits, a line break, the
  // URL-style alphabet, and too much padding.
  for (const char* bad : {"Zg=a", "Z", "Zm9v\n", "Zm-_", "Zg==="}) {
    EXPECT_THROW(base64Decode(bad), vesk::core::InvalidArgumentFailure) << bad;
  }
}

}  // namespace
}  // namespace qorvex::runtime
