#pragma once
// A drop-down chooser over a QComboBox: type selector "ComboBox", style
// classes "combo-box-base" and "combo-box". Its items are an observable list
// shown through a converter to text; its value is one item or none, and the
// selected index is where the value stands among the items (-1 for none).
//
// Choosing an item in the popup, `select` and `setValue` each change both
// together, and each property tells its listeners once per real change: a
// write of an equal value, or the user choosing the item already chosen,
// tells nobody. A value that is not among the items is held with no
// selection, and the box shows its prompt text. When the items change, the
// value keeps its place among them (its index follows it) or, gone from
// them, stays the value with the selection cleared.
//
// `show` opens the popup through Qt and returns at once; the user's choice
// arrives later through the event loop, never a nested one.
//
// An editable box (createEditable) takes typed text in its editor, a
// TextField part over the QComboBox's own line edit; the typed text is the
// editor's text property and never the value. Choosing an item puts its
// text into the editor (as Qt does), and so does `setValue` with an item;
// every other change of the items or of the selection keeps what the user
// typed, caret included. Qt's own completion is off: it would rewrite the
// typing. `getItems().setAll` replaces the items in one step, the popup's
// list rebuilt once. UI thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/combo_box_base.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::toolkit {

template <class T>
class ComboBox : public ComboBoxBase {
 public:
  // Whatever its items, a chooser is of the one chooser class.
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().comboBox; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  using Converter = std::function<std::string(const T&)>;

  // Without a converter, text items show themselves and numbers their
  // decimal form; other items need one.
  static std::shared_ptr<ComboBox> create(std::vector<T> items = {}, Converter converter = {}) {
    return std::shared_ptr<ComboBox>(new ComboBox(std::move(items), std::move(converter)), UiDeleter());
  }
  static std::shared_ptr<ComboBox> createEditable(std::vector<T> items = {}, Converter converter = {}) {
    return std::shared_ptr<ComboBox>(new ComboBox(std::move(items), std::move(converter), true), UiDeleter());
  }

  ComboBox(std::vector<T> items, Converter converter, bool editable = false)
      : ComboBoxBase("ComboBox", makeWidget<QComboBox>(), {"combo-box-base", "combo-box"}),
        converter_(converter ? std::move(converter) : defaultConverter()) {
    comboBox()->setInsertPolicy(QComboBox::NoInsert);
    if (editable) makeEditor();
    items_.addChangeListener([this](const typename ObservableList<T>::Change& change) { itemsChanged(change); });
    value_.addListener(InvalidationListener::of([this](Observable&) {
      valueChanged();
      valueSet();
    }));
    QObject::connect(comboBox(), &QComboBox::currentIndexChanged, receiver_.get(),
                     [this](int index) { chosen(index); });
    items_.addAll(std::move(items));
  }
  ~ComboBox() override {
    if (editor_) releasePart(*editor_);
  }

  bool isEditable() const noexcept { return editor_ != nullptr; }
  // The editable box's text field; none for a box that is not editable.
  const std::shared_ptr<TextField>& getEditor() const noexcept { return editor_; }
  std::span<const std::shared_ptr<Node>> childNodes() const override { return parts_; }

  ObservableList<T>& getItems() noexcept { return items_; }

  const std::optional<T>& getValue() const noexcept { return value_.get(); }
  void setValue(std::optional<T> value) { value_.set(std::move(value)); }
  Property<std::optional<T>>& valueProperty() noexcept { return value_; }

  int getSelectedIndex() const noexcept { return selectedIndex_.get(); }
  Property<int>& selectedIndexProperty() noexcept { return selectedIndex_; }
  // Chooses the item at `index`; -1 clears the choice and the value, and an
  // index outside the items changes nothing.
  void select(int index) {
    if (index < -1 || index >= items_.size()) return;
    if (index == -1) {
      clearSelection();
      return;
    }
    // Among equal items, the one at `index` is the one chosen.
    const T& item = items_.at(static_cast<std::size_t>(index));
    choosing_ = index;
    if (value_.get() == item) {
      showSelection(index);
    } else {
      value_.set(item);
    }
    choosing_ = -1;
  }
  void clearSelection() { value_.set(std::nullopt); }

  // The popup, opened and closed by Qt.
  void show() {
    if (QComboBox* box = comboBox(); box != nullptr && box->count() > 0) box->showPopup();
  }
  void hide() {
    if (QComboBox* box = comboBox()) box->hidePopup();
  }
  bool isShowing() const {
    const QComboBox* box = comboBox();
    return box != nullptr && box->view() != nullptr && box->view()->isVisible();
  }

 private:
  static Converter defaultConverter() {
    if constexpr (std::is_convertible_v<const T&, std::string>) {
      return [](const T& item) { return std::string(item); };
    } else if constexpr (std::is_arithmetic_v<T>) {
      return [](const T& item) { return std::to_string(item); };
    } else {
      throw core::NullPointerFailure("converter");
    }
  }

  QString text(const T& item) const { return QString::fromStdString(converter_(item)); }

  void makeEditor() {
    editor_ = TextField::create();
    parts_.push_back(editor_);
    QComboBox* box = comboBox();
    box->setLineEdit(static_cast<QLineEdit*>(editor_->widget()));
    box->setCompleter(nullptr);
    adoptPart(*editor_);
  }

  // Qt places the line edit inside the box itself.
  void placeChildWidget(Node& child, QWidget& widget) override {
    if (&child != editor_.get()) ComboBoxBase::placeChildWidget(child, widget);
  }

  // Runs `change` on the box with the editor's text and caret as they were:
  // Qt writes an item's text (or none) into its line edit whenever the
  // current index or the items move, which is not the user's typing.
  template <class Change>
  void keepingEditor(QComboBox& box, Change change) {
    QLineEdit* line = editor_ ? box.lineEdit() : nullptr;
    if (line == nullptr) {
      change();
      return;
    }
    const QString typed = line->text();
    const int caret = line->cursorPosition();
    const QSignalBlocker quietLine(line);
    change();
    if (line->text() != typed) line->setText(typed);
    line->setCursorPosition(caret);
  }

  // The widget follows the list; a change never reads as the user's choice.
  void itemsChanged(const typename ObservableList<T>::Change& change) {
    QComboBox* box = comboBox();
    if (box != nullptr) {
      const QSignalBlocker quiet(box);
      keepingEditor(*box, [&] { showItems(*box, change); });
    }
    requestLayout();  // the widest item sizes the box
    valueChanged();
  }

  void showItems(QComboBox& box, const typename ObservableList<T>::Change& change) {
    using Kind = typename ObservableList<T>::Change::Kind;
    const int from = static_cast<int>(change.from);
    switch (change.kind) {
      case Kind::ADDED: {
        QStringList added;
        for (std::size_t i = change.from; i < change.to; ++i) added.push_back(text(items_.at(i)));
        box.insertItems(from, added);
        break;
      }
      case Kind::REMOVED:
        for (std::size_t i = 0; i < change.removed.size(); ++i) box.removeItem(from);
        break;
      case Kind::REPLACED:
        if (change.removed.size() != change.to - change.from) {
          // A whole new list: the popup's model is rebuilt once.
          QStringList all;
          all.reserve(static_cast<qsizetype>(items_.items().size()));
          for (const T& item : items_) all.push_back(text(item));
          box.clear();
          box.addItems(all);
          break;
        }
        for (std::size_t i = change.from; i < change.to; ++i) box.setItemText(static_cast<int>(i), text(items_.at(i)));
        break;
      case Kind::PERMUTED:
        for (std::size_t i = 0; i < items_.items().size(); ++i)
          box.setItemText(static_cast<int>(i), text(items_.at(i)));
        break;
    }
  }

  // The selection follows the value: the item being chosen, else the first equal one.
  void valueChanged() {
    if (choosing_ >= 0) {
      showSelection(choosing_);
      return;
    }
    const std::optional<T>& value = value_.get();
    const std::size_t at = value ? items_.indexOf(*value) : ObservableList<T>::npos;
    showSelection(at == ObservableList<T>::npos ? -1 : static_cast<int>(at));
  }

  void showSelection(int index) {
    // Qt moves its own index when items come and go: it is put back here.
    if (QComboBox* box = comboBox(); box != nullptr && box->currentIndex() != index) {
      const QSignalBlocker quiet(box);
      keepingEditor(*box, [&] { box->setCurrentIndex(index); });
    }
    selectedIndex_.set(index);
  }

  // A value set by code shows its text in the editor, as a choice does.
  void valueSet() {
    if (editor_ && value_.get() && !userChoosing_) editor_->setText(converter_(*value_.get()));
  }

  // The user chose in the popup or by keys.
  void chosen(int index) {
    // Qt has put the chosen item's text into the line edit already.
    userChoosing_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{userChoosing_};
    if (core::FailurePtr failure = core::failureOf([&] { select(index); })) {
      reportCallbackFailure("combo box listener failed", failure);
    }
  }

  Converter converter_;
  ObservableList<T> items_;
  Property<std::optional<T>> value_;
  Property<int> selectedIndex_{-1};
  int choosing_ = -1;  // the index `select` is choosing, while it does
  bool userChoosing_ = false;
  std::shared_ptr<TextField> editor_;
  std::vector<std::shared_ptr<Node>> parts_;
  SignalReceiver receiver_{*this};
};

}  // namespace vesk::ui::toolkit
