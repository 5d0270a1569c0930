#pragma once
// The connection prompt: the instruction text that tells a remote agent how to
// reach the local tool server through a relay channel and the public gateway.
//
// Channels follow one grammar, the proxy list's: a channel is a non-empty text
// without blanks at its ends, holding none of "/", "\", "?", "#", ":", "@",
// "%", space, tab, line feed or carriage return, and other than "." and "..".
// In an address a channel is one path segment written in its escaped form:
// its UTF-8 bytes, with every byte outside A-Z a-z 0-9 "-" "." "_" "~" written
// as "%XX" (upper-case hexadecimal). A channel's server address is
//
//   ws[s]://host[:port]/ws/proxy/<escaped channel>?role=server
//
// with no user information and no fragment. An address is read by decoding
// its channel segment (escapes and characters beyond ASCII alike), so every
// channel the proxy list accepts is accepted here, and the prompt names the
// address with the channel in its escaped form.

#include <optional>
#include <string>
#include <string_view>

namespace qorvex::runtime {

bool isChannelName(std::string_view channel);

// The escaped form of a channel for a path segment.
std::string escapeChannel(std::string_view channel);

struct ChannelAddress {
  std::string channel;  // decoded
  std::string address;  // the address with the channel in its escaped form
};

// The channel of a server address, or none when `address` is not one. Fails
// with an invalid-argument failure when `address` is not a URI at all
// (characters a URI cannot hold, a malformed escape).
std::optional<ChannelAddress> parseChannelAddress(std::string_view address);

// The prompt for the channel at `remoteAddress` (as parseChannelAddress gives
// it): the local endpoint, the gateway's steps with the repository to clone,
// and an MCP client configuration for the gateway's own address
// "http://127.0.0.1:8765/mcp" with the bearer `key`.
std::string connectionPrompt(const std::string& remoteAddress, const std::string& endpoint, const std::string& key,
                             const std::string& gatewayRepository);

// The folder a clone of `repository` makes: its last path segment without ".git".
std::string cloneFolder(std::string_view repository);

}  // namespace qorvex::runtime
