/*
 * Implements the seasons and greeter fixtures on top of host class objects that are built once, on
 * first use, and then shared. The season functions keep no table of their own: they read ordinals
 * from enum constants and look names up in the class's constant list, so that list's order decides
 * both the range and the succession. A greeter is obtained through the interface's factory, which
 * hides the concrete class in this file.
 */
#include "runtime/runner/tests/linked_program/seasons.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace vesk::runner::fixture {

using core::execution::HostValue;

namespace {

std::int32_t ordinalOf(const HostValue& self) {
  auto constant = std::dynamic_pointer_cast<core::execution::HostEnumConstant>(self.object());
  // A null value and an object that is no enum constant end here alike, because the cast gives
  // null for both.
  if (!constant) throw core::NullPointerFailure("no season");
  return constant->ordinal();
}

class PoliteGreeter final : public Greeter {
 public:
  explicit PoliteGreeter(std::string salutation) : salutation_(std::move(salutation)) {}

  static const core::execution::HostClassPtr& politeClass() {
    static const auto made =
        core::execution::HostClass::declare("fixture.PoliteGreeter", core::execution::HostClass::Kind::Class,
                                            core::execution::host_classes::object(), {Greeter::javaClass()});
    return made;
  }
  core::execution::HostClassPtr hostClass() const override { return politeClass(); }

  std::optional<std::string> greet(const std::string* name, const HostValue& season) const override {
    // A null name is greeted as "nobody": salutation "Hello" with no name gives "Hello nobody".
    std::string text = salutation_ + " " + (name ? *name : "nobody");
    if (!season.isNull()) text += ", happy " + season.toString();
    return text;
  }

 private:
  std::string salutation_;
};

}  // namespace

const core::execution::HostClassPtr& Season::javaClass() {
  static const auto made =
      core::execution::HostClass::enumeration("fixture.Season", {"WINTER", "SPRING", "SUMMER", "AUTUMN"});
  return made;
}

HostValue Season::of(std::int32_t ordinal) {
  const auto& names = javaClass()->enumConstantNames();
  // The negative test must come before the name is indexed, since the cast to an unsigned size
  // would turn -1 into a huge index.
  if (ordinal < 0 || ordinal >= static_cast<std::int32_t>(names.size())) {
    throw core::IndexOutOfRangeFailure("no season " + std::to_string(ordinal));
  }
  return HostValue(javaClass()->enumConstant(names[static_cast<std::size_t>(ordinal)]));
}

HostValue Season::next(const HostValue& self) {
  const auto count = static_cast<std::int32_t>(javaClass()->enumConstantNames().size());
  // The remainder wraps the last constant to the first: AUTUMN has ordinal 3, and (3 + 1) % 4 is
  // 0, WINTER.
  return of((ordinalOf(self) + 1) % count);
}

std::optional<std::string> Season::label(const HostValue& self, const std::string* suffix) {
  const std::string name = javaClass()->enumConstantNames()[static_cast<std::size_t>(ordinalOf(self))];
  // An empty suffix is not a null one: it still adds the colon, as in "SPRING:".
  return suffix ? name + ":" + *suffix : name;
}

const core::execution::HostClassPtr& Greeter::javaClass() {
  static const auto made =
      core::execution::HostClass::declare("fixture.Greeter", core::execution::HostClass::Kind::Interface);
  return made;
}

std::shared_ptr<Greeter> Greeter::polite(const std::string* salutation) {
  return std::make_shared<PoliteGreeter>(salutation ? *salutation : "Hello");
}

}  // namespace vesk::runner::fixture
