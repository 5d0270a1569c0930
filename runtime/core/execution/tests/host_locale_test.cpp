// The host locale: its text form, its equality, and the process's default
// as ICU gives it.

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>

#include "runtime/core/execution/host_locale.hpp"

namespace vesk::core::execution {
namespace {

TEST(HostLocale, WritesItselfAsTheHostDoes) {
  // The arguments are language, country, script and variant. Case is normalised: "EN" becomes "en"
  // and "hans" becomes "Hans". An empty country before a variant keeps its underscore, hence the
  // two in "de__POSIX", and a script is written after "_#".
  const struct {
    HostLocale locale;
    const char* text;
  } cases[] = {
      {HostLocale("zh", "CN"), "zh_CN"},
      {HostLocale("EN", ""), "en"},
      {HostLocale("", "us"), "_US"},
      {HostLocale("de", "", "", "POSIX"), "de__POSIX"},
      {HostLocale("zh", "CN", "hans"), "zh_CN_#Hans"},
      {HostLocale("", ""), ""},
  };
  for (const auto& each : cases) EXPECT_EQ(each.locale.toString(), each.text);
}

TEST(HostLocale, EqualPartsAreEqualLocales) {
  EXPECT_TRUE(HostLocale("zh", "CN").equals(HostLocale("ZH", "cn")));
  EXPECT_EQ(HostLocale("zh", "CN").hashCode(), HostLocale("zh", "cn").hashCode());
  EXPECT_FALSE(HostLocale("zh", "CN").equals(HostLocale("zh", "TW")));
}

TEST(HostLocale, TheDefaultIsIcusDefault) {
  // ICU's default belongs to the whole process, so it is saved here and put back at the end;
  // otherwise later tests would run under zh_CN.
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("zh", "CN"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(HostLocale::defaults()->toString(), "zh_CN");
  // Two separate calls are compared, so equality must go by the locale's parts.
  EXPECT_TRUE(HostLocale::defaults()->equals(*HostLocale::defaults()));
  icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace vesk::core::execution
