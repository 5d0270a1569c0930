#pragma once
// dev.vesklanguage.ui.component.DisplayAdapter: the static operations the
// guest display facades call where a setter is not enough. This share: the
// avatar's picture source and the tag's close action. UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/avatar.hpp"
#include "ui/desktop/kit/component/choices.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/desktop/kit/component/statistic.hpp"
#include "ui/desktop/kit/component/tag.hpp"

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

  // ---- The segmented control, statistic and timeline (toggle_adapters.cpp).
  // Replaces the items when they differ from `items`.
  static void segmentedItems(const std::shared_ptr<Segmented>& segmented,
                             const std::shared_ptr<core::execution::HostList>& items);
  static std::shared_ptr<ValueLink> segmentedValue(const std::shared_ptr<Segmented>& segmented);
  static std::shared_ptr<Statistic> statistic(const std::string* title, std::int32_t value);
  static void statisticValue(const std::shared_ptr<Statistic>& statistic, std::int32_t value);
  // Rebuilds the rows, one per time and node; lists of different lengths
  // fail "times and values differ".
  static void timeline(const std::shared_ptr<Timeline>& timeline,
                       const std::shared_ptr<core::execution::HostList>& times,
                       const std::shared_ptr<core::execution::HostList>& nodes);
};

}  // namespace vesk::ui::desktop::kit
