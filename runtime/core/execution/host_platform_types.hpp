#pragma once
// Host platform types that guest code names but calls nothing of: the C++
// faces of java.lang.AutoCloseable, java.lang.Record, java.lang.Void,
// java.util.concurrent.CompletionStage and
// java.util.concurrent.CompletableFuture for the platform binding module. A
// host object of such a type derives from its face (virtually, beside the
// other interfaces it implements), so a host call that takes one can cast to
// it.

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

// java.lang.AutoCloseable.
class HostAutoCloseable : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass() { return host_classes::autoCloseable(); }
};

// java.lang.Record, the class of plain data classes whose fields are read
// through accessors of their names. A record compares and hashes by its
// fields and writes itself as "Name[field=value, ...]"; its class says how.
class HostRecord : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass();
};

// java.lang.Void: the value type of a future that completes without a value
// (its only value is the host null, so no object has this class).
class HostVoid : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass();
};

// java.util.concurrent.CompletionStage.
class HostCompletionStage : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass();
};

// java.util.concurrent.CompletableFuture, a class implementing
// java.util.concurrent.Future and java.util.concurrent.CompletionStage.
class HostCompletableFuture : public HostCompletionStage {
 public:
  static const HostClassPtr& javaClass();
};

}  // namespace vesk::core::execution
