#include "ui/desktop/kit/component/picture.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "runtime/platform/testing/http_test_server.hpp"
#include "ui/toolkit/testing/pictures.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using platform::testing::RecordedRequest;
using platform::testing::TestHttpServer;
using namespace std::chrono_literals;

using toolkit::testing::dataAddress;
using toolkit::testing::png;

// Stands in for the UI thread: the actions a picture posts wait here until
// the test runs them.
class PostedActions {
 public:
  Picture::Post post() {
    return [this](std::function<void()> action) {
      std::lock_guard lock(mutex_);
      actions_.push_back(std::move(action));
      changed_.notify_all();
    };
  }
  // Runs posted actions until `picture` has ended; false after 10 s.
  bool runUntilEnded(Picture& picture) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (picture.getProgress() < 1.0) {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, deadline, [&] { return !actions_.empty(); })) return false;
      auto action = std::move(actions_.front());
      actions_.pop_front();
      lock.unlock();
      action();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> actions_;
};

TEST(PictureSources, OnlyWebAndDataAddressesAreLoaded) {
  for (const char* source :
       {"https://a.example/p.png", "HTTP://a.example/p.png", "data:,x", "Data:image/png;base64,"}) {
    EXPECT_TRUE(isLoadableSource(source)) << source;
  }
  for (const char* source : {"file:///etc/passwd", "ftp://a.example/p.png", "jar:file:/x!/p.png", "/tmp/p.png", "",
                             "qrc:/p.png", ":/dev/p.png"}) {
    EXPECT_FALSE(isLoadableSource(source)) << source;
  }
}

TEST(PictureSources, DataAddressesDecodeWithinTheLimit) {
  EXPECT_EQ(dataAddressBytes("data:,a%20b"), QByteArray("a b"));
  EXPECT_EQ(dataAddressBytes("data:text/plain;base64,aGk="), QByteArray("hi"));
  EXPECT_FALSE(dataAddressBytes("data:;base64,@@@"));
  EXPECT_FALSE(dataAddressBytes("data:no-comma"));
  EXPECT_FALSE(dataAddressBytes("https://a.example/,x"));
  const QByteArray large(static_cast<qsizetype>(kMaxPictureBytes) + 1, 'x');
  EXPECT_FALSE(dataAddressBytes("data:;base64," + large.toBase64().toStdString()));
  EXPECT_FALSE(dataAddressBytes("data:," + large.toStdString()));
}

TEST(PictureDecoding, RefusesPicturesBeyondTheSideLimitAndGarbage) {
  EXPECT_EQ(decodePicture(png(100, 50)).size(), QSize(100, 50));
  EXPECT_EQ(decodePicture(png(kMaxPictureSide, 1)).width(), kMaxPictureSide);
  EXPECT_TRUE(decodePicture(png(kMaxPictureSide + 1, 1)).isNull());
  EXPECT_TRUE(decodePicture(png(1, kMaxPictureSide + 1)).isNull());
  EXPECT_TRUE(decodePicture(QByteArray("not a picture")).isNull());
  EXPECT_TRUE(decodePicture(png(10, 10).left(40)).isNull());
}

TEST(PictureLoading, DeliversThroughThePostedActions) {
  PostedActions posted;
  auto picture = Picture::load(dataAddress(png(100, 50)), posted.post());
  EXPECT_EQ(picture->getProgress(), 0.0);
  int told = 0;
  auto listener = toolkit::InvalidationListener::of([&](toolkit::Observable&) { ++told; });
  picture->progress().addListener(listener);
  ASSERT_TRUE(posted.runUntilEnded(*picture));
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(picture->isError());
  EXPECT_EQ(picture->getWidth(), 100);
  EXPECT_EQ(picture->getHeight(), 50);
}

TEST(PictureLoading, RefusedSourcesFailWithoutTouchingTheirTarget) {
  PostedActions posted;
  for (const char* source : {"file:///etc/hostname", "ftp://127.0.0.1/p.png", "data:;base64,bm90IGEgcGljdHVyZQ=="}) {
    auto picture = Picture::load(source, posted.post());
    ASSERT_TRUE(posted.runUntilEnded(*picture)) << source;
    EXPECT_TRUE(picture->isError()) << source;
    EXPECT_TRUE(picture->image().isNull()) << source;
  }
}

TEST(PictureLoading, FetchesOverHttpFollowingWebRedirectsOnly) {
  const QByteArray picture = png(40, 30);
  TestHttpServer server([&](const RecordedRequest& request, platform::testing::tcp::socket& socket, TestHttpServer&) {
    if (request.target == "/moved") {
      TestHttpServer::writeResponse(socket, 302, "Found", {{"Location", "/avatar.png"}});
    } else if (request.target == "/to-file") {
      TestHttpServer::writeResponse(socket, 301, "Moved", {{"Location", "file:///etc/hostname"}});
    } else if (request.target == "/loop") {
      TestHttpServer::writeResponse(socket, 307, "Again", {{"Location", "/loop"}});
    } else if (request.target == "/avatar.png") {
      TestHttpServer::writeResponse(socket, 200, "OK", {{"Content-Type", "image/png"}},
                                    std::string_view(picture.constData(), picture.size()));
    } else {
      TestHttpServer::writeResponse(socket, 404, "Not Found", {});
    }
    return true;
  });
  std::atomic<bool> cancelled{false};
  EXPECT_EQ(fetchPicture(server.url("/avatar.png"), cancelled), picture);
  EXPECT_EQ(fetchPicture(server.url("/moved"), cancelled), picture);
  EXPECT_FALSE(fetchPicture(server.url("/to-file"), cancelled));
  EXPECT_FALSE(fetchPicture(server.url("/missing"), cancelled));
  const auto before = server.requests().size();
  EXPECT_FALSE(fetchPicture(server.url("/loop"), cancelled));
  EXPECT_EQ(server.requests().size() - before, static_cast<std::size_t>(kMaxPictureRedirects) + 1);
  EXPECT_FALSE(
      fetchPicture("http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/avatar.png", cancelled));

  PostedActions posted;
  auto loaded = Picture::load(server.url("/moved"), posted.post());
  ASSERT_TRUE(posted.runUntilEnded(*loaded));
  EXPECT_FALSE(loaded->isError());
  EXPECT_EQ(loaded->image().size(), QSize(40, 30));
}

TEST(PictureLoading, StopsReadingBeyondTheByteLimit) {
  const std::string oversized(kMaxPictureBytes + 1, 'x');
  TestHttpServer server([&](const RecordedRequest& request, platform::testing::tcp::socket& socket, TestHttpServer&) {
    // The second answer does not announce its length: the count of bytes
    // read decides.
    TestHttpServer::writeResponse(socket, 200, "OK",
                                  request.target == "/chunked"
                                      ? std::vector<std::pair<std::string, std::string>>{{"Connection", "close"}}
                                      : std::vector<std::pair<std::string, std::string>>{},
                                  oversized, request.target != "/chunked");
    return request.target != "/chunked";
  });
  std::atomic<bool> cancelled{false};
  EXPECT_FALSE(fetchPicture(server.url("/sized"), cancelled));
  EXPECT_FALSE(fetchPicture(server.url("/chunked"), cancelled));
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
