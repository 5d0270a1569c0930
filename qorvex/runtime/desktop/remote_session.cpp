#include "qorvex/runtime/desktop/remote_session.hpp"

#include <unistd.h>

#include <iostream>

#include "qorvex/runtime/native/linux_platform.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace qorvex::runtime {

using vesk::core::IllegalStateFailure;

namespace {
constexpr std::uint16_t kRdpProtocol = 2;
}

std::size_t WindowsRemoteSession::Status::hash() const {
  return vesk::core::hashAll(session_, console_, available_, message_);
}

std::string WindowsRemoteSession::Status::toString() const {
  return vesk::core::RecordText("Status")
      .field("session", session_)
      .field("console", console_)
      .field("available", available_)
      .field("message", message_)
      .str();
}

WindowsRemoteSession::WindowsRemoteSession(std::shared_ptr<TerminalServices> services, std::ostream* errors)
    : services_(services ? std::move(services) : defaultTerminalServices()), errors_(errors ? errors : &std::cerr) {}

WindowsRemoteSession::Status WindowsRemoteSession::status() const {
  std::uint32_t session = 0;
  NativeResult read = services_->processIdToSessionId(static_cast<std::uint32_t>(getpid()), session);
  if (!read.succeeded) {
    return Status(0, -1, false, "无法读取当前会话，Windows 错误码 " + std::to_string(read.error));
  }
  auto current = static_cast<std::int32_t>(session);
  std::optional<std::vector<std::uint8_t>> buffer;
  NativeResult query = services_->querySessionInformation(session, TerminalServices::kClientProtocolType, buffer);
  if (!query.succeeded) {
    return Status(current, -1, false, "无法读取连接类型，Windows 错误码 " + std::to_string(query.error));
  }
  if (!buffer || buffer->size() < 2) return Status(current, -1, false, "Windows 未返回会话连接类型");
  auto protocol = static_cast<std::uint16_t>((*buffer)[0] | ((*buffer)[1] << 8));
  if (protocol != kRdpProtocol) return Status(current, -1, false, "当前未通过 RDP 连接");
  std::uint32_t consoleId = services_->activeConsoleSessionId();
  auto console = static_cast<std::int32_t>(consoleId);
  if (consoleId == TerminalServices::kNoConsoleSession || consoleId == session) {
    return Status(current, console, false, "控制台暂不可用，请刷新后重试");
  }
  return Status(current, console, true, "断开后保留当前桌面，可通过 RDP 重新连接。自动锁屏后需重新解锁。");
}

void WindowsRemoteSession::transfer() const {
  std::ostream& out = *errors_;
  try {
    Status state = status();
    if (!state.available()) throw IllegalStateFailure(state.message());
    out << "RDP console transfer: session=" << state.session() << " console=" << state.console() << std::endl;
    NativeResult connected =
        services_->connectSession(static_cast<std::uint32_t>(state.session()),
                                  static_cast<std::uint32_t>(state.console()), std::u16string(), true);
    if (!connected.succeeded) {
      throw IllegalStateFailure("无法转交控制台，Windows 错误码 " + std::to_string(connected.error));
    }
    out << "RDP console transfer succeeded: session=" << state.session() << std::endl;
  } catch (const vesk::core::Failure& failure) {
    out << "RDP console transfer failed: " << (failure.message() ? *failure.message() : std::string("null"))
        << std::endl;
    throw;
  }
}

}  // namespace qorvex::runtime
