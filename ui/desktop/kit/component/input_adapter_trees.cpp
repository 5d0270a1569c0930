// The input adapter's share of the tree select, the transfer and the upload
// list.
#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/tree_input_calls.hpp"
#include "ui/desktop/kit/component/tree_links.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostValue;

// Reads the list by index into a vector of its own, so later changes to the list's membership do
// not reach the result.
std::vector<HostValue> valuesOfList(const core::execution::HostList& list) {
  std::vector<HostValue> values;
  values.reserve(static_cast<std::size_t>(list.size()));
  for (std::int32_t i = 0; i < list.size(); ++i) values.push_back(list.get(i));
  return values;
}

// A copy that refuses nulls, as the lists the links report and remember do.
std::shared_ptr<core::execution::HostArrayList> copyOfValues(std::vector<HostValue> values) {
  for (const HostValue& value : values) {
    if (value.isNull()) throw core::NullPointerFailure();
  }
  return std::make_shared<core::execution::HostArrayList>(std::move(values));
}

// A root without a value over the options' items.
TreeSelect::ItemPtr optionRoot(const core::execution::HostList& options) {
  // The root carries a null value and serves only as the parent of the options. A null option
  // fails in treeItem() before a root is returned.
  auto root = TreeSelect::Item::create(HostValue());
  std::vector<TreeSelect::ItemPtr> children;
  for (std::int32_t i = 0; i < options.size(); ++i) {
    children.push_back(
        InputAdapter::treeItem(binding::objectArgument<CascaderItem>(options.get(i), *CascaderItem::javaClass())));
  }
  root->getChildren().setAll(std::move(children));
  return root;
}

}  // namespace

const core::execution::HostClassPtr& InputAdapter::Progress::javaClass() {
  return KitHostClasses::get().inputAdapterProgress;
}

void InputAdapter::transferOptions(const std::shared_ptr<Transfer>& transfer,
                                   const std::shared_ptr<core::execution::HostList>& items) {
  Util::requireFxThread();
  if (!transfer || !items) throw core::NullPointerFailure();
  auto& properties = transfer->getProperties();
  if (const HostValue* remembered = properties.find(kTransferOptionsKey)) {
    // The identity test spares an element-by-element comparison when the remembered list itself is
    // passed back.
    const core::execution::HostObjectPtr held = remembered->object();
    if (held && (held.get() == items.get() || held->equals(*items))) return;
  }
  std::vector<HostValue> options = valuesOfList(*items);
  // The copy is made before setItems(), so a null option fails while the transfer is still
  // unchanged. It also has to be separate from the caller's list: if that list were remembered
  // itself, a later change to it would compare equal to itself and be missed.
  auto copy = copyOfValues(options);
  transfer->setItems(std::move(options));
  // Remembered last, so that options setItems() rejects by throwing are not taken as already
  // given.
  properties.put(kTransferOptionsKey, HostValue(core::execution::HostObjectPtr(std::move(copy))));
}

// Reading gives a fresh list each time, so a reader that changes it does not change the selection.
// Writing applies only the difference between the chosen and the written values.
std::shared_ptr<SelectionLink> InputAdapter::transferValue(const std::shared_ptr<Transfer>& transfer) {
  Util::requireFxThread();
  if (!transfer) throw core::NullPointerFailure();
  Transfer* control = transfer.get();
  return SelectionLink::create(
      transfer, transfer->chosenHandle(),
      [control] {
        return HostValue(core::execution::HostObjectPtr(copyOfValues(control->getSelectedItems().items())));
      },
      [control](const HostValue& written) {
        const auto* object = written.getIf<core::execution::HostObjectPtr>();
        // A null value, an object that is not a list and a value that is no object all end up as a
        // null pointer here and fail alike.
        const auto* list = object != nullptr ? dynamic_cast<const core::execution::HostList*>(object->get()) : nullptr;
        if (list == nullptr) throw core::NullPointerFailure();
        const std::vector<HostValue> wanted = valuesOfList(*list);
        copyOfValues(wanted);  // refuses nulls before anything moves
        // Copied because remove() changes the selection while the loop runs. With a, b, c chosen
        // and c, d, a written, b is removed and d selected, while a and c are left alone.
        const std::vector<HostValue> chosen = control->getSelectedItems().items();
        for (const HostValue& value : chosen) {
          if (std::find(wanted.begin(), wanted.end(), value) == wanted.end()) control->remove(value);
        }
        for (const HostValue& value : wanted) {
          // The selection is looked up anew for each value, so a value written twice is not
          // selected again once it is chosen.
          if (control->getSelectedItems().indexOf(value) == Transfer::Values::npos) control->select(value);
        }
      });
}

void InputAdapter::uploadTaskHandler(const std::shared_ptr<Upload>& upload,
                                     std::shared_ptr<binding::HostBiFunction> handler) {
  Util::requireFxThread();
  if (!upload || !handler) throw core::NullPointerFailure();
  // The handler is moved into the uploader and kept for as long as that is set. Each upload gets a
  // Progress of its own, which a handler may keep after it returns because it is shared.
  upload->setUploader(
      [handler = std::move(handler)](const HostValue& file, std::function<void(double)> progress) -> HostValue {
        if (!progress) throw core::NullPointerFailure();
        auto reporter = std::make_shared<Progress>(std::move(progress));
        return handler->apply(file, HostValue(core::execution::HostObjectPtr(std::move(reporter))));
      });
}

// Builds the item depth first: the children are complete before they are attached. A null option
// at any depth fails the whole call.
TreeSelect::ItemPtr InputAdapter::treeItem(const std::shared_ptr<CascaderItem>& option) {
  if (!option) throw core::NullPointerFailure();
  auto item = TreeSelect::Item::create(option->value());
  std::vector<TreeSelect::ItemPtr> children;
  for (const auto& child : option->items()) children.push_back(treeItem(child));
  item->getChildren().setAll(std::move(children));
  return item;
}

std::shared_ptr<TreeSelect> InputAdapter::treeSelect(const std::shared_ptr<core::execution::HostList>& options) {
  Util::requireFxThread();
  if (!options) throw core::NullPointerFailure();
  auto control = TreeSelect::create(optionRoot(*options));
  // The options are remembered at once, so a following treeOptions() call with an equal list keeps
  // this tree and its state.
  control->getProperties().put(kTreeOptionsKey,
                               HostValue(core::execution::HostObjectPtr(copyOfValues(valuesOfList(*options)))));
  return control;
}

void InputAdapter::treeOptions(const std::shared_ptr<TreeSelect>& control,
                               const std::shared_ptr<core::execution::HostList>& options) {
  Util::requireFxThread();
  if (!control || !options) throw core::NullPointerFailure();
  auto& properties = control->getProperties();
  if (const HostValue* remembered = properties.find(kTreeOptionsKey)) {
    const core::execution::HostObjectPtr held = remembered->object();
    if (held && (held.get() == options.get() || held->equals(*options))) return;
  }
  // optionRoot() runs before setRootItem(), so an option it refuses leaves the old tree in place.
  // The options are remembered only after the new root is set.
  control->setRootItem(optionRoot(*options));
  properties.put(kTreeOptionsKey, HostValue(core::execution::HostObjectPtr(copyOfValues(valuesOfList(*options)))));
}

std::shared_ptr<SelectionLink> InputAdapter::treeSelectValue(const std::shared_ptr<TreeSelect>& control) {
  Util::requireFxThread();
  if (!control) throw core::NullPointerFailure();
  TreeSelect* held = control.get();
  return SelectionLink::create(
      control, control->valueHandle(), [held] { return held->getSelectedValue(); },
      [held](const HostValue& written) {
        // Null clears the selection and is handled before the search, because the root itself has
        // a null value and is not a choice.
        if (written.isNull()) {
          held->tree()->select(nullptr);
          return;
        }
        // The search covers the tree as it is at the time of writing, so new options must be set
        // before a value that only they contain. A failed search throws before the selection
        // changes.
        const TreeSelect::ItemPtr found = findTreeItem(held->getRootItem(), written);
        if (!found) throw core::InvalidArgumentFailure("Unknown tree selection");
        held->select(found);
      });
}

// The values are copied out in list order, so the transfer is not tied to the caller's list.
// Unlike treeSelect(), this stores nothing under an options key itself.
std::shared_ptr<Transfer> TransferCalls::create(const std::shared_ptr<core::execution::HostList>& options) {
  if (!options) throw core::NullPointerFailure();
  return Transfer::create(valuesOfList(*options));
}

}  // namespace vesk::ui::desktop::kit
