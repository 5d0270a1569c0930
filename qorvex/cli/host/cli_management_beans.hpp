#pragma once
// The control interface's two beans as the web framework makes them: the
// service, a singleton, and the controller, whose field `manager` is
// injected with the service, with its routes and its table of fifteen
// executable methods (index: name, parameters):
//
//   0 call(auth, body, timeoutMillis)   5 logout(auth)     10 quick(port, auth)
//   1 command(id, command, auth)        6 logs(auth)       11 start(auth)
//   2 create(auth, body)                7 mcp(auth)        12 status(auth)
//   3 delete(id, auth)                  8 metrics(auth)    13 stop(auth)
//   4 docs(auth)                        9 proxies(auth)    14 update(id, auth, body)
//
// id and port are 32-bit integers, the others texts. Every route binds the
// header "Authorization" (empty when absent) and answers "application/json";
// "/v1/mcp/call" also binds X-Vantrolox-Timeout-Ms (empty when absent).
// Each bean is a host shell of its guest class; the guest object behind it
// is made with no arguments.

#include <memory>
#include <vector>

#include "qorvex/runtime/web/application_context.hpp"
#include "qorvex/runtime/web/controller_routes.hpp"

namespace qorvex::cli::host {

// The service's definition, then the controller's.
std::vector<qorvex::runtime::web::BeanDefinitionPtr> cliManagementBeanDefinitions();

// The controller's definition alone.
std::shared_ptr<const qorvex::runtime::web::ControllerDefinition> cliManagementControllerDefinition();

}  // namespace qorvex::cli::host
