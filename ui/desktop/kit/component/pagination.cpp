/*
 * Keeps a page label and two buttons in step with three integer properties. Button clicks and
 * setters only store values; one shared listener then runs `refresh`, which pulls the page into
 * range and redraws the label and the disabled states.
 */
#include "ui/desktop/kit/component/pagination.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Pagination::javaClass() { return KitHostClasses::get().pagination; }

std::shared_ptr<Pagination> Pagination::create(std::int32_t totalItems, std::int32_t pageSize) {
  std::shared_ptr<Pagination> pagination(new Pagination(), toolkit::UiDeleter());
  pagination->wire(totalItems, pageSize);
  return pagination;
}

Pagination::Pagination()
    : previous_(Button::create("\u2039")), next_(Button::create("\u203a")), label_(toolkit::Label::create()) {
  setSpacing(8.0);
  getStyleClass().add("vesk-pagination");
}

void Pagination::wire(std::int32_t totalItems, std::int32_t pageSize) {
  // `shared_from_this` needs an existing shared owner, so this cannot run in the constructor. The
  // handlers hold a weak pointer because the control owns the buttons that keep them; a strong one
  // would form a cycle.
  std::weak_ptr<Pagination> weak = std::static_pointer_cast<Pagination>(shared_from_this());
  previous_->setOnAction([weak](toolkit::ActionEvent&) {
    if (auto self = weak.lock()) self->previous();
  });
  next_->setOnAction([weak](toolkit::ActionEvent&) {
    if (auto self = weak.lock()) self->next();
  });
  getChildren().addAll(std::vector<std::shared_ptr<toolkit::Node>>{previous_, label_, next_});
  refresher_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto self = weak.lock()) self->refresh();
  });
  totalItems_.addListener(refresher_);
  pageSize_.addListener(refresher_);
  currentPage_.addListener(refresher_);
  setPageSize(pageSize);
  setTotalItems(totalItems);
  // Fills the label and button states without relying on the stores above having notified.
  refresh();
}

std::int32_t Pagination::getPageCount() const noexcept {
  // In 64 bits, so that a total near the largest integer does not overflow.
  const std::int64_t size = pageSize_.get();
  // Rounds up: 41 items at 10 a page give 50 / 10 = 5. No items give 9 / 10 = 0, which is raised
  // to 1 below.
  const std::int64_t count = (static_cast<std::int64_t>(totalItems_.get()) + size - 1) / size;
  const auto narrowed = static_cast<std::int32_t>(count);
  return narrowed > 0 ? narrowed : 1;
}

void Pagination::setTotalItems(std::int32_t total) {
  if (total < 0) throw core::InvalidArgumentFailure("Total cannot be negative");
  totalItems_.set(total);
}

void Pagination::setPageSize(std::int32_t size) {
  // Checked before the store, because the listener divides by the size through `getPageCount`.
  if (size <= 0) throw core::InvalidArgumentFailure("Page size must be positive");
  pageSize_.set(size);
}

void Pagination::setCurrentPage(std::int32_t page) { currentPage_.set(std::clamp(page, 1, getPageCount())); }

void Pagination::close() {
  previous_->close();
  next_->close();
}

void Pagination::refresh() {
  const std::int32_t count = getPageCount();
  const std::int32_t page = std::clamp(currentPage_.get(), 1, count);
  // With page 5 of 41 items, a total cut to 12 leaves 2 pages: 2 is stored, and the nested run
  // writes "2 / 2" and disables the next button.
  if (page != currentPage_.get()) {
    // Storing it runs this again, with the page in range.
    currentPage_.set(page);
    return;
  }
  label_->setText(std::to_string(page) + " / " + std::to_string(count));
  previous_->setDisable(page == 1);
  next_->setDisable(page == count);
}

}  // namespace vesk::ui::desktop::kit
