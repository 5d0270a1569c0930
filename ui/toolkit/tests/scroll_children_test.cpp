// Scrolling a pane's children: their layout bounds and widgets move
// together, by a blit of the pane's widget when they all move by the same
// whole pixels, and an opaque pane repaints only the strip it uncovered.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tests/layout_leaves.hpp"

namespace vesk::ui::toolkit {
namespace {

using testing::Leaf;
using ScrollChildrenTest = testing::OffscreenToolkit;

QRect pixels(const Node& node) {
  const auto edge = [](double v) { return static_cast<int>(std::lround(v)); };
  const int left = edge(node.getLayoutX());
  const int top = edge(node.getLayoutY());
  return QRect(left, top, edge(node.getLayoutX() + node.getWidth()) - left,
               edge(node.getLayoutY() + node.getHeight()) - top);
}

// Three 100 x 20 rows in a 100 x 60 pane, the second from y = `secondTop`.
struct Rows {
  std::shared_ptr<Pane> pane = Pane::create();
  std::vector<std::shared_ptr<Leaf>> rows;

  explicit Rows(double secondTop = 20) {
    for (int i = 0; i < 3; ++i) rows.push_back(Leaf::create(QSize(100, 20)));
    pane->getChildren().addAll({rows[0], rows[1], rows[2]});
    pane->resizeRelocate(0, 0, 100, 60);
    pane->layout();
    for (int i = 0; i < 3; ++i) rows[i]->resizeRelocate(0, i == 1 ? secondTop : i * 20.0, 100, 20);
  }
};

TEST_F(ScrollChildrenTest, ChildrenAndTheirWidgetsMoveTogether) {
  onUi([&] {
    struct Case {
      double secondTop, dx, dy;
    };
    // Whole pixels (one blit), and a move that rounds differently per child
    // (20.25 - 0.5 rounds to 20, 0 - 0.5 to -1), which places each widget.
    for (const Case& test : {Case{20, 0, -20}, Case{20, 7, 3}, Case{20.25, 0, -0.5}}) {
      Rows rows(test.secondTop);
      rows.rows[2]->setManaged(false);
      std::vector<double> xs;
      std::vector<double> ys;
      for (const auto& row : rows.rows) {
        xs.push_back(row->getLayoutX());
        ys.push_back(row->getLayoutY());
      }
      rows.pane->scrollChildren(test.dx, test.dy);
      for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const Leaf& row = *rows.rows[i];
        EXPECT_DOUBLE_EQ(row.getLayoutX(), xs[i] + test.dx) << i;
        EXPECT_DOUBLE_EQ(row.getLayoutY(), ys[i] + test.dy) << i;
        EXPECT_EQ(row.widget()->geometry(), pixels(row)) << i << " by " << test.dy;
      }
      // A later pass keeps the moved positions.
      rows.pane->requestLayout();
      rows.pane->layout();
      EXPECT_DOUBLE_EQ(rows.rows[0]->getLayoutY(), test.dy);
    }
  });
}

TEST_F(ScrollChildrenTest, ARightToLeftPaneMirrorsTheMove) {
  onUi([&] {
    Rows rows;
    rows.pane->setNodeOrientation(NodeOrientation::RIGHT_TO_LEFT);
    rows.rows[0]->resizeRelocate(0, 0, 40, 20);
    rows.pane->scrollChildren(10, 0);
    EXPECT_EQ(rows.rows[0]->widget()->geometry(), QRect(50, 0, 40, 20));
  });
}

TEST_F(ScrollChildrenTest, ADistanceThatIsNotFiniteFails) {
  onUi([&] {
    Rows rows;
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
      EXPECT_THROW(rows.pane->scrollChildren(0, bad), core::InvalidArgumentFailure);
      EXPECT_THROW(rows.pane->scrollChildren(bad, 0), core::InvalidArgumentFailure);
    }
    EXPECT_DOUBLE_EQ(rows.rows[1]->getLayoutY(), 20);
  });
}

// Collects the regions the pane's widget is asked to paint.
class PaintLog final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QRegion painted;
};

// Paints what is due now, as the window's next frame would.
void flush(QWidget& window) {
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(&window, &request);
}

TEST_F(ScrollChildrenTest, AnOpaquePaneRepaintsOnlyTheUncoveredStrip) {
  onUi([&] {
    for (bool opaque : {true, false}) {
      Rows rows;
      rows.pane->setOpaque(opaque);
      EXPECT_EQ(rows.pane->isOpaque(), opaque);
      // A window paints its whole background, so the pane sits in one.
      QWidget window;
      window.resize(100, 60);
      rows.pane->widget()->setParent(&window);
      rows.pane->widget()->show();
      window.show();
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      flush(window);
      PaintLog log;
      rows.pane->widget()->installEventFilter(&log);
      rows.pane->scrollChildren(0, -20);
      flush(window);
      rows.pane->widget()->removeEventFilter(&log);
      // Without the promise to paint every pixel, Qt paints the whole area again.
      EXPECT_EQ(log.painted, opaque ? QRegion(0, 40, 100, 20) : QRegion(0, 0, 100, 60)) << opaque;
      EXPECT_EQ(rows.rows[1]->widget()->geometry(), QRect(0, 0, 100, 20));
      rows.pane->widget()->setParent(nullptr);
    }
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
