#pragma once
// The prebuilt program record and one run of it.
//
// The launcher sits below the interpreter and the host bridge in the build
// (both use its logging), so it meets them through two interfaces that they
// implement: the runnable program it runs, and the host-call link tables it
// makes the run's binding runtime from. The executable wires the real ones in.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/context.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/launcher/entry/launch_rules.hpp"

namespace vesk::launcher {

// The guest program, ready to run from its entry function.
class RunnableProgram {
 public:
  virtual ~RunnableProgram() = default;

  // Runs the program once with `context` and returns when the guest's entry
  // function has returned. Flushes the context's output both when the program
  // returns and when it fails; a guest failure comes out as a
  // VeskExecutionException, any other failure unchanged.
  virtual void execute(const std::shared_ptr<const core::execution::ExecutionContext>& context) const = 0;

  // By default "RunnableProgram@" and the object's address in hexadecimal.
  virtual std::string toString() const;
};

// The program's prebuilt host-call link tables: the bound calls by host-call
// key, the linked host classes and the application linkage.
class BindingLinkTables {
 public:
  virtual ~BindingLinkTables() = default;

  // A new, open binding runtime over the tables, for one run; the caller
  // closes it.
  virtual std::shared_ptr<core::execution::JarBindingRuntime> closedWorld() const = 0;

  // By default "BindingLinkTables@" and the object's address in hexadecimal.
  virtual std::string toString() const;
};

// The link tables of a build without the host bridge: every run gets the
// unavailable binding runtime.
class NoHostLinks final : public BindingLinkTables {
 public:
  std::shared_ptr<core::execution::JarBindingRuntime> closedWorld() const override;
  std::string toString() const override { return "NoHostLinks"; }
};

class NativeApplicationProgram {
 public:
  // An absent executable or link tables fail with a null-pointer failure
  // named "executable" or "linkTables", checked in that order.
  NativeApplicationProgram(std::shared_ptr<const RunnableProgram> executable,
                           std::shared_ptr<const BindingLinkTables> linkTables, std::string packageName, bool windowed);

  const std::shared_ptr<const RunnableProgram>& executable() const noexcept { return executable_; }
  const std::shared_ptr<const BindingLinkTables>& linkTables() const noexcept { return linkTables_; }
  const std::string& packageName() const noexcept { return packageName_; }
  bool windowed() const noexcept { return windowed_; }

  // The program and the tables compare by identity, as host objects without
  // an equality of their own.
  bool operator==(const NativeApplicationProgram& other) const noexcept = default;
  std::size_t hash() const noexcept;
  // "NativeApplicationProgram[executable=..., linkTables=..., packageName=..., windowed=...]"
  std::string toString() const;

  // Runs the program once in this process and returns the run's exit status.
  // Fails with the run's guest failure (a VeskExecutionException) or any
  // set-up failure, after closing the binding runtime; a failure of that close
  // is attached to the first failure as a suppressed failure.
  int execute(const std::vector<std::string>& arguments, std::shared_ptr<core::execution::TextWriter> output,
              const std::filesystem::path& applicationDirectory) const;

  // The same with the process facts given, instead of read from the process.
  int execute(const std::vector<std::string>& arguments, std::shared_ptr<core::execution::TextWriter> output,
              const std::filesystem::path& applicationDirectory, const ProcessFacts& facts) const;

 private:
  std::shared_ptr<const RunnableProgram> executable_;
  std::shared_ptr<const BindingLinkTables> linkTables_;
  std::string packageName_;
  bool windowed_;
};

}  // namespace vesk::launcher
