/*
 * Implements five small controls on top of toolkit panes. Each factory makes the object under a
 * shared pointer first and then fills in children or listeners, since those steps may need a weak
 * pointer to the owner. Badge and Card derive what they show from stored state, through one method
 * that is run again after a change. Collapse ties its configuration connection to the scene it is
 * in, and Descriptions keeps its own row counter beside the grid's children.
 */
#include "ui/desktop/kit/component/small_display.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

namespace {

// The empty text counts as blank too, as all_of is true for an empty range. The unsigned char
// parameter matters: isspace is undefined for negative values, which bytes of non-ASCII UTF-8 text
// can be where char is signed.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

// ---- Badge.

const core::execution::HostClassPtr& Badge::javaClass() { return KitHostClasses::get().badge; }

std::shared_ptr<Badge> Badge::create(const std::shared_ptr<toolkit::Node>& content) {
  if (!content) throw core::NullPointerFailure();
  std::shared_ptr<Badge> badge(new Badge(), toolkit::UiDeleter());
  // The content goes in at index 0, the place setContent() later replaces; the indicator follows
  // it.
  badge->getChildren().addAll({content, badge->indicator_});
  toolkit::StackPane::setAlignment(badge->indicator_, toolkit::Pos::TOP_RIGHT);
  const std::weak_ptr<Badge> weak = badge;
  badge->countListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto shown = weak.lock()) shown->showCount();
  });
  badge->count_.addListener(badge->countListener_);
  // The listener hears later changes only, so the starting count of 0 has to be applied here,
  // which hides the indicator.
  badge->showCount();
  return badge;
}

Badge::Badge() : indicator_(toolkit::Label::create()) {
  getStyleClass().add("vesk-badge");
  indicator_->getStyleClass().add("vesk-badge-indicator");
}

void Badge::setContent(const std::shared_ptr<toolkit::Node>& content) {
  Util::requireFxThread();
  if (!content) throw core::NullPointerFailure();
  auto& children = getChildren();
  // Giving the badge the content it already has is a no-op, so the node is not put in place of
  // itself.
  if (children.size() > 0 && children.items()[0] == content) return;
  children.set(0, content);
}

void Badge::showCount() {
  const std::int32_t count = count_.get();
  indicator_->setText(std::to_string(count));
  // Zero and negative counts hide the indicator, though its text is still updated: a count of -3
  // sets "-3" on a hidden label.
  indicator_->setVisible(count >= 1);
}

// ---- Card.

const core::execution::HostClassPtr& Card::javaClass() { return KitHostClasses::get().card; }

std::shared_ptr<Card> Card::create(const std::string& title, std::shared_ptr<toolkit::Node> content) {
  std::shared_ptr<Card> card(new Card(), toolkit::UiDeleter());
  card->titleLabel_->setText(title);
  // The title must be set before this call, which reads the label's text to decide whether the
  // label becomes the top.
  card->setHeader(nullptr);
  card->setCenter(std::move(content));
  return card;
}

Card::Card() : titleLabel_(toolkit::Label::create()) {
  getStyleClass().add("vesk-card");
  titleLabel_->getStyleClass().add("vesk-card-title");
}

void Card::setTitle(const std::string& title) {
  titleLabel_->setText(title);
  // The label may have to enter or leave the top: without a header, a change from a blank title to
  // "Sales" puts it there, and a change back takes it out. With a header the top stays the header.
  setHeader(header_);
}

void Card::setHeader(std::shared_ptr<toolkit::Node> header) {
  Util::requireFxThread();
  header_ = std::move(header);
  if (header_) {
    setTop(header_);
  } else {
    setTop(blank(titleLabel_->getText()) ? nullptr : titleLabel_);
  }
}

// ---- Collapse.

const core::execution::HostClassPtr& Collapse::javaClass() { return KitHostClasses::get().collapse; }

std::shared_ptr<Collapse> Collapse::create(const std::string& title, std::shared_ptr<toolkit::Node> content) {
  std::shared_ptr<Collapse> collapse(new Collapse(title, std::move(content)), toolkit::UiDeleter());
  collapse->wire();
  return collapse;
}

Collapse::Collapse(const std::string& title, std::shared_ptr<toolkit::Node> content)
    : TitledPane(title, std::move(content)) {}

// Needs a shared owner, so create() calls it after construction. The connection has to exist
// before the final sceneChanged() call, which uses it at once.
void Collapse::wire() {
  const std::weak_ptr<Collapse> weak = std::static_pointer_cast<Collapse>(shared_from_this());
  connection_ = std::make_unique<ConfigurationConnection>(shared_from_this(), [weak] {
    if (const auto collapse = weak.lock()) {
      // Looks the configuration up on each call instead of keeping it, so the motion setting read
      // is that of the place the pane is in now.
      collapse->setAnimated(ConfigurationConnection::resolve(collapse)->motionEnabled());
    }
  });
  getStyleClass().add("vesk-collapse");
  setExpanded(false);
  sceneListener_ = toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](toolkit::ReferenceProperty<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>&,
             const std::shared_ptr<toolkit::Scene>& now) {
        if (const auto collapse = weak.lock()) collapse->sceneChanged(now);
      });
  sceneProperty()->addListener(sceneListener_);
  // The listener reports later changes only; this call brings the connection in line with the
  // scene as it is now.
  sceneChanged(getScene());
}

void Collapse::sceneChanged(const std::shared_ptr<toolkit::Scene>& now) {
  // Once closed_ is set nothing here clears it, so entering another scene cannot start the
  // connection again.
  if (closed_) return;
  // Starting wires the chain and applies the configuration; closing unwires it.
  if (!now) {
    // Leaving a scene closes the connection but not the control: closed_ stays false, so the next
    // scene can start it again. A move straight from one scene to another finds it started and
    // leaves it alone.
    connection_->close();
  } else if (!connection_->started()) {
    connection_->start();
  }
}

void Collapse::close() {
  if (closed_) return;
  closed_ = true;
  connection_->close();
}

// ---- Descriptions.

const core::execution::HostClassPtr& Descriptions::javaClass() { return KitHostClasses::get().descriptions; }

std::shared_ptr<Descriptions> Descriptions::create() {
  return std::shared_ptr<Descriptions>(new Descriptions(), toolkit::UiDeleter());
}

Descriptions::Descriptions() { getStyleClass().add("vesk-descriptions"); }

void Descriptions::add(const std::string& label, const std::shared_ptr<toolkit::Node>& node) {
  Util::requireFxThread();
  // Checked before the label is added, so a null node leaves neither half a row nor an advanced
  // counter.
  if (!node) throw core::NullPointerFailure();
  // The qualified name is needed because this class's own add() hides the grid's overloads. Nodes
  // placed directly through the grid's add() do not advance row_, so a later row may land on the
  // same cells.
  GridPane::add(toolkit::Label::create(label), 0, row_);
  GridPane::add(node, 1, row_);
  ++row_;
}

void Descriptions::clearRows() {
  getChildren().clear();
  // Reset together with the children; otherwise the next row would go below the rows just removed.
  row_ = 0;
}

// ---- Empty.

const core::execution::HostClassPtr& Empty::javaClass() { return KitHostClasses::get().empty; }

std::shared_ptr<Empty> Empty::create(const std::string& description) {
  std::shared_ptr<Empty> empty(new Empty(description), toolkit::UiDeleter());
  empty->getChildren().add(empty->description_);
  return empty;
}

Empty::Empty(const std::string& description) : description_(toolkit::Label::create(description)) {
  getStyleClass().add("vesk-empty");
}

}  // namespace vesk::ui::desktop::kit
