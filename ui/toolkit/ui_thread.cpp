#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::toolkit {
namespace {

thread_local bool uiThread = false;

}  // namespace

bool onUiThread() noexcept { return uiThread; }

void markUiThread(bool on) noexcept { uiThread = on; }

}  // namespace vesk::ui::toolkit
