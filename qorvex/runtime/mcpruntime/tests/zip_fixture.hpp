#pragma once
// Zip archives made by the tests themselves: entries stored or deflated, with
// any name (also names a careful writer would refuse) and, for the size
// checks, an uncompressed size declared other than the real one.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qorvex::runtime::mcpruntime::testing {

class ZipFixture {
 public:
  struct Entry {
    std::string name;
    std::string content;
    bool deflate = true;
    std::optional<std::uint32_t> declaredSize;  // instead of the content's size
  };

  ZipFixture& add(std::string name, std::string content, bool deflate = true) {
    entries_.push_back({std::move(name), std::move(content), deflate, std::nullopt});
    return *this;
  }
  ZipFixture& add(Entry entry) {
    entries_.push_back(std::move(entry));
    return *this;
  }

  std::string bytes() const {
    std::string out;
    std::string central;
    for (const auto& entry : entries_) {
      std::string data = entry.deflate ? deflated(entry.content) : entry.content;
      auto crc = static_cast<std::uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
      auto size = entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.content.size()));
      auto offset = static_cast<std::uint32_t>(out.size());
      std::uint16_t method = entry.deflate ? 8 : 0;

      put32(out, 0x04034b50);
      put16(out, 20);
      put16(out, 0x0800);  // names in UTF-8
      put16(out, method);
      put16(out, 0);
      put16(out, 0x21);
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(data.size()));
      put32(out, size);
      put16(out, static_cast<std::uint16_t>(entry.name.size()));
      put16(out, 0);
      out += entry.name;
      out += data;

      put32(central, 0x02014b50);
      put16(central, 0x031e);
      put16(central, 20);
      put16(central, 0x0800);
      put16(central, method);
      put16(central, 0);
      put16(central, 0x21);
      put32(central, crc);
      put32(central, static_cast<std::uint32_t>(data.size()));
      put32(central, size);
      put16(central, static_cast<std::uint16_t>(entry.name.size()));
      put16(central, 0);
      put16(central, 0);
      put16(central, 0);
      put16(central, 0);
      put32(central, 0100644u << 16);
      put32(central, offset);
      central += entry.name;
    }
    auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries_.size()));
    put16(out, static_cast<std::uint16_t>(entries_.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
  }

  static std::string deflated(const std::string& content) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    return out;
  }

 private:
  static void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  }
  static void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  std::vector<Entry> entries_;
};

}  // namespace qorvex::runtime::mcpruntime::testing
