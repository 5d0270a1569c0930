#pragma once
// The host-call adapters of the transfer and the upload list (the `via`
// lines of ui/desktop/kit/internal/kit_trees.bindings): option lists arrive
// as host lists, files as host objects.

#include <memory>

#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/transfer.hpp"
#include "ui/desktop/kit/component/upload.hpp"

namespace vesk::ui::desktop::kit {

struct TransferCalls {
  // A null list fails with a message-less NullPointerFailure.
  static std::shared_ptr<Transfer> create(const std::shared_ptr<core::execution::HostList>& options);
};

struct UploadCalls {
  static std::shared_ptr<Upload> create() { return Upload::create(); }
  static std::shared_ptr<Upload::Item> addFile(Upload& self, const core::execution::HostObjectPtr& file) {
    return self.addFile(file);
  }
};

}  // namespace vesk::ui::desktop::kit
