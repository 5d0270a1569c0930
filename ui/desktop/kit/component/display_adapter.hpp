#pragma once
// dev.vesklanguage.ui.component.DisplayAdapter: the static operations the
// guest display facades call where a setter is not enough. This share: the
// avatar's picture source and the tag's close action; and the lists' items
// and selection (display_adapter_lists.cpp). UI thread only.

#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/avatar.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/desktop/kit/component/tag.hpp"
#include "ui/toolkit/list_view.hpp"

namespace vesk::ui::desktop::kit {

class DisplayAdapter final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Shows the picture at `source` once it has loaded (null or blank: none).
  // The source last applied stays in the avatar's property map under
  // "vesk-avatar-source", so the same source again loads nothing. The
  // loader takes only http, https and data addresses (picture.hpp); any
  // other keeps the initials. The picture is handed over through the
  // process's toolkit, or through `post`.
  static void avatarSource(const std::shared_ptr<Avatar>& avatar, const std::string* source);
  static void avatarSource(const std::shared_ptr<Avatar>& avatar, const std::string* source, Picture::Post post);
  // The action the tag's close click runs after its event; null removes it.
  static void tagOnClose(const std::shared_ptr<Tag>& tag, std::shared_ptr<binding::HostRunnable> action);

  // ---- The lists.
  // Replaces the list's items with `items` in one step unless they are
  // equal already, and selects again the item selected before when the new
  // items hold it.
  static void items(const std::shared_ptr<ui::toolkit::ListView>& list,
                    const std::shared_ptr<core::execution::HostList>& items);
  // A link over the list's selected item; writing one selects it, none
  // clears the selection.
  static std::shared_ptr<SelectionLink> selected(const std::shared_ptr<ui::toolkit::ListView>& list);
};

}  // namespace vesk::ui::desktop::kit
