#pragma once
// The runtime's one failure family. Every kind carries an optional message, an
// optional cause, suppressed failures, the name of the host type it stands for
// (used for the "qualified.Name: message" text form and "Caused by: " lines),
// and the frames printed when a failure has no message.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/source_point.hpp"

namespace vesk::core {

class Failure;
using FailurePtr = std::shared_ptr<const Failure>;

class Failure : public std::exception {
 public:
  explicit Failure(std::optional<std::string> message = std::nullopt, FailurePtr cause = nullptr,
                   ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current());
  Failure(const Failure&) = default;
  Failure& operator=(const Failure&) = default;
  ~Failure() override = default;

  // The message as given; absent when the failure was raised without one.
  const std::optional<std::string>& message() const noexcept { return message_; }
  // The message, or the empty text when there is none.
  const std::string& messageText() const noexcept;
  const char* what() const noexcept override;

  const FailurePtr& cause() const noexcept { return cause_; }

  void addSuppressed(FailurePtr failure);
  const std::vector<FailurePtr>& suppressed() const noexcept { return suppressed_; }

  // The qualified name of the host type this failure stands for,
  // such as "java.lang.IllegalStateException".
  virtual std::string_view hostTypeName() const noexcept = 0;

  // "qualified.Name: message", or the bare name when there is no message.
  std::string toString() const;

  // Where the failure was raised, innermost first ("at function(file:line)").
  const std::vector<std::string>& hostFrames() const noexcept { return frames_; }
  void setHostFrames(std::vector<std::string> frames) { frames_ = std::move(frames); }

  // The text form, its frames, its suppressed failures and its causes, the way a
  // host prints an uncaught failure.
  std::string stackTraceText() const;

  // A copy of this failure with its dynamic kind, to keep as a cause or a result.
  virtual FailurePtr clone() const = 0;
  // Throws a copy of this failure with its dynamic kind.
  [[noreturn]] virtual void raise() const = 0;

 private:
  std::optional<std::string> message_;
  FailurePtr cause_;
  std::vector<FailurePtr> suppressed_;
  std::vector<std::string> frames_;
};

// Gives a kind its clone and raise; the kind only names its host type.
template <class Self, class Base>
class FailureKind : public Base {
 public:
  using Base::Base;
  FailurePtr clone() const override { return std::make_shared<Self>(static_cast<const Self&>(*this)); }
  [[noreturn]] void raise() const override { throw static_cast<const Self&>(*this); }
};

#define VESK_FAILURE_KIND(Name, Base, Host)                                  \
  class Name : public ::vesk::core::FailureKind<Name, Base> {                \
   public:                                                                   \
    using ::vesk::core::FailureKind<Name, Base>::FailureKind;                \
    std::string_view hostTypeName() const noexcept override { return Host; } \
  }

// The roots of the host's hierarchy.
VESK_FAILURE_KIND(CheckedFailure, Failure, "java.lang.Exception");
VESK_FAILURE_KIND(RuntimeFailure, CheckedFailure, "java.lang.RuntimeException");
VESK_FAILURE_KIND(ErrorFailure, Failure, "java.lang.Error");

// Unchecked kinds.
VESK_FAILURE_KIND(NullPointerFailure, RuntimeFailure, "java.lang.NullPointerException");
VESK_FAILURE_KIND(InvalidArgumentFailure, RuntimeFailure, "java.lang.IllegalArgumentException");
VESK_FAILURE_KIND(NumberFormatFailure, InvalidArgumentFailure, "java.lang.NumberFormatException");
VESK_FAILURE_KIND(IllegalStateFailure, RuntimeFailure, "java.lang.IllegalStateException");
VESK_FAILURE_KIND(CancellationFailure, IllegalStateFailure, "java.util.concurrent.CancellationException");
VESK_FAILURE_KIND(ClassCastFailure, RuntimeFailure, "java.lang.ClassCastException");
VESK_FAILURE_KIND(TypeMismatchFailure, ClassCastFailure, "java.lang.ClassCastException");
VESK_FAILURE_KIND(IndexOutOfRangeFailure, RuntimeFailure, "java.lang.IndexOutOfBoundsException");
VESK_FAILURE_KIND(RejectedExecutionFailure, RuntimeFailure, "java.util.concurrent.RejectedExecutionException");
VESK_FAILURE_KIND(ArithmeticFailure, RuntimeFailure, "java.lang.ArithmeticException");
VESK_FAILURE_KIND(ArithmeticOverflowFailure, ArithmeticFailure, "java.lang.ArithmeticException");
VESK_FAILURE_KIND(NoSuchElementFailure, RuntimeFailure, "java.util.NoSuchElementException");
VESK_FAILURE_KIND(ConcurrentModificationFailure, RuntimeFailure, "java.util.ConcurrentModificationException");
VESK_FAILURE_KIND(NoMatchingCaseFailure, RuntimeFailure, "java.lang.MatchException");
VESK_FAILURE_KIND(UnsupportedOperationFailure, RuntimeFailure, "java.lang.UnsupportedOperationException");
VESK_FAILURE_KIND(DateTimeFailure, RuntimeFailure, "java.time.DateTimeException");

// Checked kinds.
VESK_FAILURE_KIND(InterruptionFailure, CheckedFailure, "java.lang.InterruptedException");
VESK_FAILURE_KIND(IoFailure, CheckedFailure, "java.io.IOException");
VESK_FAILURE_KIND(TimeoutFailure, CheckedFailure, "java.util.concurrent.TimeoutException");

// Errors.
VESK_FAILURE_KIND(OutOfMemoryFailure, ErrorFailure, "java.lang.OutOfMemoryError");

// A failure of a C++ library that is not one of ours, kept with its what() text.
VESK_FAILURE_KIND(ForeignFailure, RuntimeFailure, "java.lang.RuntimeException");

// The failure being handled in the current catch block, as one of ours:
// a Failure is cloned, std::bad_alloc becomes an OutOfMemoryFailure and any
// other exception a ForeignFailure with its what() text.
FailurePtr currentFailure();

// Runs `body` and answers the failure it raised, or nullptr.
template <class Body>
FailurePtr failureOf(Body&& body) {
  try {
    body();
    return nullptr;
  } catch (...) {
    return currentFailure();
  }
}

}  // namespace vesk::core
