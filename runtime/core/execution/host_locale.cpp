#include "runtime/core/execution/host_locale.hpp"

#include <unicode/locid.h>

#include <cctype>
#include <functional>
#include <utility>

#include "runtime/core/execution/host_collections.hpp"

namespace vesk::core::execution {
namespace {

std::string lettersCased(std::string text, bool upper, bool titleFirst = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto letter = static_cast<unsigned char>(text[i]);
    const bool toUpper = titleFirst ? i == 0 : upper;
    text[i] = static_cast<char>(toUpper ? std::toupper(letter) : std::tolower(letter));
  }
  return text;
}

}  // namespace

const HostClassPtr& HostLocale::javaClass() {
  static const auto made = HostClass::declare("java.util.Locale", HostClass::Kind::Class, host_classes::object(),
                                              {host_classes::cloneable(), host_classes::serializable()});
  return made;
}

HostLocale::HostLocale(std::string language, std::string country, std::string script, std::string variant)
    : language_(lettersCased(std::move(language), false)),
      country_(lettersCased(std::move(country), true)),
      script_(lettersCased(std::move(script), false, true)),
      variant_(std::move(variant)) {}

std::shared_ptr<const HostLocale> HostLocale::defaults() {
  const icu::Locale& current = icu::Locale::getDefault();
  return std::make_shared<const HostLocale>(current.getLanguage(), current.getCountry(), current.getScript(),
                                            current.getVariant());
}

bool HostLocale::equals(const HostObject& other) const noexcept {
  const auto* locale = dynamic_cast<const HostLocale*>(&other);
  return locale != nullptr && language_ == locale->language_ && country_ == locale->country_ &&
         script_ == locale->script_ && variant_ == locale->variant_;
}

std::size_t HostLocale::hashCode() const noexcept {
  const std::hash<std::string> hash;
  std::size_t code = hash(language_);
  for (const std::string* part : {&country_, &script_, &variant_}) code = code * 31 + hash(*part);
  return code;
}

std::string HostLocale::toString() const {
  const bool language = !language_.empty();
  const bool country = !country_.empty();
  const bool script = !script_.empty();
  const bool variant = !variant_.empty();
  std::string text = language_;
  if (country || (language && (variant || script))) text += "_" + country_;
  if (variant && (language || country)) text += "_" + variant_;
  if (script && (language || country)) text += "_#" + script_;
  return text;
}

}  // namespace vesk::core::execution
