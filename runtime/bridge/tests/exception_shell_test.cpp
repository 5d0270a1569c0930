// A guest exception made from a host failure keeps that failure apart from
// its shell: handed to a host member that takes the std.core.Exception shell
// it arrives as the shell, and comes back as the same guest exception.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/bridge/application_dispatch.hpp"
#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/bridge/tests/program_fixture.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_failure.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::bridge {
namespace {

using core::execution::ClassRegistry;
using core::execution::HostClass;
using testing::failureOf;
using namespace vesk::interpreter::testing;  // NOLINT(google-build-using-namespace)

// The shell of std.core.Exception as the generator writes it: the message
// is its one public field.
class ExceptionShell : public JavaApplicationObject {
 public:
  std::string message;

  explicit ExceptionShell(JavaApplicationBridge::SuperCall) {}
  static const HostClassPtr& type() {
    static const HostClassPtr shellClass = HostClass::declare("std.core.Exception", HostClass::Kind::Class);
    return shellClass;
  }
  HostClassPtr hostClass() const override { return type(); }

  std::span<const Field> publicFields() const noexcept override {
    static const Field fields[] = {
        {"message",
         [](const JavaApplicationObject& s) { return HostValue(dynamic_cast<const ExceptionShell&>(s).message); },
         [](JavaApplicationObject& s, const HostValue& v) {
           dynamic_cast<ExceptionShell&>(s).message = v.isNull() ? std::string() : *v.getIf<std::string>();
         }},
    };
    return fields;
  }
};

std::string& reportIdentity() {
  static std::string identity;
  return identity;
}

// The shell of fixture.app.Reporter, whose guest `report(error)` answers
// the error it was given.
class ReporterShell : public JavaApplicationObject {
 public:
  explicit ReporterShell(JavaApplicationBridge::SuperCall) {}
  static const HostClassPtr& type() {
    static const HostClassPtr shellClass = HostClass::declare("fixture.app.Reporter", HostClass::Kind::Class);
    return shellClass;
  }
  HostClassPtr hostClass() const override { return type(); }

  virtual HostObjectPtr report(const std::shared_ptr<ExceptionShell>& error) {
    const HostValue arguments[] = {HostValue(HostObjectPtr(error))};
    return JavaApplicationBridge::invoke(type(), this, reportIdentity(), arguments).object();
  }
};

// A host-implemented reporter: keeps what it was handed.
class RecordingReporter final : public ReporterShell {
 public:
  RecordingReporter() : ReporterShell(JavaApplicationBridge::SuperCall{}) {}
  static const HostClassPtr& derivedType() {
    static const HostClassPtr derived =
        HostClass::declare("fixture.host.RecordingReporter", HostClass::Kind::Class, ReporterShell::type());
    return derived;
  }
  HostClassPtr hostClass() const override { return derivedType(); }
  HostObjectPtr report(const std::shared_ptr<ExceptionShell>& error) override {
    reported = error;
    seenMessage = error->message;
    return error;
  }

  std::shared_ptr<ExceptionShell> reported;
  std::string seenMessage;
};

// The application stub of Reporter.report: casts its arguments to the
// shell classes, as the generated stubs do.
class ReportStub final : public core::execution::JavaDirectCall {
 public:
  HostValue invoke(std::span<const HostValue> arguments) const override {
    auto& reporter = dynamic_cast<ReporterShell&>(*arguments[0].object());
    auto error = std::dynamic_pointer_cast<ExceptionShell>(arguments[1].object());
    if (!error) {
      throw core::ClassCastFailure(arguments[1].object()->hostClassName() + " cannot be cast to std.core.Exception");
    }
    return HostValue(reporter.report(error));
  }
};

// fixture.app.Reporter: report(error: Exception): Exception answers `error`.
testing::ClassSpec reporterClass(const CoreTypePtr& exception) {
  testing::ClassSpec reporter;
  reporter.packageName = "fixture.app";
  reporter.name = "Reporter";
  reporter.module = "app";
  reporter.methods = {{"report", {{"error", exception}}, exception, [exception](const CoreTypePtr&, const auto&) {
                         return std::vector<CoreStatementPtr>{ret(local(1, exception))};
                       }}};
  return reporter;
}

class ExceptionShellFixture : public ::testing::Test {
 protected:
  ExceptionShellFixture()
      : exceptionId(fixture.addClass({"std.core", "Exception", {{"message", textType()}}, {{{"message"}}}})),
        reporterId(fixture.addClass(reporterClass(fixture.typeOf(exceptionId)))) {}

  void SetUp() override {
    loader = ClassRegistry::Builder()
                 .add(ExceptionShell::type())
                 .add(ReporterShell::type())
                 .add(RecordingReporter::derivedType())
                 .build();
    auto makers = std::make_shared<ShellMakers>();
    (*makers)["std.core.Exception"].make = [] {
      return std::make_shared<ExceptionShell>(JavaApplicationBridge::SuperCall{});
    };
    (*makers)["fixture.app.Reporter"].make = [] {
      return std::make_shared<ReporterShell>(JavaApplicationBridge::SuperCall{});
    };
    auto installer = std::make_shared<const ApplicationBridgeInstaller>(std::move(makers));
    fixture.setBridge(installer);
    fixture.prepare();
    reportIdentity() = fixture.identityOf(fixture.methodOf(reporterId, "report"));
    runtime = binding::JvmJarBindingRuntime::closedWorld(
        {}, {},
        core::execution::JavaApplicationLinkage({{reportIdentity(), std::make_shared<ReportStub>()}},
                                                {"std.core.Exception", "fixture.app.Reporter"}),
        loader);
    fixture.setContext(core::execution::ExecutionContext::Builder().jarBindingRuntime(runtime).build());
    registration = installer->install(fixture.state(), *fixture.prepared());
  }
  void TearDown() override { registration->close(); }

  // The guest exception of a failed host call, as guest code catches it.
  values::Value failedHostCall(const std::string& message) {
    try {
      fixture.values().throwAsGuest(fixture.state(), core::IllegalStateFailure(message), nullptr);
    } catch (const interpreter::VeskThrownException& thrown) {
      return thrown.value();
    }
    return values::Value();
  }
  HostObjectPtr bind(const std::shared_ptr<ReporterShell>& shell) {
    return JavaApplicationBridge::allocate(ReporterShell::type(), shell, fixture.identityOf(reporterId));
  }

  testing::ProgramFixture fixture;
  DefinitionId exceptionId;
  DefinitionId reporterId;
  ClassRegistryPtr loader;
  std::shared_ptr<binding::JvmJarBindingRuntime> runtime;
  std::unique_ptr<interpreter::BridgeRegistration> registration;
};

TEST_F(ExceptionShellFixture, AHostBackedExceptionReachesAShellParameterAsItsShellAndComesBackTheSame) {
  const values::Value error = failedHostCall("disk full");
  ASSERT_TRUE(error.as<values::ObjectValue>());
  auto recorder = std::make_shared<RecordingReporter>();
  const HostObjectPtr handle = bind(recorder);
  const values::Value receiver = JavaApplicationState::get(*handle);
  const CoreTypePtr receiverType = receiver.as<values::ObjectValue>()->type();

  // A guest call of report on the host-implemented reporter: the host
  // override gets the Exception shell, its message mirrored.
  const values::Value arguments[] = {error};
  const values::Value back =
      JavaApplicationBridge::invokeHost(loader, handle, reportIdentity(), arguments, receiverType, {});
  ASSERT_NE(recorder->reported, nullptr);
  EXPECT_EQ(recorder->seenMessage, "disk full");
  EXPECT_TRUE(JavaApplicationState::get(*recorder->reported).sameInstance(error));
  // Back in guest code it is the very same exception, message intact.
  EXPECT_TRUE(back.sameInstance(error));
  EXPECT_EQ(interpreter::VeskThrownException::message(*back.as<values::ObjectValue>()), "disk full");

  // It still carries its host failure: the cause of a rethrow, and what a
  // host call is handed for it.
  const interpreter::VeskThrownException rethrown(back, nullptr);
  ASSERT_NE(rethrown.cause(), nullptr);
  EXPECT_EQ(rethrown.cause()->toString(), "java.lang.IllegalStateException: disk full");
  const HostValue handed = jarArgument(back, &fixture.state(), nullptr);
  const auto* carried = dynamic_cast<const core::execution::HostFailure*>(handed.object().get());
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->failure(), rethrown.cause());

  // The plain shell's member runs the guest method, which answers the
  // exception: it crosses as the same shell both ways.
  const HostObjectPtr plain = bind(std::make_shared<ReporterShell>(JavaApplicationBridge::SuperCall{}));
  const HostObjectPtr answered = dynamic_cast<ReporterShell&>(*plain).report(recorder->reported);
  EXPECT_EQ(answered.get(), recorder->reported.get());
  EXPECT_TRUE(JavaApplicationBridge::fromJava(loader, HostValue(answered)).sameInstance(error));
}

}  // namespace
}  // namespace vesk::bridge
