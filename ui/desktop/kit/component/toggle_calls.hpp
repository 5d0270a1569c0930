#pragma once
// What the stubs of the toggles, sliders, QR code and timeline call: the
// controls' own factories (which build their parts), texts that may be
// null, and the segmented control's items as a host list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/choices.hpp"
#include "ui/desktop/kit/component/qr_code.hpp"
#include "ui/desktop/kit/component/sliders.hpp"
#include "ui/desktop/kit/component/statistic.hpp"

namespace vesk::ui::desktop::kit {

struct SegmentedCalls {
  // A null list fails with a message-less NullPointerFailure.
  static std::shared_ptr<Segmented> create(const std::shared_ptr<core::execution::HostList>& items) {
    if (!items) throw core::NullPointerFailure();
    std::vector<core::execution::HostValue> values;
    values.reserve(static_cast<std::size_t>(items->size()));
    for (std::int32_t i = 0; i < items->size(); ++i) values.push_back(items->get(i));
    return Segmented::create(std::move(values));
  }
};

struct QRCodeCalls {
  // A null text is none: nothing renders until a text is set.
  static std::shared_ptr<QRCode> create(const std::string* text, std::int32_t size) {
    return QRCode::create(text == nullptr ? std::nullopt : std::optional<std::string>(*text), size);
  }
  static void setText(QRCode& self, const std::string* text) {
    if (text == nullptr) throw core::NullPointerFailure();
    self.setText(*text);
  }
  static void setSize(QRCode& self, std::int32_t size) { self.setSize(size); }
};

struct RadioCalls {
  // A null text is the empty one.
  static std::shared_ptr<Radio> create(const std::string* text) {
    return Radio::create(text == nullptr ? std::string() : *text);
  }
};

struct RateCalls {
  static std::shared_ptr<Rate> create(std::int32_t maximum) { return Rate::create(maximum); }
};

struct SliderCalls {
  static std::shared_ptr<Slider> create(double minimum, double maximum, double value) {
    return Slider::create(minimum, maximum, value);
  }
};

struct SliderRangeCalls {
  static std::shared_ptr<SliderRange> create(double minimum, double maximum, double start, double end) {
    return SliderRange::create(minimum, maximum, start, end);
  }
};

struct SwitchCalls {
  static std::shared_ptr<Switch> create(const std::string* text) { return Switch::create(text); }
  static void close(Switch& self) { self.close(); }
};

struct TimelineCalls {
  static std::shared_ptr<Timeline> create() { return Timeline::create(); }
};

}  // namespace vesk::ui::desktop::kit
