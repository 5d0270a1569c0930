/*
 * Applies an avatar's picture source and a tag's close action, after checking for the UI thread
 * and a null control. The source last applied is remembered in the avatar's own property map, so
 * the adapter itself holds no state.
 */
#include "ui/desktop/kit/component/display_adapter.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& DisplayAdapter::javaClass() { return KitHostClasses::get().displayAdapter; }

void DisplayAdapter::avatarSource(const std::shared_ptr<Avatar>& avatar, const std::string* source) {
  avatarSource(avatar, source,
               [](std::function<void()> action) { toolkit::Platform::instance().runLater(std::move(action)); });
}

void DisplayAdapter::avatarSource(const std::shared_ptr<Avatar>& avatar, const std::string* source,
                                  Picture::Post post) {
  Util::requireFxThread();
  if (!avatar) throw core::NullPointerFailure();
  auto& properties = avatar->getProperties();
  const core::execution::HostValue* remembered = properties.find(Avatar::kSourceKey);
  const std::string* previous = remembered != nullptr ? remembered->getIf<std::string>() : nullptr;
  // Null matches only a missing entry and text only equal text, so a null source on a fresh avatar
  // returns here without touching its image.
  if (source == nullptr ? previous == nullptr : previous != nullptr && *previous == *source) return;
  // previous points into the remembered entry, so it must not be read once the entry changes.
  if (source == nullptr) {
    properties.remove(Avatar::kSourceKey);
  } else {
    properties.put(Avatar::kSourceKey, core::execution::HostValue(*source));
  }
  // An empty string counts as blank too, because all_of holds on an empty range. The unsigned char
  // parameter matters: isspace is undefined for most negative values, which non-ASCII bytes can
  // give as plain char.
  const bool blank = source == nullptr ||
                     std::all_of(source->begin(), source->end(), [](unsigned char c) { return std::isspace(c) != 0; });
  avatar->setImage(blank ? nullptr : Picture::load(*source, std::move(post)));
}

void DisplayAdapter::tagOnClose(const std::shared_ptr<Tag>& tag, std::shared_ptr<binding::HostRunnable> action) {
  Util::requireFxThread();
  if (!tag) throw core::NullPointerFailure();
  if (!action) {
    tag->setOnClose(nullptr);
    return;
  }
  tag->setOnClose([action = std::move(action)] { action->run(); });
}

}  // namespace vesk::ui::desktop::kit
