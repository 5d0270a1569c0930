// Failures, all JarBindingRuntimeException with code JAR_BINDING:
//
//   load             "Java class is unavailable: " + name (cause: ClassNotFoundFailure)
//   resolve (class)  "Vesk class has no Java mapping: " + reference text
//   resolve (enum)   "Vesk enum maps to a non-enum Java class: " + enum reference text
//                    "Vesk enum variant has no Java mapping: " + enum reference text + "." + variant
//   references       "Java class has no Vesk mapping: " + type name
//   reference        "Java enum does not map to exactly one Vesk declaration: " + type name
//                    "Java enum constant has no Vesk variant: " + type name + "." + constant name
//
// A failed resolve leaves the tables as they were.

#include "runtime/binding/class_catalog.hpp"

#include <deque>
#include <unordered_set>

#include "runtime/binding/binding_failure.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::binding {

using core::execution::ClassRegistryPtr;
using core::execution::HostClass;
using core::execution::HostClassPtr;
using core::execution::HostObject;
using core::execution::HostObjectPtr;
using core::execution::HostValue;
using core::execution::JarBindingClassReference;
using core::execution::JarBindingClassReferencePtr;
using core::execution::JarBindingEnumValue;
using core::execution::JarBindingRuntimeException;
using core::execution::RuntimeErrorCode;
namespace host_classes = core::execution::host_classes;

namespace {

// The host binary name of an application type's shell: its package, or the
// generated default package for a type declared without one, and its name.
std::string shellBinaryName(const JarBindingClassReference::Nominal& nominal) {
  // A type "Main" without a package gives "vesk.generated.application.Main"; in package "shop" it
  // gives "shop.Main". The module and version take no part in the name.
  const std::string& package = nominal.packageName();
  return (package.empty() ? std::string("vesk.generated.application") : package) + "." + nominal.name();
}

}  // namespace

namespace linked {

JarBindingClassReferencePtr nominal(std::string module, std::int32_t version, std::string packageName,
                                    std::string name) {
  return std::make_shared<const JarBindingClassReference::Nominal>(
      core::source::ModuleCoordinate(std::move(module), version), std::move(packageName), std::move(name));
}

JarBindingClassReferencePtr builtin(std::string typeId) {
  return std::make_shared<const JarBindingClassReference::Builtin>(std::move(typeId));
}

}  // namespace linked

ClassCatalog::ClassCatalog(ClassRegistryPtr loader, const LinkedJavaClasses& linked) : loader_(std::move(loader)) {
  // The member is tested because the parameter has already been moved from.
  if (!loader_) throw core::NullPointerFailure("loader");
  for (const auto& row : linked.classes) {
    if (!row.reference || !row.hostClass) throw core::NullPointerFailure("classes");
    // emplace keeps the first row when a reference occurs twice, so the order of the rows decides
    // which class resolve returns.
    classes_.emplace(row.reference, row.hostClass);
    // Several references may share one class; they collect here in row order, which is the order
    // that references() returns.
    auto& entry = referencesByClass_[row.hostClass.get()];
    entry.hostClass = row.hostClass;
    entry.references.push_back(row.reference);
  }
  for (const auto& row : linked.enumConstants) {
    EnumMapping mapping;
    // Both forms are needed: the map finds a constant by variant, while reference() searches the
    // list the other way. When two variants name the same constant, the one listed first is
    // returned.
    mapping.ordered = row.constants;
    for (const auto& [variant, constant] : row.constants) mapping.byVariant.emplace(variant, constant);
    enumConstants_.insert_or_assign(row.type, std::move(mapping));
  }
}

HostClassPtr ClassCatalog::resolve(const JarBindingClassReference& reference) {
  // The mutex is not recursive, so this must not be called with lock_ held. The enum overload
  // below calls it and takes no lock of its own.
  std::lock_guard guard(lock_);
  // The transparent hash and equality allow a search by raw pointer, and they compare the
  // references by value, not by address.
  if (auto found = classes_.find(&reference); found != classes_.end()) return found->second;
  if (reference.kind() == JarBindingClassReference::Kind::Nominal) {
    const auto& nominal = static_cast<const JarBindingClassReference::Nominal&>(reference);
    if (HostClassPtr shell = loader_->find(shellBinaryName(nominal))) {
      // The caller only lends its reference, so the tables get a copy that they own.
      auto key = std::make_shared<const JarBindingClassReference::Nominal>(nominal);
      auto& entry = referencesByClass_[shell.get()];
      // The list grows in a copy and is moved in only after classes_ has taken the row, so a throw
      // on the way leaves the existing list as it was.
      References grown = entry.references;
      grown.push_back(key);
      classes_.emplace(key, shell);
      entry.hostClass = shell;
      entry.references = std::move(grown);
      return shell;
    }
  }
  // A Builtin without a row comes straight here, as only a Nominal is searched by name. A failure
  // is not remembered, so the next call searches again.
  refuseJarBinding("Vesk class has no Java mapping: " + reference.toString());
}

HostObjectPtr ClassCatalog::resolve(const JarBindingEnumValue& value) {
  HostClassPtr hostClass = resolve(value.type());
  // The enum base must be the direct superclass; a class further down the hierarchy is refused.
  if (hostClass->superclass() != host_classes::enumBase()) {
    refuseJarBinding("Vesk enum maps to a non-enum Java class: " + value.type().toString());
  }
  auto mapping = enumConstants_.find(value.type());
  if (mapping != enumConstants_.end()) {
    if (auto name = mapping->second.byVariant.find(value.variant()); name != mapping->second.byVariant.end()) {
      // The table can name a constant that the host class does not have. That ends in
      // InvalidArgumentFailure, not in the binding failure used for an unmapped variant.
      if (HostObjectPtr constant = hostClass->enumConstant(name->second)) return constant;
      throw core::InvalidArgumentFailure("No enum constant " + hostClass->typeName() + "." + name->second);
    }
  }
  refuseJarBinding("Vesk enum variant has no Java mapping: " + value.type().toString() + "." + value.variant());
}

HostValue ClassCatalog::argument(const HostValue& value) {
  if (const auto* reference = value.getIf<HostValue::ClassReference>()) {
    return HostObjectPtr(std::make_shared<core::execution::HostClassObject>(resolve(**reference)));
  }
  if (const auto* enumValue = value.getIf<HostValue::EnumValue>()) return resolve(**enumValue);
  return value;
}

// Takes no lock: the caller must hold lock_ and must not use the returned pointer after releasing
// it, since clear() destroys the entries.
const ClassCatalog::ClassReferences* ClassCatalog::referencesOf(const HostClass& hostClass) const {
  auto found = referencesByClass_.find(&hostClass);
  return found == referencesByClass_.end() ? nullptr : &found->second;
}

ClassCatalog::References ClassCatalog::references(const HostClassPtr& hostClass) const {
  if (!hostClass) throw core::NullPointerFailure();
  std::lock_guard guard(lock_);
  const ClassReferences* entry = referencesOf(*hostClass);
  if (!entry) refuseJarBinding("Java class has no Vesk mapping: " + hostClass->typeName());
  // Returned as a copy, so the caller can read the list after the lock is released.
  return entry->references;
}

ClassCatalog::References ClassCatalog::nominalReferences(const HostClassPtr& hostClass) const {
  if (!hostClass) throw core::NullPointerFailure();
  std::lock_guard guard(lock_);
  References result;
  std::deque<const HostClass*> queue{hostClass.get()};
  std::unordered_set<const HostClass*> visited;
  while (!queue.empty()) {
    const HostClass* next = queue.front();
    queue.pop_front();
    if (!visited.insert(next).second) continue;
    if (const ClassReferences* entry = referencesOf(*next)) {
      for (const auto& reference : entry->references) {
        if (reference->kind() != JarBindingClassReference::Kind::Nominal) continue;
        bool known = false;
        // Different classes may carry equal references, so skipping visited classes is not enough.
        // The comparison is by value and the first one found keeps its place.
        for (const auto& present : result) known = known || *present == *reference;
        if (!known) result.push_back(reference);
      }
    }
    if (next->superclass()) queue.push_back(next->superclass().get());
    for (const auto& implemented : next->interfaces()) queue.push_back(implemented.get());
  }
  return result;
}

const HostClass& ClassCatalog::enumerationOf(const HostObject& constant) const {
  HostClassPtr owner = constant.hostClass();
  // A constant may have a class of its own below the enumeration. If its class is P$1 with
  // superclass P, the result is P; if its class extends the enum base directly, that class is the
  // result.
  if (owner->superclass() != host_classes::enumBase() && owner->superclass()) return *owner->superclass();
  return *owner;
}

JarBindingEnumValue ClassCatalog::reference(const HostObject& constant) const {
  const HostClass& declaring = enumerationOf(constant);
  // references() takes lock_ itself, so it is not held here. The copy must stay in scope as long
  // as candidate, which points to an object the list keeps alive.
  References list = references(declaring.shared_from_this());
  const JarBindingClassReference::Nominal* candidate = nullptr;
  int candidates = 0;
  for (const auto& reference : list) {
    if (reference->kind() != JarBindingClassReference::Kind::Nominal) continue;
    const auto& nominal = static_cast<const JarBindingClassReference::Nominal&>(*reference);
    if (!enumConstants_.contains(nominal)) continue;
    // Counting goes on after the first match, so that two guest enums for one host enum are
    // refused below instead of the first being picked silently.
    if (candidates++ == 0) candidate = &nominal;
  }
  if (candidates != 1)
    refuseJarBinding("Java enum does not map to exactly one Vesk declaration: " + declaring.typeName());
  const auto* named = dynamic_cast<const core::execution::HostEnumConstant*>(&constant);
  // The declared name is preferred, because the text of a Java enum constant may differ from its
  // name and the table is matched by name.
  const std::string name = named ? named->name() : constant.toString();
  for (const auto& [variant, constantName] : enumConstants_.at(*candidate).ordered) {
    if (constantName == name) return JarBindingEnumValue(*candidate, variant);
  }
  refuseJarBinding("Java enum constant has no Vesk variant: " + declaring.typeName() + "." + name);
}

bool ClassCatalog::mapsEnumConstant(const HostObject& constant) const {
  const HostClass& enumeration = enumerationOf(constant);
  std::lock_guard guard(lock_);
  const ClassReferences* entry = referencesOf(enumeration);
  if (!entry) return false;
  for (const auto& reference : entry->references) {
    // One match is enough here, whereas reference() demands exactly one. An unmapped class gives
    // false and does not fail.
    if (reference->kind() == JarBindingClassReference::Kind::Nominal &&
        enumConstants_.contains(static_cast<const JarBindingClassReference::Nominal&>(*reference))) {
      return true;
    }
  }
  return false;
}

bool ClassCatalog::bindsEnum(const JarBindingClassReference& reference) const {
  // The kind test must come first, as the cast is valid only for a Nominal.
  return reference.kind() == JarBindingClassReference::Kind::Nominal &&
         enumConstants_.contains(static_cast<const JarBindingClassReference::Nominal&>(reference));
}

HostClassPtr ClassCatalog::load(std::string_view binaryName) const {
  // Only the loader is asked, so neither lock_ nor a cleared table matters here.
  if (HostClassPtr found = loader_->find(binaryName)) return found;
  std::string name(binaryName);
  throw JarBindingRuntimeException(RuntimeErrorCode::JAR_BINDING, "Java class is unavailable: " + name,
                                   ClassNotFoundFailure(name).clone());
}

void ClassCatalog::clear() {
  // Done before lock_ is taken, so this method never holds the cache's lock and lock_ together.
  callbacks_.clear();
  std::lock_guard guard(lock_);
  // The flag is set before the tables are emptied, so a thread that takes lock_ afterwards and
  // finds them empty also sees cleared() as true. The release store pairs with the acquire load
  // there, which takes no lock.
  cleared_.store(true, std::memory_order_release);
  classes_.clear();
  referencesByClass_.clear();
}

}  // namespace vesk::binding
