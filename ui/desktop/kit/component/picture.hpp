#pragma once
// Pictures named by addresses that come from outside (an account's avatar
// address is the service's, an image's the program's): loaded off the UI
// thread and handed to it through the toolkit's run-later queue.
//
// What is loaded is the policy's: the avatar's (PicturePolicy::avatar)
// takes http, https and data addresses, at most 5 MiB and 4096 pixels a
// side; the image's (PicturePolicy::image) also file addresses and Qt
// resources (":/..." or "qrc:/..."), at most 32 MiB and 8192 pixels a side.
// A remote picture is fetched through the platform HTTP transport (no
// proxy, no protocol but http and https); a redirect is followed only to
// another http or https address, at most kMaxPictureRedirects times. At most
// the policy's bytes of encoded picture are read, and a picture whose width
// or height is beyond its side is not decoded. Whatever fails leaves the
// picture failed, which its users show as no picture; no failure is
// reported.

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/toolkit/observable.hpp"

namespace vesk::ui::desktop::kit {

inline constexpr std::size_t kMaxPictureBytes = std::size_t{5} * 1024 * 1024;
inline constexpr int kMaxPictureSide = 4096;
inline constexpr int kMaxPictureRedirects = 5;

// What a loader takes and how much of it.
struct PicturePolicy {
  std::size_t maxBytes = kMaxPictureBytes;
  int maxSide = kMaxPictureSide;
  // Whether file addresses and Qt resources are loaded too.
  bool localFiles = false;

  static PicturePolicy avatar() { return {}; }
  static PicturePolicy image() { return {std::size_t{32} * 1024 * 1024, 8192, true}; }
};

// Whether `source` is an address the loader takes: its scheme (any case) is
// http, https or data, or, where the policy takes local files, file or qrc,
// or it names a Qt resource (":/").
bool isLoadableSource(std::string_view source, const PicturePolicy& policy = PicturePolicy::avatar());

// The bytes of a data address ("data:[type][;base64],payload"), or nothing
// when it is malformed or holds more than `maxBytes`.
std::optional<QByteArray> dataAddressBytes(std::string_view address, std::size_t maxBytes = kMaxPictureBytes);

// The bytes of a file address or a Qt resource, or nothing when it cannot
// be read or holds more than `maxBytes` (checked before reading).
std::optional<QByteArray> localFileBytes(std::string_view address, std::size_t maxBytes);

// The picture encoded in `bytes`, or a null image when it cannot be decoded
// or is wider or higher than `maxSide` (checked before decoding).
QImage decodePicture(const QByteArray& bytes, int maxSide = kMaxPictureSide);

// Fetches the encoded picture at an http or https address within the limits
// above, on the calling thread; nothing when the fetch fails, is refused, or
// `cancelled` turns true.
std::optional<QByteArray> fetchPicture(const std::string& address, const std::atomic<bool>& cancelled,
                                       std::size_t maxBytes = kMaxPictureBytes);

// A picture loading in the background. Made and read on the UI thread; its
// progress turns to 1.0 once, on the UI thread, when loading has ended, with
// the picture or failed. Letting go of the last pointer stops the load.
class Picture final {
 public:
  // Hands an action to the UI thread (the toolkit's runLater).
  using Post = std::function<void(std::function<void()>)>;

  // Starts loading `source` on a thread of its own. A source the loader does
  // not take fails the picture at once (progress is still 0 then, and turns
  // to 1.0 through `post` like any other end).
  static std::shared_ptr<Picture> load(std::string source, Post post,
                                       const PicturePolicy& policy = PicturePolicy::avatar());

  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  const std::string& source() const noexcept { return source_; }
  // 0 while loading, 1.0 once ended.
  ui::toolkit::Property<double>& progress() noexcept { return progress_; }
  double getProgress() const noexcept { return progress_.get(); }
  bool isError() const noexcept { return error_; }
  double getWidth() const noexcept { return image_.width(); }
  double getHeight() const noexcept { return image_.height(); }
  const QImage& image() const noexcept { return image_; }
  // Stops the load: a picture still loading never ends (its progress stays
  // 0); one that has ended stays as it is.
  void cancel() noexcept { cancelled_->store(true); }

 private:
  explicit Picture(std::string source) : source_(std::move(source)) {}
  void finish(QImage image);

  std::string source_;
  ui::toolkit::Property<double> progress_{0.0};
  bool error_ = false;
  QImage image_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vesk::ui::desktop::kit
