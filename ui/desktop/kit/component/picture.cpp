#include "ui/desktop/kit/component/picture.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "runtime/core/base/threads.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/platform/http/http_transport.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HttpMethod;
using core::execution::OperationControl;
using core::execution::PlatformDuration;
using core::execution::PlatformHttpRequest;

// The longest one request of a fetch may take, redirects each counting anew.
constexpr std::int64_t kRequestSeconds = 30;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The scheme of an address, before its first colon; empty without one.
std::string_view schemeOf(std::string_view address) {
  const auto colon = address.find(':');
  return colon == std::string_view::npos ? std::string_view{} : address.substr(0, colon);
}

bool isWebScheme(std::string_view scheme) {
  return equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https");
}

bool isRedirect(std::int32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The transport takes absolute http(s) addresses without user information.
std::optional<std::string> requestAddress(const QUrl& url) {
  if (!url.isValid() || !isWebScheme(url.scheme().toStdString()) || url.host().isEmpty() || !url.userInfo().isEmpty()) {
    return std::nullopt;
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

bool isLoadableSource(std::string_view source, const PicturePolicy& policy) {
  const std::string_view scheme = schemeOf(source);
  if (isWebScheme(scheme) || equalsIgnoringCase(scheme, "data")) return true;
  return policy.localFiles &&
         (equalsIgnoringCase(scheme, "file") || equalsIgnoringCase(scheme, "qrc") || source.starts_with(":/"));
}

std::optional<QByteArray> localFileBytes(std::string_view address, std::size_t maxBytes) {
  QString path;
  if (address.starts_with(":/")) {
    path = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
  } else {
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    if (equalsIgnoringCase(url.scheme().toStdString(), "qrc")) {
      path = ":" + url.path();
    } else if (url.isLocalFile()) {
      path = url.toLocalFile();
    } else {
      return std::nullopt;
    }
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The size told first; a file that grows while read is cut at the limit.
  if (static_cast<std::size_t>(file.size()) > maxBytes) return std::nullopt;
  QByteArray bytes = file.read(static_cast<qint64>(maxBytes) + 1);
  if (static_cast<std::size_t>(bytes.size()) > maxBytes) return std::nullopt;
  return bytes;
}

std::optional<QByteArray> dataAddressBytes(std::string_view address, std::size_t maxBytes) {
  if (!equalsIgnoringCase(schemeOf(address), "data")) return std::nullopt;
  const auto comma = address.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view header = address.substr(5, comma - 5);
  const std::string_view payload = address.substr(comma + 1);
  const bool base64 = header.size() >= 7 && equalsIgnoringCase(header.substr(header.size() - 7), ";base64");
  // Either encoding needs at least as many characters as it gives bytes
  // (base64 four for three): a longer payload is refused before decoding.
  if (payload.size() > (maxBytes / 3 + 1) * 4) return std::nullopt;
  const QByteArray encoded(payload.data(), static_cast<qsizetype>(payload.size()));
  QByteArray bytes;
  if (base64) {
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    bytes = std::move(*decoded);
  } else {
    bytes = QByteArray::fromPercentEncoding(encoded);
  }
  if (static_cast<std::size_t>(bytes.size()) > maxBytes) return std::nullopt;
  return bytes;
}

QImage decodePicture(const QByteArray& bytes, int maxSide) {
  if (bytes.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size from the header decides before any pixel is decoded; a format
  // that does not tell it is not decoded at all.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > maxSide || size.height() > maxSide) return {};
  // Qt's own allocation limit (256 MiB) stands just below the largest
  // side a policy takes: lift it once, for every reader, to what that side
  // needs at four bytes a pixel; the side itself is checked above.
  static std::once_flag lifted;
  std::call_once(lifted, [] {
    const qint64 neededMiB = qint64{8192} * 8192 * 4 / (1024 * 1024) + 1;
    if (QImageReader::allocationLimit() < neededMiB) QImageReader::setAllocationLimit(static_cast<int>(neededMiB));
  });
  QImage image = reader.read();
  if (image.isNull() || image.width() > maxSide || image.height() > maxSide) return {};
  return image;
}

std::optional<QByteArray> fetchPicture(const std::string& address, const std::atomic<bool>& cancelled,
                                       std::size_t maxBytes) {
  QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const platform::JdkHttpTransport transport(platform::JdkHttpTransport::defaultClientFactory());
  for (int redirects = 0; redirects <= kMaxPictureRedirects; ++redirects) {
    const std::optional<std::string> target = requestAddress(url);
    if (!target) return std::nullopt;
    const OperationControl control([&cancelled] { return cancelled.load(); }, PlatformDuration(kRequestSeconds, 0));
    auto response = transport.send(PlatformHttpRequest(HttpMethod::GET, *target, {}), control);
    const std::int32_t status = response->status();
    if (isRedirect(status)) {
      std::optional<std::string> location;
      for (const auto& header : response->headers()) {
        if (equalsIgnoringCase(header.name(), "Location")) location = header.value();
      }
      response->close();
      if (!location) return std::nullopt;
      url = url.resolved(QUrl(QString::fromStdString(*location), QUrl::StrictMode));
      continue;
    }
    if (status != 200) {
      response->close();
      return std::nullopt;
    }
    QByteArray body;
    std::array<std::uint8_t, 64 * 1024> chunk{};
    while (true) {
      const auto count = response->readInto(std::span(chunk), true);
      if (!count || *count == 0) break;
      if (static_cast<std::size_t>(body.size()) + *count > maxBytes) {
        response->close();
        return std::nullopt;
      }
      body.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(*count));
    }
    response->close();
    return body;
  }
  return std::nullopt;
}

std::shared_ptr<Picture> Picture::load(std::string source, Post post, const PicturePolicy& policy) {
  std::shared_ptr<Picture> picture(new Picture(std::move(source)));
  std::weak_ptr<Picture> weak = picture;
  auto deliver = [weak, post](QImage image) {
    // Nothing of Qt's event machinery is touched off the UI thread: the
    // image, a plain value, travels in the action.
    post([weak, image = std::move(image)]() mutable {
      if (auto alive = weak.lock()) alive->finish(std::move(image));
    });
  };
  if (!isLoadableSource(picture->source_, policy)) {
    deliver(QImage());
    return picture;
  }
  auto body = [address = picture->source_, cancelled = picture->cancelled_, deliver, policy] {
    QImage image;
    try {
      const std::string_view scheme = schemeOf(address);
      std::optional<QByteArray> bytes;
      if (equalsIgnoringCase(scheme, "data")) {
        bytes = dataAddressBytes(address, policy.maxBytes);
      } else if (isWebScheme(scheme)) {
        bytes = fetchPicture(address, *cancelled, policy.maxBytes);
      } else {
        bytes = localFileBytes(address, policy.maxBytes);
      }
      if (bytes && !cancelled->load()) image = decodePicture(*bytes, policy.maxSide);
    } catch (...) {
      image = QImage();
    }
    if (cancelled->load()) return;
    try {
      deliver(std::move(image));
    } catch (...) {
      // The toolkit has ended (or never started): nobody waits for it.
    }
  };
  try {
    core::startDetachedThread("vesk-kit-picture", std::move(body));
  } catch (const core::Failure&) {
    deliver(QImage());
  }
  return picture;
}

Picture::~Picture() { cancelled_->store(true); }

void Picture::finish(QImage image) {
  if (progress_.get() >= 1.0) return;
  error_ = image.isNull();
  image_ = std::move(image);
  progress_.set(1.0);
}

}  // namespace vesk::ui::desktop::kit
