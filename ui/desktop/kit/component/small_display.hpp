#pragma once
// The kit's small display controls (package dev.vesklanguage.ui.component):
// - Badge, a count over a content node: its indicator ("vesk-badge-
//   indicator", top right) shows the count while it is 1 or more;
// - Card, a bordered surface ("vesk-card"): its top is the header node when
//   there is one, else the title label ("vesk-card-title") when the title is
//   not blank, else nothing; the centre is the body, the bottom the footer;
// - Collapse, a titled pane ("vesk-collapse") that starts collapsed and
//   animates only while the motion of its effective configuration is on; it
//   follows the configuration while it is in a scene and not closed;
// - Descriptions, a grid of label and value rows ("vesk-descriptions"),
//   each `add` filling the next row;
// - Empty, an empty-state description centred in a stack ("vesk-empty").
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/toolkit/border_pane.hpp"
#include "ui/toolkit/grid_pane.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/titled_pane.hpp"

namespace vesk::ui::desktop::kit {

class Badge final : public ui::toolkit::StackPane {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null content fails with a message-less NullPointerFailure.
  static std::shared_ptr<Badge> create(const std::shared_ptr<ui::toolkit::Node>& content);

  std::int32_t getCount() const noexcept { return count_.get(); }
  void setCount(std::int32_t count) { count_.set(count); }
  ui::toolkit::Property<std::int32_t>& countProperty() noexcept { return count_; }
  // Replaces the content (the first child) by `content`.
  void setContent(const std::shared_ptr<ui::toolkit::Node>& content);

  const std::shared_ptr<ui::toolkit::Label>& indicator() const noexcept { return indicator_; }

 private:
  Badge();
  void showCount();

  std::shared_ptr<ui::toolkit::Label> indicator_;
  ui::toolkit::Property<std::int32_t> count_{0};
  std::shared_ptr<ui::toolkit::InvalidationListener> countListener_;
};

class Card final : public ui::toolkit::BorderPane {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Card> create(const std::string& title, std::shared_ptr<ui::toolkit::Node> content);

  // Sets the title, then applies the header again.
  void setTitle(const std::string& title);
  const std::string& getTitle() const noexcept { return titleLabel_->getText(); }
  // The header node, or null for the title label (when the title is not blank).
  void setHeader(std::shared_ptr<ui::toolkit::Node> header);
  const std::shared_ptr<ui::toolkit::Node>& getHeader() const noexcept { return header_; }

  const std::shared_ptr<ui::toolkit::Label>& titleLabel() const noexcept { return titleLabel_; }

 private:
  Card();

  std::shared_ptr<ui::toolkit::Label> titleLabel_;
  std::shared_ptr<ui::toolkit::Node> header_;
};

class Collapse final : public ui::toolkit::TitledPane, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Collapse> create(const std::string& title, std::shared_ptr<ui::toolkit::Node> content);

  // Stops following the configuration; a second close does nothing.
  void close() override;
  bool isClosed() const noexcept { return closed_; }
  // Whether the configuration is followed now.
  bool followsConfiguration() const noexcept { return connection_ && connection_->started(); }

 private:
  Collapse(const std::string& title, std::shared_ptr<ui::toolkit::Node> content);
  void wire();
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& now);

  std::unique_ptr<ConfigurationConnection> connection_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
  bool closed_ = false;
};

class Descriptions final : public ui::toolkit::GridPane {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Descriptions> create();

  // Puts a label of `label` in column 0 and `node` in column 1 of the next row.
  void add(const std::string& label, const std::shared_ptr<ui::toolkit::Node>& node);
  // The row the next add fills.
  std::int32_t nextRow() const noexcept { return row_; }
  // Removes every row; the next add fills row 0.
  void clearRows();

 private:
  Descriptions();

  std::int32_t row_ = 0;
};

class Empty final : public ui::toolkit::StackPane {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Empty> create(const std::string& description);

  void setDescription(const std::string& text) { description_->setText(text); }
  const std::string& getDescription() const noexcept { return description_->getText(); }
  const std::shared_ptr<ui::toolkit::Label>& descriptionLabel() const noexcept { return description_; }

 private:
  explicit Empty(const std::string& description);

  std::shared_ptr<ui::toolkit::Label> description_;
};

// Their host-call adapters (ui/desktop/kit/internal/kit_display.bindings):
// texts cross as host strings, a null one the empty text.
struct BadgeCalls {
  static std::shared_ptr<Badge> create(const std::shared_ptr<ui::toolkit::Node>& content) {
    return Badge::create(content);
  }
  static std::int32_t getCount(Badge& self) { return self.getCount(); }
  static void setCount(Badge& self, std::int32_t count) { self.setCount(count); }
};

struct CardCalls {
  static std::shared_ptr<Card> create(const std::string* title, std::shared_ptr<ui::toolkit::Node> content) {
    return Card::create(title == nullptr ? std::string() : *title, std::move(content));
  }
  static void setBottom(Card& self, std::shared_ptr<ui::toolkit::Node> footer) { self.setBottom(std::move(footer)); }
  static void setHeader(Card& self, std::shared_ptr<ui::toolkit::Node> header) { self.setHeader(std::move(header)); }
  static void setTitle(Card& self, const std::string* title) {
    self.setTitle(title == nullptr ? std::string() : *title);
  }
};

struct CollapseCalls {
  static std::shared_ptr<Collapse> create(const std::string* title, std::shared_ptr<ui::toolkit::Node> content) {
    return Collapse::create(title == nullptr ? std::string() : *title, std::move(content));
  }
  static void close(Collapse& self) { self.close(); }
  static bool isExpanded(Collapse& self) { return self.isExpanded(); }
  static void setExpanded(Collapse& self, bool expanded) { self.setExpanded(expanded); }
  static void setText(Collapse& self, const std::string* text) {
    self.setText(text == nullptr ? std::string() : *text);
  }
};

struct DescriptionsCalls {
  static std::shared_ptr<Descriptions> create() { return Descriptions::create(); }
  static void add(Descriptions& self, const std::string* label, const std::shared_ptr<ui::toolkit::Node>& node) {
    self.add(label == nullptr ? std::string() : *label, node);
  }
  static void add(Descriptions& self, const std::shared_ptr<ui::toolkit::Node>& node, std::int32_t column,
                  std::int32_t row) {
    self.GridPane::add(node, column, row);
  }
};

struct EmptyCalls {
  static std::shared_ptr<Empty> create(const std::string* description) {
    return Empty::create(description == nullptr ? std::string() : *description);
  }
  static void setDescription(Empty& self, const std::string* description) {
    self.setDescription(description == nullptr ? std::string() : *description);
  }
};

}  // namespace vesk::ui::desktop::kit
