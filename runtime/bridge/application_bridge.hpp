#pragma once
// The one door through which host code reaches the guest program.
//
// Shells (the host classes that stand for guest classes, value types and
// enums) forward their constructors and methods to the static entry points
// of JavaApplicationBridge; the interpreter calls invokeHost and writeField
// for guest calls and field writes on objects that have a host value; the
// value conversion of host calls calls toJava and fromJava. Every entry
// point finds the handler installed for a class loader and hands the request
// on, with its argument list copied (a method call's is lent for the call).
// The bridge knows nothing of guest programs: the handler (the run's
// application dispatch) does the work on the execution lock.
//
// The registry maps class loaders (compared by identity) to handlers. It
// never keeps a handler alive: the party that installed one holds it, and an
// entry whose handler is gone counts as absent. Loaders are held weakly too,
// and an entry is found only while its loader is alive, so a freed loader's
// address taken by a new one finds nothing. One lock guards the registry,
// held only for the map access; no handler runs under it. A shell's calls
// reuse their thread's last answer for the same class while the registry is
// unchanged and that answer's loader and handler are alive.
//
// Failures:
//   a null loader                       NullPointerFailure "loader"
//   a null receiver (invokeHost,        NullPointerFailure "receiver"
//     writeField)
//   a null value (fromJava)             NullPointerFailure "value"
//   a null class or shell (allocate,    NullPointerFailure without a message
//     construct, invoke)
//   no live handler for the loader      IllegalStateFailure
//                                       "Vesk Java application bridge is not installed"
//   install over a live handler         IllegalStateFailure
//                                       "Vesk Java application bridge is already installed"
// A handler's own failures pass through unchanged.
//
// A shell's constructor and method calls name the shell class that declares
// them (a class constant, not the run-time class of the receiver), so an
// object of a host class derived from a shell still reaches the handler of
// the shell's loader: the loader of a class is the installed loader that
// holds that very class.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/value.hpp"

namespace vesk::bridge {

using core::execution::ClassRegistryPtr;
using core::execution::HostClassPtr;
using core::execution::HostObject;
using core::execution::HostObjectPtr;
using core::execution::HostValue;

// Every host object that carries a guest value: the shells and the function
// proxies. Its guest state is a private slot that only JavaApplicationState
// reads and replaces (the shell convention calls it "$veskState").
//
// A guest object owns its shell (its host value); the shell refers back to
// it without holding a count, so the pair is freed together. Host code never
// holds a shell's own pointer: it holds a handle (handle()) that shares the
// guest object's count, so the shell stays usable for as long as host code
// holds it, and a handle dropped on a thread without the execution lock
// queues its release for the lock holder.
//
// Shells are made in two phases, since a constructor cannot hand out a
// shared pointer to itself: a shell's `create` makes the object and then
// calls JavaApplicationBridge::construct or allocate, which answers the
// handle; a token constructor (SuperCall) makes a shell that calls nothing,
// for the dispatch to bind to a guest object made by guest code.
class JavaApplicationObject : public virtual HostObject {
 public:
  // A public field of a shell: a typed member of the shell class, read and
  // written as a host value. The shell's table lists them by guest field
  // name; host code reads and writes the members themselves.
  struct Field {
    std::string_view name;
    HostValue (*get)(const JavaApplicationObject& shell);
    void (*set)(JavaApplicationObject& shell, const HostValue& value);
  };

  ~JavaApplicationObject() override = default;

  // The shell's public fields, those of its shell superclasses included.
  virtual std::span<const Field> publicFields() const noexcept { return {}; }
  // The field of that name, or nullptr.
  const Field* publicField(std::string_view name) const noexcept;
  // The position of that field in publicFields(), or -1.
  std::ptrdiff_t publicFieldIndex(std::string_view name) const noexcept;
  // Reads and writes the field at `index` of publicFields() (which must be
  // one). A generated shell reaches its typed members here directly (a
  // table function would first have to cast the shell down from this virtual
  // base); the default goes through the table's get and set.
  virtual HostValue publicFieldValue(std::size_t index) const;
  virtual void setPublicFieldValue(std::size_t index, const HostValue& value);
  // Whether that field holds `value`, compared as mirroring compares: an
  // object by identity, anything else by value. A generated shell compares
  // its typed member without making a host value of it; the default reads
  // the field.
  virtual bool publicFieldHolds(std::size_t index, const HostValue& value) const;

  // What the dispatch last made equal on both sides for the public fields of
  // the guest object `object` under its field layout `info`: per field of
  // that layout, the host value then read, or nothing. A field whose host
  // value is still the one kept needs no mirroring into the guest object,
  // since every guest write of a public field also writes the host field (and
  // forgets what was kept here). Touched only on the execution lock.
  //
  // Per field of that layout too, the host value both sides last agreed on
  // (Agreed): what the guest side last wrote into the host field, or read
  // from it and mirrored. While the host field still holds it, host code
  // left the field alone, so the guest's value stands, even one that changed
  // in place since (a list added to), which no host write follows.
  //
  // With them, per field of the layout, the position of the public shell
  // field of its name (-1 for none), found once per layout rather than by
  // name on every crossing.
  //
  // An Agreed object is known by identity and not held: the cycle collector
  // counts a shell's fields' holds alone as what the shell holds.
  class Agreed {
   public:
    void set(const HostValue& value) {
      reset();
      if (const HostObjectPtr* object = value.getIf<HostObjectPtr>()) {
        object_ = *object;
        address_ = object->get();
      } else {
        scalar_ = value;
      }
    }
    void reset() noexcept {
      scalar_.reset();
      object_.reset();
      address_ = nullptr;
    }
    // Whether `value` is the value agreed on: the same object (still alive)
    // or an equal scalar or text.
    bool holds(const HostValue& value) const {
      if (const HostObjectPtr* object = value.getIf<HostObjectPtr>()) {
        return address_ && object->get() == address_ && !object_.expired();
      }
      return scalar_ && *scalar_ == value;
    }

   private:
    std::optional<HostValue> scalar_;
    std::weak_ptr<HostObject> object_;
    const HostObject* address_ = nullptr;
  };

  struct MirroredFields {
    const void* object = nullptr;
    const void* info = nullptr;
    std::vector<std::optional<HostValue>> values;
    std::vector<Agreed> agreed;
    values::AggregateInfoPtr slotsInfo;
    std::vector<std::ptrdiff_t> slots;

    // Starts over when the object or its layout is another one.
    void use(const void* guest, const void* layout, std::size_t fields) {
      if (object == guest && info == layout && values.size() == fields) return;
      object = guest;
      info = layout;
      values.assign(fields, std::nullopt);
      agreed.assign(fields, Agreed());
    }
    // Forgets everything, the values agreed on included.
    void forget() noexcept { object = nullptr; }
    // Forgets the host values kept as needing no mirroring (a guest write
    // happened), and keeps what both sides agreed on.
    void forgetKept() noexcept {
      for (std::optional<HostValue>& kept : values) kept.reset();
    }
  };

 protected:
  JavaApplicationObject() = default;
  // A function proxy keeps its state elsewhere (an atomic slot of its own)
  // and overrides both; a shell uses the slot below.
  virtual values::Value readState() const;
  virtual void writeState(values::Value value);

 private:
  friend class JavaApplicationState;
  // The guest object that owns this shell, uncounted; or nothing.
  values::ObjectValue* owner_ = nullptr;
  MirroredFields mirrored_;
  // Any other state, counted.
  values::Value state_;
};

// A constant of the shell of a payload-free guest enum: one object per
// constant, made once and never freed (like the enum's class), whose state is
// the guest variant it was last paired with.
class JavaApplicationEnumConstant final : public JavaApplicationObject {
 public:
  JavaApplicationEnumConstant(HostClassPtr enumClass, std::string name, std::int32_t ordinal)
      : class_(std::move(enumClass)), name_(std::move(name)), ordinal_(ordinal) {}
  HostClassPtr hostClass() const override { return class_; }
  const std::string& name() const noexcept { return name_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }
  std::string toString() const override { return name_; }

 private:
  HostClassPtr class_;
  std::string name_;
  std::int32_t ordinal_;
};

// A member identity that a generated shell passes on every call of the
// member: a constant of the shell, numbered once per process, so that a run's
// dispatch keeps what the text names in a table by that number instead of
// looking the text up on each call. Number 0 is an unnumbered identity (a
// text that is not such a constant), looked up by its text.
class ShellMember {
 public:
  // `identity` must outlive the member (generated shells pass literals).
  explicit ShellMember(std::string_view identity) noexcept : identity_(identity), number_(nextNumber()) {}
  static ShellMember unnumbered(std::string_view identity) noexcept { return ShellMember(identity, 0); }

  std::string_view identity() const noexcept { return identity_; }
  std::size_t number() const noexcept { return number_; }

 private:
  ShellMember(std::string_view identity, std::size_t number) noexcept : identity_(identity), number_(number) {}
  static std::size_t nextNumber() noexcept;

  std::string_view identity_;
  std::size_t number_;
};

// Reads and replaces the guest value behind a JavaApplicationObject. Callers
// hold the execution lock.
class JavaApplicationState {
 public:
  JavaApplicationState() = delete;
  // The guest value, the absent value when none was stored. A host object
  // that is no JavaApplicationObject fails with IllegalStateFailure
  // "Missing application state: " and its host class name.
  static values::Value get(const HostObject& object);
  static values::Value get(const JavaApplicationObject& object) { return object.readState(); }
  // Replaces it. A guest object whose host value is this very object is
  // kept uncounted (it owns the object); anything else is counted.
  static void set(HostObject& object, const values::Value& value);
  // A handle on `object` for host code: it shares the count of the guest
  // object behind it (when that object owns it), else it is `object` itself.
  static HostObjectPtr handle(const HostObjectPtr& object);
  // The guest object whose count `handle` (made by handle()) holds, or
  // nullptr for any other pointer.
  static values::ObjectValue* anchoredObject(const HostObjectPtr& handle) noexcept;
  // The JavaApplicationObject inside `object`, or nullptr.
  static JavaApplicationObject* of(const HostObject& object) noexcept;
  // What was last mirrored of its public fields.
  static JavaApplicationObject::MirroredFields& mirrored(JavaApplicationObject& object) noexcept {
    return object.mirrored_;
  }
};

class JavaApplicationBridge {
 public:
  JavaApplicationBridge() = delete;

  // The operations of the guest side, in the order of the entry points.
  // Array arguments arrive copied, except those of invoke.
  class Handler {
   public:
    virtual ~Handler() = default;
    // Runs the guest constructor named by the identity and binds the new
    // guest object to `shell`; answers the shell's handle.
    virtual HostObjectPtr construct(const std::string& constructorIdentity, std::vector<HostValue> arguments,
                                    const HostObjectPtr& shell) = 0;
    // Makes the guest object of the named type without a constructor and
    // binds it to `shell`; answers the shell's handle.
    virtual HostObjectPtr allocate(const std::string& typeIdentity, const HostObjectPtr& shell) = 0;
    // Calls the guest member on the receiver's guest object; the result as
    // a host value. The arguments are the caller's, read during the call
    // only (the hot path of every shell method copies nothing). A null
    // receiver stands for one without application state.
    virtual HostValue invoke(const ShellMember& member, JavaApplicationObject* receiver,
                             std::span<const HostValue> arguments) = 0;
    // A guest call of a member on an instance of a host class derived from a
    // shell, through the member's application stub.
    virtual values::Value invokeHost(const std::string& memberIdentity, const HostObjectPtr& receiver,
                                     std::vector<values::Value> arguments, const core::ir::CoreTypePtr& receiverType,
                                     std::vector<core::ir::CoreTypePtr> typeArguments) = 0;
    virtual HostValue toJava(const values::Value& value) = 0;
    // The absent value when `value` stands for no guest value.
    virtual values::Value fromJava(const HostValue& value) = 0;
    // Brings the public host field `fieldName` of the shell up to date with
    // a guest field that has just been written.
    virtual void writeField(const HostObjectPtr& receiver, const std::string& fieldName,
                            const values::Value& value) = 0;
  };

  // An installation; closing it removes that entry if it still refers to the
  // handler it installed. Closing twice does nothing.
  class Registration {
   public:
    virtual ~Registration() = default;
    virtual void close() = 0;
  };

  // The argument of a shell's token constructor, which makes no guest object.
  struct SuperCall {
    explicit SuperCall() = default;
  };

  // ---- Entry points of shells (the loader is that of `type`).
  static HostObjectPtr allocate(const HostClassPtr& type, const HostObjectPtr& shell, std::string_view typeIdentity);
  static HostObjectPtr construct(const HostClassPtr& type, const HostObjectPtr& shell,
                                 std::string_view constructorIdentity, std::span<const HostValue> arguments);
  static HostValue invoke(const HostClassPtr& type, JavaApplicationObject* receiver, const ShellMember& member,
                          std::span<const HostValue> arguments);
  // The same for a receiver that may be any host object and an identity
  // text that is no shell constant. A receiver that is no
  // JavaApplicationObject fails with IllegalStateFailure "Missing application
  // state: " and its host class name.
  static HostValue invoke(const HostClassPtr& type, HostObject* receiver, std::string_view memberIdentity,
                          std::span<const HostValue> arguments);

  // ---- Entry points of the interpreter and the value conversion.
  static values::Value invokeHost(const ClassRegistryPtr& loader, const HostObjectPtr& receiver,
                                  std::string_view memberIdentity, std::span<const values::Value> arguments,
                                  const core::ir::CoreTypePtr& receiverType,
                                  std::span<const core::ir::CoreTypePtr> typeArguments);
  static HostValue toJava(const ClassRegistryPtr& loader, const values::Value& value);
  static values::Value fromJava(const ClassRegistryPtr& loader, const HostValue& value);
  static void writeField(const ClassRegistryPtr& loader, const HostObjectPtr& receiver, std::string_view fieldName,
                         const values::Value& value);

  // ---- Installation (by the interpreter, once per run).
  static std::unique_ptr<Registration> install(const ClassRegistryPtr& loader, const std::shared_ptr<Handler>& handler);
  // Installs `handler` for each distinct loader in order (a later duplicate
  // is dropped); when one fails, those installed so far are closed in
  // reverse order and the failure leaves. The registration closes them in
  // reverse order.
  static std::unique_ptr<Registration> install(const std::vector<ClassRegistryPtr>& loaders,
                                               const std::shared_ptr<Handler>& handler);

  // The handler installed for `loader` (the lookup of every entry point).
  static std::shared_ptr<Handler> handler(const ClassRegistryPtr& loader);
  // The same, or nullptr when the loader is absent or has no live handler.
  static std::shared_ptr<Handler> findHandler(const ClassRegistryPtr& loader);
};

}  // namespace vesk::bridge
