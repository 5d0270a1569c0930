#pragma once
// Whether the calling thread is the toolkit's UI thread. The Platform marks
// its thread for the thread's life; asking costs no Qt call (Qt would give a
// thread it never started an object of its own, which it never frees).

namespace vesk::ui::toolkit {

bool onUiThread() noexcept;
// The Platform's thread marks itself at its start and unmarks at its end.
void markUiThread(bool on) noexcept;

}  // namespace vesk::ui::toolkit
