/*
 * Evaluates a module.vesk declaration to plain data, without an interpreter. The bootstrap library
 * is parsed once into tables of functions and classes, and these point into a syntax tree that the
 * library keeps alive. An evaluator then turns the one call of module into a value: it evaluates
 * the arguments, picks an overload, fills in defaults, runs the body's checks and builds the
 * returned object, which is finally converted to a ModuleDeclaration. Faults in module.vesk go to
 * the diagnostic sink and leave an Unknown value behind, so that evaluation can go on. Constructs
 * of the library that the evaluator does not support throw instead.
 */
#include "compiler/modules/module_evaluator.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "compiler/frontend/parser.hpp"
#include "runtime/core/base/failure.hpp"
#include "vesk_bootstrap_module_source.hpp"

namespace vesk::compiler::modules {

namespace evaluation {

using syntax::Expression;

// A parameter or result type of the bootstrap library: a name, nullability and,
// for `List<E>`, the element type.
struct ValueType {
  std::string name;
  bool nullable = false;
  // Set for `List` and null for other names; valueFits and typeAssignable rely on that. The
  // pointer lets a type contain its own kind, as in a list of lists.
  std::shared_ptr<const ValueType> element;
};

// A value met while evaluating: what a literal, list, `null` or call gives.
struct Value {
  // Unknown: the value of an expression whose fault has been reported; it
  // fits every parameter and leaves every check that reads it unapplied, so
  // the evaluation goes on and finds the other faults.
  enum class Kind : std::uint8_t { Null, Boolean, Integer, String, List, Object, Other, Unknown };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::string text;
  std::vector<Value> elements;  // List
  std::string typeName;         // Object: the interface its class implements
  std::string className;        // Object
  std::vector<Value> fields;    // Object, in the order of its class's fields
  // A parameter default is written in the library's text, so its span is replaced by that of the
  // call (setSpan).
  Span span;                    // where it was written in module.vesk
};

// For library code outside the subset handled here. It throws rather than reports, because no edit
// of module.vesk would cure it.
[[noreturn]] void internal(const std::string& message) {
  throw core::IllegalStateFailure("bootstrap library: " + message);
}

// Nullability wraps the inner type in the syntax but is a flag here: `List<String>?` becomes the
// name List, nullable, with the element String.
ValueType readType(const syntax::TypeNode& node) {
  if (node.is<syntax::TypeNode::Nullable>()) {
    ValueType inner = readType(*node.as<syntax::TypeNode::Nullable>().inner);
    inner.nullable = true;
    return inner;
  }
  if (!node.is<syntax::TypeNode::Named>()) internal("unsupported type");
  const auto& named = node.as<syntax::TypeNode::Named>();
  ValueType type;
  type.name = named.name.text();
  if (type.name == "List") {
    if (named.arguments.size() != 1) internal("List takes one type argument");
    type.element = std::make_shared<ValueType>(readType(*named.arguments[0]));
  } else if (!named.arguments.empty()) {
    internal("unsupported generic type " + type.name);
  }
  return type;
}

// Whether every value of `a` is a value of `b`.
bool typeAssignable(const ValueType& a, const ValueType& b) {
  // A String fits where a `String?` is wanted, but not the other way round.
  if (a.nullable && !b.nullable) return false;
  if (a.name != b.name || bool(a.element) != bool(b.element)) return false;
  // List elements follow the same rule, so `List<String>` is assignable to `List<String?>`.
  return !a.element || typeAssignable(*a.element, *b.element);
}

// An empty list fits a List of any element type, so overloads that differ only there can both
// accept it; mostSpecific then has to decide.
bool valueFits(const Value& value, const ValueType& type) {
  switch (value.kind) {
    case Value::Kind::Unknown: return true;
    case Value::Kind::Null: return type.nullable;
    case Value::Kind::Boolean: return type.name == "Boolean";
    case Value::Kind::Integer: return type.name == "Integer";
    case Value::Kind::String: return type.name == "String";
    case Value::Kind::List:
      return type.name == "List" && type.element &&
             std::all_of(value.elements.begin(), value.elements.end(),
                         [&](const Value& element) { return valueFits(element, *type.element); });
    case Value::Kind::Object: return type.name == value.typeName;
    // A Long or Double literal fits no parameter, so a call given one finds no applicable
    // function.
    case Value::Kind::Other: return false;
  }
  return false;
}

// Looks inside lists and objects, because an Unknown may sit deep in a value whose own kind is
// known, such as a list with one faulty element.
bool containsUnknown(const Value& value) {
  if (value.kind == Value::Kind::Unknown) return true;
  const auto any = [](const std::vector<Value>& values) {
    return std::any_of(values.begin(), values.end(), containsUnknown);
  };
  return any(value.elements) || any(value.fields);
}

Value unknown() {
  Value value;
  value.kind = Value::Kind::Unknown;
  return value;
}

// Values of different kinds are unequal, not an error. This lets the library compare a nullable
// parameter with null: the Integer 1 against Null gives false. Two lists or two objects cannot be
// compared and throw.
bool sameValue(const Value& a, const Value& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Value::Kind::Null: return true;
    case Value::Kind::Boolean: return a.boolean == b.boolean;
    case Value::Kind::Integer: return a.integer == b.integer;
    case Value::Kind::String: return a.text == b.text;
    default: internal("unsupported comparison");
  }
}

}  // namespace evaluation

using evaluation::Value;
using evaluation::ValueType;
using syntax::Expression;

struct BootstrapLibrary::Parameter {
  std::string name;
  ValueType type;
  // Borrowed from the library's syntax tree; null marks a parameter that must be written in the
  // call.
  const Expression* defaultValue = nullptr;
};

struct BootstrapLibrary::Function {
  std::string name;
  std::vector<Parameter> parameters;
  // Borrowed from the same tree; run reads the body through it.
  const syntax::Declaration::Function* declaration = nullptr;
};

// A class whose objects the functions return: its interface and its fields
// (the primary constructor's parameters).
struct BootstrapLibrary::Class {
  std::string name;
  std::string interfaceName;
  // The position in this list is also the position in Value::fields: construct fills by it and
  // field looks up by it.
  std::vector<std::string> fields;
};

struct BootstrapLibrary::Data {
  SourceTextPtr source;
  // Must live as long as `functions`, whose entries point into this tree.
  std::unique_ptr<syntax::File> file;
  std::vector<Function> functions;
  std::vector<Class> classes;
};

// Parses into a sink of its own, so faults in the library do not mix with the reports about a
// user's file. Functions and aggregates are recorded in the order they are declared, overloads as
// separate entries; declarations of other kinds are passed over.
BootstrapLibrary::BootstrapLibrary(SourceTextPtr source) : data_(std::make_unique<Data>()) {
  data_->source = std::move(source);
  DiagnosticSink sink;
  data_->file = parseFile(data_->source, FileKind::Source, sink);
  if (sink.hasErrors()) evaluation::internal("does not parse: " + sink.formatAll());
  for (const auto& declaration : data_->file->declarations) {
    if (declaration->is<syntax::Declaration::Function>()) {
      const auto& function = declaration->as<syntax::Declaration::Function>();
      Function entry;
      entry.name = function.name.text;
      entry.declaration = &function;
      for (const auto& parameter : function.parameters.parameters) {
        entry.parameters.push_back(
            Parameter{parameter.name.text, evaluation::readType(*parameter.type), parameter.defaultValue.get()});
      }
      // run gets a call's result by evaluating the body, so a function without one could never be
      // called.
      if (function.bodyKind == syntax::FunctionBodyKind::None) evaluation::internal(entry.name + " has no body");
      data_->functions.push_back(std::move(entry));
    } else if (declaration->is<syntax::Declaration::Aggregate>()) {
      const auto& aggregate = declaration->as<syntax::Declaration::Aggregate>();
      Class entry;
      entry.name = aggregate.name.text;
      // A value carries a single interface name, which valueFits compares with the parameter type.
      // A class with no supertype or with several would leave that name undecided.
      if (aggregate.superTypes.size() != 1 || !aggregate.superTypes[0].type->is<syntax::TypeNode::Named>()) {
        evaluation::internal(entry.name + " must implement one interface");
      }
      entry.interfaceName = aggregate.superTypes[0].type->as<syntax::TypeNode::Named>().name.text();
      if (aggregate.primaryConstructor) {
        for (const auto& parameter : aggregate.primaryConstructor->parameters) {
          entry.fields.push_back(parameter.name.text);
        }
      }
      data_->classes.push_back(std::move(entry));
    }
  }
}

// Defined here because destroying the owned Data needs its complete type.
BootstrapLibrary::~BootstrapLibrary() = default;

const SourceTextPtr& BootstrapLibrary::source() const noexcept { return data_->source; }

const std::vector<BootstrapLibrary::Function>& BootstrapLibrary::functions() const noexcept { return data_->functions; }

// An overloaded name appears once per overload.
std::vector<std::string> BootstrapLibrary::functionNames() const {
  std::vector<std::string> names;
  for (const Function& function : data_->functions) names.push_back(function.name);
  return names;
}

// The result points into the class table, which is not changed after construction, so it stays
// valid as long as the library. Null means no such class.
const BootstrapLibrary::Class* BootstrapLibrary::findClass(std::string_view name) const noexcept {
  for (const Class& entry : data_->classes) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// A view of the embedded bytes, not a copy.
std::string_view bootstrapLibraryText() {
  const std::span<const std::uint8_t> bytes = vesk_bootstrap_module_source();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Built at the first call. A function-local static is initialized once even when threads race for
// it, and if the constructor throws, the next call tries again.
const BootstrapLibrary& bootstrapLibrary() {
  static const BootstrapLibrary library(
      std::make_shared<const SourceText>("bootstrap:/module.vesk", std::string(bootstrapLibraryText())));
  return library;
}

namespace {

constexpr std::string_view kNotConstant =
    "a module declaration holds only literals, lists, null and calls of the bootstrap functions";

using Function = BootstrapLibrary::Function;
using Class = BootstrapLibrary::Class;

// Each argument is evaluated once, before an overload is chosen, and its value is then tried
// against all the candidates.
struct WrittenArgument {
  const syntax::Argument* syntax;
  Value value;
};

// The parameters of one call being evaluated: their values, and where each
// written argument stands in module.vesk.
struct Environment {
  const Function* function;
  // `values` and `written` run parallel to the function's parameters. An empty entry in `written`
  // means that the parameter took its default.
  std::vector<Value> values;
  std::vector<std::optional<Span>> written;
  Span call;
};

// Serves one module.vesk. The same object evaluates the user's expressions (evaluate) and the
// library's bodies (constant), which accept different sets of constructs.
class Evaluator {
 public:
  // Keeps references, including one to the shared pointer itself, so the arguments must outlive
  // the evaluator.
  Evaluator(const BootstrapLibrary& library, const SourceTextPtr& source, DiagnosticSink& sink)
      : library_(library), source_(source), sink_(sink) {}

  std::optional<ModuleDeclaration> evaluateFile(const syntax::File& file) {
    if (!file.moduleDeclaration) return std::nullopt;  // the parser has reported it
    const Expression& expression = *file.moduleDeclaration;
    const Expression* callee =
        expression.is<Expression::Call>() ? expression.as<Expression::Call>().callee.get() : nullptr;
    // Tested before the check for `module`, so that text the parser could not read does not earn a
    // second report.
    if (expression.is<Expression::Error>()) return std::nullopt;
    // Takes the bare call only; a call in parentheses is a different kind of expression and is
    // refused.
    if (!callee || !callee->is<Expression::Name>() || callee->as<Expression::Name>().name.text != "module") {
      error(expression.span, "a module declaration is one call of module");
      return std::nullopt;
    }
    const Value module = evaluate(expression);
    // Both tests are needed. A positional argument after a named one is reported yet may still
    // give a complete value, while text the parser rejected gives an Unknown without setting
    // `reported_`.
    if (reported_ || evaluation::containsUnknown(module)) return std::nullopt;
    return toModule(module);
  }

 private:
  void error(Span span, std::string message) {
    sink_.error(source_, span, std::move(message));
    reported_ = true;
  }

  // --- module.vesk -----------------------------------------------------------

  Value evaluate(const Expression& expression) {
    // Besides module.vesk, this reads the literals and strings of the library on behalf of
    // constant.
    switch (expression.kind()) {
      case Expression::Kind::Literal: {
        const auto& literal = expression.as<Expression::Literal>();
        Value value;
        value.span = expression.span;
        switch (literal.literalKind) {
          case syntax::LiteralKind::Integer:
            value.kind = Value::Kind::Integer;
            value.integer = literal.integer;
            break;
          case syntax::LiteralKind::Boolean:
            value.kind = Value::Kind::Boolean;
            value.boolean = literal.boolean;
            break;
          case syntax::LiteralKind::Null: value.kind = Value::Kind::Null; break;
          default:  // Long, Double and CodePoint: no bootstrap parameter takes one
            value.kind = Value::Kind::Other;
            break;
        }
        return value;
      }
      case Expression::Kind::String: {
        Value value;
        value.kind = Value::Kind::String;
        value.span = expression.span;
        for (const auto& part : expression.as<Expression::String>().parts) {
          // A template would need a value at run time. The string is given up at its first such
          // part, so one string yields one report.
          if (part.kind != syntax::StringPart::Kind::Text) {
            error(part.span, std::string(kNotConstant));
            return evaluation::unknown();
          }
          value.text += part.text;
        }
        return value;
      }
      case Expression::Kind::List: {
        Value value;
        value.kind = Value::Kind::List;
        value.span = expression.span;
        for (const auto& element : expression.as<Expression::List>().elements) {
          // The placeholder keeps the list going, so faults in later elements are found as well.
          // It fits any element type, and containsUnknown still finds it afterwards.
          if (!element->is<syntax::CollectionElement::Expression>()) {
            error(element->span, std::string(kNotConstant));
            value.elements.push_back(evaluation::unknown());
            continue;
          }
          value.elements.push_back(evaluate(*element->as<syntax::CollectionElement::Expression>().expression));
        }
        return value;
      }
      // The value keeps the span of the inner expression, without the parentheses.
      case Expression::Kind::Parenthesized: return evaluate(*expression.as<Expression::Parenthesized>().inner);
      case Expression::Kind::Call: return evaluateCall(expression.as<Expression::Call>());
      case Expression::Kind::Error: return evaluation::unknown();  // reported by the parser
      // Bare names, operators and conditions end here: the library's bodies may use them,
      // module.vesk may not.
      default: error(expression.span, std::string(kNotConstant)); return evaluation::unknown();
    }
  }

  Value evaluateCall(const Expression::Call& call) {
    const Expression& callee = *call.callee;
    // The callee must be a plain name without type arguments, followed by parentheses and no
    // lambda. Otherwise the call is dropped before its arguments are evaluated.
    if (!callee.is<Expression::Name>() || !callee.as<Expression::Name>().typeArguments.empty() || !call.arguments ||
        call.trailingLambda) {
      error(call.span, std::string(kNotConstant));
      return evaluation::unknown();
    }
    const std::string& name = callee.as<Expression::Name>().name.text;
    std::vector<const Function*> candidates;
    for (const Function& function : library_.functions()) {
      if (function.name == name) candidates.push_back(&function);
    }

    std::vector<WrittenArgument> arguments;
    bool complete = true;  // no argument is out of place or unknown
    bool sawNamed = false;
    for (const syntax::Argument& argument : call.arguments->arguments) {
      if (argument.name) {
        sawNamed = true;
      } else if (sawNamed) {
        error(argument.span, "a positional argument cannot follow a named one");
        complete = false;
      }
      // Evaluated before the function name is checked, so faults inside the arguments are reported
      // even when the function is unknown. An argument out of place is evaluated too, for the same
      // reason.
      arguments.push_back(WrittenArgument{&argument, evaluate(*argument.value)});
      if (evaluation::containsUnknown(arguments.back().value)) complete = false;
    }
    if (candidates.empty()) {
      error(callee.span, "unknown function " + name);
      return evaluation::unknown();
    }

    // Pairs a candidate with its mapping: entry i is the index of the parameter that takes
    // argument i.
    std::vector<std::pair<const Function*, std::vector<std::size_t>>> applicable;
    for (const Function* candidate : candidates) {
      if (auto mapping = mapArguments(*candidate, arguments)) applicable.emplace_back(candidate, std::move(*mapping));
    }
    // Points into `applicable`, which must not change from here on.
    const std::pair<const Function*, std::vector<std::size_t>>* chosen =
        applicable.empty() ? nullptr : mostSpecific(applicable, arguments.size());
    if (!chosen) {
      // With an argument already at fault the choice says nothing new.
      if (complete) {
        error(call.span,
              applicable.empty() ? "no function " + name + " accepts these arguments" : "ambiguous call of " + name);
      }
      return evaluation::unknown();
    }

    const Function& function = *chosen->first;
    Environment environment{&function, {}, {}, call.span};
    // Sized by parameter, not by argument. For `f(b = 1)` on `f(a = 2, b)` the mapping is [1]:
    // slot 1 takes the written 1, and slot 0 stays unwritten until the next loop gives it the
    // default 2.
    environment.values.resize(function.parameters.size());
    environment.written.resize(function.parameters.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::size_t parameter = chosen->second[i];
      environment.values[parameter] = arguments[i].value;
      environment.written[parameter] = arguments[i].syntax->value->span;
    }
    for (std::size_t i = 0; i < function.parameters.size(); ++i) {
      if (environment.written[i]) continue;
      // The default exists: mapArguments refuses a candidate that lacks an argument for a
      // parameter without one. The null environment keeps a default from reading other parameters.
      environment.values[i] = constant(*function.parameters[i].defaultValue, nullptr);
      // The default's own span is an offset into the library's text and would point at an
      // unrelated place in module.vesk.
      setSpan(environment.values[i], call.span);
    }
    return run(function, environment);
  }

  // The parameter of each argument, when the candidate accepts them all.
  static std::optional<std::vector<std::size_t>> mapArguments(const Function& function,
                                                              const std::vector<WrittenArgument>& arguments) {
    std::vector<std::size_t> mapping;
    std::vector<bool> given(function.parameters.size(), false);
    // Counts positional arguments only; named ones do not move it.
    std::size_t next = 0;
    for (const WrittenArgument& argument : arguments) {
      // Starts one past the last parameter, which stands for "no such parameter" if the name is
      // not found.
      std::size_t index = function.parameters.size();
      if (argument.syntax->name) {
        for (std::size_t i = 0; i < function.parameters.size(); ++i) {
          if (function.parameters[i].name == argument.syntax->name->text) index = i;
        }
      } else {
        index = next++;
      }
      // Refuses an unknown name, one positional argument too many, and a parameter given twice.
      // With two parameters, a third positional argument gets index 2 and fails the first test.
      if (index >= function.parameters.size() || given[index]) return std::nullopt;
      if (!evaluation::valueFits(argument.value, function.parameters[index].type)) return std::nullopt;
      given[index] = true;
      mapping.push_back(index);
    }
    for (std::size_t i = 0; i < function.parameters.size(); ++i) {
      if (!given[i] && !function.parameters[i].defaultValue) return std::nullopt;
    }
    return mapping;
  }

  // The candidate whose parameter types are all assignable to those of every
  // other; on a tie the one that needs no default value.
  static const std::pair<const Function*, std::vector<std::size_t>>* mostSpecific(
      const std::vector<std::pair<const Function*, std::vector<std::size_t>>>& applicable, std::size_t argumentCount) {
    // Compares only the parameters that received arguments. Argument i may land on different
    // parameters in the two candidates, so each side is looked up through its own mapping.
    auto atLeastAsSpecific = [&](const auto& a, const auto& b) {
      for (std::size_t i = 0; i < argumentCount; ++i) {
        if (!evaluation::typeAssignable(a.first->parameters[a.second[i]].type, b.first->parameters[b.second[i]].type)) {
          return false;
        }
      }
      return true;
    };
    std::vector<const std::pair<const Function*, std::vector<std::size_t>>*> best;
    for (const auto& candidate : applicable) {
      bool wins = true;
      for (const auto& other : applicable) {
        // Compared by address, as a candidate need not beat itself.
        if (&other != &candidate && !atLeastAsSpecific(candidate, other)) wins = false;
      }
      if (wins) best.push_back(&candidate);
    }
    // Several can win when their types are assignable both ways. For `f(a)` and `f(a, b = null)`,
    // with `a` of the same type, a call with one argument leaves both; the mapping of the second
    // has 1 entry for 2 parameters, so it is removed.
    if (best.size() > 1) {
      std::erase_if(
          best, [&](const auto* candidate) { return candidate->second.size() != candidate->first->parameters.size(); });
    }
    // Null if no candidate wins or a tie remains; evaluateCall reports both as ambiguous.
    return best.size() == 1 ? best[0] : nullptr;
  }

  // Goes into list elements too, so that a default list and its contents name the same place.
  static void setSpan(Value& value, Span span) {
    value.span = span;
    for (Value& element : value.elements) setSpan(element, span);
  }

  // --- the bootstrap functions' bodies -----------------------------------------

  // Applies the function's checks and answers the object it returns; unknown
  // (and reported) when a check fails.
  Value run(const Function& function, const Environment& environment) {
    const syntax::Declaration::Function& declaration = *function.declaration;
    // An expression body has no statements and so no checks; its value is the result.
    if (declaration.bodyKind == syntax::FunctionBodyKind::Expression) {
      return constant(*declaration.expressionBody, &environment);
    }
    // runBlock answers null both for a failed check and for a block that ends without a return.
    // This flag tells them apart: the first is the user's fault, the second the library's.
    bool failed = false;
    const Expression* result = runBlock(*declaration.block, environment, failed);
    if (failed) return evaluation::unknown();
    if (!result) evaluation::internal(function.name + " returns no value");
    return constant(*result, &environment);
  }

  // Runs the statements up to a `return`; answers its value expression. A
  // condition that reads an unknown value skips what it guards.
  const Expression* runBlock(const syntax::Block& block, const Environment& environment, bool& failed) {
    for (const auto& statement : block.statements) {
      if (statement->is<syntax::Statement::Return>()) {
        return statement->as<syntax::Statement::Return>().value.get();
      }
      if (!statement->is<syntax::Statement::Expression>()) evaluation::internal("unsupported statement");
      const Expression& expression = *statement->as<syntax::Statement::Expression>().expression;
      if (expression.is<Expression::If>()) {
        const auto& branch = expression.as<Expression::If>();
        const Value condition = constant(*branch.condition, &environment);
        // Neither branch runs, since which one applies cannot be told. The fault behind the
        // unknown value has been reported already.
        if (condition.kind == Value::Kind::Unknown) continue;
        if (condition.kind != Value::Kind::Boolean) evaluation::internal("a condition is not a Boolean");
        // Null when the condition is false and there is no else; the loop then goes on with the
        // next statement.
        const syntax::Block* taken = condition.boolean ? branch.thenBranch.get() : branch.elseBranch.get();
        if (taken) {
          // A return inside a branch ends the whole function, so its expression is handed up
          // through the nested blocks.
          if (const Expression* result = runBlock(*taken, environment, failed)) return result;
          if (failed) return nullptr;
        }
      } else if (isRequire(expression)) {
        const auto& arguments = expression.as<Expression::Call>().arguments->arguments;
        const Value condition = constant(*arguments[0].value, &environment);
        const Value message = constant(*arguments[1].value, &environment);
        if (condition.kind == Value::Kind::Unknown) continue;
        if (condition.kind != Value::Kind::Boolean || message.kind != Value::Kind::String) {
          evaluation::internal("require takes a condition and a message");
        }
        // The first failed check ends the body, so a call yields at most one such report. Its text
        // is the message written in the library.
        if (!condition.boolean) {
          error(offendingArgument(*arguments[0].value, environment), message.text);
          failed = true;
          return nullptr;
        }
      } else {
        evaluation::internal("unsupported statement");
      }
    }
    return nullptr;
  }

  // Exactly two arguments are demanded because runBlock reads arguments 0 and 1 without a further
  // test.
  static bool isRequire(const Expression& expression) {
    if (!expression.is<Expression::Call>()) return false;
    const auto& call = expression.as<Expression::Call>();
    return call.callee->is<Expression::Name>() && call.callee->as<Expression::Name>().name.text == "require" &&
           call.arguments && call.arguments->arguments.size() == 2 && !call.trailingLambda;
  }

  // Where a failed check is reported: the first argument written in
  // module.vesk among the parameters the condition reads, else the call.
  static Span offendingArgument(const Expression& condition, const Environment& environment) {
    std::optional<Span> found;
    // Walks the condition depth first and stops looking at the first hit, so the order of the
    // names in the condition decides which argument is blamed.
    std::function<void(const syntax::Node&)> visit = [&](const syntax::Node& node) {
      if (found) return;
      if (const auto* expression = dynamic_cast<const Expression*>(&node);
          expression && expression->is<Expression::Name>()) {
        const std::string& name = expression->as<Expression::Name>().name.text;
        const auto& parameters = environment.function->parameters;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
          // A parameter that took its default is passed over, as it has no place in module.vesk.
          // If a condition reads `version` and then `name` and only `name` was written, the report
          // lands on `name`.
          if (parameters[i].name == name && environment.written[i]) found = environment.written[i];
        }
      }
      node.visitChildren(visit);
    };
    visit(condition);
    return found.value_or(environment.call);
  }

  // A constant expression of the bootstrap library: parameters, literals,
  // lists, comparisons, Boolean operators and the construction of a declared
  // class. Without an environment only literals and lists are allowed (the
  // parameter defaults).
  Value constant(const Expression& expression, const Environment* environment) {
    switch (expression.kind()) {
      case Expression::Kind::Literal:
      case Expression::Kind::String: {
        // No new value kinds arise here: Other is a literal no parameter takes, and Unknown means
        // a string with a template part. Both are beyond what the library may use.
        Value value = evaluate(expression);
        if (value.kind == Value::Kind::Other || value.kind == Value::Kind::Unknown) {
          evaluation::internal("unsupported literal");
        }
        return value;
      }
      case Expression::Kind::List: {
        Value value;
        // The list gets no span here; for a default, setSpan supplies it afterwards.
        value.kind = Value::Kind::List;
        for (const auto& element : expression.as<Expression::List>().elements) {
          if (!element->is<syntax::CollectionElement::Expression>()) evaluation::internal("unsupported list element");
          value.elements.push_back(
              constant(*element->as<syntax::CollectionElement::Expression>().expression, environment));
        }
        return value;
      }
      case Expression::Kind::Parenthesized:
        return constant(*expression.as<Expression::Parenthesized>().inner, environment);
      case Expression::Kind::Name: {
        // Keeps parameter defaults independent of the call they are used in.
        if (!environment) evaluation::internal("a default reads a name");
        const std::string& name = expression.as<Expression::Name>().name.text;
        const auto& parameters = environment->function->parameters;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
          // The copy keeps its span. A written argument that is passed on to a field therefore
          // still knows its place in module.vesk, which toModule uses.
          if (parameters[i].name == name) return environment->values[i];
        }
        evaluation::internal("unknown name " + name);
      }
      case Expression::Kind::Unary: {
        const auto& unary = expression.as<Expression::Unary>();
        Value operand = constant(*unary.operand, environment);
        // Unknown passes through operators unchanged, up to the require or if that reads it, and
        // is skipped there.
        if (operand.kind == Value::Kind::Unknown) return operand;
        if (unary.op != syntax::UnaryOperator::Not || operand.kind != Value::Kind::Boolean) {
          evaluation::internal("unsupported unary operator");
        }
        operand.boolean = !operand.boolean;
        return operand;
      }
      case Expression::Kind::Binary: return binary(expression.as<Expression::Binary>(), environment);
      case Expression::Kind::Call: return construct(expression.as<Expression::Call>(), environment);
      default: evaluation::internal("unsupported expression");
    }
  }

  Value binary(const Expression::Binary& binary, const Environment* environment) {
    using Op = syntax::BinaryOperator;
    const Value left = constant(*binary.left, environment);
    Value result;
    result.kind = Value::Kind::Boolean;
    if (binary.op == Op::And || binary.op == Op::Or) {
      if (left.kind == Value::Kind::Unknown) return left;
      if (left.kind != Value::Kind::Boolean) evaluation::internal("a Boolean operator on a non-Boolean");
      // True for `false && x` and `true || x`, where the left side settles the result. The right
      // side must not be evaluated then: in `version == null || version >= 1` a null version would
      // reach the Integer comparison and throw.
      if (left.boolean == (binary.op == Op::Or)) return left;  // short circuit
      const Value right = constant(*binary.right, environment);
      if (right.kind != Value::Kind::Boolean && right.kind != Value::Kind::Unknown) {
        evaluation::internal("a Boolean operator on a non-Boolean");
      }
      // The left side did not settle it, so the right side is the answer, Unknown included.
      return right;
    }
    const Value right = constant(*binary.right, environment);
    // Comparisons have no short circuit; one unknown side makes the whole result unknown.
    if (left.kind == Value::Kind::Unknown) return left;
    if (right.kind == Value::Kind::Unknown) return right;
    switch (binary.op) {
      case Op::Equal: result.boolean = evaluation::sameValue(left, right); return result;
      case Op::NotEqual: result.boolean = !evaluation::sameValue(left, right); return result;
      case Op::Less:
      case Op::LessEqual:
      case Op::Greater:
      case Op::GreaterEqual: break;
      default: evaluation::internal("unsupported operator");
    }
    if (left.kind != Value::Kind::Integer || right.kind != Value::Kind::Integer) {
      evaluation::internal("a comparison of non-Integers");
    }
    // The switch above let just four operators through, so the default here is GreaterEqual.
    switch (binary.op) {
      case Op::Less: result.boolean = left.integer < right.integer; break;
      case Op::LessEqual: result.boolean = left.integer <= right.integer; break;
      case Op::Greater: result.boolean = left.integer > right.integer; break;
      default: result.boolean = left.integer >= right.integer; break;
    }
    return result;
  }

  // `DeclaredX(arguments)`: an object of a declared class, its fields in order.
  Value construct(const Expression::Call& call, const Environment* environment) {
    if (!call.callee->is<Expression::Name>() || !call.arguments || call.trailingLambda) {
      evaluation::internal("unsupported call");
    }
    const std::string& name = call.callee->as<Expression::Name>().name.text;
    const Class* type = library_.findClass(name);
    if (!type) evaluation::internal("unsupported call of " + name);
    // Together with the rule of positional arguments, this gives every object one value per field
    // in declared order, which field relies on when it indexes.
    if (call.arguments->arguments.size() != type->fields.size()) evaluation::internal(name + " takes every field");
    Value object;
    object.kind = Value::Kind::Object;
    object.typeName = type->interfaceName;
    object.className = type->name;
    // The object is placed at the call in module.vesk, not at the constructor call in the library.
    // Reports about a dependency get their position from this.
    object.span = environment ? environment->call : call.span;
    for (const syntax::Argument& argument : call.arguments->arguments) {
      if (argument.name) evaluation::internal(name + " takes positional arguments");
      object.fields.push_back(constant(*argument.value, environment));
    }
    return object;
  }

  // --- the returned objects as declaration records -------------------------------

  const Value& field(const Value& object, std::string_view expectedType, std::string_view fieldName) const {
    // Checks the interface name, while the lookup below goes by class name: several classes may
    // implement one interface with their fields in a different order. The returned reference lives
    // as long as `object`.
    if (object.kind != Value::Kind::Object || object.typeName != expectedType) {
      evaluation::internal("expected a " + std::string(expectedType));
    }
    // Not null: construct takes className from a class that it found in the same library.
    const Class* type = library_.findClass(object.className);
    for (std::size_t i = 0; i < type->fields.size(); ++i) {
      if (type->fields[i] == fieldName) return object.fields[i];
    }
    evaluation::internal(object.className + " has no field " + std::string(fieldName));
  }

  // This converter and those below throw on a value of the wrong kind, since that means the
  // library's classes and this code no longer agree.
  static std::string text(const Value& value) {
    if (value.kind != Value::Kind::String) evaluation::internal("expected a String");
    return value.text;
  }
  // Only Null becomes an empty optional; an empty string stays a present value.
  static std::optional<std::string> optionalText(const Value& value) {
    if (value.kind == Value::Kind::Null) return std::nullopt;
    return text(value);
  }
  static std::optional<std::int32_t> optionalInteger(const Value& value) {
    if (value.kind == Value::Kind::Null) return std::nullopt;
    if (value.kind != Value::Kind::Integer) evaluation::internal("expected an Integer");
    return static_cast<std::int32_t>(value.integer);
  }
  static std::vector<std::string> texts(const Value& value) {
    if (value.kind != Value::Kind::List) evaluation::internal("expected a List");
    std::vector<std::string> out;
    for (const Value& element : value.elements) out.push_back(text(element));
    return out;
  }
  // The element type is whatever `convert` returns, so converting with toJarType gives a vector of
  // JarType. Order and duplicates are kept, and an empty list gives an empty vector.
  template <class Convert>
  static auto list(const Value& value, Convert convert) {
    if (value.kind != Value::Kind::List) evaluation::internal("expected a List");
    std::vector<decltype(convert(value))> out;
    for (const Value& element : value.elements) out.push_back(convert(element));
    return out;
  }

  ModuleRequirement toRequirement(const Value& object) const {
    const Value& exported = field(object, "ModuleRequirement", "exportedValue");
    if (exported.kind != Value::Kind::Boolean) evaluation::internal("expected a Boolean");
    // Filled by position, so the order must follow the members of ModuleRequirement.
    return ModuleRequirement{text(field(object, "ModuleRequirement", "repositoryValue")),
                             text(field(object, "ModuleRequirement", "nameValue")),
                             optionalInteger(field(object, "ModuleRequirement", "versionValue")), exported.boolean,
                             object.span};
  }

  std::optional<ContentDigest> toDigest(const Value& value) const {
    if (value.kind == Value::Kind::Null) return std::nullopt;
    return ContentDigest{text(field(value, "ContentDigest", "digestValue"))};
  }

  JarTarget toTarget(const Value& object) const {
    // Five strings stand side by side here in the member order of JarTarget. Swapping two would
    // still compile and put a value in the wrong member.
    return JarTarget{
        text(field(object, "JarTarget", "sourceValue")),  text(field(object, "JarTarget", "pathValue")),
        text(field(object, "JarTarget", "groupValue")),   text(field(object, "JarTarget", "artifactValue")),
        text(field(object, "JarTarget", "versionValue")), toDigest(field(object, "JarTarget", "digestValue"))};
  }

  JarOverload toOverload(const Value& object) const {
    return JarOverload{text(field(object, "JarOverload", "nameValue")),
                       texts(field(object, "JarOverload", "parameterTypesValue"))};
  }

  JarType toJarType(const Value& object) const {
    // Also in member order; the two lists of plain names, members and borrowed, have the same type
    // and are easily exchanged.
    return JarType{optionalText(field(object, "JarType", "aliasValue")), text(field(object, "JarType", "nameValue")),
                   texts(field(object, "JarType", "membersValue")),
                   list(field(object, "JarType", "overloadsValue"), [&](const Value& v) { return toOverload(v); }),
                   texts(field(object, "JarType", "borrowedValue"))};
  }

  std::optional<JarBinding> toBinding(const Value& value) const {
    // Null stands for a module without a host library binding.
    if (value.kind == Value::Kind::Null) return std::nullopt;
    return JarBinding{toTarget(field(value, "JarBinding", "targetValue")),
                      list(field(value, "JarBinding", "apiValue"), [&](const Value& v) { return toJarType(v); })};
  }

  // The lists that ModuleDeclaration starts with are overwritten here, so the defaults that count
  // are those of the bootstrap library's parameters.
  ModuleDeclaration toModule(const Value& object) const {
    ModuleDeclaration module;
    module.sources = texts(field(object, "Module", "sourcesValue"));
    module.tests = texts(field(object, "Module", "testsValue"));
    module.name = optionalText(field(object, "Module", "nameValue"));
    module.version = optionalInteger(field(object, "Module", "versionValue"));
    module.exports = texts(field(object, "Module", "exportsValue"));
    module.dependencies =
        list(field(object, "Module", "dependenciesValue"), [&](const Value& v) { return toRequirement(v); });
    module.binding = toBinding(field(object, "Module", "bindingValue"));
    module.span = object.span;
    // The span of the written argument, or of the whole call when the default was used, because
    // evaluateCall re-marks defaults.
    module.nameSpan = field(object, "Module", "nameValue").span;
    module.sourcesSpan = field(object, "Module", "sourcesValue").span;
    return module;
  }

  const BootstrapLibrary& library_;
  const SourceTextPtr& source_;
  DiagnosticSink& sink_;
  // Once set it stays set, so one report anywhere makes evaluateFile answer nothing.
  bool reported_ = false;
};

}  // namespace

std::optional<ModuleDeclaration> evaluateModuleDeclaration(const syntax::File& file, const SourceTextPtr& source,
                                                           const BootstrapLibrary& library, DiagnosticSink& sink) {
  Evaluator evaluator(library, source, sink);
  // The sink may already hold errors from elsewhere, so the count is compared with its earlier
  // value instead of asking whether there are errors at all.
  const std::size_t before = sink.errorCount();
  std::optional<ModuleDeclaration> result = evaluator.evaluateFile(file);
  if (sink.errorCount() != before) return std::nullopt;
  return result;
}

std::optional<ModuleDeclaration> evaluateModuleDeclaration(const SourceTextPtr& source, const BootstrapLibrary& library,
                                                           DiagnosticSink& sink) {
  const std::size_t before = sink.errorCount();
  std::unique_ptr<syntax::File> file = parseFile(source, FileKind::ModuleDeclaration, sink);
  // Noted before evaluation, which can add errors of its own.
  const bool parsed = sink.errorCount() == before;
  // Runs even after a syntax error, so that the faults evaluation can still find are reported in
  // the same pass. The result is then dropped.
  std::optional<ModuleDeclaration> result = evaluateModuleDeclaration(*file, source, library, sink);
  if (!parsed) return std::nullopt;
  return result;
}

}  // namespace vesk::compiler::modules
