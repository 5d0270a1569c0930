#include "qorvex/runtime/mcpruntime/runtime_download.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/http/http_rules.hpp"

namespace qorvex::runtime::mcpruntime {

using vesk::core::IoFailure;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaximumRedirects = 5;
constexpr long kPollMillis = 20;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The parts of an absolute hierarchical address that the checks need.
struct Address {
  std::string_view scheme;
  std::string_view host;  // as written; an IPv6 literal with its brackets
  bool hasUser = false;
};

bool isUriCharacter(unsigned char c) {
  static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
  return c >= 0x80 || isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c)) ||
         allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHostName(std::string_view host) {
  if (host.empty()) return false;
  std::size_t label = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (i == label) return i == host.size() && i > 0;  // one trailing dot
      if (host[label] == '-' || host[i - 1] == '-') return false;
      label = i + 1;
      continue;
    }
    if (!isAlpha(host[i]) && !isDigit(host[i]) && host[i] != '-') return false;
  }
  return true;
}

bool isIpv6Literal(std::string_view inner) {
  if (inner.empty()) return false;
  for (char c : inner) {
    if (!isHex(c) && c != ':' && c != '.') return false;
  }
  return inner.find(':') != std::string_view::npos;
}

// None when `text` is not an absolute address with an authority whose host
// is a host name or an IP literal (the form a download address needs).
std::optional<Address> parse(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!isUriCharacter(c)) return std::nullopt;
    if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return std::nullopt;
  }
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  Address address;
  address.scheme = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    address.hasUser = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !isIpv6Literal(authority.substr(1, close - 1))) return std::nullopt;
    address.host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    std::size_t portAt = authority.find(':');
    address.host = authority.substr(0, portAt);
    if (portAt != std::string_view::npos) port = authority.substr(portAt + 1);
    if (!isHostName(address.host)) return std::nullopt;
  }
  for (char c : port) {
    if (!isDigit(c)) return std::nullopt;
  }
  return address;
}

void ensureCurl() {
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) throw IoFailure(std::string("curl: ") + curl_easy_strerror(result));
}

struct EasyCloser {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCloser {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListCloser {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What one answer's callbacks have seen, read by the waiting loop.
struct Answer {
  CURL* easy = nullptr;
  int fd = -1;
  long status = 0;
  bool headersDone = false;
  bool cutShort = false;  // a body that is not wanted was refused
  std::string location;   // the Location header of the answer
  int writeError = 0;
  Clock::time_point lastProgress;

  static std::size_t header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Answer*>(user);
    std::size_t length = size * count;
    std::string_view line(data, length);
    bool blank = line == "\r\n" || line == "\n";
    if (line.substr(0, 5) == "HTTP/") self->location.clear();  // a new answer's head
    constexpr std::string_view name = "location:";
    if (line.size() > name.size() && vesk::core::asciiEqualsIgnoreCase(line.substr(0, name.size()), name)) {
      std::string_view value = line.substr(name.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() &&
             (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
      }
      self->location = std::string(value);
    }
    if (blank) {
      long code = 0;
      curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
      if (code >= 200) {  // an interim answer (1xx) is followed by the real one
        self->status = code;
        self->headersDone = true;
      }
    }
    self->lastProgress = Clock::now();
    return length;
  }

  static std::size_t body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Answer*>(user);
    std::size_t length = size * count;
    if (self->status != 200) {
      self->cutShort = true;
      return 0;
    }
    const char* next = data;
    std::size_t left = length;
    while (left > 0) {
      ssize_t written = ::write(self->fd, next, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        self->writeError = errno;
        return 0;
      }
      next += written;
      left -= static_cast<std::size_t>(written);
    }
    self->lastProgress = Clock::now();
    return length;
  }
};

template <class Value>
void setOption(CURL* easy, CURLoption option, Value value) {
  CURLcode result = curl_easy_setopt(easy, option, value);
  if (result != CURLE_OK) throw IoFailure(std::string("curl: ") + curl_easy_strerror(result));
}

struct UrlCloser {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// `location` resolved against `base`; none when it does not resolve.
std::optional<std::string> resolveLocation(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, UrlCloser> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE) != CURLUE_OK) return std::nullopt;
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string resolved(text);
  curl_free(text);
  return resolved;
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool acceptableDownloadAddress(std::string_view address) {
  auto parsed = parse(address);
  if (!parsed || parsed->hasUser || parsed->host.empty()) return false;
  if (parsed->scheme == "https") return true;
  return parsed->scheme == "http" &&
         (parsed->host == "localhost" || parsed->host == "127.0.0.1" || parsed->host == "[::1]");
}

bool followsRedirect(std::string_view from, std::string_view to) {
  auto source = parse(from);
  auto target = parse(to);
  if (!source || !target) return false;
  auto secure = [](std::string_view scheme) { return vesk::core::asciiEqualsIgnoreCase(scheme, "https"); };
  auto plain = [](std::string_view scheme) { return vesk::core::asciiEqualsIgnoreCase(scheme, "http"); };
  if (!secure(target->scheme) && !plain(target->scheme)) return false;
  return !(secure(source->scheme) && plain(target->scheme));
}

int downloadToFile(const std::string& address, int fd, const StopCheck& stop, const DownloadLimits& limits) {
  ensureCurl();
  std::unique_ptr<CURLM, MultiCloser> multi(curl_multi_init());
  std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
  if (!multi || !easy) throw IoFailure(std::string("curl: out of memory"));
  // The transport adds Accept on its own; the download sends no such header.
  std::unique_ptr<curl_slist, ListCloser> headers(curl_slist_append(nullptr, "Accept:"));
  if (!headers) throw IoFailure(std::string("curl: out of memory"));

  char errorText[CURL_ERROR_SIZE] = {};
  Answer answer;
  answer.easy = easy.get();
  answer.fd = fd;
  setOption(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  setOption(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed here, by the rule above
  setOption(easy.get(), CURLOPT_PROXY, "");
  setOption(easy.get(), CURLOPT_NOSIGNAL, 1L);
  setOption(easy.get(), CURLOPT_HTTPGET, 1L);
  setOption(easy.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  setOption(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  setOption(easy.get(), CURLOPT_BUFFERSIZE, 256L * 1024);
  setOption(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  setOption(easy.get(), CURLOPT_ERRORBUFFER, errorText);
  setOption(easy.get(), CURLOPT_HEADERFUNCTION, &Answer::header);
  setOption(easy.get(), CURLOPT_HEADERDATA, static_cast<void*>(&answer));
  setOption(easy.get(), CURLOPT_WRITEFUNCTION, &Answer::body);
  setOption(easy.get(), CURLOPT_WRITEDATA, static_cast<void*>(&answer));

  // An interrupt of this thread wakes the wait below at once.
  CURLM* waker = multi.get();
  vesk::core::InterruptWake wake([waker] { curl_multi_wakeup(waker); });

  std::string current = vesk::platform::http::checkedRequestUrl(address);
  for (int redirects = 0;; ++redirects) {
    answer.status = 0;
    answer.headersDone = false;
    answer.cutShort = false;
    answer.location.clear();
    errorText[0] = '\0';
    setOption(easy.get(), CURLOPT_URL, current.c_str());
    if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) throw IoFailure(std::string("curl: cannot start"));
    struct Attached {
      CURLM* multi;
      CURL* easy;
      ~Attached() { curl_multi_remove_handle(multi, easy); }
    } attached{multi.get(), easy.get()};

    const auto started = Clock::now();
    answer.lastProgress = started;
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
      int running = 0;
      CURLMcode code = curl_multi_perform(multi.get(), &running);
      if (code != CURLM_OK) throw IoFailure(std::string("curl: ") + curl_multi_strerror(code));
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
          done = true;
          result = message->data.result;
        }
      }
      if (done) break;
      stop.check();
      auto now = Clock::now();
      if (!answer.headersDone && now - started >= limits.responseTimeout) {
        throw IoFailure(std::string("request timed out"));
      }
      if (answer.headersDone && now - answer.lastProgress >= limits.responseTimeout) {
        throw IoFailure(std::string("download stalled"));
      }
      code = curl_multi_poll(multi.get(), nullptr, 0, kPollMillis, nullptr);
      if (code != CURLM_OK) throw IoFailure(std::string("curl: ") + curl_multi_strerror(code));
    }
    stop.check();

    if (answer.writeError != 0) throw IoFailure(std::string("download file: ") + std::strerror(answer.writeError));
    bool answered = result == CURLE_OK || (result == CURLE_WRITE_ERROR && answer.cutShort);
    if (!answered || !answer.headersDone) {
      throw IoFailure(errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(result)));
    }
    if (isRedirect(answer.status) && redirects < kMaximumRedirects) {
      auto location = resolveLocation(current, answer.location);
      if (!answer.location.empty() && location && followsRedirect(current, *location)) {
        current = vesk::platform::http::checkedRequestUrl(*location);
        continue;
      }
    }
    return static_cast<int>(answer.status);
  }
}

}  // namespace qorvex::runtime::mcpruntime
