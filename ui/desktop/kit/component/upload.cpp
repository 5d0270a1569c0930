/*
 * Keeps a list of files and runs an asynchronous upload for each one that is started, showing
 * status and progress in list rows. Files come from the chooser, from a drop or from addFile(),
 * and all pass through addFile(), which hands them to upload() if an uploader is set. Reports from
 * the uploader are posted as steps that end in progressed() or completed(), where stale ones are
 * dropped. The item's generation_ and request_ tell the current attempt from earlier ones, so
 * cancelling and retrying need not wait for old work to stop.
 */
#include "ui/desktop/kit/component/upload.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_file.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostValue;

// Indexed by the numeric value of Status, so the order here must match the enum's.
constexpr const char* kStatusNames[] = {"READY", "UPLOADING", "COMPLETE", "FAILED", "CANCELLED"};

// The last part of a path, as a file names itself.
std::string nameOfPath(const std::string& path) {
  // Trailing slashes go first, so "docs/" gives "docs" and not an empty name. In "/docs/a.pdf" the
  // last slash is at 5 and the name starts at 6: "a.pdf".
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

const core::execution::HostClassPtr& Upload::javaClass() { return KitHostClasses::get().upload; }
const core::execution::HostClassPtr& Upload::Item::javaClass() { return KitHostClasses::get().uploadItem; }
const core::execution::HostClassPtr& UploadStatusEnum::javaClass() { return KitHostClasses::get().uploadStatus; }

HostValue UploadStatusEnum::constant(Upload::Status value) {
  // Relies on the host enum declaring its constants in the order of Status: the numeric value is
  // used as the position, and valueOf() casts the ordinal straight back.
  return ui::toolkit::enumConstantAt(*javaClass(), static_cast<std::size_t>(value));
}

Upload::Status UploadStatusEnum::valueOf(const HostValue& constant) {
  return static_cast<Upload::Status>(ui::toolkit::enumOrdinal(constant, *javaClass()));
}

const char* UploadStatusEnum::name(Upload::Status value) noexcept {
  return kStatusNames[static_cast<std::size_t>(value)];
}

std::shared_ptr<ui::toolkit::Property<Upload::Status>> Upload::Item::statusHandle() {
  return ui::toolkit::sharedObservable(shared_from_this(), status_);
}

std::shared_ptr<ui::toolkit::Property<double>> Upload::Item::progressHandle() {
  return ui::toolkit::sharedObservable(shared_from_this(), progress_);
}

std::string Upload::Item::toString() const {
  std::string text = nameOfPath(file_ ? file_->toString() : std::string());
  text += " \u00b7 ";
  text += UploadStatusEnum::name(status_.get());
  // A progress of 0.125 gives 12.5 + 0.5 = 13, shown as "13%".
  if (status_.get() == Status::UPLOADING) {
    // Halves round upward; the progress is kept within 0..1.
    text += " " + std::to_string(static_cast<int>(std::floor(progress_.get() * 100.0 + 0.5))) + "%";
  }
  return text;
}

Upload::Upload(Post post) : post_(std::move(post)) {}

std::shared_ptr<Upload> Upload::create(Post post) {
  Util::requireFxThread();
  std::shared_ptr<Upload> made(new Upload(std::move(post)), ui::toolkit::UiDeleter());
  made->build();
  return made;
}

Upload::~Upload() = default;

std::shared_ptr<Upload::Row> Upload::Row::create() { return std::shared_ptr<Row>(new Row(), ui::toolkit::UiDeleter()); }

// The listener holds a raw pointer to this row, so it must come off the item before the row goes;
// the item can outlive it.
Upload::Row::~Row() { follow(nullptr); }

void Upload::Row::updateItem(const HostValue& item, bool empty) {
  ListCell::updateItem(item, empty);
  // A row can be given another item or none, so it first moves its listener to the new item and
  // then redraws.
  follow(empty ? nullptr : std::dynamic_pointer_cast<Item>(item.object()));
  redraw();
}

void Upload::Row::follow(const ItemPtr& item) {
  const ItemPtr before = shown_.lock();
  // Following the same item again must not add the listener twice, as each change would then
  // redraw twice.
  if (before == item && (item == nullptr || changed_)) return;
  if (before && changed_) {
    before->statusProperty().removeListener(changed_);
    before->progressProperty().removeListener(changed_);
  }
  // Held weakly, so a row does not keep an item alive; once the item is gone, redraw() shows an
  // empty text.
  shown_ = item;
  if (!item) return;
  if (!changed_) {
    // Made once and reused for later items, since removal needs the same listener object that was
    // added.
    changed_ = ui::toolkit::InvalidationListener::of([this](ui::toolkit::Observable&) { redraw(); });
  }
  item->statusProperty().addListener(changed_);
  item->progressProperty().addListener(changed_);
}

void Upload::Row::redraw() {
  const ItemPtr item = shown_.lock();
  setText(item && !isEmpty() ? item->toString() : std::string());
}

void Upload::build() {
  const std::weak_ptr<Upload> weak = std::static_pointer_cast<Upload>(shared_from_this());
  choose_ = ui::toolkit::Button::create("Choose files");
  retry_ = ui::toolkit::Button::create("Retry");
  cancel_ = ui::toolkit::Button::create("Cancel");
  choose_->setOnAction([weak](ui::toolkit::ActionEvent&) {
    if (const auto self = weak.lock()) self->choose();
  });
  retry_->setOnAction([weak](ui::toolkit::ActionEvent&) {
    if (const auto self = weak.lock()) self->retry();
  });
  cancel_->setOnAction([weak](ui::toolkit::ActionEvent&) {
    if (const auto self = weak.lock()) self->cancelSelected();
  });
  const auto toolbar = ui::toolkit::HBox::create();
  toolbar->getChildren().addAll({choose_, retry_, cancel_});
  list_ = ui::toolkit::ListView::create(itemsList_);
  list_->setCellFactory([](ui::toolkit::ListView&) -> std::shared_ptr<ui::toolkit::ListCell> { return Row::create(); });
  setOnDragOver([weak](ui::toolkit::DragEvent& event) {
    if (const auto self = weak.lock()) self->dragOver(event);
  });
  setOnDragDropped([weak](ui::toolkit::DragEvent& event) {
    if (const auto self = weak.lock()) self->dropped(event);
  });

  sceneProperty()->addListener(ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener::of(
      [weak](ui::toolkit::ReferenceProperty<ui::toolkit::Scene>&, const std::shared_ptr<ui::toolkit::Scene>& old,
             const std::shared_ptr<ui::toolkit::Scene>& now) {
        const auto self = weak.lock();
        // Acts only on leaving a scene, not on entering or switching one. It cancels without
        // closing, so the items can be retried when the control is shown again.
        if (self && old && !now) self->cancelUploading();
      }));

  getChildren().addAll({toolbar, list_});
  getStyleClass().add("vesk-upload");
}

Upload::ItemPtr Upload::itemAt(std::size_t index) const {
  return std::dynamic_pointer_cast<Item>(items_.at(index).object());
}

std::shared_ptr<Upload::Items> Upload::itemsHandle() {
  return ui::toolkit::sharedObservable(std::static_pointer_cast<Upload>(shared_from_this()), items_);
}

bool Upload::holds(const ItemPtr& item) const {
  return item && items_.indexOf(HostValue(core::execution::HostObjectPtr(item))) != Items::npos;
}

Upload::ItemPtr Upload::addFile(core::execution::HostObjectPtr file) {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Upload is closed");
  if (!file) throw core::NullPointerFailure();
  auto item = std::make_shared<Item>(std::move(file));
  // The item must be in the list before upload() is called, which rejects items it does not find
  // there.
  items_.addAll({HostValue(core::execution::HostObjectPtr(item))});
  if (uploader_) upload(item);
  return item;
}

void Upload::addFiles(const std::vector<core::execution::HostObjectPtr>& files) {
  // If one file fails, the exception ends the loop; files before it stay in the list and may
  // already be uploading.
  for (const auto& file : files) addFile(file);
}

Upload::Post Upload::poster() const {
  if (post_) return post_;
  return [](std::function<void()> step) { ui::toolkit::Platform::instance().runLater(std::move(step)); };
}

void Upload::upload(const ItemPtr& item) {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Upload is closed");
  if (!holds(item)) throw core::InvalidArgumentFailure("Unknown item");
  if (!uploader_) throw core::IllegalStateFailure("Uploader is not configured");
  if (item->getStatus() == Status::UPLOADING) throw core::IllegalStateFailure("Already uploading");
  // Reset before the status changes, otherwise a retry of an item that failed at 80% would briefly
  // read "UPLOADING 80%".
  item->progress_.set(0.0);
  item->status_.set(Status::UPLOADING);
  // Makes reports of earlier attempts stale. If the first attempt has generation 1, cancelling
  // makes it 2 and a retry 3, so a late report carrying 1 is dropped.
  const std::uint64_t generation = ++item->generation_;

  const std::weak_ptr<Upload> weak = std::static_pointer_cast<Upload>(shared_from_this());
  const Post post = poster();
  const HostValue file(item->file_);
  Uploader uploader = uploader_;  // this attempt keeps the uploader it started with
  // May run on any thread, so it touches neither control nor item: it only packs the amount with
  // weak pointers and the generation and posts them.
  std::function<void(double)> progress = [weak, item = std::weak_ptr<Item>(item), generation, post](double amount) {
    post([weak, item, generation, amount] {
      const auto self = weak.lock();
      const auto held = item.lock();
      if (self && held) self->progressed(held, generation, amount);
    });
  };
  auto request = AsyncRequest::start([uploader = std::move(uploader), file, progress = std::move(progress)] {
    return core::execution::HostCompletionFuture::stageOf(uploader(file, progress));
  });
  // Stored before the completion callback is attached: completed() compares against it, and a
  // request that has already finished may report at once.
  item->request_ = request;
  // The callback holds its request weakly, so that the request's own result does not keep it
  // alive. The item owns the current request, so a lookup that fails belongs to an attempt already
  // replaced or gone.
  request->result()->whenComplete([weak, item = std::weak_ptr<Item>(item),
                                   request = std::weak_ptr<AsyncRequest>(request),
                                   post](const core::Outcome<HostValue>& outcome) {
    // Only this flag travels to the UI thread; the outcome is a reference that need not outlive
    // the callback.
    const bool failed = !outcome.succeeded();
    post([weak, item, request, failed] {
      const auto self = weak.lock();
      const auto held = item.lock();
      const auto same = request.lock();
      if (self && held && same) self->completed(held, same, failed);
    });
  });
}

// The checks run when the step is applied, not when it was posted, as the item may have been
// cancelled or restarted in between. Amounts are clamped, so 1.7 becomes 1.0 and -0.2 becomes 0.0;
// NaN is handled apart because std::clamp would let it through.
void Upload::progressed(const ItemPtr& item, std::uint64_t generation, double amount) {
  if (closed_ || item->generation_ != generation || item->getStatus() != Status::UPLOADING) return;
  // A NaN report counts as none done.
  item->progress_.set(std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0));
}

// Matching the request drops completions of attempts that a retry has replaced. The status check
// is needed as well, because a cancelled item keeps its old request until the next upload.
void Upload::completed(const ItemPtr& item, const std::shared_ptr<AsyncRequest>& request, bool failed) {
  if (closed_ || item->request_ != request || item->getStatus() == Status::CANCELLED) return;
  if (failed) {
    // The progress stays where the attempt stopped; the next upload() resets it.
    item->status_.set(Status::FAILED);
    return;
  }
  // Set before the status, so that a listener told of COMPLETE already reads full progress, even
  // if the uploader never reported any.
  item->progress_.set(1.0);
  item->status_.set(Status::COMPLETE);
}

// Does not look at the current status: a READY or COMPLETE item becomes CANCELLED too. It also
// skips the closed_ check.
void Upload::cancel(const ItemPtr& item) {
  Util::requireFxThread();
  if (!holds(item)) throw core::InvalidArgumentFailure("Unknown item");
  ++item->generation_;
  // Marked before the request is cancelled, so that a completion brought on by the cancelling
  // finds CANCELLED and cannot turn the item into FAILED.
  item->status_.set(Status::CANCELLED);
  if (item->request_) item->request_->cancel();
}

void Upload::cancelUploading() {
  // A copy: cancelling changes statuses, whose listeners may add items.
  const std::vector<HostValue> items = items_.items();
  for (const HostValue& each : items) {
    const auto item = std::dynamic_pointer_cast<Item>(each.object());
    // The status is read at each turn, since a listener run by an earlier cancel may have changed
    // this item.
    if (item && item->getStatus() == Status::UPLOADING) cancel(item);
  }
}

void Upload::close() {
  Util::requireFxThread();
  // Makes a repeated close() do nothing.
  if (closed_) return;
  cancelUploading();
  closed_ = true;
}

Upload::ItemPtr Upload::selectedItem() const {
  return std::dynamic_pointer_cast<Item>(list_->getSelectedItem().object());
}

void Upload::retry() {
  const ItemPtr item = selectedItem();
  // A click on "Retry" with no selection, no uploader or a running upload is ignored, where
  // upload() would throw. READY and COMPLETE items are sent as well, not just failed ones.
  if (item && uploader_ && item->getStatus() != Status::UPLOADING) upload(item);
}

void Upload::cancelSelected() {
  const ItemPtr item = selectedItem();
  // Stricter than cancel(): the button leaves items that are not uploading as they are.
  if (item && item->getStatus() == Status::UPLOADING) cancel(item);
}

namespace {

std::vector<core::execution::HostObjectPtr> filesOfPaths(const std::vector<std::string>& paths) {
  std::vector<core::execution::HostObjectPtr> files;
  files.reserve(paths.size());
  for (const std::string& path : paths) files.push_back(std::make_shared<core::execution::HostFile>(path));
  return files;
}

}  // namespace

void Upload::dragOver(ui::toolkit::DragEvent& event) {
  // Drags without files are not accepted, yet the event is consumed either way and so goes no
  // further.
  if (event.getDragboard() && event.getDragboard()->hasFiles()) event.acceptTransferModes();
  event.consume();
}

void Upload::dropped(ui::toolkit::DragEvent& event) {
  const auto& board = event.getDragboard();
  const bool files = board && board->hasFiles();
  event.consume();
  // Comes before the drop is reported as completed, so success is told only after the files have
  // been added.
  if (files) addFiles(filesOfPaths(board->getFiles()));
  event.setDropCompleted(files);
}

void Upload::choose() {
  // Made at first use and kept for later clicks.
  if (!chooser_) chooser_ = ui::toolkit::FileChooser::create();
  const std::shared_ptr<ui::toolkit::Scene> scene = getScene();
  const std::weak_ptr<Upload> weak = std::static_pointer_cast<Upload>(shared_from_this());
  // Without a scene the dialog gets no owner window. The answer comes through a callback that
  // holds the control weakly, so it does nothing if the control has gone by then.
  chooser_->showOpenMultipleDialog(scene ? scene->getWindow() : nullptr, [weak](const std::vector<std::string>& paths) {
    const auto self = weak.lock();
    // An empty choice adds nothing.
    if (self && !paths.empty()) self->addFiles(filesOfPaths(paths));
  });
}

}  // namespace vesk::ui::desktop::kit
