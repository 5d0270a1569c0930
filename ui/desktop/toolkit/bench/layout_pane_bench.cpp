// One layout pass over 1,000 children: the layout pane's wrapping flex row
// against QHBoxLayout::setGeometry, and its 4-column grid against
// QGridLayout::setGeometry, over the same kind of widgets (labels), in the
// same run. Each pass follows a width change, so both lay everything out
// again, and the two alternate pass by pass. The counters give the median
// time of a pass of each and the ratio of the medians, ours over Qt's (the
// goal is at most 2).

#include <benchmark/benchmark.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/desktop/toolkit/layout_pane_node.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::desktop::toolkit {
namespace {

constexpr int kChildren = 1000;
constexpr int kPasses = 50;
constexpr int kColumns = 4;

class Item final : public ui::toolkit::Control {
 public:
  static std::shared_ptr<Item> create(int index) {
    auto item = std::shared_ptr<Item>(new Item());
    static_cast<QLabel*>(item->widget())->setText(QString("item %1").arg(index));
    return item;
  }

 private:
  Item() : Control("Label", makeWidget<QLabel>()) {}
};

double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

template <class Pass>
double secondsFor(Pass&& pass, int width) {
  const auto start = std::chrono::steady_clock::now();
  pass(width);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Peers {
  std::shared_ptr<LayoutPaneNode> pane;
  std::unique_ptr<QWidget> host;
  QLayout* layout = nullptr;
};

Peers makePeers(LayoutMode mode) {
  Peers peers;
  peers.pane = LayoutPaneNode::create(mode);
  if (mode == LayoutMode::FLEX) {
    peers.pane->configureFlex(false, 4, MainAlignment::START, CrossAlignment::START, true);
  } else {
    peers.pane->configureGrid(kColumns, 4);
  }
  peers.host = std::make_unique<QWidget>();
  QGridLayout* grid = mode == LayoutMode::GRID ? new QGridLayout(peers.host.get()) : nullptr;
  QHBoxLayout* row = mode == LayoutMode::FLEX ? new QHBoxLayout(peers.host.get()) : nullptr;
  for (int i = 0; i < kChildren; ++i) {
    peers.pane->getChildren().add(Item::create(i));
    auto* label = new QLabel(QString("item %1").arg(i));
    if (grid != nullptr) {
      grid->addWidget(label, i / kColumns, i % kColumns);
    } else {
      row->addWidget(label);
    }
  }
  peers.layout = grid != nullptr ? static_cast<QLayout*>(grid) : row;
  peers.layout->setSpacing(4);
  return peers;
}

void runAgainstQt(benchmark::State& state, LayoutMode mode) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::toolkit::Platform platform;
  platform.startup([] {});
  Peers peers;
  platform.runAndWait([&] { peers = makePeers(mode); });
  std::vector<double> ours;
  std::vector<double> qt;
  for (auto _ : state) {
    // The passes alternate, so that the machine's load weighs on both alike.
    platform.runAndWait([&] {
      for (int i = 0; i < kPasses; ++i) {
        const int width = i % 2 == 0 ? 1200 : 1210;
        ours.push_back(secondsFor(
            [&](int w) {
              peers.pane->resizeRelocate(0, 0, w, 20000);
              peers.pane->layout();
            },
            width));
        qt.push_back(secondsFor([&](int w) { peers.layout->setGeometry(QRect(0, 0, w, 20000)); }, width));
      }
    });
  }
  platform.runAndWait([&] { peers = Peers(); });
  platform.exit();
  platform.awaitTermination();
  const double oursMedian = median(std::move(ours));
  const double qtMedian = median(std::move(qt));
  state.counters["ours_us"] = oursMedian * 1e6;
  state.counters["qt_us"] = qtMedian * 1e6;
  state.counters["time_ratio"] = oursMedian / qtMedian;
}

void BM_WrappingFlexAgainstQBoxLayout(benchmark::State& state) { runAgainstQt(state, LayoutMode::FLEX); }
void BM_GridAgainstQGridLayout(benchmark::State& state) { runAgainstQt(state, LayoutMode::GRID); }
BENCHMARK(BM_WrappingFlexAgainstQBoxLayout)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GridAgainstQGridLayout)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace vesk::ui::desktop::toolkit
