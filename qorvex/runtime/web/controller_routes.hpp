#pragma once
// Controllers as the framework serves them: a controller's bean definition
// offers its routes and its executable methods, and the router matches a
// request to one route, binds the method's arguments from the request and
// writes the answer the method gives, or the framework's own answer (see
// framework_answers.hpp).
//
// Matching: a path matches a route when it has as many segments and every
// literal segment is equal ("{name}" takes any one non-empty segment). Among
// the routes whose path matches, those of the request's method compete and
// the one with the most literal segments wins (the first in table order on a
// tie); with none of its method the answer is 405 with "Allow" listing the
// methods that would match; with no path matching at all, 404. A path
// variable's value is its segment percent-decoded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvex/runtime/httpserver/http_server.hpp"
#include "qorvex/runtime/web/application_context.hpp"
#include "qorvex/runtime/web/http_response.hpp"

namespace qorvex::runtime::web {

// Where one argument of an executable method comes from.
struct ArgumentBinding {
  enum class Source { Header, Body, PathVariable };
  Source source;
  // The header's or the path variable's name.
  std::string name;
  // The parameter's class: java.lang.String, or the primitive int (an
  // integer path variable, converted from its decimal text).
  vesk::core::execution::HostClassPtr type;
  // A header's value when the request has none.
  std::string fallback;
};

// One executable method of a controller.
struct ExecutableMethod {
  std::string name;
  std::vector<ArgumentBinding> arguments;
};

// One route: an HTTP method, a path template and the executable method it calls.
struct Route {
  std::string method;
  std::string path;
  std::size_t index;
  // The content type of the answers' bodies.
  std::string produces = "application/json";
};

// A controller's definition: a bean definition with routes and an executable method table.
class ControllerDefinition : public BeanDefinition {
 public:
  virtual const std::vector<Route>& routes() const = 0;
  virtual const std::vector<ExecutableMethod>& methods() const = 0;
  // Calls method `index` of `bean` with `arguments` in the table's order:
  // texts, and integers as 32-bit integers. An index outside the table fails
  // with IndexOutOfRangeFailure (see checkIndex).
  virtual std::shared_ptr<HttpResponse> dispatch(vesk::core::execution::HostObject& bean, std::size_t index,
                                                 std::span<const vesk::core::execution::HostValue> arguments) const = 0;

  // The method of that name whose parameter classes are `types`, or none.
  const ExecutableMethod* findMethod(const std::string& name,
                                     const std::vector<vesk::core::execution::HostClassPtr>& types) const;
  // Fails with IndexOutOfRangeFailure "Unknown executable method index: N"
  // for an index outside the method table.
  void checkIndex(std::size_t index) const;
};

// The routes of a context's controllers, their beans made once the server starts.
class Router {
 public:
  // Makes the bean of every controller definition of `context`.
  explicit Router(WebApplicationContext& context);

  // Serves one exchange; never throws for a failure of the controller.
  void handle(HttpExchange& exchange) const;

 private:
  struct Controller {
    std::shared_ptr<const ControllerDefinition> definition;
    vesk::core::execution::HostObjectPtr bean;
  };
  struct Entry {
    const Controller* controller;
    const Route* route;
    std::vector<std::string> segments;
    std::size_t literals;
  };

  void answer(HttpExchange& exchange, const Entry& entry, const std::vector<std::string>& segments) const;

  std::vector<Controller> controllers_;
  std::vector<Entry> entries_;
};

}  // namespace qorvex::runtime::web
