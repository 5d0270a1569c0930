// A theme switch on 501 nodes (a root, 100 cards, 400 labels): three looked-up
// colours on the root change and the scene restyles, against Qt's
// setStyleSheet on the same widget tree with the same sheet expanded per
// widget (each widget given its own declarations with the colours written
// out), in the same run. Both trees are polished and hidden, so neither side
// paints; each side's changes only schedule repaints. The counters give the
// mean time of one switch on each side and the ratio ours / Qt's (the goal is
// at most 0.3).

#include <benchmark/benchmark.h>

#include <QLabel>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ui/theme/color_math.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr int kCards = 100;
constexpr int kLabelsPerCard = 4;

struct Theme {
  const char* surface;
  const char* text;
  const char* divider;
};
constexpr Theme kThemes[2] = {{"#F2F2F3", "#161616", "#CDCDCF"}, {"#1E1F22", "#E8E8EA", "#3A3B3F"}};

constexpr const char* kSheet =
    ".card { -fx-background-color: -vesk-surface; -fx-border-color: -vesk-divider; -fx-border-width: 1;"
    " -fx-background-radius: 6; -fx-border-radius: 6; -fx-padding: 8; }"
    ".card .label { -fx-text-fill: -vesk-text; -fx-font-size: 13px; }";

std::string inlineTheme(const Theme& theme) {
  return std::string("-vesk-surface:") + theme.surface + ";-vesk-text:" + theme.text +
         ";-vesk-divider:" + theme.divider + ";";
}

// The same rules as Qt style sheet text, one per widget, colours written out.
QString cardSheet(const Theme& theme) {
  return QString("background-color: %1; border: 1px solid %2; border-radius: 6px; padding: 8px;")
      .arg(theme.surface, theme.divider);
}
QString labelSheet(const Theme& theme) { return QString("color: %1; font-size: 13px;").arg(theme.text); }

struct OurTree {
  std::shared_ptr<StackPane> root = StackPane::create();
  std::shared_ptr<Scene> scene;

  OurTree() {
    for (int i = 0; i < kCards; ++i) {
      auto card = VBox::create();
      card->getStyleClass().add("card");
      for (int j = 0; j < kLabelsPerCard; ++j) card->getChildren().add(Label::create("text"));
      root->getChildren().add(card);
    }
    root->setStyle(inlineTheme(kThemes[0]));
    scene = Scene::create(root, 800, 600);
    scene->getStylesheets().add("data:text/css," + std::string(QUrl::toPercentEncoding(kSheet).constData()));
    scene->applyCss();
    root->widget()->ensurePolished();
  }

  void switchTo(const Theme& theme) {
    root->setStyle(inlineTheme(theme));
    scene->applyCss();
  }
};

struct QtTree {
  std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
  std::vector<QWidget*> cards;
  std::vector<QLabel*> labels;

  QtTree() {
    for (int i = 0; i < kCards; ++i) {
      auto* card = new QWidget(root.get());
      cards.push_back(card);
      for (int j = 0; j < kLabelsPerCard; ++j) labels.push_back(new QLabel("text", card));
    }
    switchTo(kThemes[0]);
    root->ensurePolished();
  }

  void switchTo(const Theme& theme) {
    root->setStyleSheet("background-color: #F4F4F4;");
    const QString card = cardSheet(theme);
    const QString label = labelSheet(theme);
    for (QWidget* widget : cards) widget->setStyleSheet(card);
    for (QLabel* widget : labels) widget->setStyleSheet(label);
  }
};

template <class Body>
double secondsOf(Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ThemeSwitchAgainstPerWidgetStyleSheets(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Platform platform;
  platform.startup([] {});
  std::unique_ptr<OurTree> ours;
  std::unique_ptr<QtTree> qt;
  platform.runAndWait([&] {
    ours = std::make_unique<OurTree>();
    qt = std::make_unique<QtTree>();
  });

  double oursSeconds = 0;
  double qtSeconds = 0;
  int next = 1;
  bool reached = true;
  for (auto _ : state) {
    platform.runAndWait([&] {
      const Theme& theme = kThemes[next];
      oursSeconds += secondsOf([&] { ours->switchTo(theme); });
      qtSeconds += secondsOf([&] { qt->switchTo(theme); });
      // The switch must have reached the last label on our side.
      const auto& last = std::static_pointer_cast<Pane>(ours->root->getChildren().items().back());
      const auto fill = last->getChildren().items().back()->paintedStyle().textFill;
      reached = reached && fill && *fill == theme::ColorMath::parse(std::string(theme.text));
    });
    next = 1 - next;
  }
  platform.runAndWait([&] {
    ours.reset();
    qt.reset();
  });
  platform.exit();
  platform.awaitTermination();
  if (!reached) state.SkipWithError("a theme switch did not reach every node");
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSeconds * 1000 / iterations;
  state.counters["qt_stylesheet_ms"] = qtSeconds * 1000 / iterations;
  state.counters["ratio"] = oursSeconds / qtSeconds;
}
BENCHMARK(BM_ThemeSwitchAgainstPerWidgetStyleSheets)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace vesk::ui::toolkit
