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
// arrives later through the event loop, never a nested one. UI thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QObject>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/combo_box_base.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

template <class T>
class ComboBox final : public ComboBoxBase {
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

  ComboBox(std::vector<T> items, Converter converter)
      : ComboBoxBase("ComboBox", makeWidget<QComboBox>(), {"combo-box-base", "combo-box"}),
        converter_(converter ? std::move(converter) : defaultConverter()) {
    comboBox()->setInsertPolicy(QComboBox::NoInsert);
    items_.addChangeListener([this](const typename ObservableList<T>::Change& change) { itemsChanged(change); });
    value_.addListener(InvalidationListener::of([this](Observable&) { valueChanged(); }));
    QObject::connect(comboBox(), &QComboBox::currentIndexChanged, receiver_.get(),
                     [this](int index) { chosen(index); });
    items_.addAll(std::move(items));
  }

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

  // The widget follows the list; a change never reads as the user's choice.
  void itemsChanged(const typename ObservableList<T>::Change& change) {
    QComboBox* box = comboBox();
    if (box != nullptr) {
      const QSignalBlocker quiet(box);
      using Kind = typename ObservableList<T>::Change::Kind;
      const int from = static_cast<int>(change.from);
      switch (change.kind) {
        case Kind::ADDED: {
          QStringList added;
          for (std::size_t i = change.from; i < change.to; ++i) added.push_back(text(items_.at(i)));
          box->insertItems(from, added);
          break;
        }
        case Kind::REMOVED:
          for (std::size_t i = 0; i < change.removed.size(); ++i) box->removeItem(from);
          break;
        case Kind::REPLACED:
          for (std::size_t i = change.from; i < change.to; ++i)
            box->setItemText(static_cast<int>(i), text(items_.at(i)));
          break;
        case Kind::PERMUTED:
          for (std::size_t i = 0; i < items_.items().size(); ++i)
            box->setItemText(static_cast<int>(i), text(items_.at(i)));
          break;
      }
    }
    requestLayout();  // the widest item sizes the box
    valueChanged();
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
      box->setCurrentIndex(index);
    }
    selectedIndex_.set(index);
  }

  // The user chose in the popup or by keys.
  void chosen(int index) {
    if (core::FailurePtr failure = core::failureOf([&] { select(index); })) {
      reportCallbackFailure("combo box listener failed", failure);
    }
  }

  Converter converter_;
  ObservableList<T> items_;
  Property<std::optional<T>> value_;
  Property<int> selectedIndex_{-1};
  int choosing_ = -1;  // the index `select` is choosing, while it does
  SignalReceiver receiver_{*this};
};

}  // namespace vesk::ui::toolkit
