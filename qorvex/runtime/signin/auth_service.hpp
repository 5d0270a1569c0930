#pragma once
// Sign-in to the management service through the user's browser.
//
// `login` opens the service's sign-in page with the address of a loopback
// callback; the service sends the browser back there with the access token in
// the address fragment; the page served by the callback takes the token out of
// the fragment, clears it from the address bar and the history, and posts it.
// The token is verified with the service, the sign-in session {server,
// accessToken} is stored protected under "auth/session", and the waiting
// `login` answers the account's identity.
//
// Identity documents: {valid, displayName, avatar, server}; the signed-out
// identity is valid false with the texts empty.
//
// The service's lock guards the pending sign-in, the generation counter (one
// more per new sign-in and per sign-out) and every read-modify-write of the
// stored session; it is never held while waiting or calling the service.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "qorvex/runtime/service/json.hpp"

namespace qorvex::runtime {

class KvStore;
class DataProtection;
class WindowsPlatform;
class HttpExchange;

class AuthService {
 public:
  static constexpr const char* kSessionKey = "auth/session";
  static constexpr const char* kCallbackPath = "/manage/auth/callback";
  // The largest callback body read; one byte more is refused.
  static constexpr std::size_t kMaximumBody = 8192;

  struct Options {
    // How long a browser sign-in waits for the hand-over.
    std::chrono::milliseconds signInLimit = std::chrono::minutes(3);
  };

  AuthService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
              std::shared_ptr<const DataProtection> protection, Options options);
  AuthService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
              std::shared_ptr<const DataProtection> protection);
  ~AuthService();
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;

  JsonValue login(const std::string& server);
  JsonValue check();
  JsonValue logout();
  void reopen();
  void close();

  // The stored sign-in session, read and validated; none when there is none
  // or it cannot be read (then it is removed).
  std::optional<JsonValue> session();
  // Who the session's token belongs to, as the service says now.
  JsonValue identity(const JsonValue& session) const;
  static JsonValue signedOut();

  // The sign-in page of the pending sign-in, if any.
  std::optional<std::string> pendingPage() const;

  // The hand-over page that sends the browser on to `destination`.
  static std::string handOverPage(const std::string& destination);
  // Form encoding in UTF-8: letters, digits, ".", "-", "*" and "_" stay, a
  // space becomes "+", every other byte "%XX".
  static std::string formEncode(std::string_view text);
  // Three non-empty runs of [A-Za-z0-9_-] joined by two ".".
  static bool isAccessToken(std::string_view token);

  struct Core;
  struct Pending;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace qorvex::runtime
