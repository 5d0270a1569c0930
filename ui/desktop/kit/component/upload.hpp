#pragma once
// dev.vesklanguage.ui.component.Upload: a list of files, each sent by an
// uploader that reports its progress; style class "vesk-upload". A vertical
// box of the toolbar ("Choose files", "Retry", "Cancel") and the list of
// items, which the user can also fill by dropping files on it. A closeable
// host resource.
//
// - Items are added in order and never removed. An item is READY until its
//   upload starts; `addFile` starts one at once when an uploader is set.
// - Each upload is one AsyncRequest whose starter calls the uploader with
//   the file and a progress consumer. Progress and completion may arrive on
//   any thread; both only post a step to the UI thread, which applies it
//   unless it is stale: progress belongs to the attempt (the generation)
//   that reported it and moves an UPLOADING item only, completion to the
//   request that is still the item's, and nothing moves a CANCELLED item
//   or anything of a closed control. A queued step holds the control
//   weakly and does nothing once it is gone.
// - Leaving the scene cancels what is uploading; `close` does the same and
//   refuses further uploads, while `cancel` still works.
// UI thread only, except the uploader and the progress it reports.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_completion_future.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/async_request.hpp"
#include "ui/toolkit/cell.hpp"
#include "ui/toolkit/drag_drop.hpp"
#include "ui/toolkit/file_chooser.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/list_view.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class Upload final : public ui::toolkit::VBox, public interpreter::HostResource {
 public:
  // Upload.Status, in its declared order.
  enum class Status : std::uint8_t { READY, UPLOADING, COMPLETE, FAILED, CANCELLED };

  class Item final : public core::execution::HostObject, public std::enable_shared_from_this<Item> {
   public:
    static const core::execution::HostClassPtr& javaClass();
    core::execution::HostClassPtr hostClass() const override { return javaClass(); }

    explicit Item(core::execution::HostObjectPtr file) : file_(std::move(file)) {}

    const core::execution::HostObjectPtr& getFile() const noexcept { return file_; }
    Status getStatus() const noexcept { return status_.get(); }
    double getProgress() const noexcept { return progress_.get(); }
    // Follow them only: the control sets them.
    ui::toolkit::Property<Status>& statusProperty() noexcept { return status_; }
    ui::toolkit::Property<double>& progressProperty() noexcept { return progress_; }
    std::shared_ptr<ui::toolkit::Property<Status>> statusHandle();
    std::shared_ptr<ui::toolkit::Property<double>> progressHandle();

    // The file's name (the last part of its path), " · ", the status, and
    // while uploading the progress as a whole percentage: "a.pdf · UPLOADING 42%".
    std::string toString() const override;

   private:
    friend class Upload;
    core::execution::HostObjectPtr file_;
    ui::toolkit::Property<Status> status_{Status::READY};
    ui::toolkit::Property<double> progress_{0.0};
    std::shared_ptr<AsyncRequest> request_;
    std::uint64_t generation_ = 0;
  };
  using ItemPtr = std::shared_ptr<Item>;

  // Starts the upload of a file: answers the host value of its future (the
  // host null or another object fails the upload). `progress` may be called
  // on any thread, also after the upload ended.
  using Uploader = std::function<core::execution::HostValue(const core::execution::HostValue& file,
                                                            std::function<void(double)> progress)>;
  // Hands a step to the UI thread's run-later queue.
  using Post = std::function<void(std::function<void()>)>;
  // The items in the order added, as the list view shows them.
  using Items = ui::toolkit::ListView::Items;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Steps go to the process's toolkit, or to `post` when given.
  static std::shared_ptr<Upload> create(Post post = {});
  ~Upload() override;

  // Fails "Upload is closed" once closed; a null file with a message-less
  // NullPointerFailure.
  ItemPtr addFile(core::execution::HostObjectPtr file);
  void addFiles(const std::vector<core::execution::HostObjectPtr>& files);
  // Fails "Upload is closed", "Unknown item", "Uploader is not configured"
  // and "Already uploading", in this order.
  void upload(const ItemPtr& item);
  // Fails "Unknown item" for an item of another control.
  void cancel(const ItemPtr& item);
  void close() override;
  bool isClosed() const noexcept { return closed_; }

  Items& getItems() noexcept { return items_; }
  std::shared_ptr<Items> itemsHandle();
  // The item at `index` of the list.
  ItemPtr itemAt(std::size_t index) const;
  void setUploader(Uploader uploader) { uploader_ = std::move(uploader); }
  bool hasUploader() const noexcept { return static_cast<bool>(uploader_); }

  // The toolbar's buttons and the list, whose selected item "Retry" and
  // "Cancel" act on.
  const std::shared_ptr<ui::toolkit::Button>& chooseButton() const noexcept { return choose_; }
  const std::shared_ptr<ui::toolkit::Button>& retryButton() const noexcept { return retry_; }
  const std::shared_ptr<ui::toolkit::Button>& cancelButton() const noexcept { return cancel_; }
  const std::shared_ptr<ui::toolkit::ListView>& list() const noexcept { return list_; }
  ItemPtr selectedItem() const;

  // The row of an item: its text form, redrawn on every change of its
  // status or progress.
  class Row final : public ui::toolkit::ListCell {
   public:
    static std::shared_ptr<Row> create();
    ~Row() override;
    void updateItem(const core::execution::HostValue& item, bool empty) override;

   private:
    Row() = default;
    void follow(const ItemPtr& item);
    void redraw();

    std::weak_ptr<Item> shown_;
    std::shared_ptr<ui::toolkit::InvalidationListener> changed_;
  };

 private:
  explicit Upload(Post post);
  void build();
  bool holds(const ItemPtr& item) const;
  void progressed(const ItemPtr& item, std::uint64_t generation, double amount);
  void completed(const ItemPtr& item, const std::shared_ptr<AsyncRequest>& request, bool failed);
  void cancelUploading();
  void retry();
  void cancelSelected();
  void choose();
  void dragOver(ui::toolkit::DragEvent& event);
  void dropped(ui::toolkit::DragEvent& event);
  Post poster() const;

  Post post_;
  // The items live apart from the control: its list view holds them, and a
  // list view holding the control (through a handle) would keep it alive.
  std::shared_ptr<Items> itemsList_ = std::make_shared<Items>();
  Items& items_ = *itemsList_;
  Uploader uploader_;
  std::shared_ptr<ui::toolkit::FileChooser> chooser_;
  std::shared_ptr<ui::toolkit::ListView> list_;
  std::shared_ptr<ui::toolkit::Button> choose_;
  std::shared_ptr<ui::toolkit::Button> retry_;
  std::shared_ptr<ui::toolkit::Button> cancel_;
  bool closed_ = false;
};

// Upload.Status's facade: its class and the conversions of its constants.
class UploadStatusEnum {
 public:
  static const core::execution::HostClassPtr& javaClass();
  static core::execution::HostValue constant(Upload::Status value);
  static Upload::Status valueOf(const core::execution::HostValue& constant);
  static const char* name(Upload::Status value) noexcept;
};

}  // namespace vesk::ui::desktop::kit
