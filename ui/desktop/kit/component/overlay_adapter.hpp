#pragma once
// dev.vesklanguage.ui.component.OverlayAdapter: the host control every guest
// overlay widget mounts. A stack pane (style class "vesk-overlay-anchor")
// that stands where the widget stands, holds the widget's anchor node as its
// only child and keeps one popup of its kind (modal, drawer, popover, kit
// tooltip, popconfirm or tour), which it makes, shows, hides and discards by
// itself.
//
// The guest declares whether the overlay is open with `setOpen` and a close
// callback. The adapter makes the popup follow that wish while it is
// anchored: in a scene whose window is showing. A popup that goes away for
// any reason but the adapter's own doing (Escape, a click outside, its
// window closed, the tour finished) clears the wish and runs the callback,
// which writes false to the guest's binding; the guest's next update
// confirms it. Moving the adapter's scene to another window rebuilds the
// popup for it without telling the guest; a popup the user closed stays
// closed when its window shows again.
//
// UI thread only, but for setConfirmed and isShowing. The anchor and the
// content belong to the guest's reconciler: `close` neither removes the
// anchor nor closes the content.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/drawer.hpp"
#include "ui/desktop/kit/component/kit_tooltip.hpp"
#include "ui/desktop/kit/component/modal.hpp"
#include "ui/desktop/kit/component/popconfirm.hpp"
#include "ui/desktop/kit/component/popover.hpp"
#include "ui/desktop/kit/component/tour.hpp"
#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::kit {

class OverlayAdapter final : public ui::toolkit::StackPane, public interpreter::HostResource {
 public:
  enum class Kind : std::uint8_t { MODAL, DRAWER, POPOVER, TOOLTIP, POPCONFIRM, TOUR };
  using Callback = std::function<void()>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<OverlayAdapter> modal(const std::string* title);
  // A side name ("right", "TOP"): null fails without a message, another
  // name as the enumeration's lookup does.
  static std::shared_ptr<OverlayAdapter> drawer(const std::string* side);
  static std::shared_ptr<OverlayAdapter> popover();
  static std::shared_ptr<OverlayAdapter> tooltip(const std::string* text);
  static std::shared_ptr<OverlayAdapter> popconfirm(const std::string* question);
  static std::shared_ptr<OverlayAdapter> tour();
  ~OverlayAdapter() override;

  // The guest's wish and its close callback (required); "Overlay is closed"
  // once closed.
  void setOpen(bool open, Callback onClosed);
  // Withdraws the wish and hides the popup without a report.
  void unbindOpen();
  // The anchor (required) and the content (none for the kinds without one).
  void setContent(std::shared_ptr<ui::toolkit::Node> anchor, std::shared_ptr<ui::toolkit::Node> content);
  // The modal's title, the tooltip's text or the popconfirm's question.
  void setText(const std::string* text);
  void setSide(const std::string* side);
  void setConfirmed(Callback action) { confirmed_ = std::move(action); }
  // "Not a tour" on any other kind; "Tour steps differ" for lists of
  // different lengths.
  void setTourSteps(std::vector<std::string> titles, std::vector<std::string> descriptions,
                    std::vector<std::shared_ptr<ui::toolkit::Node>> targets);
  // Hides the popup by its kind; neither the wish nor the report changes.
  void dismiss();
  bool isShowing() const;
  const std::shared_ptr<ui::toolkit::Node>& contentNode() const noexcept { return content_; }
  void close() override;

  Kind kind() const noexcept { return kind_; }
  bool isOpen() const noexcept { return open_; }
  bool isClosed() const noexcept { return closed_; }
  // The popup object (Modal, Drawer, Popover, Tooltip, Popconfirm or Tour), or null.
  std::shared_ptr<core::execution::HostObject> popupObject() const;

 private:
  using Popup = std::variant<std::monostate, std::shared_ptr<Modal>, std::shared_ptr<Drawer>, std::shared_ptr<Popover>,
                             std::shared_ptr<KitTooltip>, std::shared_ptr<Popconfirm>, std::shared_ptr<Tour>>;

  OverlayAdapter(Kind kind, std::optional<std::string> text, std::optional<ui::toolkit::Side> side);
  static std::shared_ptr<OverlayAdapter> make(Kind kind, std::optional<std::string> text,
                                              std::optional<ui::toolkit::Side> side);
  void wire();
  std::shared_ptr<OverlayAdapter> self();
  bool anchored() const;
  void reconcile();
  void observeWindow();
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& old, const std::shared_ptr<ui::toolkit::Scene>& now);
  void createPopup();
  void disposePopup();
  void onHidden();
  void showPopup();
  void setHidden(Callback onHidden);
  void discard();
  void rebuild();

  Kind kind_;
  std::optional<std::string> text_;
  std::optional<ui::toolkit::Side> side_;
  Popup popup_;
  std::shared_ptr<ui::toolkit::Node> anchor_;
  std::shared_ptr<ui::toolkit::Node> content_;
  Callback onClosed_;
  Callback confirmed_;
  std::vector<std::string> tourTitles_;
  std::vector<std::string> tourDescriptions_;
  std::vector<std::shared_ptr<ui::toolkit::Node>> tourTargets_;
  std::weak_ptr<ui::toolkit::Window> window_;
  // The showing flag of the window followed, while one is.
  std::shared_ptr<ui::toolkit::BooleanProperty> showing_;
  bool open_ = false;
  bool bound_ = false;
  bool changing_ = false;
  bool closed_ = false;
  std::shared_ptr<ui::toolkit::InvalidationListener> reconcileListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> windowListener_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
};

}  // namespace vesk::ui::desktop::kit
