// Scrolling 5,000 rows of a 100,000-row list, one row per step, each step
// painted as the window's next frame would be: a virtual list built of
// toolkit nodes (an opaque viewport pane over a fixed pool of label rows,
// scrolled by a blit, the row that leaves at the top re-bound to the next
// item and moved to the bottom) against a QListView over a QStringListModel
// of the same rows, with the same viewport, in the same run. Both run on the
// UI thread; the counters give the median CPU time of the UI thread for the
// 5,000 steps of each and their ratio, ours over Qt's (the goal is at most
// 1.5).
//
// The view is set up as a large list would be (uniform item sizes, no frame,
// no scroll bars shown; the bar still scrolls it one item a step). Our rows
// and viewport are opaque, so each step paints one row's strip; on the
// offscreen platform the view repaints its whole viewport each step.

#include <benchmark/benchmark.h>

#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QListView>
#include <QPoint>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr int kItems = 100'000;
constexpr int kSteps = 5'000;
constexpr int kVisibleRows = 20;
constexpr int kWidth = 300;

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

std::string itemText(int index) { return "item " + std::to_string(index); }

// Paints what is due in `window` now, as its next frame would.
void paintFrame(QWidget& window) {
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(&window, &request);
}

// The smallest virtual list the kit would build: the viewport shows rows
// [first, first + rows) of the items at an offset of `first` rows; the pool
// holds one row more than fit, so that a row is always ready below.
class RecycledList {
 public:
  RecycledList(const std::vector<std::string>& items, double rowHeight)
      : items_(items), rowHeight_(rowHeight), viewport_(Pane::create()) {
    viewport_->setOpaque(true);  // the rows cover it whole
    for (int i = 0; i <= kVisibleRows; ++i) {
      auto row = Label::create(items_[static_cast<std::size_t>(i)]);
      row->widget()->setAutoFillBackground(true);
      row->setOpaque(true);
      row->setPrefSize(kWidth, rowHeight_);
      rows_.push_back(row);
    }
    for (const auto& row : rows_) viewport_->getChildren().add(row);
    window_.resize(kWidth, static_cast<int>(rowHeight_ * kVisibleRows));
    viewport_->widget()->setParent(&window_);
    viewport_->resizeRelocate(0, 0, kWidth, rowHeight_ * kVisibleRows);
    viewport_->layout();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      rows_[i]->resizeRelocate(0, static_cast<double>(i) * rowHeight_, kWidth, rowHeight_);
    }
    viewport_->widget()->show();
    window_.show();
    QCoreApplication::processEvents();
    paintFrame(window_);
  }
  ~RecycledList() { viewport_->widget()->setParent(nullptr); }

  // One row down: the rows move up by a blit, and the one that left at the
  // top shows the next item below the others.
  void step() {
    viewport_->scrollChildren(0, -rowHeight_);
    ++first_;
    const std::shared_ptr<Label>& top = rows_[top_];
    const int item = first_ + kVisibleRows;
    top->setText(items_[static_cast<std::size_t>(item % kItems)]);
    top->resizeRelocate(0, rowHeight_ * kVisibleRows, kWidth, rowHeight_);
    top_ = (top_ + 1) % rows_.size();
    viewport_->layout();
    paintFrame(window_);
  }

  // Back to the top, untimed.
  void reset() {
    while (first_ > 0) {
      --first_;
      top_ = (top_ + rows_.size() - 1) % rows_.size();
      rows_[top_]->setText(items_[static_cast<std::size_t>(first_)]);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      rows_[(top_ + i) % rows_.size()]->resizeRelocate(0, static_cast<double>(i) * rowHeight_, kWidth, rowHeight_);
    }
    viewport_->layout();
    paintFrame(window_);
  }

  // The item the top row shows.
  const std::string& topText() const { return rows_[top_]->getText(); }

 private:
  const std::vector<std::string>& items_;
  double rowHeight_;
  QWidget window_;
  std::shared_ptr<Pane> viewport_;
  std::vector<std::shared_ptr<Label>> rows_;
  std::size_t top_ = 0;  // the pool's row at the top of the viewport
  int first_ = 0;        // the item at the top of the viewport
};

void BM_RecycledRowsAgainstQListView(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Platform platform;
  platform.startup([] {});
  std::vector<std::string> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) items.push_back(itemText(i));

  std::unique_ptr<QStringListModel> model;
  std::unique_ptr<QListView> view;
  std::unique_ptr<RecycledList> list;
  platform.runAndWait([&] {
    QStringList strings;
    strings.reserve(kItems);
    for (const std::string& item : items) strings.push_back(QString::fromStdString(item));
    model = std::make_unique<QStringListModel>(strings);
    view = std::make_unique<QListView>();
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setModel(model.get());
    // Both show rows of the height the view gives its items.
    const int rowHeight = view->sizeHintForRow(0);
    view->resize(kWidth, rowHeight * kVisibleRows);
    view->show();
    QCoreApplication::processEvents();
    paintFrame(*view);
    list = std::make_unique<RecycledList>(items, rowHeight);
  });

  std::vector<double> ours;
  std::vector<double> qt;
  bool shown = true;
  for (auto _ : state) {
    platform.runAndWait([&] {
      double start = threadCpuSeconds();
      for (int i = 0; i < kSteps; ++i) list->step();
      ours.push_back(threadCpuSeconds() - start);
      shown = shown && list->topText() == itemText(kSteps);

      QScrollBar& bar = *view->verticalScrollBar();
      start = threadCpuSeconds();
      for (int i = 1; i <= kSteps; ++i) {
        bar.setValue(i);
        paintFrame(*view);
      }
      qt.push_back(threadCpuSeconds() - start);
      shown = shown && view->indexAt(QPoint(1, 1)).row() == kSteps;

      list->reset();
      bar.setValue(0);
      paintFrame(*view);
    });
  }
  platform.runAndWait([&] {
    list.reset();
    view.reset();
    model.reset();
  });
  platform.exit();
  platform.awaitTermination();
  if (!shown) state.SkipWithError("a list does not show the row it scrolled to");
  const double oursMedian = median(std::move(ours));
  const double qtMedian = median(std::move(qt));
  state.counters["ours_cpu_ms"] = oursMedian * 1000;
  state.counters["qt_cpu_ms"] = qtMedian * 1000;
  state.counters["cpu_ratio"] = oursMedian / qtMedian;
}
BENCHMARK(BM_RecycledRowsAgainstQListView)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vesk::ui::toolkit
