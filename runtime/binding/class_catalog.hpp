#pragma once
// The one place that translates between guest types and host classes: a guest
// class reference to its host class, a guest enum value to its host constant,
// a host class to the guest references that stand for it, and a host constant
// back to its guest enum value.
//
// The catalog starts from the linked-class table and learns, on first use,
// the host shells of the application's own guest types, which it finds by
// name in the application class loader. Its class tables are guarded by one
// lock, held for a whole resolve (the search by name included) and for every
// lookup of references; the enum table never changes and needs none. The
// binding runtime owns one catalog and clears it when it closes; clearing
// takes the lock, so that a callback still held by host code never reads a
// table being emptied.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/binding/linked_classes.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"

namespace vesk::binding {

class ClassCatalog : public std::enable_shared_from_this<ClassCatalog> {
 public:
  using References = std::vector<core::execution::JarBindingClassReferencePtr>;

  // An absent loader fails with NullPointerFailure "loader"; an absent
  // reference or class in the table with NullPointerFailure "classes".
  ClassCatalog(core::execution::ClassRegistryPtr loader, const LinkedJavaClasses& linked);

  // The host class of a guest class reference: a row of the table, else for
  // a Nominal the host shell of that binary name, found once. Otherwise fails
  // with "Vesk class has no Java mapping: " and the reference's text.
  core::execution::HostClassPtr resolve(const core::execution::JarBindingClassReference& reference);
  // The host constant of a guest enum value (failures as in the header of
  // class_catalog.cpp).
  core::execution::HostObjectPtr resolve(const core::execution::JarBindingEnumValue& value);
  // A class reference becomes its host class object, an enum value its host
  // constant; every other value, the null included, is returned unchanged.
  core::execution::HostValue argument(const core::execution::HostValue& value);
  // Whether argument would change `value`: a class reference or an enum value.
  static bool resolves(const core::execution::HostValue& value) noexcept {
    return value.getIf<core::execution::HostValue::ClassReference>() ||
           value.getIf<core::execution::HostValue::EnumValue>();
  }

  // The guest references of exactly this class, in table order; a class
  // without any fails with "Java class has no Vesk mapping: " and its type name.
  References references(const core::execution::HostClassPtr& hostClass) const;
  // The Nominal references of the class and its supertypes, breadth first
  // (superclass before interfaces), without repeats; never fails for an
  // unmapped class.
  References nominalReferences(const core::execution::HostClassPtr& hostClass) const;
  // The guest enum value of a host enumeration constant.
  core::execution::JarBindingEnumValue reference(const core::execution::HostObject& constant) const;
  // Whether one of the guest references of the constant's enumeration class is
  // an enum of the enum table: the constant then crosses as an enum value.
  bool mapsEnumConstant(const core::execution::HostObject& constant) const;
  // Whether the enum table has the guest enum.
  bool bindsEnum(const core::execution::JarBindingClassReference& reference) const;

  // The class of that binary name (array classes by their dotted descriptor);
  // none fails with "Java class is unavailable: " and the name, caused by a
  // ClassNotFoundFailure.
  core::execution::HostClassPtr load(std::string_view binaryName) const;
  const core::execution::ClassRegistryPtr& loader() const noexcept { return loader_; }

  // The live callback proxies, guarded by their own lock.
  CallbackCache& callbacks() noexcept { return callbacks_; }

  // Empties the callback cache and the class tables; the enum table stays. After clear the catalog
  // answers cleared(), by which the callbacks that host code still holds
  // learn that their run is over.
  void clear();
  bool cleared() const noexcept { return cleared_.load(std::memory_order_acquire); }

 private:
  struct ReferenceHash {
    using is_transparent = void;
    std::size_t operator()(const core::execution::JarBindingClassReferencePtr& reference) const noexcept {
      return reference->hash();
    }
    std::size_t operator()(const core::execution::JarBindingClassReference* reference) const noexcept {
      return reference->hash();
    }
  };
  struct ReferenceEqual {
    using is_transparent = void;
    static const core::execution::JarBindingClassReference& of(
        const core::execution::JarBindingClassReferencePtr& reference) noexcept {
      return *reference;
    }
    static const core::execution::JarBindingClassReference& of(
        const core::execution::JarBindingClassReference* reference) noexcept {
      return *reference;
    }
    template <class L, class R>
    bool operator()(const L& left, const R& right) const noexcept {
      return of(left) == of(right);
    }
  };
  struct ClassReferences {
    core::execution::HostClassPtr hostClass;  // keeps the key's address in use
    References references;
  };
  struct EnumMapping {
    std::vector<std::pair<std::string, std::string>> ordered;
    std::unordered_map<std::string, std::string> byVariant;
  };

  const ClassReferences* referencesOf(const core::execution::HostClass& hostClass) const;
  const core::execution::HostClass& enumerationOf(const core::execution::HostObject& constant) const;

  CallbackCache callbacks_;
  core::execution::ClassRegistryPtr loader_;
  mutable std::mutex lock_;
  std::unordered_map<core::execution::JarBindingClassReferencePtr, core::execution::HostClassPtr, ReferenceHash,
                     ReferenceEqual>
      classes_;
  std::unordered_map<const core::execution::HostClass*, ClassReferences> referencesByClass_;
  std::unordered_map<core::execution::JarBindingClassReference::Nominal, EnumMapping> enumConstants_;
  std::atomic<bool> cleared_{false};
};

}  // namespace vesk::binding
