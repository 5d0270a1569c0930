// The upload list's items through their attempts: the uploader runs on a
// worker, its progress and completion come back from the test's thread as
// they would from a guest task, and only the steps of the item's current
// attempt move it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_completion_future.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/upload.hpp"
#include "ui/toolkit/file_chooser.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostValue;
using Future = core::execution::HostCompletionFuture;

// A file as the uploader sees it: its text form is its path.
class UploadTestFile final : public core::execution::HostObject {
 public:
  explicit UploadTestFile(std::string path) : path_(std::move(path)) {}
  // The class is declared on the first call and shared by all files after that, as the static
  // local is set up just once.
  core::execution::HostClassPtr hostClass() const override {
    static const auto type =
        core::execution::HostClass::declare("test.UploadFile", core::execution::HostClass::Kind::Class);
    return type;
  }
  // The tests rely on the full path here: the upload's rows show only its last part, so
  // "/tmp/report.pdf" reads "report.pdf".
  std::string toString() const override { return path_; }

 private:
  std::string path_;
};

// An uploader whose attempts the test finishes by hand: each call answers a
// new pending future (or what `answer` gives) and keeps its progress.
class UploadAttempts {
 public:
  struct Attempt {
    std::shared_ptr<Future> future;
    std::function<void(double)> progress;
  };

  // The returned function holds a plain pointer to this object, which therefore has to outlive
  // every upload that uses it. It runs on a worker, so the list of attempts is touched only under
  // the mutex.
  Upload::Uploader uploader() {
    return [this](const HostValue&, std::function<void(double)> progress) -> HostValue {
      auto future = Future::create();
      std::lock_guard guard(mutex_);
      // The attempt is recorded before the answer is decided. A test that asks for no future can
      // therefore still wait for the call.
      attempts_.push_back({future, std::move(progress)});
      called_.notify_all();
      if (noFuture) return HostValue();
      return HostValue(core::execution::HostObjectPtr(future));
    };
  }
  // The attempt at `index`, once the worker has started it.
  Attempt await(std::size_t index) {
    // Attempts are numbered in the order their calls start, across items and retries. A call that
    // came before the wait is found at once, as the condition is tested first. There is no time
    // limit: a call that never comes leaves the test waiting.
    std::unique_lock lock(mutex_);
    called_.wait(lock, [&] { return attempts_.size() > index; });
    // Returned as a copy, since a later attempt may make the vector move its elements.
    return attempts_[index];
  }

  // Read by the worker during the call, so it has to be set before an upload can start.
  bool noFuture = false;

 private:
  std::mutex mutex_;
  std::condition_variable called_;
  std::vector<Attempt> attempts_;
};

// Drags `data` over the widget and drops it there; whether the drop was taken.
bool uploadDragAndDrop(QWidget& widget, QMimeData& data) {
  const QPointF at(5, 5);
  // The events are delivered directly and not queued, so whether they were accepted can be read as
  // soon as each send returns.
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &enter);
  // A widget that refuses the drag never sees the drop, so the helper stops here as well.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &drop);
  return drop.isAccepted();
}

class UploadTest : public ui::toolkit::testing::OffscreenToolkit {
 protected:
  void SetUp() override {
    OffscreenToolkit::SetUp();
    onUi([this] {
      // Steps that come from other threads are queued for the UI thread through this function,
      // which is what lets the tests call progress and complete a future from their own thread.
      upload = Upload::create([this](std::function<void()> step) { platform.runLater(std::move(step)); });
    });
  }
  void TearDown() override {
    // The upload is let go on the UI thread and while the toolkit still runs. It also goes before
    // the attempts, to which its uploader holds a plain pointer.
    onUi([this] { upload.reset(); });
    OffscreenToolkit::TearDown();
  }

  Upload::ItemPtr add(const std::string& path) {
    Upload::ItemPtr item;
    onUi([&] { item = upload->addFile(std::make_shared<UploadTestFile>("/tmp/" + path)); });
    return item;
  }
  // The item's row text once the steps posted so far have run.
  std::string row(const Upload::ItemPtr& item) {
    std::string text;
    onUi([&] { text = item->toString(); });
    return text;
  }
  // The row once it reads `expected`, or what it reads after two seconds:
  // a step the worker posts comes some time after the test's own action.
  std::string rowOnceItReads(const Upload::ItemPtr& item, const std::string& expected) {
    // The text last read is returned even when time runs out, so the caller's comparison shows
    // what the row really said. Each pass waits 5 ms, and 400 of them make the two seconds.
    std::string text = row(item);
    for (int i = 0; i < 400 && text != expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      text = row(item);
    }
    return text;
  }
  // Turns the outcome into text, so a call that wrongly succeeds shows up as "no failure" in the
  // comparison.
  static std::string failureOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const std::exception& failure) {
      return failure.what();
    }
    return "no failure";
  }

  std::shared_ptr<Upload> upload;
  UploadAttempts attempts;
};

TEST_F(UploadTest, AnUploadShowsItsClampedProgressAndEndsComplete) {
  // With the uploader in place first, adding a file starts its upload at once. Without one the
  // item would stay READY.
  onUi([this] { upload->setUploader(attempts.uploader()); });
  Upload::ItemPtr item;
  onUi([&] {
    item = upload->addFile(std::make_shared<UploadTestFile>("/tmp/report.pdf"));
    EXPECT_EQ(item->getStatus(), Upload::Status::UPLOADING);  // before addFile returned
  });
  const auto attempt = attempts.await(0);
  struct Report {
    double amount;
    std::string row;
  };
  // Progress is clamped to the range 0 to 1 but need not rise: 1.7 shows as 100%, and the -0.2
  // after it takes the row back to 0%. The last amount, 0.125, is 12.5 percent and shows as 13%.
  const std::vector<Report> reports{
      {0.42, "report.pdf \u00b7 UPLOADING 42%"},
      {1.7, "report.pdf \u00b7 UPLOADING 100%"},
      {-0.2, "report.pdf \u00b7 UPLOADING 0%"},
      {0.125, "report.pdf \u00b7 UPLOADING 13%"},  // halves round upward
  };
  for (const Report& report : reports) {
    attempt.progress(report.amount);
    // No waiting is needed here: the report has queued its step before the row is read on the same
    // UI thread. The completion below passes through the worker first and has to be waited for.
    EXPECT_EQ(row(item), report.row) << report.amount;
  }
  attempt.future->complete(HostValue());
  EXPECT_EQ(rowOnceItReads(item, "report.pdf \u00b7 COMPLETE"), "report.pdf \u00b7 COMPLETE");
  // Completing sets the progress to 1.0 by itself; the last amount reported was 0.125.
  onUi([&] { EXPECT_EQ(item->getProgress(), 1.0); });
  attempt.progress(0.5);  // a late report of an ended attempt
  EXPECT_EQ(row(item), "report.pdf \u00b7 COMPLETE");
}

TEST_F(UploadTest, ACancelledItemStaysCancelledWhateverItsTaskDoesLater) {
  onUi([this] { upload->setUploader(attempts.uploader()); });
  const auto item = add("a.txt");
  const auto attempt = attempts.await(0);
  attempt.progress(0.3);
  onUi([&] {
    // The buttons act on the row selected in the list, so the item is selected before cancel is
    // pressed, and it stays selected for the retries below.
    upload->list()->select(HostValue(core::execution::HostObjectPtr(item)));
    upload->cancelButton()->fire();
    EXPECT_EQ(item->getStatus(), Upload::Status::CANCELLED);
  });
  // The item turns CANCELLED within the button press, but the cancel reaches the task's future
  // some time later. The loop gives it up to two seconds and ends early once it has arrived.
  for (int i = 0; i < 400 && !attempt.future->isCancelled(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(attempt.future->isCancelled());
  attempt.future->complete(HostValue());  // too late: the cancel took it
  attempt.progress(0.9);
  EXPECT_EQ(row(item), "a.txt \u00b7 CANCELLED");
  onUi([&] {
    // Cancelling keeps the progress reached, 0.3, and the late report of 0.9 has not changed it.
    EXPECT_EQ(item->getProgress(), 0.3);
    upload->cancelButton()->fire();  // not uploading: nothing
    EXPECT_EQ(item->getStatus(), Upload::Status::CANCELLED);
  });

  // Cancelled and restarted in one turn: the cancelled request's completion
  // comes after the restart and belongs to no current attempt.
  onUi([&] {
    upload->retryButton()->fire();
    upload->cancel(item);
    upload->retryButton()->fire();
  });
  // The two retries make attempts 1 and 2, so the wait for index 2 ends once the uploader has been
  // called for the last of them. The row must then still be uploading, whatever became of attempt
  // 1.
  attempts.await(2);
  EXPECT_EQ(row(item), "a.txt \u00b7 UPLOADING 0%");
}

TEST_F(UploadTest, RetryRestartsAFailedItemAndIgnoresTheOldAttempt) {
  onUi([this] { upload->setUploader(attempts.uploader()); });
  const auto item = add("a.txt");
  const auto first = attempts.await(0);
  first.progress(0.6);
  first.future->fail(std::make_shared<core::RuntimeFailure>("network"));
  EXPECT_EQ(rowOnceItReads(item, "a.txt \u00b7 FAILED"), "a.txt \u00b7 FAILED");
  onUi([&] { EXPECT_EQ(item->getProgress(), 0.6); });  // a failure keeps the progress

  onUi([&] {
    upload->list()->select(HostValue(core::execution::HostObjectPtr(item)));
    upload->retryButton()->fire();
    // Retry acts within the button press: the item is uploading again and its progress is back
    // from 0.6 to 0.0 before the worker has called the uploader.
    EXPECT_EQ(item->getStatus(), Upload::Status::UPLOADING);
    EXPECT_EQ(item->getProgress(), 0.0);
  });
  const auto second = attempts.await(1);
  // The item is uploading again, so its status alone could not turn this report away. The report
  // is dropped because it belongs to attempt 0 while attempt 1 is current.
  first.progress(0.8);  // the earlier attempt's
  EXPECT_EQ(row(item), "a.txt \u00b7 UPLOADING 0%");
  second.future->complete(HostValue());
  EXPECT_EQ(rowOnceItReads(item, "a.txt \u00b7 COMPLETE"), "a.txt \u00b7 COMPLETE");

  // Retry uploads a complete item again.
  onUi([&] { upload->retryButton()->fire(); });
  attempts.await(2);
  EXPECT_EQ(row(item), "a.txt \u00b7 UPLOADING 0%");
}

TEST_F(UploadTest, AnUploaderThatAnswersNoFutureFailsTheItem) {
  // Set before the uploader is installed, as adding the file starts the call on the worker right
  // away.
  attempts.noFuture = true;
  onUi([this] { upload->setUploader(attempts.uploader()); });
  const auto item = add("a.txt");
  attempts.await(0);
  // An answer without a future gives nothing to wait for, so the item must end as FAILED and not
  // stay uploading.
  EXPECT_EQ(rowOnceItReads(item, "a.txt \u00b7 FAILED"), "a.txt \u00b7 FAILED");
}

TEST_F(UploadTest, TheControlRefusesWhatItCannotDo) {
  const auto item = add("a.txt");
  onUi([&] {
    EXPECT_EQ(item->getStatus(), Upload::Status::READY);  // no uploader yet
    upload->list()->select(HostValue(core::execution::HostObjectPtr(item)));
    // The button passes over a missing uploader in silence, while the direct call to upload below
    // fails with a message.
    upload->retryButton()->fire();  // nothing without an uploader
    EXPECT_EQ(item->getStatus(), Upload::Status::READY);
    auto other = Upload::create();
    const auto stranger = other->addFile(std::make_shared<UploadTestFile>("/tmp/b"));
    EXPECT_EQ(failureOf([&] { upload->upload(item); }), "Uploader is not configured");
    // No uploader is configured here either, yet the message is about the item: whether the item
    // belongs to this upload is checked first.
    EXPECT_EQ(failureOf([&] { upload->upload(stranger); }), "Unknown item");
    EXPECT_EQ(failureOf([&] { upload->cancel(stranger); }), "Unknown item");
    // Installing an uploader does not start items that are already waiting. If it did, the call on
    // the next line would fail as "Already uploading".
    upload->setUploader(attempts.uploader());
    upload->upload(item);
    EXPECT_EQ(failureOf([&] { upload->upload(item); }), "Already uploading");
    EXPECT_THROW(upload->addFile(nullptr), core::NullPointerFailure);
  });
}

TEST_F(UploadTest, ClosingCancelsTheUploadsAndRefusesMore) {
  onUi([this] { upload->setUploader(attempts.uploader()); });
  const auto a = add("a.txt");
  const auto b = add("b.txt");
  const auto first = attempts.await(0);
  onUi([&] {
    upload->close();
    // Closing a second time is allowed and changes nothing.
    upload->close();
    EXPECT_EQ(a->getStatus(), Upload::Status::CANCELLED);
    EXPECT_EQ(b->getStatus(), Upload::Status::CANCELLED);
    EXPECT_EQ(failureOf([&] { upload->addFile(std::make_shared<UploadTestFile>("/tmp/c")); }), "Upload is closed");
    // The item is still known and is no longer uploading, so the closed state alone is what
    // refuses it. Cancelling, by contrast, stays possible, and the items remain in the list.
    EXPECT_EQ(failureOf([&] { upload->upload(a); }), "Upload is closed");
    upload->cancel(a);  // still works
    EXPECT_EQ(upload->getItems().size(), 2);
  });
  first.future->complete(HostValue());
  // There is no change to wait for when nothing should happen, so the test allows 20 ms for a
  // wrong step to arrive before it reads the row.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(row(a), "a.txt \u00b7 CANCELLED");
}

TEST_F(UploadTest, LeavingTheWindowCancelsAndComingBackRestartsNothing) {
  onUi([this] { upload->setUploader(attempts.uploader()); });
  std::shared_ptr<ui::toolkit::StackPane> root;
  std::shared_ptr<ui::toolkit::Stage> stage;
  onUi([&] {
    // The control needs a real scene and stage here, since what is tested is its reaction to
    // leaving them.
    root = ui::toolkit::StackPane::create();
    root->getChildren().add(upload);
    stage = ui::toolkit::Stage::create(platform);
    stage->setScene(ui::toolkit::Scene::create(root, 300, 200));
  });
  const auto item = add("a.txt");
  attempts.await(0);
  onUi([&] {
    // Taking the control out of its parent cancels the running upload within the same call.
    // Putting it back leaves the item cancelled; only a retry would start it again.
    root->getChildren().clear();
    EXPECT_EQ(item->getStatus(), Upload::Status::CANCELLED);
    root->getChildren().add(upload);
    EXPECT_EQ(item->getStatus(), Upload::Status::CANCELLED);
    // Both are released on the UI thread, where they were made, and not when the test function
    // ends on its own thread.
    stage.reset();
    root.reset();
  });
}

TEST_F(UploadTest, ADropAddsItsFilesInOrderAndTextIsRefused) {
  onUi([&] {
    QMimeData words;
    // The text looks like a file name, but it is plain text and not a file URL, so the drag is
    // refused on entering and no item is added.
    words.setText("report.pdf");
    EXPECT_FALSE(uploadDragAndDrop(*upload->widget(), words));
    EXPECT_EQ(upload->getItems().size(), 0);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two.txt")});
    EXPECT_TRUE(uploadDragAndDrop(*upload->widget(), files));
    ASSERT_EQ(upload->getItems().size(), 2);
    // No uploader is set, so the dropped files wait as READY, in the order of the URLs.
    EXPECT_EQ(upload->itemAt(0)->toString(), "one.txt \u00b7 READY");
    EXPECT_EQ(upload->itemAt(1)->toString(), "two.txt \u00b7 READY");
  });
}

TEST_F(UploadTest, ChosenFilesAreAddedInTheChoosersOrderAndACancelAddsNone) {
  onUi([&] {
    upload->chooseButton()->fire();
    // An empty answer stands for a cancelled chooser. The item count is read in the next UI turn,
    // once the answer has been dealt with.
    EXPECT_TRUE(ui::toolkit::FileChooser::answerOpenChooser({}));
  });
  onUi([&] {
    EXPECT_EQ(upload->getItems().size(), 0);
    upload->chooseButton()->fire();
    // The names are given as b before a, so a list that sorted them would be noticed.
    EXPECT_TRUE(ui::toolkit::FileChooser::answerOpenChooser({"/tmp/b.pdf", "/tmp/a.pdf"}));
  });
  onUi([&] {
    ASSERT_EQ(upload->getItems().size(), 2);
    EXPECT_EQ(upload->itemAt(0)->toString(), "b.pdf \u00b7 READY");
    EXPECT_EQ(upload->itemAt(1)->toString(), "a.pdf \u00b7 READY");
  });
}

TEST_F(UploadTest, ARowRedrawsItsItemAndLetsGoOfTheOneBefore) {
  onUi([&] {
    const auto a = upload->addFile(std::make_shared<UploadTestFile>("/tmp/a.txt"));
    const auto b = upload->addFile(std::make_shared<UploadTestFile>("/tmp/b.txt"));
    // The row is made by hand and belongs to no list, so it redraws only through the item it was
    // given.
    auto row = Upload::Row::create();
    row->updateItem(HostValue(core::execution::HostObjectPtr(a)), false);
    EXPECT_EQ(row->getText(), "a.txt \u00b7 READY");
    upload->setUploader(attempts.uploader());
    upload->upload(a);
    // Nothing updates the row between the two checks: the item's own change of state redraws it.
    EXPECT_EQ(row->getText(), "a.txt \u00b7 UPLOADING 0%");
    // Giving the row to b must end its tie to a. Otherwise the cancel on the next line would write
    // a's text into a row that now shows b.
    row->updateItem(HostValue(core::execution::HostObjectPtr(b)), false);
    upload->cancel(a);
    EXPECT_EQ(row->getText(), "b.txt \u00b7 READY");  // a no longer redraws it
    row->updateItem(HostValue(), true);
    EXPECT_EQ(row->getText(), "");
  });
}

TEST_F(UploadTest, TheAdaptersHandlerGetsTheFileAndAProgressReporter) {
  class Handler final : public binding::HostBiFunction {
   public:
    HostValue apply(const HostValue& file, const HostValue& reporter) override {
      path = file.toString();
      // The reporter reaches a guest handler as a plain value, so it is cast back to its type. A
      // value of another kind gives null, no report is made, and the test then misses its 50%.
      auto progress = std::dynamic_pointer_cast<InputAdapter::Progress>(reporter.object());
      // Reported from inside the call, before the future is returned, so progress has to count
      // from the moment the handler runs.
      if (progress) progress->report(0.5);
      return HostValue(core::execution::HostObjectPtr(future));
    }
    // One future serves the whole handler, so it fits a single upload.
    std::shared_ptr<Future> future = Future::create();
    std::string path;
  };
  auto handler = std::make_shared<Handler>();
  onUi([&] {
    EXPECT_THROW(InputAdapter::uploadTaskHandler(upload, nullptr), core::NullPointerFailure);
    InputAdapter::uploadTaskHandler(upload, handler);
  });
  const auto item = add("report.pdf");
  // Waiting for 50% also orders the next check: the handler stores the path before it reports, so
  // once the row shows the report the path can be read from this thread.
  EXPECT_EQ(rowOnceItReads(item, "report.pdf \u00b7 UPLOADING 50%"), "report.pdf \u00b7 UPLOADING 50%");
  EXPECT_EQ(handler->path, "/tmp/report.pdf");
  handler->future->complete(HostValue());
  EXPECT_EQ(rowOnceItReads(item, "report.pdf \u00b7 COMPLETE"), "report.pdf \u00b7 COMPLETE");
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
