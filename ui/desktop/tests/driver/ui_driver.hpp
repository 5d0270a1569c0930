#pragma once
// The UI checks' driver: input as a user gives it, sent to the process's
// toolkit (toolkit::Platform::instance()) through Qt's own test input, and
// what a check reads back (layout bounds, the guest heap's live count,
// screenshots).
//
// Every call is made off the UI thread (a check's script runs on a task
// thread) and fails on it: each waits for the UI thread, which may need the
// execution lock that the caller gave up for the host call. Input calls
// return once the UI thread has run everything queued before they return,
// the actions their input queued among it, and then one pulse, so what the
// input changed is styled and laid out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::testing {

// The toolkit's facades (not the desktop module's own layout classes in
// ui::desktop::toolkit).
namespace toolkit = ui::toolkit;

// A node's box in its parent as the last layout pass left it.
class NodeBounds final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  NodeBounds(double x, double y, double width, double height) : x_(x), y_(y), width_(width), height_(height) {}
  double getMinX() const noexcept { return x_; }
  double getMinY() const noexcept { return y_; }
  double getWidth() const noexcept { return width_; }
  double getHeight() const noexcept { return height_; }

 private:
  double x_;
  double y_;
  double width_;
  double height_;
};

struct UiDriver {
  static const core::execution::HostClassPtr& javaClass();

  // A left click in the middle of the node, delivered to its window at that
  // point (so whatever shows there takes it, as a user's click). Fails when
  // the node is not showing.
  static void click(const std::shared_ptr<toolkit::Node>& node);
  // Focuses the node and types each character of `text` as a key of its own.
  static void type(const std::shared_ptr<toolkit::Node>& node, const std::string* text);
  // Focuses the node and presses one key given by its name with modifiers
  // ("Return", "Escape", "Tab", "Ctrl+A"); an unknown name fails.
  static void key(const std::shared_ptr<toolkit::Node>& node, const std::string* name);
  // Closes the window as its title bar's close button does: the close
  // request reaches the window's handler, which may refuse it.
  static void closeButton(const std::shared_ptr<toolkit::Stage>& stage);

  static std::shared_ptr<NodeBounds> bounds(const std::shared_ptr<toolkit::Node>& node);
  // Guest heap objects alive now. What a thread without the execution lock
  // let go of (the UI thread, once an action has run) counts until the run
  // frees it at its next safe point, such as the start of a host call.
  static std::int64_t liveObjects();
  // The message boxes showing now (the application's alerts among them),
  // "title: text" each, the text's informative part after a blank line;
  // one box per line, in ascending order.
  static std::optional<std::string> alerts();

  // Saves what the screen shows of the application's window (the active
  // one, else the first one showing) as a PNG at `file`, relative to the
  // working folder; waits for the window to be on the screen first.
  static void grabScreen(const std::string* file);
  // The colour ("#rrggbb") of the pixel at (x, y) of a saved picture, in the
  // picture's own coordinates (those of the window for a screenshot, where
  // layout bounds are); fractions are dropped.
  static std::optional<std::string> pixel(const std::string* file, double x, double y);

  // Answers the file chooser open now (the one the last input opened) as
  // the user would: with the files at `paths`, or cancelled for none; waits
  // up to five seconds for it to show, and fails when none does.
  static void answerFileChooser(const std::shared_ptr<core::execution::HostList>& paths);
  // Drags the local files at `paths` (or the text) over the middle of the
  // node and drops them there, as the window system delivers a drop.
  static void dropFiles(const std::shared_ptr<toolkit::Node>& node,
                        const std::shared_ptr<core::execution::HostList>& paths);
  static void dropText(const std::shared_ptr<toolkit::Node>& node, const std::string* text);
};

}  // namespace vesk::ui::desktop::testing
