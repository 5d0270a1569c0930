#pragma once
// Facades of the toolkit's classes and interfaces that the desktop module
// names only as types: supertypes (the properties' expressions and value
// interfaces, the event target, the selection model). No host call takes or
// answers one as such, so each stands for nothing but its host class.

#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

template <core::execution::HostClassPtr toolkit::HostClasses::*Class>
struct ClassOnly {
  static const core::execution::HostClassPtr& javaClass() { return toolkit::HostClasses::get().*Class; }
};

using EventTargetType = ClassOnly<&toolkit::HostClasses::eventTarget>;
using StyleableType = ClassOnly<&toolkit::HostClasses::styleable>;
using SkinnableType = ClassOnly<&toolkit::HostClasses::skinnable>;
using InterpolatableType = ClassOnly<&toolkit::HostClasses::interpolatable>;

using ObservableValueType = ClassOnly<&toolkit::HostClasses::observableValue>;
using ObservableObjectValueType = ClassOnly<&toolkit::HostClasses::observableObjectValue>;
using ObservableBooleanValueType = ClassOnly<&toolkit::HostClasses::observableBooleanValue>;
using ObservableStringValueType = ClassOnly<&toolkit::HostClasses::observableStringValue>;
using ObservableNumberValueType = ClassOnly<&toolkit::HostClasses::observableNumberValue>;
using ObservableIntegerValueType = ClassOnly<&toolkit::HostClasses::observableIntegerValue>;
using WritableValueType = ClassOnly<&toolkit::HostClasses::writableValue>;
using WritableObjectValueType = ClassOnly<&toolkit::HostClasses::writableObjectValue>;
using WritableBooleanValueType = ClassOnly<&toolkit::HostClasses::writableBooleanValue>;
using WritableStringValueType = ClassOnly<&toolkit::HostClasses::writableStringValue>;
using ReadOnlyPropertyType = ClassOnly<&toolkit::HostClasses::readOnlyProperty>;
using PropertyType = ClassOnly<&toolkit::HostClasses::property>;
using NumberExpressionType = ClassOnly<&toolkit::HostClasses::numberExpression>;

using BooleanExpressionType = ClassOnly<&toolkit::HostClasses::booleanExpression>;
using ReadOnlyBooleanPropertyType = ClassOnly<&toolkit::HostClasses::readOnlyBooleanProperty>;
using StringExpressionType = ClassOnly<&toolkit::HostClasses::stringExpression>;
using ReadOnlyStringPropertyType = ClassOnly<&toolkit::HostClasses::readOnlyStringProperty>;
using NumberExpressionBaseType = ClassOnly<&toolkit::HostClasses::numberExpressionBase>;
using IntegerExpressionType = ClassOnly<&toolkit::HostClasses::integerExpression>;
using ReadOnlyIntegerPropertyType = ClassOnly<&toolkit::HostClasses::readOnlyIntegerProperty>;

using SelectionModelType = ClassOnly<&toolkit::HostClasses::selectionModel>;

}  // namespace vesk::ui::desktop::bindings
