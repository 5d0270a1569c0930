// The bean definitions of a check program that starts no container: none.

#include <vector>

#include "qorvex/runtime/web/application_context.hpp"

namespace qorvex::runtime::web {

std::vector<BeanDefinitionPtr> programBeanDefinitions() { return {}; }

}  // namespace qorvex::runtime::web
