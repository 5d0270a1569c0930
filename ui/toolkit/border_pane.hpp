#pragma once
// A border pane: up to five nodes in the slots top, bottom, left, right and
// centre. The top and bottom span the content width at their preferred
// heights; the left and right take their preferred widths in the height
// between them; the centre fills what is left. A slot's node is a child of
// the pane (taken from its old parent); setting another node takes the old
// one out, and null empties the slot. A slot's node that leaves the child
// list by other means empties the slot. UI thread only.

#include <array>
#include <memory>

#include "ui/toolkit/pane.hpp"

namespace vesk::ui::toolkit {

class BorderPane : public Pane {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().borderPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<BorderPane> create();
  BorderPane() : BorderPane("BorderPane") {}

  const std::shared_ptr<Node>& getTop() const noexcept { return slots_[kTop]; }
  const std::shared_ptr<Node>& getBottom() const noexcept { return slots_[kBottom]; }
  const std::shared_ptr<Node>& getLeft() const noexcept { return slots_[kLeft]; }
  const std::shared_ptr<Node>& getRight() const noexcept { return slots_[kRight]; }
  const std::shared_ptr<Node>& getCenter() const noexcept { return slots_[kCenter]; }
  void setTop(std::shared_ptr<Node> node) { setSlot(kTop, std::move(node)); }
  void setBottom(std::shared_ptr<Node> node) { setSlot(kBottom, std::move(node)); }
  void setLeft(std::shared_ptr<Node> node) { setSlot(kLeft, std::move(node)); }
  void setRight(std::shared_ptr<Node> node) { setSlot(kRight, std::move(node)); }
  void setCenter(std::shared_ptr<Node> node) { setSlot(kCenter, std::move(node)); }

  std::optional<Orientation> getContentBias() const override { return std::nullopt; }

 protected:
  explicit BorderPane(std::string type, std::vector<std::string> styleClasses = {});

  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  void layoutChildren() override;

 private:
  enum Slot : std::size_t { kTop, kBottom, kLeft, kRight, kCenter, kSlots };

  void setSlot(Slot slot, std::shared_ptr<Node> node);
  // The slot's node when it is managed, else null.
  const Node* managedSlot(Slot slot) const;

  std::array<std::shared_ptr<Node>, kSlots> slots_;
};

}  // namespace vesk::ui::toolkit
