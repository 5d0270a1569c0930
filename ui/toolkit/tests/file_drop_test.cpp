// Choosing files without a nested loop, answered as the user would; and
// drops on a node: files in order and each once, text apart, refused drops.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/drag_drop.hpp"
#include "ui/toolkit/file_chooser.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using FileDropTest = testing::OffscreenToolkit;

TEST_F(FileDropTest, TheChooserAnswersLaterOncePerOpening) {
  onUi([] {
    auto chooser = FileChooser::create();
    std::vector<std::vector<std::string>> answers;
    chooser->showOpenMultipleDialog(nullptr, [&](const std::vector<std::string>& paths) { answers.push_back(paths); });
    EXPECT_TRUE(chooser->isShowing());
    EXPECT_TRUE(answers.empty());  // no nested loop ran
    EXPECT_TRUE(FileChooser::answerOpenChooser({"/tmp/a.txt", "/tmp/b.txt"}));
    EXPECT_FALSE(chooser->isShowing());
    EXPECT_FALSE(FileChooser::answerOpenChooser({}));
    chooser->showOpenMultipleDialog(nullptr, [&](const std::vector<std::string>& paths) { answers.push_back(paths); });
    EXPECT_TRUE(FileChooser::answerOpenChooser({}));
    EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{"/tmp/a.txt", "/tmp/b.txt"}, {}}));
  });
}

// Drags `data` over the widget and drops it there; answers whether the drop was taken.
bool dragAndDrop(QWidget& widget, QMimeData& data) {
  const QPointF at(5, 5);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &drop);
  return drop.isAccepted();
}

TEST_F(FileDropTest, ANodeTakesTheDropsItsHandlersAccept) {
  onUi([] {
    auto pane = Pane::create();
    std::vector<std::string> dropped;
    std::optional<std::string> text;
    pane->setOnDragOver([](DragEvent& event) {
      if (event.getDragboard()->hasFiles()) event.acceptTransferModes();
    });
    pane->setOnDragDropped([&](DragEvent& event) {
      dropped = event.getDragboard()->getFiles();
      event.setDropCompleted(true);
    });
    EXPECT_TRUE(pane->widget()->acceptDrops());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/b.pdf"), QUrl::fromLocalFile("/tmp/a.pdf"),
                   QUrl::fromLocalFile("/tmp/b.pdf"), QUrl("https://example.com/remote")});
    EXPECT_TRUE(dragAndDrop(*pane->widget(), files));
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/b.pdf", "/tmp/a.pdf"}));

    // Text carries no files: the drag-over handler refuses it.
    QMimeData words;
    words.setText("hello");
    EXPECT_EQ(Dragboard::of(words)->getString(), "hello");
    dropped.clear();
    EXPECT_FALSE(dragAndDrop(*pane->widget(), words));
    EXPECT_TRUE(dropped.empty());
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
