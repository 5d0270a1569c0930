#pragma once
// Leaf controls for layout tests: one with fixed size hints, one over a
// wrapping label; and a node's layout bounds as one comparable value.

#include <QLabel>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <ostream>

#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit::testing {

struct Bounds {
  double x, y, w, h;
  bool operator==(const Bounds&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << "(" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
}
inline Bounds boundsOf(const Node& node) {
  return {node.getLayoutX(), node.getLayoutY(), node.getWidth(), node.getHeight()};
}

class HintWidget final : public QWidget {
 public:
  QSize sizeHint() const override {
    ++reads;
    return pref;
  }
  QSize minimumSizeHint() const override { return min; }
  QSize pref;
  QSize min;
  mutable int reads = 0;  // of sizeHint
};

// A control whose widget hints `pref` and `min`.
class Leaf final : public Control {
 public:
  static std::shared_ptr<Leaf> create(QSize pref, QSize min = QSize(0, 0)) {
    auto leaf = std::shared_ptr<Leaf>(new Leaf());
    auto* widget = static_cast<HintWidget*>(leaf->widget());
    widget->pref = pref;
    widget->min = min;
    return leaf;
  }

 private:
  Leaf() : Control("Leaf", makeWidget<HintWidget>()) {}
};

class WrappingLabel final : public Control {
 public:
  static std::shared_ptr<WrappingLabel> create(const QString& text) {
    auto label = std::shared_ptr<WrappingLabel>(new WrappingLabel());
    auto* widget = static_cast<QLabel*>(label->widget());
    widget->setWordWrap(true);
    widget->setText(text);
    return label;
  }
  QLabel& label() const { return *static_cast<QLabel*>(widget()); }

 private:
  WrappingLabel() : Control("Label", makeWidget<QLabel>()) {}
};

}  // namespace vesk::ui::toolkit::testing
