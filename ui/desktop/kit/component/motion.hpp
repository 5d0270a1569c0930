#pragma once
// TEMPORARY stand-in until the frame's Motion lands.
#include <memory>
#include "ui/toolkit/node.hpp"
namespace vesk::ui::desktop::kit {
class Motion {
 public:
  explicit Motion(std::shared_ptr<toolkit::Node> node) : node_(std::move(node)) {}
  void enter(double, double) {}
  void close() {}

 private:
  std::shared_ptr<toolkit::Node> node_;
};
}  // namespace vesk::ui::desktop::kit
