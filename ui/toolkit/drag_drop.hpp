#pragma once
// Drops onto nodes: a node with a drag-over or drop handler takes drops on
// its widget (Node::setOnDragOver, Node::setOnDragDropped). While something
// is dragged over it, the drag-over handler sees the dragboard and accepts
// the drop by `acceptTransferModes`; a drop it accepted goes to the drop
// handler, which says by `setDropCompleted` whether it took it. The
// dragboard holds what was dragged: the local files' paths in order, each
// once, and the text, if the drag carried text instead. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/host_classes.hpp"

class QMimeData;

namespace vesk::ui::toolkit {

class Dragboard final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().dragboard; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  // What Qt's drag carries.
  static std::shared_ptr<Dragboard> of(const QMimeData& data);
  Dragboard(std::vector<std::string> files, std::optional<std::string> text)
      : files_(std::move(files)), text_(std::move(text)) {}

  bool hasFiles() const noexcept { return !files_.empty(); }
  const std::vector<std::string>& getFiles() const noexcept { return files_; }
  bool hasString() const noexcept { return text_.has_value(); }
  const std::optional<std::string>& getString() const noexcept { return text_; }

 private:
  std::vector<std::string> files_;
  std::optional<std::string> text_;
};

class DragEvent final : public Event {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().dragEvent; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr std::string_view kDragOver = "DRAG_OVER";
  static constexpr std::string_view kDragDropped = "DRAG_DROPPED";
  DragEvent(std::string_view type, std::shared_ptr<Dragboard> dragboard)
      : Event(std::string(type)), dragboard_(std::move(dragboard)) {}

  const std::shared_ptr<Dragboard>& getDragboard() const noexcept { return dragboard_; }
  // The drop is taken as a copy: the only way the toolkit moves files.
  void acceptTransferModes() noexcept { accepted_ = true; }
  bool isAccepted() const noexcept { return accepted_; }
  void setDropCompleted(bool completed) noexcept { completed_ = completed; }
  bool isDropCompleted() const noexcept { return completed_; }

 private:
  std::shared_ptr<Dragboard> dragboard_;
  bool accepted_ = false;
  bool completed_ = false;
};

}  // namespace vesk::ui::toolkit
