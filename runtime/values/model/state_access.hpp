#pragma once
// Transactional access to mutable guest state.
//
// Every read and write of a container's contents, an object's state cell or
// an object's configuration map goes through the functions here. With no
// state transaction open on the thread they act on the live state directly
// (one read of a thread-local slot, no allocation). With one open they ask
// the transaction, which answers its staged contents or stages the change.
// The state transactions themselves live above this library: they implement
// StateTransactionAccess and make each one they open the current transaction
// of the thread that opened it. The value model opens one through the run's
// StateTransactionOpener, which it reaches through the run's state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/values/heap.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

class ObjectValue;
class RuntimeObjectState;
class StateCell;
class ViewMap;
struct CellValue;
class ConfigurationMap;
class FieldPlan;
class FieldKey;

namespace detail {
// Moves on whenever a state publishes a new view (a layout changes): the
// containers marked acyclic by a cell of an acyclic layout (see
// StateCell::store) are tracked by the cycle collector again from then on.
extern std::atomic<std::uint64_t> layoutEpoch;
}  // namespace detail

// The contents of one storage: a list, map, set, deque, pair or text buffer.
// Copies of a collection value share one buffer until one of them writes
// (copy-on-write below the facade); `sharers` counts the storages holding it.
// A shared buffer may hold elements that are containers themselves: the
// storage that stops sharing takes copies of them (copyElements), which are
// copy-on-write in turn, so copying a value nested n deep costs O(1) and the
// first write below it O(width) per level.
class ContentsBuffer : public HeapObject {
 public:
  std::uint32_t sharers() const noexcept { return sharers_; }

  // Whether every element is of a kind whose copy is the element itself, so
  // that a copy of the container may share this buffer. Worked out by the
  // copy on first need and remembered until the contents are handed out for
  // writing (every writer goes through Storage or the transaction, which
  // call contentsWritten), so passing a container around costs O(1).
  enum class SelfCopies : std::uint8_t { UNKNOWN, YES, NO };
  SelfCopies selfCopies() const noexcept { return selfCopies_; }
  void rememberSelfCopies(bool all) const noexcept { selfCopies_ = all ? SelfCopies::YES : SelfCopies::NO; }
  void contentsWritten() noexcept { selfCopies_ = SelfCopies::UNKNOWN; }

  // Contents of a container marked acyclic (ContainerValue::markAcyclic)
  // hold nothing a cycle could pass through until the next layout change:
  // every container sharing them has the same type.
  void markAcyclic(std::uint64_t epoch) noexcept { acyclicEpoch_ = epoch; }
  bool mayHoldChildren() const noexcept override {
    return acyclicEpoch_ != detail::layoutEpoch.load(std::memory_order_relaxed);
  }

 private:
  template <class C>
  friend class Storage;
  std::uint32_t sharers_ = 0;
  mutable SelfCopies selfCopies_ = SelfCopies::UNKNOWN;
  std::uint64_t acyclicEpoch_ = 0;
};

// The state cell of one collection, pair or builder: its live contents, the
// copier that makes a private copy, and the publisher that writes committed
// contents back into the live buffer in place. Identified by identity.
class StorageBase {
 public:
  StorageBase() = default;
  StorageBase(const StorageBase&) = delete;
  StorageBase& operator=(const StorageBase&) = delete;
  // Tells the current transaction, if any, to drop what it staged for this storage.
  virtual ~StorageBase();
  // The live contents as they stand.
  virtual ContentsBuffer& liveContents() const = 0;
  // A new buffer with the same contents (what a transaction stages).
  virtual Ref<ContentsBuffer> copier(const ContentsBuffer& contents) const = 0;
  // Makes the live contents hold exactly `staged`, keeping the live buffer.
  virtual void publisher(ContentsBuffer& live, const ContentsBuffer& staged) = 0;
  // The live contents made private to this storage, ready to change.
  virtual ContentsBuffer& writableLiveContents() = 0;
  // Marks the live contents acyclic (ContentsBuffer::markAcyclic), if any.
  virtual void markContentsAcyclic(std::uint64_t epoch) noexcept = 0;
};

// The state transaction as the value model sees it (implemented above).
class StateTransactionAccess {
 public:
  virtual ~StateTransactionAccess() = default;
  virtual const RunServices* execution() const noexcept = 0;
  // Staged contents of this transaction or its nearest ancestor, else the live ones.
  virtual ContentsBuffer& view(StorageBase& storage) = 0;
  // This transaction's private contents, copied on first use from view().
  virtual ContentsBuffer& write(StorageBase& storage) = 0;
  virtual CellValue cellView(const StateCell& cell) = 0;
  virtual void cellWrite(StateCell& cell, CellValue value) = 0;
  virtual ConfigurationMap& storage(ConfigurationMap& map) = 0;
  virtual std::shared_ptr<ViewMap> objectView(const RuntimeObjectState& state) = 0;
  virtual AggregateInfoPtr objectInfo(const ObjectValue& object) = 0;
  virtual void afterCommit(std::function<void()> action) = 0;
  // Prepares an object's state for an aggregate information (layout check).
  virtual void prepare(ObjectValue& object, const AggregateInfoPtr& info) = 0;
  // Gives one unset field of the object's visible view its value: the
  // configured one, else its initializer's (see fieldUnset).
  virtual void prepareField(ObjectValue& object, const FieldPlan& plan) = 0;
  // Whether the initializer of `key` in `view` runs in this transaction or an
  // enclosing one.
  virtual bool isInitializing(const ViewMap& view, const FieldKey& key) const = 0;
  // Whether this transaction or an enclosing one moves an object to a new
  // layout or carries retained values: what counts as migrating for the
  // run's callbacks (plain field preparation does not).
  virtual bool holdsMigration() const noexcept = 0;
  virtual void commit() = 0;
  virtual void close() = 0;
  // Drops what this transaction and its ancestors staged for a container that
  // is being destroyed. Transactions know containers by address, so without
  // this a commit could write into freed memory, and a new container at the
  // same address would see the old one's staging.
  virtual void forget(const StorageBase& storage) noexcept { (void)storage; }
  // A cell made while this transaction is current: it belongs to a new
  // object that nothing outside the thread can reach yet.
  virtual void cellCreated(const StateCell& cell) noexcept { (void)cell; }
  virtual void forget(const StateCell& cell) noexcept { (void)cell; }
  virtual void forget(const ConfigurationMap& map) noexcept { (void)map; }
};

// How a run opens state transactions (implemented by the state layer; the
// run's state hands it out through RunServices::stateTransactions).
class StateTransactionOpener {
 public:
  virtual ~StateTransactionOpener() = default;
  // Opens a new transaction for `execution` nested under the thread's
  // current one, includes `roots`, and makes it current. The transaction
  // stays valid at least until it is closed; closing it twice is harmless.
  virtual StateTransactionAccess& open(const std::vector<Value>& roots, const RunServices& execution) const = 0;
};

namespace detail {
// The calling thread's current transaction (each thread has its own, set
// only by the transactions that thread opens and closes); constant-
// initialised, so reading it on every state access is one thread-local load.
extern constinit thread_local StateTransactionAccess* currentTransaction;
}  // namespace detail

// The thread's current (innermost) transaction, or nullptr.
inline StateTransactionAccess* currentStateTransaction() noexcept { return detail::currentTransaction; }
// Makes `transaction` the calling thread's current one (the state layer does
// this when it opens and closes transactions).
void setCurrentStateTransaction(StateTransactionAccess* transaction) noexcept;

// The per-object state functions (cells and configuration).
CellValue stateCellView(const StateCell& cell);
void stateCellWrite(StateCell& cell, CellValue value);
ConfigurationMap& stateStorage(ConfigurationMap& map);
// Runs `action` at once outside a transaction, else after the outermost commit.
void afterStateCommit(std::function<void()> action);
// Opens a private transaction for `execution` through its run's opener;
// fails with "runtime state transactions are unavailable" when there is no
// execution or its run has no opener.
StateTransactionAccess& prepareState(const std::vector<Value>& roots, const RunServices* execution);
// Whether a transaction of the run whose scheduler is `scheduler` is open
// here and migrates (StateTransactionAccess::holdsMigration).
bool migrating(const void* scheduler) noexcept;

// Storage of one kind of contents; `Contents` is the plain C++ container.
template <class C>
class Buffer final : public ContentsBuffer {
 public:
  explicit Buffer(C initial) : contents(std::move(initial)) {}
  C contents;
  void forEachChild(const ChildVisitor& visit) const override { forEachValueChild(contents, visit); }
  void dropChildren() override {
    contentsWritten();
    contents = C();
  }
};

// The contents of `buffer` with copies of its elements, unless the buffer
// is known to hold only elements whose copy is themselves.
template <class C>
C ownedContents(const Buffer<C>& buffer) {
  if (buffer.selfCopies() == ContentsBuffer::SelfCopies::YES) return buffer.contents;
  return copyElements(buffer.contents);
}

template <class C>
class Storage : public StorageBase {
 public:
  explicit Storage(C contents) : live_(makeRef<Buffer<C>>(std::move(contents))) { ++live_->sharers_; }
  // A new storage over the contents of another (copy-on-write: shares the
  // buffer until either writes).
  explicit Storage(const Ref<Buffer<C>>& shared) : live_(shared) { ++live_->sharers_; }
  ~Storage() override {
    if (live_) --live_->sharers_;
  }

  ContentsBuffer& liveContents() const override { return *live_; }
  void markContentsAcyclic(std::uint64_t epoch) noexcept override {
    if (live_) live_->markAcyclic(epoch);
  }
  // A transaction's copy. Contents shared with another storage give it
  // copies of their elements, as a clone of the live buffer would.
  Ref<ContentsBuffer> copier(const ContentsBuffer& contents) const override {
    const auto& source = static_cast<const Buffer<C>&>(contents);
    return Ref<ContentsBuffer>(new Buffer<C>(contents.sharers() > 1 ? ownedContents(source) : source.contents));
  }
  void publisher(ContentsBuffer& live, const ContentsBuffer& staged) override {
    live.contentsWritten();
    publishContents(static_cast<Buffer<C>&>(live).contents, static_cast<const Buffer<C>&>(staged).contents);
  }
  ContentsBuffer& writableLiveContents() override {
    if (live_->sharers_ > 1) {
      Ref<Buffer<C>> own(new Buffer<C>(ownedContents(*live_)));
      --live_->sharers_;
      live_ = std::move(own);
      ++live_->sharers_;
    }
    live_->contentsWritten();
    return *live_;
  }

  // The contents the current thread reads.
  const C& view() const {
    if (StateTransactionAccess* transaction = currentStateTransaction()) {
      return static_cast<Buffer<C>&>(transaction->view(const_cast<Storage&>(*this))).contents;
    }
    return live_->contents;
  }
  // The contents to change.
  C& write() {
    if (StateTransactionAccess* transaction = currentStateTransaction()) {
      ContentsBuffer& staged = transaction->write(*this);
      staged.contentsWritten();
      return static_cast<Buffer<C>&>(staged).contents;
    }
    return static_cast<Buffer<C>&>(writableLiveContents()).contents;
  }
  // Whether the contents the current thread reads are shared with another
  // storage. An element reached through view() is then shared with the
  // copies too: code that changes an element in place (a member call on an
  // index read) takes it from owned() instead.
  bool shared() const {
    if (StateTransactionAccess* transaction = currentStateTransaction()) {
      return transaction->view(const_cast<Storage&>(*this)).sharers() > 1;
    }
    return live_->sharers_ > 1;
  }
  // The contents made this storage's own (the write path), without a change.
  const C& owned() { return write(); }

  // The buffer a copy may share: the live one outside a transaction; inside
  // one a private snapshot, since staged contents go on changing in place.
  Ref<Buffer<C>> sharedView() const {
    if (StateTransactionAccess* transaction = currentStateTransaction()) {
      return makeRef<Buffer<C>>(static_cast<Buffer<C>&>(transaction->view(const_cast<Storage&>(*this))).contents);
    }
    return live_;
  }

  // The container that embeds the storage reports its buffer as a child.
  void forEachChild(const ChildVisitor& visit) const {
    if (live_) visit(live_.get());
  }
  // Taking a storage apart (the collector, or a dying cycle root) ends it as
  // surely as destroying it, so the current transaction forgets it here too.
  void dropChildren() {
    if (StateTransactionAccess* transaction = currentStateTransaction()) transaction->forget(*this);
    if (live_) --live_->sharers_;
    live_.reset();
  }

 private:
  Ref<Buffer<C>> live_;
};

}  // namespace vesk::values
