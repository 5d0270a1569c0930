#pragma once
// The logon task as an XDG autostart entry: "<name>.desktop" in the autostart
// folder of the user's configuration folder, which the desktop session starts
// at logon.

#include <string>
#include <vector>

#include "qorvex/runtime/native/platform_interfaces.hpp"

namespace qorvex::runtime {

// $XDG_CONFIG_HOME/autostart when the variable names an absolute folder, else
// ~/.config/autostart.
std::string autostartFolder();

// One command-line argument quoted for an Exec key, escapes of the key's value
// included: always in double quotes, with '"', '`', '$' and '\' escaped, '%'
// doubled, and the value's own escapes for '\' and control characters.
std::string desktopExecArgument(const std::string& argument);
// The arguments of an Exec value, with the quoting and escapes undone.
std::vector<std::string> desktopExecArguments(const std::string& value);

class XdgAutostartHost final : public LogonTaskHost {
 public:
  // `folder` empty: autostartFolder() at every call.
  explicit XdgAutostartHost(std::string folder = {});

  std::optional<Entry> read(const std::string& taskName) override;
  void registerTask(const std::string& taskName, const LogonTaskDefinition& definition) override;
  void deleteTask(const std::string& taskName) override;

  // The file that holds the task of that name.
  std::string entryPath(const std::string& taskName) const;

 private:
  std::string folder_;
};

}  // namespace qorvex::runtime
