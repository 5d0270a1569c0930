#pragma once
// The download client of the runtime archive: an HTTP client of its own,
// separate from the service client. It connects within 15 seconds, uses no
// proxy for any address (the environment's proxy settings are ignored), speaks
// only http and https, negotiates HTTP/2 where a TLS server offers it (else
// HTTP/1.1), sends no headers beyond those the protocol needs, and follows
// redirects (301, 302, 303, 307 and 308, at most five) except from https to
// http; a redirect it does not follow is the answer. Each answer must begin
// (its headers complete) within the response time-out of 300 seconds, and its
// body may not pause for longer than that.

#include <chrono>
#include <string>
#include <string_view>

#include "qorvex/runtime/mcpruntime/stop_check.hpp"

namespace qorvex::runtime::mcpruntime {

struct DownloadLimits {
  std::chrono::milliseconds connectTimeout{15000};
  std::chrono::milliseconds responseTimeout{300000};
};

// Whether the release names a download address the client may fetch: one
// with a host and without user information whose scheme is "https", or "http"
// with the host "localhost", "127.0.0.1" or "[::1]" exactly (scheme and host
// compared with letter case). An address that is not a URI is refused too.
bool acceptableDownloadAddress(std::string_view address);

// Whether a redirect from `from` to `to` is followed: `to` is an http or https
// address, and never http when `from` is https.
bool followsRedirect(std::string_view from, std::string_view to);

// GETs `address` (accepted by acceptableDownloadAddress) and writes the body of
// a 200 answer to `fd`; the body of any other answer is not read. Answers the
// status of the last answer. Fails with an input/output failure with the
// transport's text (connect, TLS, time-outs, a cut body, a failing write) and
// with InterruptionFailure on a stop, which ends the transfer at once.
int downloadToFile(const std::string& address, int fd, const StopCheck& stop, const DownloadLimits& limits);

}  // namespace qorvex::runtime::mcpruntime
