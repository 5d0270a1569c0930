#pragma once
// The toolkit's classes as the host-call runtime knows them: each facade is a
// host object whose host class carries the toolkit's logical binary name
// ("javafx.scene.control.Labeled"), its superclass and its interfaces in
// declaration order, so that a stub's class test and its dispatch on the
// receiver's class work on toolkit objects.
//
// The table is made once and never changes; a run's application class
// registry takes it in with addTo. Every class of the table is an ancestor
// chain of the facade hierarchy in C++: a facade's host class is the class of
// its most derived C++ type that has one, and the C++ base classes answer the
// host class's superclass and interfaces, so that an object the class test
// lets through also casts to the facade the stub calls.
//
// Left out, because the runtime does not declare them yet: the standard
// supertypes java.util.List (of ObservableList), java.util.EventObject and
// java.lang.Cloneable (of Event), java.io.Serializable, java.lang.Comparable
// and java.lang.constant.Constable. The callback interfaces (Runnable,
// EventHandler, InvalidationListener, Comparator) belong to the binding
// runtime, which declares them with its proxies.
//
// The abstract classes of the toolkit (Node, Parent, Control, Labeled, ...)
// are classes like any other: the host model carries no abstract flag, and
// only their concrete subclasses have constructors.
//
// Ownership: a facade made by the toolkit is held by one std::shared_ptr, and
// the host object pointer the runtime holds is that same pointer, so host
// code and the scene graph share one count. The live lists and properties of
// a node are handed out as pointers that share the node's count. The
// toolkit's thread rules stay: a node is made on the UI thread; its pointer
// has the toolkit's deleter (ui_owned.hpp), so the last one may go anywhere.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::ui::toolkit {

class HostClasses {
 public:
  using Ptr = core::execution::HostClassPtr;

  // The toolkit's one table, made on first use.
  static const HostClasses& get();

  // The class of that binary name, or null.
  Ptr find(std::string_view binaryName) const;
  // Every class, each after its supertypes.
  std::span<const Ptr> all() const noexcept { return all_; }
  // Adds every class to a run's registry, which refuses a second class of a
  // name it holds already.
  void addTo(core::execution::ClassRegistry::Builder& registry) const;

  // Interfaces.
  Ptr eventTarget, styleable, skinnable, interpolatable;
  Ptr observable, observableList, observableMap, observableValue, observableObjectValue, observableBooleanValue,
      observableStringValue, observableNumberValue, observableIntegerValue;
  Ptr writableValue, writableObjectValue, writableBooleanValue, writableStringValue;
  Ptr readOnlyProperty, property, numberExpression;

  // Properties and the implementations of lists and properties the toolkit
  // hands out where the logical class is an interface.
  Ptr booleanExpression, readOnlyBooleanProperty, booleanProperty;
  Ptr stringExpression, readOnlyStringProperty, stringProperty;
  Ptr numberExpressionBase, integerExpression, readOnlyIntegerProperty;
  Ptr objectExpression, readOnlyObjectProperty;
  Ptr toolkitList, toolkitListIterator, toolkitMap, toolkitProperty;

  // Events and values.
  Ptr event, actionEvent, windowEvent, dialogEvent, keyEvent, mouseEvent;
  Ptr insets, orientation, nodeOrientation;

  // The scene graph.
  Ptr node, parent, region, pane, stackPane, hBox, vBox;
  Ptr control, labeled, buttonBase, button, hyperlink, checkBox, label, contentDisplay, textAlignment, tooltip;
  Ptr menuItem, menu, menuBar;
  Ptr textInputControl, textField, passwordField, textArea;
  Ptr scrollPane, scrollBarPolicy, tabPane, tab, selectionModel, singleSelectionModel;
  Ptr comboBoxBase, comboBox, progressIndicator, separator, slider, splitPane, fontIcon;
  Ptr shape, circle, paint, imagePattern;
  Ptr progressBar, rectangle, text, canvas;
  // The spinner of numbers and its value factory.
  Ptr spinner, spinnerValueFactory;
  // The item views, their cells, items and columns.
  Ptr cell, indexedCell, listCell, treeCell, checkBoxTreeCell, tableCell;
  Ptr listView, treeView, tableView, treeItem, checkBoxTreeItem, tableColumnBase, tableColumn, sortType;
  Ptr selectionMode, multipleSelectionModel;

  // Scenes, windows and dialogs.
  Ptr scene, window, stage, dialog, alert, alertType, buttonType;
  // Choosing files and dropping them.
  Ptr fileChooser, dragEvent, dragboard;

  // Classes of static members only.
  Ptr platform, fxCollections, windowIcons;

  HostClasses(const HostClasses&) = delete;
  HostClasses& operator=(const HostClasses&) = delete;

 private:
  HostClasses();
  Ptr keep(Ptr made);

  std::vector<Ptr> all_;
  std::unordered_map<std::string_view, Ptr> byName_;
};

// The ordinal of one of `owner`'s constants: the host null fails with a
// message-less NullPointerFailure, any other value with the cast failure
// "class X cannot be cast to class Y".
std::int32_t enumOrdinal(const core::execution::HostValue& constant, const core::execution::HostClass& owner);
// `owner`'s constant of that ordinal; InvalidArgumentFailure past the last.
core::execution::HostValue enumConstantAt(const core::execution::HostClass& owner, std::size_t ordinal);

// The facade of a toolkit enumeration whose host constants are in the order
// of its C++ values, E: it answers the class and converts the constants.
template <class E, HostClasses::Ptr HostClasses::*Class>
struct ToolkitEnum {
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().*Class; }
  static E valueOf(const core::execution::HostValue& constant) {
    return static_cast<E>(enumOrdinal(constant, *javaClass()));
  }
  static core::execution::HostValue constant(E value) {
    return enumConstantAt(*javaClass(), static_cast<std::size_t>(value));
  }
};

}  // namespace vesk::ui::toolkit
