/*
 * Builds the text of failures and turns the exception being handled into a Failure. The
 * constructor records one frame for the raise point, toString gives the headline, and
 * stackTraceText walks suppressed failures and causes recursively through appendTrace.
 * currentFailure rethrows the active exception to sort it by type.
 */
#include "runtime/core/base/failure.hpp"

#include <new>
#include <utility>

namespace vesk::core {

namespace {

std::string frameOf(const ::vesk::core::SourcePoint& where) {
  std::string frame = "at ";
  frame += where.function_name();
  frame += '(';
  std::string_view file = where.file_name();
  auto slash = file.find_last_of('/');
  frame += slash == std::string_view::npos ? file : file.substr(slash + 1);
  frame += ':';
  frame += std::to_string(where.line());
  frame += ')';
  return frame;
}

void appendTrace(std::string& out, const Failure& failure, std::string_view prefix, std::string_view indent,
                 int depth) {
  out += indent;
  out += prefix;
  out += failure.toString();
  out += '\n';
  for (const auto& frame : failure.hostFrames()) {
    out += indent;
    out += '\t';
    out += frame;
    out += '\n';
  }
  // Tested after the headline and frames are written, so an entry at depth 33 still prints, but
  // its suppressed failures and cause do not.
  if (depth > 32) return;  // a runaway chain is cut rather than printed forever
  std::string nested(indent);
  nested += '\t';
  for (const auto& suppressed : failure.suppressed()) {
    if (suppressed) appendTrace(out, *suppressed, "Suppressed: ", nested, depth + 1);
  }
  if (failure.cause()) appendTrace(out, *failure.cause(), "Caused by: ", indent, depth + 1);
}

}  // namespace

Failure::Failure(std::optional<std::string> message, FailurePtr cause, ::vesk::core::SourcePoint where)
    : message_(std::move(message)), cause_(std::move(cause)) {
  frames_.push_back(frameOf(where));
}

const std::string& Failure::messageText() const noexcept {
  static const std::string empty;
  return message_ ? *message_ : empty;
}

const char* Failure::what() const noexcept {
  if (message_) return message_->c_str();
  // The result is read as a C string, so a hostTypeName override must return a view that is
  // followed by a null character, as a string literal is.
  return hostTypeName().data();
}

void Failure::addSuppressed(FailurePtr failure) {
  if (failure.get() == this) return;
  if (failure) suppressed_.push_back(std::move(failure));
}

std::string Failure::toString() const {
  std::string text(hostTypeName());
  if (message_) {
    text += ": ";
    text += *message_;
  }
  return text;
}

std::string Failure::stackTraceText() const {
  std::string out;
  appendTrace(out, *this, "", "", 0);
  return out;
}

FailurePtr currentFailure() {
  auto current = std::current_exception();
  if (!current) return nullptr;
  try {
    // Handler order matters: Failure and std::bad_alloc both derive from std::exception, so the
    // general handler has to come after them.
    std::rethrow_exception(current);
  } catch (const Failure& failure) {
    return failure.clone();
  } catch (const std::bad_alloc&) {
    return std::make_shared<OutOfMemoryFailure>("Java heap space");
  } catch (const std::exception& other) {
    return std::make_shared<ForeignFailure>(std::string(other.what()));
  } catch (...) {
    return std::make_shared<ForeignFailure>(std::string("unknown failure"));
  }
}

}  // namespace vesk::core
