#pragma once
// The host-call adapters of the tree, its check link, the transfer and the
// upload list (the `via` lines of ui/desktop/kit/internal/kit_trees.bindings):
// option lists arrive as host lists, files as host objects.

#include <memory>

#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/execution/host_file.hpp"
#include "ui/desktop/kit/component/transfer.hpp"
#include "ui/desktop/kit/component/tree.hpp"
#include "ui/desktop/kit/component/tree_links.hpp"
#include "ui/desktop/kit/component/upload.hpp"

namespace vesk::ui::desktop::kit {

struct TreeCalls {
  static std::shared_ptr<Tree> create(const core::execution::HostValue& rootValue) { return Tree::create(rootValue); }
  static void setCheckable(Tree& self, bool checkable) { self.setCheckable(checkable); }
};

struct TreeCheckLinkCalls {
  static std::shared_ptr<TreeCheckLink> create(const std::shared_ptr<Tree>& tree) {
    return TreeCheckLink::create(tree);
  }
  static void update(TreeCheckLink& self, const std::shared_ptr<core::execution::HostList>& values,
                     std::shared_ptr<binding::HostConsumer> callback) {
    self.update(values, std::move(callback));
  }
  static void unbind(TreeCheckLink& self) { self.unbind(); }
  static void close(TreeCheckLink& self) { self.close(); }
};

struct TransferCalls {
  // A null list fails with a message-less NullPointerFailure.
  static std::shared_ptr<Transfer> create(const std::shared_ptr<core::execution::HostList>& options);
};

struct UploadCalls {
  static std::shared_ptr<Upload> create() { return Upload::create(); }
  static std::shared_ptr<Upload::Item> addFile(Upload& self, const std::shared_ptr<core::execution::HostFile>& file) {
    return self.addFile(file);
  }
  static void close(Upload& self) { self.close(); }
};

}  // namespace vesk::ui::desktop::kit
