// The check program's bean definitions, defined by its runner: the control
// interface's service and controller.

#include <vector>

#include "qorvex/cli/host/cli_management_beans.hpp"
#include "qorvex/runtime/web/application_context.hpp"

namespace qorvex::runtime::web {

std::vector<BeanDefinitionPtr> programBeanDefinitions() { return qorvex::cli::host::cliManagementBeanDefinitions(); }

}  // namespace qorvex::runtime::web
