#pragma once
// The host lists of the platform program (lists.bindings): texts() makes a
// host array list, countdown() a list of a class of its own, which answers
// its elements counting down and records every call it gets.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "runtime/interpreter/execution/resources.hpp"

namespace vesk::runner::fixture {

class Lists final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // An array list of the texts of `joined` split at "," (none for the empty
  // text), the text "null"
  // standing for the host null.
  static core::execution::HostValue texts(const std::string* joined);
  // A CountdownList of `from` elements.
  static core::execution::HostValue countdown(std::int32_t from);
  // The array's length; -1 for the host null.
  static std::int32_t length(const std::shared_ptr<core::execution::HostStringArray>& array);
};

// A list whose element i is size - i, as a boxed int. It takes no elements
// (add fails), forgets them all on clear, and logs each call it answers, so
// a program can tell that its own members ran.
class CountdownList final : public core::execution::HostList {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  explicit CountdownList(std::int32_t size) : size_(size) {}

  std::int32_t size() const override;
  bool contains(const core::execution::HostValue& value) const override;
  bool add(const core::execution::HostValue& value) override;
  bool remove(const core::execution::HostValue& value) override;
  void clear() override;
  std::shared_ptr<core::execution::HostIterator> iterator() override;
  core::execution::HostValue get(std::int32_t index) const override;
  core::execution::HostValue remove(std::int32_t index) override;
  // The calls answered so far, "size get(0) ...".
  std::string toString() const override { return calls_; }

 private:
  void log(const std::string& call) const { calls_ += calls_.empty() ? call : " " + call; }
  std::int32_t size_;
  mutable std::string calls_;
};

// A holder of texts that takes and answers host lists and is closable: the
// fixture's class whose members name classes of the platform module. As a
// resource, the guest's scope closes it.
class Basket final : public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Adds every element of the list, each of which must be a text or the host
  // null; answers how many it holds then. Fails once closed.
  std::int32_t fill(const std::shared_ptr<core::execution::HostList>& list);
  // A new host array list of what it holds.
  std::shared_ptr<core::execution::HostList> contents() const;
  // Empties and closes it; closing twice is harmless.
  void close() override;
  // Closes the value when it is a basket; answers whether it was one.
  static bool shut(const std::shared_ptr<core::execution::HostAutoCloseable>& closable);

 private:
  std::vector<core::execution::HostValue> items_;
  bool closed_ = false;
};

}  // namespace vesk::runner::fixture
