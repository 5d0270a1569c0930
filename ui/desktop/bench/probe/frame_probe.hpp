#pragma once
// The frame probe of the desktop benchmarks (bench/compare-pyqt), which the
// PyQt program there mirrors call for call.
//
// A frame of a watched node is done when Qt has painted the node and the
// event loop has come back from that paint (a zero-delay timer posted from
// the paint event), so the rest of the window's repaint and its flush count.
// A frame records when it was done, on the clock of `now`, and the text the
// node showed when it was painted.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::bench {

struct FrameProbe {
  static const core::execution::HostClassPtr& javaClass();

  // Nanoseconds on the monotonic clock.
  static std::int64_t now();
  // Starts recording the node's frames (UI thread; a node watched already
  // keeps its watch as it is). With
  // `announce`, the line "painted" goes to standard output as soon as its
  // first frame is done.
  static void watch(const std::shared_ptr<ui::toolkit::Node>& node, bool announce);
  // Waits until a frame of the watched node shows `text` (at once when its
  // latest frame did) and answers when that frame was done. Off the UI
  // thread; fails after 30 s.
  static std::int64_t awaitFrame(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* text);
  // Waits for the first frame of the watched node whose paint began after
  // `since` (on the clock of `now`; at once when one did already) and
  // answers when that frame was done. Off the UI thread; fails after 30 s.
  static std::int64_t awaitFrameAfter(const std::shared_ptr<ui::toolkit::Node>& node, std::int64_t since);
  // Focuses `field` and sends it one key: a single character is typed, a
  // longer text names a key ("Backspace"). Answers the nanoseconds from the
  // key to the end of the first frame of `watched` that shows a text other
  // than the one it showed before the key. Off the UI thread; fails after 30 s.
  static std::int64_t keystroke(const std::shared_ptr<ui::toolkit::Node>& field, const std::string* key,
                                const std::shared_ptr<ui::toolkit::Node>& watched);
  // The process's resident memory (VmRSS) in KiB.
  static std::int64_t residentKib();
};

}  // namespace vesk::ui::desktop::bench
