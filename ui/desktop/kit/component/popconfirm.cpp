/*
 * Builds a question panel with two buttons and leaves showing, hiding and closing to the inner
 * popover. Construction assembles the label and button row first, hands them to the popover as
 * owned content, and only then wires the buttons, because their handlers need the finished
 * popover.
 */
#include "ui/desktop/kit/component/popconfirm.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Popconfirm::javaClass() { return KitHostClasses::get().popconfirm; }

std::shared_ptr<Popconfirm> Popconfirm::create(std::shared_ptr<toolkit::Node> anchor, const std::string* question,
                                               std::function<void()> onConfirm) {
  if (!anchor || question == nullptr || !onConfirm) throw core::NullPointerFailure();
  // The constructor is private, so the object is made with new here rather than through
  // make_shared.
  std::shared_ptr<Popconfirm> made(new Popconfirm(), toolkit::UiDeleter());
  made->confirm_ = Button::create("Confirm");
  made->cancel_ = Button::create("Cancel");
  auto row = toolkit::HBox::create();
  row->setSpacing(8.0);
  row->getChildren().add(made->cancel_);
  row->getChildren().add(made->confirm_);
  auto column = toolkit::VBox::create();
  column->setSpacing(8.0);
  column->getChildren().add(toolkit::Label::create(*question));
  column->getChildren().add(row);
  made->popover_ = Popover::create(std::move(anchor), column, ContentOwnership::Owned);
  // The buttons belong to the popover's content: they hold it weakly.
  const std::weak_ptr<Popover> popover = made->popover_;
  // Only the hiding depends on the weak pointer: if the popover is already gone, the confirm
  // action still runs.
  made->confirm_->setOnAction([popover, onConfirm = std::move(onConfirm)](toolkit::ActionEvent&) {
    if (std::shared_ptr<Popover> shown = popover.lock()) shown->hide();
    onConfirm();
  });
  made->cancel_->setOnAction([popover](toolkit::ActionEvent&) {
    if (std::shared_ptr<Popover> shown = popover.lock()) shown->hide();
  });
  return made;
}

}  // namespace vesk::ui::desktop::kit
