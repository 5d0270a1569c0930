#pragma once
// dev.vesklanguage.ui.component.Pagination: previous and next buttons around
// a label that reads the page and the page count ("3 / 12"), for a list of
// `totalItems` entries shown `pageSize` at a time; style class
// "vesk-pagination". Pages count from 1, and there is always at least one.
// The current page is clamped into the pages whenever it is stored and
// whenever the count shrinks below it. Closing it closes its two kit
// buttons (their motion), as the kit's node closing does for a closeable
// control. UI thread only; the control does no thread check of its own.

#include <cstdint>
#include <memory>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class Pagination final : public ui::toolkit::HBox, public interpreter::HostResource {
 public:
  using IntegerProperty = ui::toolkit::Property<std::int32_t>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Fails as setPageSize and setTotalItems do.
  static std::shared_ptr<Pagination> create(std::int32_t totalItems = 0, std::int32_t pageSize = 10);

  // ceil(total / size), at least 1.
  std::int32_t getPageCount() const noexcept;
  std::int32_t getTotalItems() const noexcept { return totalItems_.get(); }
  std::int32_t getPageSize() const noexcept { return pageSize_.get(); }
  std::int32_t getCurrentPage() const noexcept { return currentPage_.get(); }
  // A negative total fails "Total cannot be negative" and changes nothing.
  void setTotalItems(std::int32_t total);
  // A size below 1 fails "Page size must be positive" and changes nothing.
  void setPageSize(std::int32_t size);
  // Stores the page clamped to [1, page count].
  void setCurrentPage(std::int32_t page);
  void next() { setCurrentPage(currentPage_.get() == INT32_MAX ? INT32_MAX : currentPage_.get() + 1); }
  void previous() { setCurrentPage(currentPage_.get() == INT32_MIN ? INT32_MIN : currentPage_.get() - 1); }

  // Closes both buttons; idempotent.
  void close() override;

  IntegerProperty& currentPageProperty() noexcept { return currentPage_; }
  IntegerProperty& totalItemsProperty() noexcept { return totalItems_; }
  IntegerProperty& pageSizeProperty() noexcept { return pageSize_; }

  const std::shared_ptr<Button>& previousButton() const noexcept { return previous_; }
  const std::shared_ptr<Button>& nextButton() const noexcept { return next_; }
  const std::shared_ptr<ui::toolkit::Label>& pageLabel() const noexcept { return label_; }

 private:
  Pagination();
  void wire(std::int32_t totalItems, std::int32_t pageSize);
  void refresh();

  IntegerProperty totalItems_{0};
  IntegerProperty pageSize_{10};
  IntegerProperty currentPage_{1};
  std::shared_ptr<Button> previous_;
  std::shared_ptr<Button> next_;
  std::shared_ptr<ui::toolkit::Label> label_;
  std::shared_ptr<ui::toolkit::InvalidationListener> refresher_;
};

// Its host-call adapter (ui/desktop/kit/internal/kit_navigation.bindings).
struct PaginationCalls {
  static std::shared_ptr<Pagination> create(std::int32_t totalItems, std::int32_t pageSize) {
    return Pagination::create(totalItems, pageSize);
  }
  static std::int32_t getCurrentPage(Pagination& self) { return self.getCurrentPage(); }
  static std::int32_t getPageCount(Pagination& self) { return self.getPageCount(); }
  static void close(Pagination& self) { self.close(); }
  static void next(Pagination& self) { self.next(); }
  static void previous(Pagination& self) { self.previous(); }
  static void setCurrentPage(Pagination& self, std::int32_t page) { self.setCurrentPage(page); }
  static void setPageSize(Pagination& self, std::int32_t size) { self.setPageSize(size); }
  static void setTotalItems(Pagination& self, std::int32_t total) { self.setTotalItems(total); }
};

}  // namespace vesk::ui::desktop::kit
