#include "ui/toolkit/drag_drop.hpp"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

std::shared_ptr<Dragboard> Dragboard::of(const QMimeData& data) {
  std::vector<std::string> files;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    std::string path = url.toLocalFile().toStdString();
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(std::move(path));
  }
  std::optional<std::string> text;
  if (files.empty() && data.hasText()) text = data.text().toStdString();
  return std::make_shared<Dragboard>(std::move(files), std::move(text));
}

// The node's drop handlers, a child of its widget that watches the drags.
class Node::DropFilter final : public QObject {
 public:
  DropFilter(Node& node, QWidget& widget) : QObject(&widget), node_(&node) { widget.installEventFilter(this); }
  void release() noexcept { node_ = nullptr; }

  EventHandler<DragEvent> over;
  EventHandler<DragEvent> dropped;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (node_ == nullptr) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto& drag = static_cast<QDragMoveEvent&>(*event);
        DragEvent seen(DragEvent::kDragOver, Dragboard::of(*drag.mimeData()));
        run(over, seen);
        if (seen.isAccepted()) {
          drag.setDropAction(Qt::CopyAction);
          drag.accept();
        } else {
          drag.ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        const std::shared_ptr<Dragboard> board = Dragboard::of(*drop.mimeData());
        DragEvent offered(DragEvent::kDragOver, board);
        run(over, offered);
        DragEvent seen(DragEvent::kDragDropped, board);
        if (offered.isAccepted()) run(dropped, seen);
        if (seen.isDropCompleted()) {
          drop.setDropAction(Qt::CopyAction);
          drop.accept();
        } else {
          drop.ignore();
        }
        return true;
      }
      default: return false;
    }
  }

 private:
  void run(const EventHandler<DragEvent>& handler, DragEvent& event) {
    if (!handler) return;
    if (core::FailurePtr failure = core::failureOf([&] { handler(event); })) {
      reportCallbackFailure("drag handler failed", failure);
    }
  }

  Node* node_;
};

Node::DropFilter* Node::dropFilter() {
  if (dropFilter_ == nullptr && widget_ != nullptr) {
    dropFilter_ = new DropFilter(*this, *widget_);
    widget_->setAcceptDrops(true);
  }
  return dropFilter_.data();
}

void Node::setOnDragOver(EventHandler<DragEvent> handler) {
  if (DropFilter* filter = dropFilter()) filter->over = std::move(handler);
}

void Node::setOnDragDropped(EventHandler<DragEvent> handler) {
  if (DropFilter* filter = dropFilter()) filter->dropped = std::move(handler);
}

void Node::releaseDropFilter() noexcept {
  if (DropFilter* filter = dropFilter_.data()) filter->release();
}

}  // namespace vesk::ui::toolkit
