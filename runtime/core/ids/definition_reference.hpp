#pragma once
// How a core type, definition or expression names a definition.
//
//   CoreDefinitionLink
//   ├── DefinitionReference
//   │   ├── DefinitionReference::External         (a definition of another group)
//   │   └── DefinitionReference::RecursiveMember  (a position in the holder's own group)
//   └── PendingDefinitionReference                (not yet named by id; only while a
//                                                  program is being assembled)
//
// Links are held as std::shared_ptr<const CoreDefinitionLink>. Equality compares
// the case and then its components; an External and a RecursiveMember that
// denote the same definition are not equal, only resolve() relates them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/core/ids/definition_id.hpp"

namespace vesk::core::ids {

class CoreDefinitionLink;
class DefinitionReference;
class PendingDefinitionReference;
using CoreDefinitionLinkPtr = std::shared_ptr<const CoreDefinitionLink>;
using DefinitionReferencePtr = std::shared_ptr<const DefinitionReference>;

class CoreDefinitionLink {
 public:
  enum class Kind : std::uint8_t { EXTERNAL, RECURSIVE_MEMBER, PENDING };

  virtual ~CoreDefinitionLink() = default;
  CoreDefinitionLink(const CoreDefinitionLink&) = delete;
  CoreDefinitionLink& operator=(const CoreDefinitionLink&) = delete;

  Kind kind() const noexcept { return kind_; }
  // True for External and RecursiveMember.
  bool isReference() const noexcept { return kind_ != Kind::PENDING; }

  bool operator==(const CoreDefinitionLink& other) const noexcept;
  virtual std::size_t hash() const noexcept = 0;
  virtual std::string toString() const = 0;

 protected:
  explicit CoreDefinitionLink(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

std::string_view enumName(CoreDefinitionLink::Kind kind) noexcept;

// The resolvable links.
class DefinitionReference : public CoreDefinitionLink {
 public:
  class External;
  class RecursiveMember;

  // Tells whether an id names a definition (of a program, or of a caller's tables).
  using ExistsTest = std::function<bool(const DefinitionId&)>;

  // The id `reference` denotes when held by the definition `owner`:
  //   External         -> its definition, unchecked;
  //   RecursiveMember  -> (owner's group, memberIndex), which `exists` must accept,
  //                       else "recursive definition reference is outside its group".
  // An absent reference fails with a null-pointer failure "reference".
  static DefinitionId resolve(const DefinitionReferencePtr& reference, const DefinitionId& owner,
                              const ExistsTest& exists);
  static DefinitionId resolve(const DefinitionReference& reference, const DefinitionId& owner,
                              const ExistsTest& exists);

 protected:
  using CoreDefinitionLink::CoreDefinitionLink;
};

class DefinitionReference::External final : public DefinitionReference {
 public:
  explicit External(const DefinitionId& definition) noexcept
      : DefinitionReference(Kind::EXTERNAL), definition_(definition) {}

  static std::shared_ptr<const External> of(const DefinitionId& definition) {
    return std::make_shared<const External>(definition);
  }

  const DefinitionId& definition() const noexcept { return definition_; }

  std::size_t hash() const noexcept override;
  // "External[definition=<identity text>]"
  std::string toString() const override;

 private:
  DefinitionId definition_;
};

class DefinitionReference::RecursiveMember final : public DefinitionReference {
 public:
  explicit RecursiveMember(std::int32_t memberIndex) noexcept
      : DefinitionReference(Kind::RECURSIVE_MEMBER), memberIndex_(memberIndex) {}

  static std::shared_ptr<const RecursiveMember> of(std::int32_t memberIndex) {
    return std::make_shared<const RecursiveMember>(memberIndex);
  }

  std::int32_t memberIndex() const noexcept { return memberIndex_; }

  std::size_t hash() const noexcept override;
  // "RecursiveMember[memberIndex=<n>]"
  std::string toString() const override;

 private:
  std::int32_t memberIndex_;
};

// A reference written in source that has not been bound to a definition yet:
// the name as written and the module it was written in, so that the program
// builder can look it up and put the real reference in its place. A finished
// program holds none: it has no canonical encoding and no run-time identity.
class PendingDefinitionReference final : public CoreDefinitionLink {
 public:
  PendingDefinitionReference(std::string name, std::string module) noexcept
      : CoreDefinitionLink(Kind::PENDING), name_(std::move(name)), module_(std::move(module)) {}

  static std::shared_ptr<const PendingDefinitionReference> of(std::string name, std::string module) {
    return std::make_shared<const PendingDefinitionReference>(std::move(name), std::move(module));
  }

  // The name as written in source ("List", "kit.Button").
  const std::string& name() const noexcept { return name_; }
  // The dotted name of the module whose source holds the reference.
  const std::string& module() const noexcept { return module_; }

  std::size_t hash() const noexcept override;
  // "PendingDefinitionReference[name=<name>, module=<module>]"
  std::string toString() const override;

 private:
  std::string name_;
  std::string module_;
};

// Hash and equality functors for unordered containers keyed by links.
struct CoreDefinitionLinkHash {
  std::size_t operator()(const CoreDefinitionLinkPtr& link) const noexcept { return link ? link->hash() : 0; }
};
struct CoreDefinitionLinkEqual {
  bool operator()(const CoreDefinitionLinkPtr& a, const CoreDefinitionLinkPtr& b) const noexcept {
    if (a == b) return true;
    return a && b && *a == *b;
  }
};

}  // namespace vesk::core::ids
