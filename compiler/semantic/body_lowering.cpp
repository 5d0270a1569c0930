// The core of the body lowering: the local table, node indexes and spans,
// type checks, type parameters and the finished callable with its origin.

#include "compiler/semantic/body_lowering.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/semantic/local_renumbering.hpp"
#include "compiler/semantic/lowering.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/callable.hpp"
#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/numbering.hpp"

namespace vesk::compiler::semantic {

// --- the local table -------------------------------------------------------------------

void LocalScopes::push(std::vector<LocalVariable> locals) {
  // The new scope's name list has to exist first, since `add` files each local under
  // `names_.back()`.
  names_.emplace_back();
  for (auto& local : locals) add(std::move(local));
}

void LocalScopes::pop() {
  // Walks the scope's names backwards and drops the last entry of each. Entries of one name lie
  // outermost first, so the last one belongs to the scope being closed; a name added twice here is
  // listed twice and loses both entries.
  for (auto name = names_.back().rbegin(); name != names_.back().rend(); ++name) {
    auto found = byName_.find(*name);
    found->second.pop_back();
    // A name without locals leaves the index entirely, because the lookups call `back()` on
    // whatever they find and rely on it being non-empty.
    if (found->second.empty()) byName_.erase(found);
  }
  names_.pop_back();
}

void LocalScopes::add(LocalVariable local) {
  names_.back().push_back(local.name);
  auto& entries = byName_[local.name];
  // `local.name` is read for both tables before this move empties it. The local sits behind a
  // `unique_ptr`, so pointers handed out by `find` stay valid when the vector of entries grows.
  entries.push_back(Entry{names_.size() - 1, std::make_unique<LocalVariable>(std::move(local))});
}

// Needs at least one open scope. Listing the name in the first scope lets the capture outlive the
// inner block where it was first used; inserting the entry at the front with scope 0 keeps the
// outermost-first order that `pop` and `find` depend on.
const LocalVariable* LocalScopes::addOutermost(LocalVariable local) {
  names_.front().push_back(local.name);
  auto& entries = byName_[local.name];
  entries.insert(entries.begin(), Entry{0, std::make_unique<LocalVariable>(std::move(local))});
  return entries.front().local.get();
}

const LocalVariable* LocalScopes::find(const std::string& name) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second.back().local.get();
}

const LocalVariable* LocalScopes::findInInnermost(const std::string& name) const {
  auto found = byName_.find(name);
  // Scopes are counted from 0, so with three open scopes an entry of the innermost has scope 2,
  // and 2 + 1 equals the size. Checking the last entry is enough, as no earlier one can lie
  // deeper.
  if (found == byName_.end() || found->second.back().scope + 1 != names_.size()) return nullptr;
  return found->second.back().local.get();
}

void BodyLowering::declare(const syntax::Identifier& name, std::int32_t index, const CoreTypePtr& type,
                           bool mutableLocal) {
  // Only a clash within the same block is reported; hiding a local of an outer block is allowed.
  // The local is added even after a report, so later uses of the name still resolve.
  if (scopes_.findInInnermost(name.text)) error(name.span, name.text + " is already declared in this block");
  scopes_.add(LocalVariable{name.text, index, type, mutableLocal, false});
}

const LocalVariable* BodyLowering::findLocal(const std::string& name) {
  if (const LocalVariable* local = scopes_.find(name)) return local;
  if (!parent_ || scopes_.empty()) return nullptr;
  // The recursion makes each lambda on the way capture the name too. If `x` belongs to a function
  // and is used two lambdas deep, the outer lambda captures it first and the inner one then
  // captures that copy.
  const LocalVariable* outer = parent_->findLocal(name);
  if (!outer) return nullptr;
  LocalVariable copy = *outer;
  std::int32_t index = addLocal(name == "this" ? "$this" : name, copy.type, ir::CoreLocal::Kind::CAPTURE);
  captures_.push_back(Capture{copy, index});
  // Registered under the source name, `this` included, so the next lookup stops at the first line
  // of this method and no second capture is made. The copy is immutable here even if the outer
  // local is mutable.
  return scopes_.addOutermost(LocalVariable{name, index, copy.type, false, true});
}

// --- nodes -----------------------------------------------------------------------------

std::int32_t BodyLowering::syntheticNode(Span span) {
  std::int32_t index = nextNode_++;
  core::source::SourceSpan base = sourceSpan(span);
  // The expansion number, counted from 1, tells apart added nodes that stand for the same piece of
  // source.
  nodeSpans_.emplace(index,
                     core::source::SourceSpan(base.source(), base.startOffset(), base.endOffset(), ++expansions_));
  return index;
}

// --- types -----------------------------------------------------------------------------

bool BodyLowering::expect(const CoreTypePtr& expected, const Value& value, Span span) {
  // A missing type means unknown, so the value passes and no follow-on mismatch is reported.
  if (!expected || !value.type) return true;
  // `assignable` refuses Void as well, so this test must come first for the clearer message to be
  // given.
  if (isVoid(value.type) && !isVoid(expected)) {
    error(span, "a Void result is no value");
    return false;
  }
  if (assignable(expected, value.type)) return true;
  error(span, "type mismatch: expected " + typeName(expected) + ", found " + typeName(value.type));
  return false;
}

CoreTypePtr BodyLowering::unify(const CoreTypePtr& a, const CoreTypePtr& b, Span span) {
  if (!a || !b) return nullptr;
  if (isNullType(a) && isNullType(b)) return a;
  // A null branch makes the other type nullable: null and Integer give a nullable Integer. Two
  // null branches were settled above and keep the null type.
  if (isNullType(a)) return b->asNullable();
  if (isNullType(b)) return a->asNullable();
  // When each type is assignable to the other, the first branch's type wins.
  if (assignable(a, b)) return a;
  if (assignable(b, a)) return b;
  error(span, "the branches have types " + typeName(a) + " and " + typeName(b) + ", which have no common type");
  return nullptr;
}

CoreTypePtr BodyLowering::boundView(const CoreTypePtr& type) const {
  const auto* parameter = type ? type->as<ir::CoreType::Parameter>() : nullptr;
  if (!parameter) return type;
  // Searches from the latest entry of the type scope backwards. The bound is taken one step only:
  // a bound that is itself a type parameter is returned as it stands, and a parameter without a
  // bound, or not in scope, stands for itself.
  for (auto scoped = program_.typeScope.rbegin(); scoped != program_.typeScope.rend(); ++scoped) {
    if ((*scoped)->index == parameter->index()) return (*scoped)->bound ? (*scoped)->bound : type;
  }
  return type;
}

std::optional<std::vector<CoreTypePtr>> BodyLowering::writtenTypeArguments(
    const std::vector<syntax::TypePtr>& written) {
  std::vector<CoreTypePtr> result;
  for (const auto& argument : written) {
    CoreTypePtr resolved = argument ? resolveType(program_, unit_, *argument) : nullptr;
    // Covers both an argument the parser left out and one that did not resolve. The first failure
    // ends the list; an empty `written` gives an empty vector, which is distinct from `nullopt`.
    if (!resolved) return std::nullopt;
    if (isVoid(resolved)) {
      error(argument->span, "Void is no type argument");
      return std::nullopt;
    }
    result.push_back(resolved);
  }
  return result;
}

// --- type parameters -------------------------------------------------------------------

void BodyLowering::declareTypeParameters(const std::vector<ir::CoreTypeParameter>& inScope, std::size_t ownFrom) {
  scopeTypeParameters_ = inScope;
  // `ownFrom` must not exceed the size of `inScope`. With two receiver parameters and one of the
  // callable's own, `ownFrom` is 2 and only the third is kept here, while all three get a reified
  // local below.
  ownTypeParameters_.assign(inScope.begin() + static_cast<std::ptrdiff_t>(ownFrom), inScope.end());
  reifiedLocals_.clear();
  for (const auto& parameter : inScope) {
    // `runtimeType` uses a parameter's index as a position in `reifiedLocals_`, so `inScope` has
    // to come in index order starting at 0.
    reifiedLocals_.push_back(addLocal("$type" + std::to_string(parameter.index()), ir::WellKnownTypes::dynamicType(),
                                      ir::CoreLocal::Kind::REIFIED_TYPE));
  }
}

ir::CoreRuntimeType BodyLowering::runtimeType(const CoreTypePtr& type) const {
  std::set<std::int32_t> indexes;
  collectParameters(type, indexes);
  std::vector<ir::CoreTypeCapture> captures;
  for (std::int32_t k : indexes) {
    // The set yields each index once, in ascending order, however often the type mentions it. An
    // index without a reified local here gets no capture.
    if (k >= 0 && static_cast<std::size_t>(k) < reifiedLocals_.size()) captures.emplace_back(k, reifiedLocals_[k]);
  }
  return ir::CoreRuntimeType(type, std::move(captures));
}

void BodyLowering::collectParameters(const CoreTypePtr& type, std::set<std::int32_t>& out) {
  // Lets callers pass absent component types without testing them.
  if (!type) return;
  switch (type->kind()) {
    case ir::CoreType::Kind::DECLARED:
      for (const auto& argument : type->as<ir::CoreType::Declared>()->arguments()) collectParameters(argument, out);
      return;
    case ir::CoreType::Kind::FUNCTION: {
      const auto& function = *type->as<ir::CoreType::Function>();
      collectParameters(function.returnType(), out);
      for (const auto& parameter : function.parameterTypes()) collectParameters(parameter, out);
      return;
    }
    case ir::CoreType::Kind::PARAMETER: out.insert(type->as<ir::CoreType::Parameter>()->index()); return;
    case ir::CoreType::Kind::REFERENCE: collectParameters(type->as<ir::CoreType::Reference>()->target(), out); return;
    case ir::CoreType::Kind::SPECIAL: return;
  }
}

std::vector<ir::CoreRuntimeType> BodyLowering::reifiedArgumentsHere() const {
  std::vector<ir::CoreRuntimeType> result;
  for (const auto& parameter : scopeTypeParameters_) {
    // Entry k reads the reified local of parameter k, in the order in which `mirrorTypeParameters`
    // declares them in the lambda.
    result.push_back(
        runtimeType(std::make_shared<const ir::CoreType::Parameter>(parameter.index(), ir::CoreNullability::NON_NULL)));
  }
  return result;
}

std::vector<ir::CoreRuntimeType> BodyLowering::runtimeTypes(const std::vector<CoreTypePtr>& types) const {
  std::vector<ir::CoreRuntimeType> result;
  for (const auto& type : types) result.push_back(runtimeType(type));
  return result;
}

// --- definitions -----------------------------------------------------------------------

std::vector<ir::CoreRuntimeType> BodyLowering::ownTypeArguments(const TypeInfo& type) const {
  return runtimeTypes(argumentsOf(type.selfType));
}

ir::CoreDefinitionPtr BodyLowering::finish(std::vector<ir::CoreCallableParameter> parameters, CoreTypePtr returnType,
                                           ir::CoreBlockPtr body, std::optional<CoreTypePtr> receiverType) {
  if (const ir::CoreNode* deep = ir::findNodeTooDeep(*body)) {
    // Past the depth the loader takes: reported where the bound is crossed,
    // and the definition is left out.
    auto place = nodeSpans_.find(deep->nodeIndex());
    error(place == nodeSpans_.end() ? Span{} : Span{place->second.startOffset(), place->second.endOffset()},
          loweredTooDeep());
    return nullptr;
  }
  // Must precede the reads of `captures_`, `reifiedLocals_` and `locals_` below, as it may
  // renumber all three along with the body.
  placeCapturesFirst(parameters, body);
  // A mismatch would attach the spans in `nodeSpans_` to the wrong nodes. It is an internal
  // inconsistency and not a mistake in the source, hence an exception instead of a report.
  if (auto fault = ir::findNumberingFault(*body)) {
    throw core::IllegalStateFailure("node " + std::to_string(fault->actual) + " should be numbered " +
                                    std::to_string(fault->expected));
  }
  std::vector<CoreTypePtr> captureTypes;
  std::vector<std::int32_t> captureLocals;
  for (const Capture& capture : captures_) {
    // The captures now lead the table, so capture k has local k.
    captureTypes.push_back(locals_[capture.inner].type());
    captureLocals.push_back(capture.inner);
  }
  auto callable = std::make_shared<const ir::CoreDefinition::Callable>(
      std::move(receiverType), ownTypeParameters_, std::move(captureTypes), std::move(captureLocals),
      std::move(parameters), reifiedLocals_, std::vector<ir::CoreInterceptor>{}, std::move(returnType), locals_,
      std::move(body));
  return ir::numberDefinition(callable);
}

void BodyLowering::placeCapturesFirst(std::vector<ir::CoreCallableParameter>& parameters, ir::CoreBlockPtr& body) {
  // The table in its new order: the captures, then every other local as it was.
  std::vector<std::int32_t> order;
  order.reserve(locals_.size());
  // Captures go in the order they were found. For locals 0, 1, 2, 3 with 1 and 3 captured, `order`
  // becomes 1, 3, 0, 2 and `newIndex` becomes 2, 0, 3, 1.
  for (const Capture& capture : captures_) order.push_back(capture.inner);
  for (const ir::CoreLocal& local : locals_) {
    if (local.kind() != ir::CoreLocal::Kind::CAPTURE) order.push_back(local.index());
  }
  bool inPlace = true;
  for (std::size_t k = 0; k < order.size(); ++k) inPlace = inPlace && order[k] == static_cast<std::int32_t>(k);
  // Also the way out for a callable without captures, whose body is left untouched.
  if (inPlace) return;
  std::vector<std::int32_t> newIndex(order.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    newIndex[static_cast<std::size_t>(order[k])] = static_cast<std::int32_t>(k);
  auto renamed = [&](std::int32_t local) { return newIndex[static_cast<std::size_t>(local)]; };

  std::vector<ir::CoreLocal> locals;
  locals.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const ir::CoreLocal& old = locals_[static_cast<std::size_t>(order[k])];
    // A local carries its own index, so each is rebuilt with its new position.
    locals.emplace_back(static_cast<std::int32_t>(k), old.type(), old.kind());
  }
  locals_ = std::move(locals);
  // Built as a separate map, since renaming keys in place could run into an old key not yet moved.
  std::map<std::int32_t, std::string> names;
  for (const auto& [local, name] : localNames_) names.emplace(renamed(local), name);
  localNames_ = std::move(names);
  // Only `inner` changes; `outer` refers to the enclosing callable's table.
  for (Capture& capture : captures_) capture.inner = renamed(capture.inner);
  for (std::int32_t& local : reifiedLocals_) local = renamed(local);
  for (auto& parameter : parameters) {
    parameter = ir::CoreCallableParameter(parameter.name(), parameter.type(), renamed(parameter.localIndex()),
                                          parameter.interceptors());
  }
  // The locals held in `scopes_` keep their old indexes, so this step belongs after the last name
  // lookup of the body.
  body = renumberLocals(body, newIndex);
}

ir::CoreDefinitionOrigin BodyLowering::origin(const std::string& definitionName, Span rootSpan,
                                              const std::string& identity) {
  // Works on a copy, leaving `nodeSpans_` as the lowering filled it. Call this after `finish`,
  // which may renumber the `localNames_` passed on below.
  auto spans = nodeSpans_;
  // Lowering hands out node indexes from 1, which leaves 0 for the root.
  spans.insert_or_assign(0, sourceSpan(rootSpan));
  return ir::CoreDefinitionOrigin(definitionName, sourceSpan(rootSpan), std::move(spans), identity, localNames_);
}

}  // namespace vesk::compiler::semantic
