/*
 * Attaches font and motion settings to single nodes as immutable records in the node's property
 * map. apply validates and then stores, clear removes, and preferencesOf reads back; all three
 * meet at the one key from preferencesKey. Lookup covers the given node alone and does not climb
 * to its parents.
 */
#include "ui/desktop/kit/component/kit_environment.hpp"

#include <bit>
#include <cstdint>
#include <functional>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/text_form.hpp"
#include "ui/desktop/kit/component/component_config.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Preferences::javaClass() {
  return KitHostClasses::get().kitEnvironmentPreferences;
}

bool Preferences::equals(const core::execution::HostObject& other) const noexcept {
  const auto* preferences = dynamic_cast<const Preferences*>(&other);
  return preferences != nullptr && fontFamily_ == preferences->fontFamily_ &&
         std::bit_cast<std::uint64_t>(fontSize_) == std::bit_cast<std::uint64_t>(preferences->fontSize_) &&
         motionEnabled_ == preferences->motionEnabled_;
}

std::size_t Preferences::hashCode() const noexcept {
  // Mixes the same three fields that equals compares; a field added to one must be added to the
  // other.
  return (std::hash<std::string>()(fontFamily_) * 31 + std::hash<double>()(fontSize_)) * 31 +
         static_cast<std::size_t>(motionEnabled_);
}

std::string Preferences::toString() const {
  return "Preferences[fontFamily=" + fontFamily_ + ", fontSize=" + core::javaDoubleText(fontSize_) +
         ", motionEnabled=" + (motionEnabled_ ? "true" : "false") + "]";
}

const core::execution::HostClassPtr& KitEnvironment::javaClass() { return KitHostClasses::get().kitEnvironment; }

const std::string& KitEnvironment::preferencesKey() {
  static const std::string key = "dev.vesklanguage.ui.component.KitEnvironment.preferences";
  return key;
}

void KitEnvironment::apply(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* fontFamily,
                           double fontSize, bool motionEnabled) {
  Util::requireFxThread();
  if (!node || fontFamily == nullptr) throw core::NullPointerFailure();
  requireFontFamily(*fontFamily);
  requireFontSize(fontSize);
  // Reached only after every check has passed. Each call builds a new object, so whether the
  // settings really changed can be told by Preferences::equals but not by comparing pointers.
  node->getProperties().put(preferencesKey(), core::execution::HostObjectPtr(
                                                  std::make_shared<Preferences>(*fontFamily, fontSize, motionEnabled)));
}

void KitEnvironment::clear(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  if (!node) throw core::NullPointerFailure();
  node->getProperties().remove(preferencesKey());
}

std::shared_ptr<const Preferences> KitEnvironment::preferencesOf(const ui::toolkit::Node& node) {
  // The cast gives access to getProperties on a const node; only a lookup follows.
  const core::execution::HostValue* found = const_cast<ui::toolkit::Node&>(node).getProperties().find(preferencesKey());
  // The object test must precede std::get, which throws when the value holds another kind.
  if (found == nullptr || !found->isObject()) return nullptr;
  // An object of another class under the key reads as null, just like a missing entry.
  return std::dynamic_pointer_cast<const Preferences>(std::get<core::execution::HostObjectPtr>(found->storage()));
}

}  // namespace vesk::ui::desktop::kit
