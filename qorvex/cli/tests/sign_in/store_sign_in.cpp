// Stores a sign-in session in a client state folder, as a finished sign-in
// leaves it: the document {"server", "accessToken"} protected under the
// folder's key and kept under the session's key.
//
//   qorvex_cli_store_sign_in STATE_FOLDER SERVER TOKEN
#include <filesystem>
#include <iostream>
#include <string>

#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/service/json.hpp"
#include "qorvex/runtime/signin/auth_service.hpp"
#include "qorvex/runtime/store/kv_store.hpp"

int main(int argc, char** argv) {
  using namespace qorvex::runtime;
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " STATE_FOLDER SERVER TOKEN\n";
    return 2;
  }
  try {
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::string text = Json::write(
        JsonValue::object({{"server", JsonValue::string(argv[2])}, {"accessToken", JsonValue::string(argv[3])}}));
    FileKeyDataProtection protection(folder / "protection.key");
    Bytes sealed = protection.protect(Bytes(text.begin(), text.end()));
    wipe(text);
    KvStore store(folder);
    store.put(AuthService::kSessionKey, base64Encode(sealed));
    store.close();
  } catch (const std::exception& failure) {
    std::cerr << "the sign-in was not stored: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
