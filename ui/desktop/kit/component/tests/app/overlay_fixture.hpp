#pragma once
// A showing window whose scene's root is an application frame over a page
// that the overlay tests put their anchors in, and a counter of reports.

#include <QApplication>

#include <functional>
#include <memory>

#include "ui/desktop/kit/component/app.hpp"
#include "ui/desktop/kit/component/tests/app/app_fixture.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::kit::testing {

class OverlayTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    onUi([this] {
      page = toolkit::VBox::create();
      app = App::create(page, ContentOwnership::External);
      stage = toolkit::Stage::create(toolkit::Platform::instance());
      stage->setScene(toolkit::Scene::create(app, 800, 600));
      stage->show();
      reported = std::make_shared<int>(0);
    });
  }
  void TearDown() override {
    onUi([this] {
      app->close();
      stage->close();
      stage.reset();
      app.reset();
      page.reset();
    });
    AppTest::TearDown();
  }
  std::function<void()> report() {
    return [count = reported] { ++*count; };
  }
  // Runs the UI thread's queue, and what it queued, before returning.
  static void settle() {
    onUi([] {});
    onUi([] { QApplication::processEvents(); });
  }

  std::shared_ptr<toolkit::VBox> page;
  std::shared_ptr<App> app;
  std::shared_ptr<toolkit::Stage> stage;
  std::shared_ptr<int> reported;  // read on the UI thread
};

}  // namespace vesk::ui::desktop::kit::testing
