#pragma once
// java.util.Locale: a language, a country, a script and a variant, as the
// host names a locale. The process's default locale is ICU's, which follows
// the environment (LC_ALL, LC_MESSAGES, LANG) when nothing set it.

#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

class HostLocale final : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  // Lower-case language, upper-case country, title-case script, the variant
  // as given.
  HostLocale(std::string language, std::string country, std::string script = {}, std::string variant = {});

  // The default locale now.
  static std::shared_ptr<const HostLocale> defaults();

  const std::string& language() const noexcept { return language_; }
  const std::string& country() const noexcept { return country_; }
  const std::string& script() const noexcept { return script_; }
  const std::string& variant() const noexcept { return variant_; }

  // Equal parts.
  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // The host's text form: "zh_CN", "en", "_US", "de__POSIX", "zh_CN_#Hans".
  std::string toString() const override;

 private:
  std::string language_;
  std::string country_;
  std::string script_;
  std::string variant_;
};

}  // namespace vesk::core::execution
