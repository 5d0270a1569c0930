/*
 * Turns a prepared artifact into lookup tables and answers queries on them by definition id. build
 * walks the program's groups once, takes definitions in the form the identity tables give them,
 * and sorts them into callables on one side and structures with their records on the other. The
 * two sides use different keys: callables stay under the id they have in the program, structures
 * and policies go under the runtime identity. The lookups therefore have to convert an incoming id
 * in the same way as build did for the table they read, through the identity object that the
 * tables share.
 */
#include "runtime/interpreter/program/runtime_program.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/interpreter/nodes/node.hpp"

namespace vesk::interpreter {

using core::ids::DefinitionId;
using core::ir::CoreDefinition;

RuntimeProgram::Parameter::Parameter(std::string name, core::ir::CoreTypePtr type)
    : name_(std::move(name)), type_(std::move(type)) {
  // The check reads the member, since the argument has been moved from by now and would look null
  // even for a valid type.
  if (!type_) throw core::NullPointerFailure("type");
}

bool RuntimeProgram::Parameter::operator==(const Parameter& other) const {
  // Types go through core::sameValue because == on two shared pointers would compare addresses,
  // not the types behind them.
  return name_ == other.name_ && core::sameValue(type_, other.type_);
}

std::size_t RuntimeProgram::Parameter::hash() const noexcept { return core::hashAll(name_, type_); }

std::string RuntimeProgram::Parameter::toString() const {
  return core::RecordText("Parameter").field("name", name_).field("type", type_).str();
}

RuntimeProgram::Callable::Callable(std::optional<core::ir::CoreTypePtr> receiverType, std::vector<Parameter> parameters,
                                   core::ir::CoreTypePtr returnType, std::int32_t captureCount,
                                   std::int32_t typeParameterCount, std::int32_t receiverTypeParameterCount)
    : receiverType_(std::move(receiverType)),
      parameters_(std::move(parameters)),
      returnType_(std::move(returnType)),
      captureCount_(captureCount),
      typeParameterCount_(typeParameterCount),
      receiverTypeParameterCount_(receiverTypeParameterCount) {
  // No receiver at all is valid; an optional that is engaged but holds a null pointer is not. So
  // std::nullopt passes, and when both types are bad the receiver is the one reported.
  if (receiverType_ && !*receiverType_) throw core::NullPointerFailure("receiverType");
  if (!returnType_) throw core::NullPointerFailure("returnType");
}

std::vector<core::ir::CoreTypePtr> RuntimeProgram::Callable::parameterTypes() const {
  std::vector<core::ir::CoreTypePtr> out;
  out.reserve(parameters_.size());
  for (const auto& parameter : parameters_) out.push_back(parameter.type());
  return out;
}

bool RuntimeProgram::Callable::operator==(const Callable& other) const {
  // These six fields are also the ones hash() combines. A field added to one has to be added to
  // the other, or equal shapes could hash differently.
  return core::sameValue(receiverType_, other.receiverType_) && parameters_ == other.parameters_ &&
         core::sameValue(returnType_, other.returnType_) && captureCount_ == other.captureCount_ &&
         typeParameterCount_ == other.typeParameterCount_ &&
         receiverTypeParameterCount_ == other.receiverTypeParameterCount_;
}

std::size_t RuntimeProgram::Callable::hash() const noexcept {
  return core::hashAll(receiverType_, parameters_, returnType_, captureCount_, typeParameterCount_,
                       receiverTypeParameterCount_);
}

std::string RuntimeProgram::Callable::toString() const {
  return core::RecordText("Callable")
      .field("receiverType", receiverType_)
      .field("parameters", parameters_)
      .field("returnType", returnType_)
      .field("captureCount", captureCount_)
      .field("typeParameterCount", typeParameterCount_)
      .field("receiverTypeParameterCount", receiverTypeParameterCount_)
      .str();
}

// ---------------------------------------------------------------------------

std::shared_ptr<const RuntimeProgram> RuntimeProgram::build(
    std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity, const Policies& policies) {
  if (!identity) throw core::NullPointerFailure("identity");
  // This reference reaches into the artifact, so identity has to stay in place until the walk is
  // over; it is moved away in the last statement.
  const core::ir::CoreProgram& program = *identity->artifact().program();
  Structures structures;
  std::vector<core::ir::CoreDefinitionRecord> records;
  Callables callables;
  for (const auto& group : program.groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      const auto& definition = group->definitions()[member];
      // The id still names the member by its group and position, while the definition read from
      // here on is the one the identity tables return for it.
      core::ir::CoreDefinitionPtr absolute = identity->definition(id, definition);
      if (const auto* callable = absolute->as<CoreDefinition::Callable>()) {
        std::vector<Parameter> parameters;
        for (const auto& parameter : callable->parameters())
          parameters.emplace_back(parameter.name(), parameter.type());
        // Stays 0 for a callable without a receiver, where there is no type to count parameters
        // in.
        const std::int32_t receiverCount =
            callable->receiverType() ? CoreDefinition::receiverParameterCount(*callable->receiverType()) : 0;
        // The key is the unconverted id, which is why callable() goes no further than the source
        // member when it searches.
        callables.emplace(id, std::make_shared<const Callable>(
                                  callable->receiverType(), std::move(parameters), callable->returnType(),
                                  static_cast<std::int32_t>(callable->captureTypes().size()),
                                  static_cast<std::int32_t>(callable->typeParameters().size()), receiverCount));
        continue;
      }
      // Types are known by their runtime identity; the other kinds keep their own id.
      const DefinitionId key = identity->id(id);
      // emplace keeps the first entry if a key comes twice, whereas records takes an entry per
      // definition and keeps the order of groups and members.
      structures.emplace(key, absolute);
      records.emplace_back(key, absolute);
    }
  }
  Policies byIdentity;
  // Converting the keys here lets annotationPolicy find a policy with the single conversion it
  // applies to its argument.
  for (const auto& [type, policy] : policies) byIdentity.emplace(identity->id(type), policy);
  return std::make_shared<const RuntimeProgram>(std::move(structures), std::move(records), std::move(callables),
                                                std::move(byIdentity), std::move(identity));
}

RuntimeProgram::RuntimeProgram(Structures structures, std::vector<core::ir::CoreDefinitionRecord> records,
                               Callables callables, Policies policies,
                               std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity)
    : structures_(std::move(structures)),
      records_(std::move(records)),
      callables_(std::move(callables)),
      policies_(std::move(policies)),
      identity_(std::move(identity)) {
  // The constructor is public, so it can be reached without build, and the lookups dereference the
  // pointer without a further test.
  if (!identity_) throw core::NullPointerFailure("identity");
}

std::optional<core::ir::CoreDefinitionPtr> RuntimeProgram::structure(const DefinitionId& id) const {
  // The id is first brought back to its source member and then converted as build converted its
  // keys, so both forms of an id end at the same entry.
  const DefinitionId key = identity_->id(identity_->sourceMember(id));
  auto found = structures_.find(key);
  if (found == structures_.end()) return std::nullopt;
  return found->second;
}

std::optional<RuntimeProgram::Callable> RuntimeProgram::callable(const DefinitionId& id) const {
  auto found = callables_.find(identity_->sourceMember(id));
  if (found == callables_.end()) return std::nullopt;
  // Hands out a copy of the shape, so the result stays usable after the tables are gone.
  return *found->second;
}

DefinitionId RuntimeProgram::resolve(const DefinitionId& owner,
                                     const core::ids::DefinitionReferencePtr& reference) const {
  if (!reference) internalError("definition reference is absent");
  if (const auto* external = dynamic_cast<const core::ids::DefinitionReference::External*>(reference.get())) {
    // An external reference already names its definition in full, so the owner plays no part, and
    // nothing here tests that the program contains it.
    return identity_->id(external->definition());
  }
  // The reference is relative to the owner's group, so the owner is taken back to its source id
  // first. The predicate accepts a member found in either table; callables_ is asked with the id
  // as it is, because its keys are source ids.
  const DefinitionId resolved = core::ids::DefinitionReference::resolve(
      reference, identity_->source(owner),
      [this](const DefinitionId& id) { return structure(id).has_value() || callables_.contains(id); });
  return identity_->id(resolved);
}

const core::ir::CoreAnnotationPolicy& RuntimeProgram::annotationPolicy(const DefinitionId& type) const {
  auto found = policies_.find(identity_->id(type));
  if (found == policies_.end()) {
    throw core::InvalidArgumentFailure("annotation policy requires an annotation aggregate");
  }
  // The reference points into the policy table and lives as long as this object.
  return found->second;
}

}  // namespace vesk::interpreter
