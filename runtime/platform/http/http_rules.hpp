#pragma once
// What a request must satisfy before anything reaches the wire: header names
// are HTTP tokens and not among the headers the client manages itself, header
// values hold no line breaks or NUL, and URIs are absolute http or https URIs
// made only of URI characters. Each refusal is an invalid-argument failure.

#include <string>
#include <string_view>

#include "runtime/core/execution/platform.hpp"

namespace vesk::platform::http {

// The token characters of RFC 9110: ASCII letters and digits and !#$%&'*+-.^_`|~
bool isTokenCharacter(char c) noexcept;
bool isHttpToken(std::string_view name) noexcept;

// A value that cannot split a header line: no CR, LF or NUL.
bool isValidFieldValue(std::string_view value) noexcept;

// connection, content-length, expect, host and upgrade, in any letter case.
bool isRestrictedHeaderName(std::string_view name) noexcept;

// Refuses a restricted name, a name that is not a token, or an invalid value.
void checkRequestHeader(const core::execution::PlatformHttpHeader& header);

// The URL to hand to the client for `uri`: refuses characters that are not
// URI characters, malformed escapes, a missing or other scheme than http or
// https, and a missing host. Bytes beyond ASCII are percent-encoded; user
// information and the fragment are dropped, so neither reaches the wire.
std::string checkedRequestUrl(std::string_view uri);

}  // namespace vesk::platform::http
