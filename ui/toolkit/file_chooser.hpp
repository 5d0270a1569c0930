#pragma once
// Choosing files: Qt's own file dialog (never the platform's, whose nested
// loop would block the UI thread), opened with `open()` over its owner's
// window. `showOpenMultipleDialog` returns at once; the chosen paths, or
// none when the user cancels, reach the answer later through the event
// loop, once per opening. A chooser shown while it is open changes nothing.
// UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

class QFileDialog;

namespace vesk::ui::toolkit {

class Window;

class FileChooser final : public virtual core::execution::HostObject,
                          public UiOwned,
                          public std::enable_shared_from_this<FileChooser> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().fileChooser; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  // The chosen files' paths: empty when the user cancelled.
  using Answer = std::function<void(const std::vector<std::string>& paths)>;

  static std::shared_ptr<FileChooser> create();
  ~FileChooser() override;
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  const std::string& getTitle() const noexcept { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // Where the dialog starts; none for Qt's choice.
  const std::optional<std::string>& getInitialDirectory() const noexcept { return initialDirectory_; }
  void setInitialDirectory(std::optional<std::string> directory) { initialDirectory_ = std::move(directory); }

  // Opens the dialog for choosing existing files, one or more, above
  // `owner`'s window (none: a window of its own).
  void showOpenMultipleDialog(const std::shared_ptr<Window>& owner, Answer answer);
  bool isShowing() const;

  // For tests and the UI checks' driver: answers the chooser open now as
  // though the user had chosen `paths` (empty: cancelled); false when no
  // chooser is open.
  static bool answerOpenChooser(const std::vector<std::string>& paths);

 private:
  FileChooser() = default;
  void finish(const std::vector<std::string>& paths);
  void releaseQt() noexcept override;

  std::string title_;
  std::optional<std::string> initialDirectory_;
  QPointer<QFileDialog> dialog_;
  Answer answer_;
};

}  // namespace vesk::ui::toolkit
