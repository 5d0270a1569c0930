/*
 * Builds the one table that places the toolkit's Java class names in a hierarchy, and converts
 * enumeration constants to ordinals and back. The constructor declares the classes from the roots
 * down. Each result passes through keep, which records it by name and in order, and lands in a
 * public member that later declarations use as a supertype. The first call of get runs all this;
 * afterwards the table is reached through const access. Lookup by name reads the map, while addTo
 * replays the ordered list, so a registry receives the table's supertypes before the classes built
 * on them.
 */
#include "ui/toolkit/host_classes.hpp"

#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace vesk::ui::toolkit {
namespace {

using core::execution::HostClass;
using Kind = HostClass::Kind;
using Ptr = HostClasses::Ptr;

// An interface has no superclass, so the interfaces it extends travel in the last argument, the
// same place a class uses for those it implements.
Ptr interfaceOf(std::string name, std::vector<Ptr> supertypes = {}) {
  return HostClass::declare(std::move(name), Kind::Interface, nullptr, std::move(supertypes));
}

// With the defaults this declares a root of the table: no superclass and no interfaces. A null
// superclass is therefore an ordinary input here, and a member passed before it is assigned would
// silently make a root instead of a subclass.
Ptr classOf(std::string name, Ptr superclass = nullptr, std::vector<Ptr> interfaces = {}) {
  return HostClass::declare(std::move(name), Kind::Class, std::move(superclass), std::move(interfaces));
}

}  // namespace

const HostClasses& HostClasses::get() {
  // A function-local static is initialized once even when several threads arrive together. If the
  // constructor throws, the table counts as not made and the next call runs the constructor again.
  static const HostClasses table;
  return table;
}

// Every declaration of the constructor goes through here. Assigning a member without it would
// leave the class out of find, all and addTo.
Ptr HostClasses::keep(Ptr made) {
  // The key is a string_view, so the name it points to must live as long as the table; the pointer
  // stored beside it keeps the class itself alive. A repeated name leaves the map as it was and
  // fails before the list is touched.
  if (!byName_.emplace(made->binaryName(), made).second) {
    throw core::InvalidArgumentFailure("duplicate host class " + made->binaryName());
  }
  // Appending in call order is what puts supertypes first: a class can name a supertype of this
  // table only after that one's own keep has returned.
  all_.push_back(made);
  return made;
}

// The order of the statements matters. A supertype is read from its member at the moment of the
// call, so its assignment must stand above each use; a new class goes below its superclass and all
// its interfaces.
HostClasses::HostClasses() {
  eventTarget = keep(interfaceOf("javafx.event.EventTarget"));
  styleable = keep(interfaceOf("javafx.css.Styleable"));
  skinnable = keep(interfaceOf("javafx.scene.control.Skinnable"));
  interpolatable = keep(interfaceOf("javafx.animation.Interpolatable"));

  observable = keep(interfaceOf("javafx.beans.Observable"));
  // The list supertype belongs to the runtime and does not pass through keep, so neither find nor
  // all answers it. The same holds for the map supertype below and for the iterator supertype
  // further down.
  observableList =
      keep(interfaceOf("javafx.collections.ObservableList", {core::execution::HostList::javaClass(), observable}));
  observableMap =
      keep(interfaceOf("javafx.collections.ObservableMap", {core::execution::HostMap::javaClass(), observable}));
  observableValue = keep(interfaceOf("javafx.beans.value.ObservableValue", {observable}));
  observableObjectValue = keep(interfaceOf("javafx.beans.value.ObservableObjectValue", {observableValue}));
  observableBooleanValue = keep(interfaceOf("javafx.beans.value.ObservableBooleanValue", {observableValue}));
  // Strings hang below the object value, whereas booleans and numbers hang directly below
  // ObservableValue. A test for ObservableObjectValue thus accepts a string property but not a
  // boolean one.
  observableStringValue = keep(interfaceOf("javafx.beans.value.ObservableStringValue", {observableObjectValue}));
  observableNumberValue = keep(interfaceOf("javafx.beans.value.ObservableNumberValue", {observableValue}));
  observableIntegerValue = keep(interfaceOf("javafx.beans.value.ObservableIntegerValue", {observableNumberValue}));
  writableValue = keep(interfaceOf("javafx.beans.value.WritableValue"));
  writableObjectValue = keep(interfaceOf("javafx.beans.value.WritableObjectValue", {writableValue}));
  writableBooleanValue = keep(interfaceOf("javafx.beans.value.WritableBooleanValue", {writableValue}));
  writableStringValue = keep(interfaceOf("javafx.beans.value.WritableStringValue", {writableObjectValue}));
  readOnlyProperty = keep(interfaceOf("javafx.beans.property.ReadOnlyProperty", {observableValue}));
  // Joins the reading and the writing side, so a class that lists this interface passes tests for
  // ReadOnlyProperty, ObservableValue, Observable and WritableValue without naming them.
  property = keep(interfaceOf("javafx.beans.property.Property", {readOnlyProperty, writableValue}));
  numberExpression = keep(interfaceOf("javafx.beans.binding.NumberExpression", {observableNumberValue}));

  // The typed properties are built in steps: expression, read-only property, then the writable
  // property where there is one. Each step adds its interfaces to those inherited from the step
  // above.
  booleanExpression = keep(classOf("javafx.beans.binding.BooleanExpression", nullptr, {observableBooleanValue}));
  readOnlyBooleanProperty =
      keep(classOf("javafx.beans.property.ReadOnlyBooleanProperty", booleanExpression, {readOnlyProperty}));
  // ReadOnlyProperty is reached twice, through the superclass and through Property. The supertypes
  // form a graph rather than a tree, so a walk over them can meet the same interface more than
  // once.
  booleanProperty =
      keep(classOf("javafx.beans.property.BooleanProperty", readOnlyBooleanProperty, {property, writableBooleanValue}));
  stringExpression = keep(classOf("javafx.beans.binding.StringExpression", nullptr, {observableStringValue}));
  readOnlyStringProperty =
      keep(classOf("javafx.beans.property.ReadOnlyStringProperty", stringExpression, {readOnlyProperty}));
  stringProperty =
      keep(classOf("javafx.beans.property.StringProperty", readOnlyStringProperty, {property, writableStringValue}));
  // Numbers have one more level than the other types: NumberExpressionBase carries
  // NumberExpression, and the integer classes below it add ObservableIntegerValue.
  numberExpressionBase = keep(classOf("javafx.beans.binding.NumberExpressionBase", nullptr, {numberExpression}));
  integerExpression =
      keep(classOf("javafx.beans.binding.IntegerExpression", numberExpressionBase, {observableIntegerValue}));
  readOnlyIntegerProperty =
      keep(classOf("javafx.beans.property.ReadOnlyIntegerProperty", integerExpression, {readOnlyProperty}));
  objectExpression = keep(classOf("javafx.beans.binding.ObjectExpression", nullptr, {observableObjectValue}));
  readOnlyObjectProperty =
      keep(classOf("javafx.beans.property.ReadOnlyObjectProperty", objectExpression, {readOnlyProperty}));
  // The toolkit's own lists, maps and properties of other value types.
  toolkitList = keep(classOf("dev.vesklanguage.ui.toolkit.ToolkitList", nullptr, {observableList}));
  // The dollar sign is how a binary name marks a nested class. Lookup compares whole names, so a
  // dot in its place would find nothing.
  toolkitListIterator = keep(classOf("dev.vesklanguage.ui.toolkit.ToolkitList$Iterator", nullptr,
                                     {core::execution::HostIterator::javaClass()}));
  toolkitMap = keep(classOf("dev.vesklanguage.ui.toolkit.ToolkitMap", nullptr, {observableMap}));
  // Has Property as its direct interface and no typed value interface, so it passes a test for
  // ObservableValue but not one for ObservableObjectValue or ObservableBooleanValue.
  toolkitProperty = keep(classOf("dev.vesklanguage.ui.toolkit.ToolkitProperty", nullptr, {property}));

  event = keep(classOf("javafx.event.Event"));
  actionEvent = keep(classOf("javafx.event.ActionEvent", event));
  windowEvent = keep(classOf("javafx.stage.WindowEvent", event));
  dialogEvent = keep(classOf("javafx.scene.control.DialogEvent", event));
  keyEvent = keep(classOf("javafx.scene.input.KeyEvent", event));
  mouseEvent = keep(classOf("javafx.scene.input.MouseEvent", event));
  insets = keep(classOf("javafx.geometry.Insets", nullptr, {interpolatable}));
  // Constants in the order of the toolkit's own enumerations, so that an
  // ordinal is the C++ value.
  orientation = keep(HostClass::enumeration("javafx.geometry.Orientation", {"HORIZONTAL", "VERTICAL"}));
  // The position in the list is the ordinal: LEFT_TO_RIGHT is 0, RIGHT_TO_LEFT 1 and INHERIT 2.
  // ToolkitEnum casts between this number and the C++ value, so reordering one side alone would
  // silently exchange constants.
  nodeOrientation =
      keep(HostClass::enumeration("javafx.geometry.NodeOrientation", {"LEFT_TO_RIGHT", "RIGHT_TO_LEFT", "INHERIT"}));

  // Root of the scene graph. EventTarget and Styleable are given here once, and all classes below
  // Node inherit them.
  node = keep(classOf("javafx.scene.Node", nullptr, {eventTarget, styleable}));
  parent = keep(classOf("javafx.scene.Parent", node));
  region = keep(classOf("javafx.scene.layout.Region", parent));
  pane = keep(classOf("javafx.scene.layout.Pane", region));
  stackPane = keep(classOf("javafx.scene.layout.StackPane", pane));
  hBox = keep(classOf("javafx.scene.layout.HBox", pane));
  vBox = keep(classOf("javafx.scene.layout.VBox", pane));
  // Controls branch off at Region, beside Pane, so a class test for Pane refuses a Button although
  // both are regions.
  control = keep(classOf("javafx.scene.control.Control", region, {skinnable}));
  labeled = keep(classOf("javafx.scene.control.Labeled", control));
  buttonBase = keep(classOf("javafx.scene.control.ButtonBase", labeled));
  button = keep(classOf("javafx.scene.control.Button", buttonBase));
  hyperlink = keep(classOf("javafx.scene.control.Hyperlink", buttonBase));
  checkBox = keep(classOf("javafx.scene.control.CheckBox", buttonBase));
  label = keep(classOf("javafx.scene.control.Label", labeled));
  contentDisplay =
      keep(HostClass::enumeration("javafx.scene.control.ContentDisplay",
                                  {"TOP", "BOTTOM", "LEFT", "RIGHT", "CENTER", "GRAPHIC_ONLY", "TEXT_ONLY"}));
  textAlignment =
      keep(HostClass::enumeration("javafx.scene.text.TextAlignment", {"LEFT", "CENTER", "RIGHT", "JUSTIFY"}));
  // Tooltips, menu items and tabs have no superclass in this table. They repeat EventTarget and
  // Styleable because they do not get them from Node, and a class test for Node refuses them.
  tooltip = keep(classOf("javafx.scene.control.Tooltip", nullptr, {eventTarget, styleable}));
  menuItem = keep(classOf("javafx.scene.control.MenuItem", nullptr, {eventTarget, styleable}));
  menu = keep(classOf("javafx.scene.control.Menu", menuItem));
  menuBar = keep(classOf("javafx.scene.control.MenuBar", control));
  textInputControl = keep(classOf("javafx.scene.control.TextInputControl", control));
  textField = keep(classOf("javafx.scene.control.TextField", textInputControl));
  passwordField = keep(classOf("javafx.scene.control.PasswordField", textField));
  textArea = keep(classOf("javafx.scene.control.TextArea", textInputControl));
  scrollPane = keep(classOf("javafx.scene.control.ScrollPane", control));
  scrollBarPolicy =
      keep(HostClass::enumeration("javafx.scene.control.ScrollPane$ScrollBarPolicy", {"ALWAYS", "AS_NEEDED", "NEVER"}));
  tabPane = keep(classOf("javafx.scene.control.TabPane", control));
  tab = keep(classOf("javafx.scene.control.Tab", nullptr, {eventTarget, styleable}));
  selectionModel = keep(classOf("javafx.scene.control.SelectionModel"));
  singleSelectionModel = keep(classOf("javafx.scene.control.SingleSelectionModel", selectionModel));
  comboBoxBase = keep(classOf("javafx.scene.control.ComboBoxBase", control));
  comboBox = keep(classOf("javafx.scene.control.ComboBox", comboBoxBase));
  progressIndicator = keep(classOf("javafx.scene.control.ProgressIndicator", control));
  separator = keep(classOf("javafx.scene.control.Separator", control));
  slider = keep(classOf("javafx.scene.control.Slider", control));
  splitPane = keep(classOf("javafx.scene.control.SplitPane", control));
  // The icon control is one of the toolkit's controls.
  fontIcon = keep(classOf("org.kordamp.ikonli.javafx.FontIcon", control));
  shape = keep(classOf("javafx.scene.shape.Shape", node));
  circle = keep(classOf("javafx.scene.shape.Circle", shape));
  paint = keep(classOf("javafx.scene.paint.Paint", nullptr, {interpolatable}));
  imagePattern = keep(classOf("javafx.scene.paint.ImagePattern", paint));
  // The superclass may stand far above its subclass, as here; what counts is that
  // progressIndicator has been assigned by now.
  progressBar = keep(classOf("javafx.scene.control.ProgressBar", progressIndicator));
  rectangle = keep(classOf("javafx.scene.shape.Rectangle", shape));
  text = keep(classOf("javafx.scene.text.Text", shape));
  canvas = keep(classOf("javafx.scene.canvas.Canvas", node));
  spinner = keep(classOf("javafx.scene.control.Spinner", control));
  spinnerValueFactory = keep(classOf("javafx.scene.control.SpinnerValueFactory"));
  // Cells are labeled controls. CheckBoxTreeCell, for instance, leads through TreeCell,
  // IndexedCell, Cell, Labeled, Control, Region and Parent up to Node.
  cell = keep(classOf("javafx.scene.control.Cell", labeled));
  indexedCell = keep(classOf("javafx.scene.control.IndexedCell", cell));
  listCell = keep(classOf("javafx.scene.control.ListCell", indexedCell));
  treeCell = keep(classOf("javafx.scene.control.TreeCell", indexedCell));
  checkBoxTreeCell = keep(classOf("javafx.scene.control.cell.CheckBoxTreeCell", treeCell));
  tableCell = keep(classOf("javafx.scene.control.TableCell", indexedCell));
  listView = keep(classOf("javafx.scene.control.ListView", control));
  treeView = keep(classOf("javafx.scene.control.TreeView", control));
  tableView = keep(classOf("javafx.scene.control.TableView", control));
  treeItem = keep(classOf("javafx.scene.control.TreeItem", nullptr, {eventTarget}));
  checkBoxTreeItem = keep(classOf("javafx.scene.control.CheckBoxTreeItem", treeItem));
  tableColumnBase = keep(classOf("javafx.scene.control.TableColumnBase", nullptr, {eventTarget, styleable}));
  tableColumn = keep(classOf("javafx.scene.control.TableColumn", tableColumnBase));
  sortType = keep(HostClass::enumeration("javafx.scene.control.TableColumn$SortType", {"ASCENDING", "DESCENDING"}));
  selectionMode = keep(HostClass::enumeration("javafx.scene.control.SelectionMode", {"SINGLE", "MULTIPLE"}));
  // A sibling of SingleSelectionModel: the two share SelectionModel, and neither passes a class
  // test for the other.
  multipleSelectionModel = keep(classOf("javafx.scene.control.MultipleSelectionModel", selectionModel));

  scene = keep(classOf("javafx.scene.Scene", nullptr, {eventTarget}));
  window = keep(classOf("javafx.stage.Window", nullptr, {eventTarget}));
  stage = keep(classOf("javafx.stage.Stage", window));
  dialog = keep(classOf("javafx.scene.control.Dialog", nullptr, {eventTarget}));
  alert = keep(classOf("javafx.scene.control.Alert", dialog));
  // Five constants give the ordinals 0 to 4, with CONFIRMATION at 0 and WARNING at 4.
  alertType = keep(HostClass::enumeration("javafx.scene.control.Alert$AlertType",
                                          {"CONFIRMATION", "ERROR", "INFORMATION", "NONE", "WARNING"}));
  buttonType = keep(classOf("javafx.scene.control.ButtonType"));
  fileChooser = keep(classOf("javafx.stage.FileChooser"));
  dragEvent = keep(classOf("javafx.scene.input.DragEvent", event));
  dragboard = keep(classOf("javafx.scene.input.Dragboard"));

  platform = keep(classOf("javafx.application.Platform"));
  fxCollections = keep(classOf("javafx.collections.FXCollections"));
  windowIcons = keep(classOf("dev.vesklanguage.ui.desktop.WindowIcons"));
}

// Matches the full name exactly, including case and package. An unknown name is an ordinary
// answer, null, and not a failure, so callers must test the result.
Ptr HostClasses::find(std::string_view binaryName) const {
  const auto found = byName_.find(binaryName);
  return found == byName_.end() ? nullptr : found->second;
}

void HostClasses::addTo(core::execution::ClassRegistry::Builder& registry) const {
  // Keeps the order of the list, so a class never reaches the registry ahead of a supertype from
  // this table. A name the registry already holds makes it refuse the addition.
  for (const Ptr& each : all_) registry.add(each);
}

// Sorts out the value in three steps: null first, then whether it holds an object that is an
// enumeration constant, then whether that constant belongs to the expected class.
std::int32_t enumOrdinal(const core::execution::HostValue& constant, const core::execution::HostClass& owner) {
  if (constant.isNull()) throw core::NullPointerFailure();
  const auto* object = constant.getIf<core::execution::HostObjectPtr>();
  // Yields null both for a value that holds no object and for an object that is no enumeration
  // constant, so the one test below covers both.
  const auto* found =
      object != nullptr ? dynamic_cast<const core::execution::HostEnumConstant*>(object->get()) : nullptr;
  // Compares addresses and not names: the owner must be the very class object the constant was
  // made with. A TextAlignment constant fails against ContentDisplay even though both have a LEFT.
  if (found == nullptr || found->hostClass().get() != &owner) {
    throw core::ClassCastFailure("class " + constant.hostClassName() + " cannot be cast to class " +
                                 owner.binaryName());
  }
  return found->ordinal();
}

core::execution::HostValue enumConstantAt(const core::execution::HostClass& owner, std::size_t ordinal) {
  // Also catches negative C++ values: ToolkitEnum casts to size_t first, which turns -1 into a
  // huge number. For the two sort types, 0 and 1 pass and 2 fails.
  if (ordinal >= owner.enumConstantNames().size()) {
    throw core::InvalidArgumentFailure("no constant of " + owner.binaryName() + " has ordinal " +
                                       std::to_string(ordinal));
  }
  // Goes from ordinal to name to constant, so ordinal 1 of SortType becomes "DESCENDING" and then
  // the constant of that name.
  return core::execution::HostValue(owner.enumConstant(owner.enumConstantNames()[ordinal]));
}

}  // namespace vesk::ui::toolkit
