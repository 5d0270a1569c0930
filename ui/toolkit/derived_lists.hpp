#pragma once
// Views over an observable list: a filtered list holds the source's items
// that pass its predicate, a sorted list holds them in the order of its
// comparator. Both keep the source's order among items the rule does not
// tell apart, and both follow every change of the source, or of their rule,
// in one step: their own list is replaced once (one REPLACED change, nothing
// when the outcome is the list they hold already).
//
// A view holds its source; the source holds the view only weakly, so a view
// nobody keeps goes even while its source lives on (its listener stays in
// the source and does nothing from then on). The view's own list refuses
// writes from anyone but the view with UnsupportedOperationFailure: it is
// the source that changes. UI thread only.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

template <class T>
class DerivedList {
 public:
  using List = ObservableList<T>;
  virtual ~DerivedList() = default;
  DerivedList(const DerivedList&) = delete;
  DerivedList& operator=(const DerivedList&) = delete;

  // The view's items: read them, follow them; write the source instead.
  List& items() noexcept { return items_; }
  const List& items() const noexcept { return items_; }
  const std::shared_ptr<List>& getSource() const noexcept { return source_; }

  // Works the view out again from the source.
  void refresh() {
    std::vector<T> now = derive(source_->items());
    writing_ = true;
    try {
      items_.setAll(std::move(now));
    } catch (...) {
      writing_ = false;
      throw;
    }
    writing_ = false;
  }

 protected:
  explicit DerivedList(std::shared_ptr<List> source) : items_(rules()), source_(std::move(source)) {
    if (!source_) throw core::NullPointerFailure("source");
  }

  // Starts following the source, once the view is held by its pointer.
  template <class V>
  static std::shared_ptr<V> follow(std::shared_ptr<V> view) {
    const std::weak_ptr<V> weak = view;
    view->source_->addChangeListener([weak](const typename List::Change&) {
      if (const std::shared_ptr<V> alive = weak.lock()) alive->refresh();
    });
    view->refresh();
    return view;
  }

  // The view's items for the source's.
  virtual std::vector<T> derive(const std::vector<T>& source) const = 0;

 private:
  typename List::Rules rules() {
    typename List::Rules rules;
    rules.check = [this](auto, std::size_t, const auto&) {
      if (!writing_) throw core::UnsupportedOperationFailure("the list is a view of another list");
    };
    return rules;
  }

  List items_;
  std::shared_ptr<List> source_;
  bool writing_ = false;
};

template <class T>
class FilteredList final : public DerivedList<T> {
 public:
  using Predicate = std::function<bool(const T&)>;
  using typename DerivedList<T>::List;

  // Without a predicate every item passes.
  static std::shared_ptr<FilteredList> create(std::shared_ptr<List> source, Predicate predicate = {}) {
    return DerivedList<T>::follow(
        std::shared_ptr<FilteredList>(new FilteredList(std::move(source), std::move(predicate))));
  }

  const Predicate& getPredicate() const noexcept { return predicate_; }
  void setPredicate(Predicate predicate) {
    predicate_ = std::move(predicate);
    this->refresh();
  }

 protected:
  std::vector<T> derive(const std::vector<T>& source) const override {
    if (!predicate_) return source;
    // The predicate may be any code's: it sees a copy that stays whatever it does.
    const std::vector<T> items = source;
    std::vector<T> passed;
    for (const T& each : items) {
      if (predicate_(each)) passed.push_back(each);
    }
    return passed;
  }

 private:
  FilteredList(std::shared_ptr<List> source, Predicate predicate)
      : DerivedList<T>(std::move(source)), predicate_(std::move(predicate)) {}

  Predicate predicate_;
};

template <class T>
class SortedList final : public DerivedList<T> {
 public:
  // Negative: the first goes first.
  using Comparator = std::function<int(const T&, const T&)>;
  // Compared by identity, so that it may be bound to another's.
  using ComparatorProperty = Property<std::shared_ptr<const Comparator>>;
  using typename DerivedList<T>::List;

  // Without a comparator the view keeps the source's order.
  static std::shared_ptr<SortedList> create(std::shared_ptr<List> source,
                                            std::shared_ptr<const Comparator> comparator = {}) {
    auto view = std::shared_ptr<SortedList>(new SortedList(std::move(source), std::move(comparator)));
    const std::weak_ptr<SortedList> weak = view;
    view->comparator_->addListener(InvalidationListener::of([weak](Observable&) {
      if (const std::shared_ptr<SortedList> alive = weak.lock()) alive->refresh();
    }));
    return DerivedList<T>::follow(std::move(view));
  }

  const std::shared_ptr<const Comparator>& getComparator() const noexcept { return comparator_->get(); }
  void setComparator(std::shared_ptr<const Comparator> comparator) { comparator_->set(std::move(comparator)); }
  // Shares the view's ownership; bind it to follow another comparator.
  const std::shared_ptr<ComparatorProperty>& comparatorProperty() const noexcept { return comparator_; }

 protected:
  std::vector<T> derive(const std::vector<T>& source) const override {
    const std::shared_ptr<const Comparator> compare = comparator_->get();
    if (!compare || !*compare) return source;
    // The list's own stable sort, on a scratch list nobody follows.
    ObservableListBase<T> scratch;
    scratch.addAll(source);
    scratch.sort(*compare);
    return scratch.items();
  }

 private:
  SortedList(std::shared_ptr<List> source, std::shared_ptr<const Comparator> comparator)
      : DerivedList<T>(std::move(source)), comparator_(std::make_shared<ComparatorProperty>(std::move(comparator))) {}

  std::shared_ptr<ComparatorProperty> comparator_;
};

}  // namespace vesk::ui::toolkit
