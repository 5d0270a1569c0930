/*
 * Turns a program whose definitions name each other by symbol into an artifact in which they name
 * each other by content-derived ids. Symbols are sorted and indexed, links become a graph, and the
 * graph's strongly connected components become hashed groups, dependencies first, since a group's
 * bytes contain the ids of the groups it refers to. Occurrences, run-time type identities and the
 * side tables follow, each looking up ids made by the steps before. Sorting at each stage keeps
 * the result independent of the order in which definitions arrive.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/canonical_order.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/identity/rewriter.hpp"
#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ir/program.hpp"

namespace vesk::compiler::assembly {

namespace {

namespace ids = core::ids;
namespace ir = core::ir;
namespace encoding = core::encoding;
using core::IllegalStateFailure;
using core::InvalidArgumentFailure;
using core::NullPointerFailure;
using ids::CoreDefinitionLink;
using ids::CoreDefinitionLinkPtr;
using ids::DefinitionGroupId;
using ids::DefinitionId;
using ids::DefinitionOccurrenceId;
using ids::DefinitionReference;

constexpr std::string_view kSymbolDomain{"veskc:authored-symbol:v1\0", 25};

// Marks a graph node not yet visited and a definition not yet placed in a component. No real index
// reaches this value, the largest a size_t holds.
constexpr std::size_t kUnassigned = static_cast<std::size_t>(-1);

// The definition kind each role goes with.
ir::CoreDefinition::Kind kindOfRole(ir::CoreDefinitionRole role) {
  using R = ir::CoreDefinitionRole;
  using K = ir::CoreDefinition::Kind;
  switch (role) {
    case R::AGGREGATE: return K::AGGREGATE;
    case R::ENUM: return K::ENUM;
    case R::INTERFACE: return K::INTERFACE;
    case R::METHOD_SIGNATURE: return K::METHOD_SIGNATURE;
    case R::BUILTIN_CONFORMANCE: return K::BUILTIN_CONFORMANCE;
    case R::CONSTRUCTOR:
    case R::FUNCTION:
    case R::EXTENSION:
    case R::METHOD:
    case R::LAMBDA:
    case R::DEFAULT_VALUE: return K::CALLABLE;
  }
  // Reached only when the value is none of the listed enumerators.
  throw core::NoMatchingCaseFailure("unknown CoreDefinitionRole");
}

// Tarjan's algorithm with an explicit stack, so that deep chains of calls do
// not exhaust the machine stack. Components come out dependencies first: a
// component is finished only after every component it reaches.
std::vector<std::vector<std::size_t>> stronglyConnectedComponents(const std::vector<std::vector<std::size_t>>& edges) {
  const std::size_t count = edges.size();
  // Visit number of each node; it also serves as the visited mark, so no separate set is needed.
  std::vector<std::size_t> index(count, kUnassigned);
  std::vector<std::size_t> lowLink(count, 0);
  std::vector<bool> onStack(count, false);
  std::vector<std::size_t> stack;
  std::vector<std::vector<std::size_t>> components;
  // A suspended visit: nextEdge says where to go on once the node's current child is finished.
  struct Frame {
    std::size_t node;
    std::size_t nextEdge;
  };
  std::vector<Frame> frames;
  std::size_t counter = 0;

  for (std::size_t root = 0; root < count; ++root) {
    if (index[root] != kUnassigned) continue;
    frames.push_back({root, 0});
    index[root] = lowLink[root] = counter++;
    stack.push_back(root);
    onStack[root] = true;
    while (!frames.empty()) {
      // The push_back below may move the frames and leave this reference dangling. That is why the
      // node is copied out and why the loop goes round again right after an edge is handled.
      Frame& frame = frames.back();
      const std::size_t node = frame.node;
      if (frame.nextEdge < edges[node].size()) {
        const std::size_t target = edges[node][frame.nextEdge++];
        if (index[target] == kUnassigned) {
          index[target] = lowLink[target] = counter++;
          stack.push_back(target);
          onStack[target] = true;
          frames.push_back({target, 0});
        } else if (onStack[target]) {
          // A visited target that is off the stack belongs to a finished component and must not
          // lower the link, or separate components would run together.
          lowLink[node] = std::min(lowLink[node], index[target]);
        }
        continue;
      }
      // The node is the first visited of its component, and everything above it on the stack
      // belongs with it. With edges 0 to 1, 1 to 0 and 1 to 2, node 2 closes first as {2}; node 1
      // has link 0 and index 1, so it waits, and node 0 then closes {0, 1}.
      if (lowLink[node] == index[node]) {
        std::vector<std::size_t> component;
        std::size_t member;
        do {
          member = stack.back();
          stack.pop_back();
          onStack[member] = false;
          component.push_back(member);
        } while (member != node);
        // Members leave the stack in reverse visiting order; sorting makes the list depend on the
        // indices alone.
        std::sort(component.begin(), component.end());
        components.push_back(std::move(component));
      }
      frames.pop_back();
      // What a recursive version would do on return from the child. If the child has just closed
      // its own component, its link equals its own index, which is above the parent's, so nothing
      // changes.
      if (!frames.empty()) {
        const std::size_t parent = frames.back().node;
        lowLink[parent] = std::min(lowLink[parent], lowLink[node]);
      }
    }
  }
  return components;
}

class Assembler {
 public:
  explicit Assembler(const AuthoredProgram& input) : input_(input) {}

  std::shared_ptr<const encoding::ProgramArtifact> run() {
    indexSymbols();
    collectEdges();
    buildGroups();
    auto program = std::make_shared<const ir::CoreProgram>(groupsBottomUp());
    // The references need the occurrence ids, so the occurrences come first.
    std::vector<ir::CoreDefinitionOccurrence> occurrenceList = occurrences();
    auto authoringMap = std::make_shared<const ir::CoreAuthoringMap>(std::move(occurrenceList), annotationReferences());
    auto artifact = std::make_shared<const ir::CoreArtifact>(std::move(program), std::move(authoringMap));
    // Must be set before the tables are built, because typeIdentity and applications read it.
    identity_ = core::identity::CoreRuntimeIdentity::derive(artifact);
    std::vector<encoding::TypeIdentityEntry> typeIdentities;
    for (const auto& [definition, identity] : identity_->typeIdentities()) {
      typeIdentities.emplace_back(definition, identity);
    }
    std::sort(typeIdentities.begin(), typeIdentities.end(),
              [](const auto& a, const auto& b) { return a.definition() < b.definition(); });
    // The order in which these arguments are evaluated is unspecified. That does no harm, since
    // the table methods read only members and never the locals being moved from.
    return std::make_shared<const encoding::ProgramArtifact>(
        encoding::kProgramIdentityVersion, input_.documents, std::move(artifact), applications(), policies(),
        constructorLayouts(), std::move(typeIdentities), providers());
  }

 private:
  // Definitions are worked on in the order of their symbols, so that nothing
  // below depends on the order in which the lowering listed them.
  void indexSymbols() {
    const auto& definitions = input_.definitions;
    // Only pointers are sorted; the definitions stay where they are in the input.
    order_.resize(definitions.size());
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      if (!definitions[i].definition) throw NullPointerFailure(std::string("definition"));
      order_[i] = &definitions[i];
    }
    std::sort(order_.begin(), order_.end(),
              [](const AuthoredDefinition* a, const AuthoredDefinition* b) { return a->symbol < b->symbol; });
    for (std::size_t i = 0; i < order_.size(); ++i) {
      // Duplicates are refused here because symbols serve as keys and tie-breakers later on.
      if (!bySymbol_.emplace(order_[i]->symbol, i).second) {
        throw InvalidArgumentFailure("duplicate definition symbol: " + order_[i]->symbol);
      }
      // Pushed in step with order_, so standIns_[i] belongs to order_[i]. The cast on the next
      // line relies on authoredReference making an External.
      standIns_.push_back(authoredReference(order_[i]->symbol));
      byStandIn_.emplace(static_cast<const DefinitionReference::External&>(*standIns_.back()).definition(), i);
    }
    bound_.assign(order_.size(), nullptr);
    ids_.assign(order_.size(), std::nullopt);
    component_.assign(order_.size(), kUnassigned);
    position_.assign(order_.size(), 0);
  }

  std::size_t symbolIndex(const std::string& symbol) const {
    auto found = bySymbol_.find(symbol);
    if (found == bySymbol_.end()) throw IllegalStateFailure("unknown definition symbol: " + symbol);
    return found->second;
  }

  // The authored definition a link of the lowered form names.
  std::size_t target(const CoreDefinitionLink& link) const {
    switch (link.kind()) {
      case CoreDefinitionLink::Kind::PENDING:
        return symbolIndex(static_cast<const ids::PendingDefinitionReference&>(link).name());
      case CoreDefinitionLink::Kind::EXTERNAL: {
        auto found = byStandIn_.find(static_cast<const DefinitionReference::External&>(link).definition());
        if (found != byStandIn_.end()) return found->second;
        break;
      }
      case CoreDefinitionLink::Kind::RECURSIVE_MEMBER: break;
    }
    throw IllegalStateFailure("unexpected definition reference: " + link.toString());
  }

  // Works for a definition only after buildGroups has hashed the group it belongs to.
  const DefinitionId& idOf(std::size_t index) const {
    if (!ids_[index]) throw IllegalStateFailure("definition has no id yet: " + order_[index]->symbol);
    return *ids_[index];
  }

  // The reference graph: an edge for every link, found by encoding each
  // definition once with a mapper that records what it is asked.
  void collectEdges() {
    edges_.resize(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
      std::vector<std::size_t>& out = edges_[i];
      const encoding::LinkMapper record = [&](const CoreDefinitionLinkPtr& link) -> CoreDefinitionLinkPtr {
        if (!link) return link;
        const std::size_t to = target(*link);
        out.push_back(to);
        return standIns_[to];
      };
      encoding::CoreCodec::encodeDefinition(order_[i]->definition, record);
      // A definition that calls another three times yields one edge. A definition that refers to
      // itself keeps an edge to itself, which the component search tolerates.
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
    }
  }

  // The dependencies are a set so that each group counts once, however many links lead to it;
  // groupsBottomUp uses the size as the number of groups to wait for.
  struct GroupEntry {
    ir::CoreDefinitionGroupPtr group;
    std::set<DefinitionGroupId> dependencies;
  };

  void buildGroups() {
    const auto components = stronglyConnectedComponents(edges_);
    for (std::size_t c = 0; c < components.size(); ++c) {
      const std::vector<std::size_t>& members = components[c];
      std::vector<std::string> keys;
      keys.reserve(members.size());
      for (std::size_t member : members) {
        // Each key comes from the origin of one member, passed as a span of length one.
        const ir::CoreDefinitionOrigin* origin = &order_[member]->origin;
        keys.push_back(encoding::groupMemberKey(std::span<const ir::CoreDefinitionOrigin* const>(&origin, 1)));
      }
      const std::vector<std::size_t> canonical = encoding::canonicalMemberOrder(keys);
      // canonical[p] is an index into members, not a definition index. With members {4, 7} and
      // canonical {1, 0}, definition 7 gets position 0 and definition 4 gets position 1. All
      // positions must be set before any link is bound, since members may refer to each other in
      // either direction.
      for (std::size_t p = 0; p < canonical.size(); ++p) {
        const std::size_t member = members[canonical[p]];
        component_[member] = c;
        position_[member] = static_cast<std::int32_t>(p);
      }

      std::vector<CoreDefinitionLinkPtr> recursive(members.size());
      for (std::size_t p = 0; p < recursive.size(); ++p) {
        recursive[p] = DefinitionReference::RecursiveMember::of(static_cast<std::int32_t>(p));
      }
      std::set<DefinitionGroupId> dependencies;
      const encoding::LinkMapper bind = [&](const CoreDefinitionLinkPtr& link) -> CoreDefinitionLinkPtr {
        if (!link) return link;
        const std::size_t to = target(*link);
        // A link inside the component becomes a position, because the group's id is not known
        // until its content is hashed. A link outside becomes an External to a finished id, which
        // exists because components arrive dependencies first.
        if (component_[to] == c) return recursive[static_cast<std::size_t>(position_[to])];
        if (!bound_[to]) throw IllegalStateFailure("definition has no id yet: " + order_[to]->symbol);
        dependencies.insert(ids_[to]->group());
        return bound_[to];
      };
      std::vector<ir::CoreDefinitionPtr> definitions;
      definitions.reserve(members.size());
      // Taken in canonical order, so that a definition's place in the group equals its position_
      // and the recursive links point at the right members.
      for (std::size_t p : canonical) {
        definitions.push_back(
            encoding::withCanonicalLists(core::identity::CoreRewriter::map(order_[members[p]]->definition, bind)));
      }
      ir::CoreDefinitionGroupPtr group = encoding::makeDefinitionGroup(std::move(definitions));
      // The members get their ids only now that the group has one. Later components that refer to
      // them find the reference in bound_.
      for (std::size_t member : members) {
        ids_[member] = DefinitionId(group->id(), position_[member]);
        bound_[member] = DefinitionReference::External::of(*ids_[member]);
      }

      // Different symbols with the same content lead to the same group id. Their definitions keep
      // that shared id and the group is stored once; the byte comparison makes sure that an equal
      // id really means equal content.
      auto [entry, inserted] = groups_.try_emplace(group->id());
      if (inserted) {
        entry->second = GroupEntry{std::move(group), std::move(dependencies)};
      } else if (entry->second.group->bytes() != group->bytes()) {
        throw IllegalStateFailure("two different definition groups have the id " + group->id().toString());
      }
    }
  }

  // Every group after the groups it refers to; among the groups whose
  // dependencies are all placed, the least id first.
  std::vector<ir::CoreDefinitionGroupPtr> groupsBottomUp() const {
    std::map<DefinitionGroupId, std::size_t> waiting;
    std::map<DefinitionGroupId, std::vector<DefinitionGroupId>> dependents;
    std::set<DefinitionGroupId> ready;
    // Counts for each group the dependencies not yet placed and notes the reverse direction. If B
    // and C both refer to A, only A starts out ready; placing it brings both counts from 1 to 0,
    // and the lesser id of the two comes next.
    for (const auto& [id, entry] : groups_) {
      waiting[id] = entry.dependencies.size();
      if (entry.dependencies.empty()) ready.insert(id);
      for (const auto& dependency : entry.dependencies) dependents[dependency].push_back(id);
    }
    std::vector<ir::CoreDefinitionGroupPtr> out;
    out.reserve(groups_.size());
    while (!ready.empty()) {
      const DefinitionGroupId id = *ready.begin();
      ready.erase(ready.begin());
      out.push_back(groups_.at(id).group);
      if (auto found = dependents.find(id); found != dependents.end()) {
        for (const auto& dependent : found->second) {
          if (--waiting[dependent] == 0) ready.insert(dependent);
        }
      }
    }
    // A group whose count never reaches zero is never placed, so a shorter list reveals the cycle.
    if (out.size() != groups_.size()) throw IllegalStateFailure("definition groups refer to each other in a cycle");
    return out;
  }

  // One occurrence per authored definition. Definitions that came out
  // identical share an id; their occurrences are numbered in origin order.
  std::vector<ir::CoreDefinitionOccurrence> occurrences() {
    std::map<DefinitionId, std::vector<std::size_t>> byId;
    for (std::size_t i = 0; i < order_.size(); ++i) byId[idOf(i)].push_back(i);
    occurrenceIds_.assign(order_.size(), std::nullopt);
    for (auto& [id, authored] : byId) {
      std::sort(authored.begin(), authored.end(), [&](std::size_t a, std::size_t b) {
        const int order = order_[a]->origin.compareTo(order_[b]->origin);
        // Symbols are unique, so the tie-break leaves no two entries equal and the numbering is
        // the same on each run.
        return order != 0 ? order < 0 : order_[a]->symbol < order_[b]->symbol;
      });
      // Numbering starts afresh for each id: if two definitions share id D and a third has id E,
      // they become D with 0, D with 1 and E with 0.
      for (std::size_t ordinal = 0; ordinal < authored.size(); ++ordinal) {
        occurrenceIds_[authored[ordinal]] = DefinitionOccurrenceId(id, static_cast<std::int32_t>(ordinal));
      }
    }
    std::vector<ir::CoreDefinitionOccurrence> out;
    out.reserve(order_.size());
    // A second pass, because references may name a definition whose id sorts later, so all
    // occurrence ids must exist first. Walking the map again lists occurrences by id, then by
    // number.
    for (const auto& [id, authored] : byId) {
      for (std::size_t index : authored) {
        const AuthoredDefinition& definition = *order_[index];
        if (kindOfRole(definition.role) != definition.definition->kind()) {
          throw IllegalStateFailure("definition role " + std::string(ir::enumName(definition.role)) +
                                    " does not fit a " + std::string(ir::enumName(definition.definition->kind())) +
                                    " definition: " + definition.symbol);
        }
        std::map<std::int32_t, DefinitionOccurrenceId> references;
        for (const auto& [node, symbol] : definition.references) references.emplace(node, occurrenceOf(symbol));
        out.emplace_back(*occurrenceIds_[index], std::set<DefinitionId>{id}, definition.role, definition.origin,
                         std::move(references));
      }
    }
    return out;
  }

  const DefinitionOccurrenceId& occurrenceOf(const std::string& symbol) const {
    // Requires that occurrences has filled the ids; an unknown symbol fails in symbolIndex first.
    return *occurrenceIds_[symbolIndex(symbol)];
  }

  ir::CoreAnnotationReferenceSite site(const AuthoredSite& authored) const {
    ir::CoreAnnotationReferenceSite::OwnerPtr owner;
    if (const auto* symbol = std::get_if<std::string>(&authored.owner)) {
      owner = std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Definition>(occurrenceOf(*symbol));
    } else {
      owner = std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Metadata>(
          std::get<ir::CoreAnnotationApplicationId>(authored.owner));
    }
    return ir::CoreAnnotationReferenceSite(std::move(owner), authored.path);
  }

  std::vector<ir::CoreAuthoringMap::Reference> annotationReferences() const {
    std::vector<ir::CoreAuthoringMap::Reference> out;
    out.reserve(input_.annotationReferences.size());
    for (const auto& [authoredSite, symbol] : input_.annotationReferences) {
      out.emplace_back(site(authoredSite), occurrenceOf(symbol));
    }
    return out;
  }

  // The run-time type identity of a type definition.
  DefinitionId typeIdentity(const std::string& symbol) const {
    // Goes in two steps, from symbol to program id and from there to run-time identity. A
    // definition absent from the identity table is no type, which is how a wrong symbol in a side
    // table is caught.
    const DefinitionId& id = idOf(symbolIndex(symbol));
    auto found = identity_->typeIdentities().find(id);
    if (found == identity_->typeIdentities().end()) throw IllegalStateFailure("not a type definition: " + symbol);
    return found->second;
  }

  const std::string& declarationKey(const std::string& symbol) const {
    const auto& key = order_[symbolIndex(symbol)]->origin.declarationIdentity();
    if (!key) throw IllegalStateFailure("definition has no declaration identity: " + symbol);
    return *key;
  }

  encoding::AnnotatedDeclaration declaration(const AuthoredDeclaration& authored) const {
    using Kind = encoding::AnnotatedDeclaration::Kind;
    switch (authored.kind) {
      case Kind::TYPE: return encoding::AnnotatedDeclaration::type(typeIdentity(authored.symbol));
      case Kind::FIELD: return encoding::AnnotatedDeclaration::field(typeIdentity(authored.symbol), authored.fieldName);
      case Kind::CALLABLE: return encoding::AnnotatedDeclaration::callable(declarationKey(authored.symbol));
      case Kind::PARAMETER:
        return encoding::AnnotatedDeclaration::parameter(declarationKey(authored.symbol), authored.parameterIndex);
      // The symbol is a package name here, so it is not looked up among the definitions.
      case Kind::PACKAGE: return encoding::AnnotatedDeclaration::package(*authored.module, authored.symbol);
    }
    throw core::NoMatchingCaseFailure("unknown AnnotatedDeclaration kind");
  }

  // Argument values name definitions the way the annotation tables key
  // them: a type by its run-time type identity, anything else by its id.
  std::vector<encoding::AnnotationApplication> applications() const {
    // Resolves the link to its definition, takes the program id and lets the run-time identity
    // translate it. The result is again an External, so the annotation value keeps its form.
    const encoding::LinkMapper runtimeForm = [&](const CoreDefinitionLinkPtr& link) -> CoreDefinitionLinkPtr {
      if (!link) return link;
      return DefinitionReference::External::of(identity_->id(idOf(target(*link))));
    };
    std::vector<encoding::AnnotationApplication> out;
    out.reserve(input_.applications.size());
    for (const AuthoredApplication& application : input_.applications) {
      std::vector<ir::CoreAnnotationValue> values;
      values.reserve(application.values.size());
      for (const auto& value : application.values) {
        values.push_back(core::identity::CoreRewriter::resolveAnnotationValue(value, runtimeForm));
      }
      out.emplace_back(typeIdentity(application.annotation), application.target, declaration(application.declaration),
                       std::move(values), site(application.site));
    }
    return out;
  }

  std::vector<encoding::AnnotationPolicyEntry> policies() const {
    // Keyed by run-time identity rather than symbol, so two annotation symbols that share an
    // identity also count as one type with two policies. The map's order gives the sorted output.
    std::map<DefinitionId, const AuthoredPolicy*> byType;
    for (const AuthoredPolicy& policy : input_.policies) {
      if (!byType.emplace(typeIdentity(policy.annotationType), &policy).second) {
        throw IllegalStateFailure("annotation type has two policies: " + policy.annotationType);
      }
    }
    std::vector<encoding::AnnotationPolicyEntry> out;
    for (const auto& [type, policy] : byType) out.emplace_back(type, policy->policy);
    return out;
  }

  std::vector<encoding::ConstructorLayout> constructorLayouts() const {
    // Keyed by occurrence, not by definition id: constructors merged into one definition still
    // have occurrences of their own, and each may have its own layout.
    std::map<DefinitionOccurrenceId, const AuthoredConstructorLayout*> byConstructor;
    for (const AuthoredConstructorLayout& layout : input_.constructorLayouts) {
      if (!byConstructor.emplace(occurrenceOf(layout.constructor), &layout).second) {
        throw IllegalStateFailure("constructor has two layouts: " + layout.constructor);
      }
    }
    std::vector<encoding::ConstructorLayout> out;
    for (const auto& [constructor, layout] : byConstructor) out.emplace_back(constructor, layout->parameters);
    return out;
  }

  std::vector<encoding::ProviderEntry> providers() const {
    std::map<DefinitionId, std::map<std::string, DefinitionId>> byService;
    for (const AuthoredProvider& provider : input_.providers) {
      // Services are keyed by program id here, not by run-time type identity as the policies are.
      // The entry is made before its implementations are read, so a service with none still
      // appears with an empty list.
      auto [entry, added] = byService.try_emplace(idOf(symbolIndex(provider.service)));
      if (!added) throw IllegalStateFailure("service has two provider lists: " + provider.service);
      for (const auto& [name, symbol] : provider.implementations) {
        entry->second.emplace(name, idOf(symbolIndex(symbol)));
      }
    }
    std::vector<encoding::ProviderEntry> out;
    for (const auto& [service, implementations] : byService) {
      std::vector<encoding::ProviderEntry::Implementation> list;
      // The inner map hands over the implementations in ascending order of name.
      for (const auto& [name, type] : implementations) list.emplace_back(name, type);
      out.emplace_back(service, std::move(list));
    }
    return out;
  }

  // Not a copy: the program must outlive the assembler, and order_ points into it as well.
  const AuthoredProgram& input_;
  std::vector<const AuthoredDefinition*> order_;
  std::unordered_map<std::string, std::size_t> bySymbol_;
  std::unordered_map<DefinitionId, std::size_t, ir::DefinitionIdHash> byStandIn_;
  std::vector<CoreDefinitionLinkPtr> standIns_;
  // The External reference to each definition once its group is made.
  std::vector<CoreDefinitionLinkPtr> bound_;
  std::vector<std::vector<std::size_t>> edges_;
  // Component number and canonical position of each definition, both set by buildGroups before it
  // binds that component's links.
  std::vector<std::size_t> component_;
  std::vector<std::int32_t> position_;
  std::vector<std::optional<DefinitionId>> ids_;
  // Sized and filled by occurrences, not by indexSymbols, unlike the other vectors kept per
  // definition.
  std::vector<std::optional<DefinitionOccurrenceId>> occurrenceIds_;
  // One entry per distinct group; merged groups share it.
  std::map<DefinitionGroupId, GroupEntry> groups_;
  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
};

}  // namespace

DefinitionId authoredId(std::string_view symbol) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(symbol.data());
  const ids::ContentHash hash = ids::ContentHasher::hash(kSymbolDomain, encoding::kProgramIdentityVersion,
                                                         std::span<const std::uint8_t>(bytes, symbol.size()));
  return DefinitionId(DefinitionGroupId(hash), 0);
}

ids::DefinitionReferencePtr authoredReference(std::string_view symbol) {
  return DefinitionReference::External::of(authoredId(symbol));
}

std::shared_ptr<const encoding::ProgramArtifact> assemble(const AuthoredProgram& program) {
  // The assembler lives only for this call, while the artifact is returned through shared
  // ownership.
  return Assembler(program).run();
}

}  // namespace vesk::compiler::assembly
