/*
 * Gives the nodes of a body or a free-standing expression consecutive indexes by building a new
 * tree, and checks the indexes and depth of existing trees. childrenOf flattens a node into a list
 * of child slots, and rebuild reads the same slots back through a Children cursor, so both sides
 * must agree slot by slot for each kind. numberTree drives the two with an explicit frame stack:
 * it assigns an index on the way down and constructs the replacement on the way up. The checking
 * functions use childrenOf alone and leave the tree as it is.
 */
#include "runtime/core/ir/numbering.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

namespace {

// ---------------------------------------------------------------------------
// The child nodes of a node, in component order. Absent optional parts (and
// blocks a record was built without) appear as null entries, so that the
// rebuild below finds every slot where it expects it.

void addArguments(const std::vector<CoreArgument>& arguments, std::vector<CoreNodePtr>& out) {
  // Only the value of an argument is a node. The parameter index is left behind here and put back
  // by Children::arguments.
  for (const auto& argument : arguments) out.push_back(argument.value());
}

// Appends the direct child nodes of an expression. The order of the push_back calls decides the
// order of the indexes, and rebuildExpression must take the slots in that same order, so a change
// to a case here needs the matching change there.
void expressionChildren(const CoreExpression& node, std::vector<CoreNodePtr>& out) {
  using K = CoreExpression::Kind;
  switch (node.kind()) {
    // These kinds hold no child nodes: out stays as it was, and the node takes up exactly one
    // index.
    case K::LITERAL:
    case K::NULL_LITERAL:
    case K::LOCAL_READ:
    case K::PARAMETER_PROVIDED:
    case K::ADDRESS_LOCAL: return;
    case K::COLLECTION_LITERAL:
      for (const auto& element : node.as<CoreExpression::CollectionLiteral>()->elements()) out.push_back(element);
      return;
    case K::LET: {
      const auto& let = *node.as<CoreExpression::Let>();
      // The initializer comes before the body, so its whole subtree has lower indexes than the
      // body.
      out.push_back(let.initializer());
      out.push_back(let.body());
      return;
    }
    case K::FIELD_READ: out.push_back(node.as<CoreExpression::FieldRead>()->receiver()); return;
    case K::ADDRESS_FIELD: out.push_back(node.as<CoreExpression::AddressField>()->receiver()); return;
    case K::DEREFERENCE: out.push_back(node.as<CoreExpression::Dereference>()->reference()); return;
    case K::ENUM_CONSTRUCT: addArguments(node.as<CoreExpression::EnumConstruct>()->arguments(), out); return;
    case K::UNARY: out.push_back(node.as<CoreExpression::Unary>()->operand()); return;
    case K::BINARY: {
      const auto& binary = *node.as<CoreExpression::Binary>();
      out.push_back(binary.left());
      out.push_back(binary.right());
      return;
    }
    case K::SWITCH: {
      const auto& switchExpression = *node.as<CoreExpression::Switch>();
      out.push_back(switchExpression.value());
      // A switch with three cases gives four slots: the value, then the three bodies in case
      // order. The patterns are carried over by rebuildExpression instead.
      for (const auto& switchCase : switchExpression.cases()) out.push_back(switchCase.body());
      return;
    }
    case K::INDEX: {
      const auto& index = *node.as<CoreExpression::Index>();
      out.push_back(index.receiver());
      out.push_back(index.index());
      return;
    }
    case K::COPY_OBJECT: out.push_back(node.as<CoreExpression::CopyObject>()->receiver()); return;
    case K::CLOSURE: {
      const auto& closure = *node.as<CoreExpression::Closure>();
      // Pushed even when null. A closure with a null receiver and captures a and b gives the slots
      // null, a, b; without the null entry the rebuild would take a for the receiver.
      out.push_back(closure.receiver());
      for (const auto& capture : closure.captures()) out.push_back(capture);
      return;
    }
    case K::INVOKE: {
      const auto& invoke = *node.as<CoreExpression::Invoke>();
      out.push_back(invoke.callee());
      addArguments(invoke.arguments(), out);
      return;
    }
    case K::CALL: {
      const auto& call = *node.as<CoreExpression::Call>();
      // As with a closure, slot 0 belongs to the receiver even when it is null, so the first
      // argument is in slot 1 either way.
      out.push_back(call.receiver());
      addArguments(call.arguments(), out);
      return;
    }
    case K::INTERFACE_CALL: {
      const auto& call = *node.as<CoreExpression::InterfaceCall>();
      out.push_back(call.receiver());
      addArguments(call.arguments(), out);
      return;
    }
    case K::CONSTRUCT: addArguments(node.as<CoreExpression::Construct>()->arguments(), out); return;
    case K::INTRINSIC: {
      const auto& intrinsic = *node.as<CoreExpression::Intrinsic>();
      out.push_back(intrinsic.receiver());
      addArguments(intrinsic.arguments(), out);
      return;
    }
  }
  // The cases above all return, so this is reached only by a kind that is not listed.
  detail::unknownCase("CoreExpression");
}

// Lists the slots of a collection element; rebuildElement is its counterpart and must read them in
// the same order.
void elementChildren(const CoreCollectionElement& node, std::vector<CoreNodePtr>& out) {
  switch (node.elementKind()) {
    // An expression used as an element is itself the element node, with no wrapper around it. It
    // therefore takes a single index, and its own children follow directly.
    case CoreCollectionElement::Kind::EXPRESSION: expressionChildren(*node.asExpression(), out); return;
    case CoreCollectionElement::Kind::CONDITIONAL: {
      const auto& conditional = *node.as<CoreCollectionElement::Conditional>();
      out.push_back(conditional.condition());
      out.push_back(conditional.thenElement());
      // A null else element is pushed too, which keeps a conditional at three slots in every case.
      out.push_back(conditional.elseElement());
      return;
    }
    case CoreCollectionElement::Kind::REPEATED: {
      const auto& repeated = *node.as<CoreCollectionElement::Repeated>();
      out.push_back(repeated.iterable());
      out.push_back(repeated.element());
      return;
    }
  }
  detail::unknownCase("CoreCollectionElement");
}

// Lists the slots of a statement for rebuildStatement to read back. Local indexes, fields and
// intrinsics are not nodes and so are not pushed; the rebuild copies them from the original
// statement.
void statementChildren(const CoreStatement& node, std::vector<CoreNodePtr>& out) {
  using K = CoreStatement::Kind;
  switch (node.kind()) {
    case K::LOCAL_DECLARATION: out.push_back(node.as<CoreStatement::LocalDeclaration>()->initializer()); return;
    case K::LOCAL_ASSIGNMENT: out.push_back(node.as<CoreStatement::LocalAssignment>()->value()); return;
    case K::FIELD_ASSIGNMENT: {
      const auto& assignment = *node.as<CoreStatement::FieldAssignment>();
      out.push_back(assignment.receiver());
      out.push_back(assignment.value());
      return;
    }
    case K::INTRINSIC_ASSIGNMENT: {
      const auto& assignment = *node.as<CoreStatement::IntrinsicAssignment>();
      out.push_back(assignment.receiver());
      out.push_back(assignment.index());
      out.push_back(assignment.value());
      return;
    }
    case K::REFERENCE_ASSIGNMENT: {
      const auto& assignment = *node.as<CoreStatement::ReferenceAssignment>();
      out.push_back(assignment.reference());
      out.push_back(assignment.value());
      return;
    }
    case K::EXPRESSION_STATEMENT: out.push_back(node.as<CoreStatement::ExpressionStatement>()->expression()); return;
    case K::IF_STATEMENT: {
      const auto& statement = *node.as<CoreStatement::IfStatement>();
      out.push_back(statement.condition());
      out.push_back(statement.thenBlock());
      // Null when there is no else block. The slot remains, but numberTree spends no index on it.
      out.push_back(statement.elseBlock());
      return;
    }
    case K::CONDITIONAL_FOR_STATEMENT: {
      const auto& statement = *node.as<CoreStatement::ConditionalForStatement>();
      out.push_back(statement.condition());
      out.push_back(statement.body());
      return;
    }
    case K::FOR_STATEMENT: {
      const auto& statement = *node.as<CoreStatement::ForStatement>();
      out.push_back(statement.iterable());
      out.push_back(statement.body());
      return;
    }
    case K::TRY_STATEMENT: {
      const auto& statement = *node.as<CoreStatement::TryStatement>();
      out.push_back(statement.body());
      for (const auto& clause : statement.catches()) out.push_back(clause.body());
      // Comes after a variable number of catch bodies: with two catches the slots are body, catch
      // 0, catch 1, finally. The rebuild finds the finally block only after taking exactly as many
      // catch bodies as the original has.
      out.push_back(statement.finallyBlock());
      return;
    }
    case K::THROW_STATEMENT: out.push_back(node.as<CoreStatement::ThrowStatement>()->exception()); return;
    case K::RETURN_STATEMENT: out.push_back(node.as<CoreStatement::ReturnStatement>()->value()); return;
    case K::YIELD_STATEMENT: out.push_back(node.as<CoreStatement::YieldStatement>()->value()); return;
    case K::BREAK_STATEMENT: return;
  }
  detail::unknownCase("CoreStatement");
}

// Appends to out without clearing it, so a caller that reuses a vector must clear it first.
// Expressions arrive under COLLECTION_ELEMENT, being one kind of element, which is why no family
// case names them. The static_casts rely on family() telling the real class of the node.
void childrenOf(const CoreNode& node, std::vector<CoreNodePtr>& out) {
  switch (node.family()) {
    case CoreNode::Family::BLOCK:
      for (const auto& statement : static_cast<const CoreBlock&>(node).statements()) out.push_back(statement);
      return;
    case CoreNode::Family::STATEMENT: statementChildren(static_cast<const CoreStatement&>(node), out); return;
    case CoreNode::Family::COLLECTION_ELEMENT:
      elementChildren(static_cast<const CoreCollectionElement&>(node), out);
      return;
    case CoreNode::Family::FIELD_INITIALIZER:
      // A field initializer is numbered by its definition; it never stands
      // inside a body.
      break;
  }
  // A field initializer gets here through the break above, as does a family value that is not
  // listed.
  detail::unknownCase("CoreNode");
}

// ---------------------------------------------------------------------------
// Rebuilding a node through its constructor, with a new index and the
// rebuilt children in the order childrenOf gave them.

class Children {
 public:
  // Keeps a reference, so the vector must outlive the cursor. In rebuild it is the frame's list of
  // rebuilt children, which stays in place until the new node has been made.
  explicit Children(const std::vector<CoreNodePtr>& nodes) noexcept : nodes_(nodes) {}

  // Hands out the next slot and moves on. The cast is not checked at run time, so T has to be the
  // type childrenOf put in that slot; a null entry stays null. Asking for more slots than there
  // are makes at() throw std::out_of_range.
  template <class T>
  std::shared_ptr<const T> next() {
    return std::static_pointer_cast<const T>(nodes_.at(position_++));
  }
  CoreExpressionPtr expression() { return next<CoreExpression>(); }
  CoreBlockPtr block() { return next<CoreBlock>(); }
  CoreCollectionElementPtr element() { return next<CoreCollectionElement>(); }

  // The original list supplies the count and the parameter indexes, the cursor supplies the
  // values. Arguments with parameter indexes 2 and 0 come back in that list order, still marked 2
  // and 0, around the next two slots.
  std::vector<CoreArgument> arguments(const std::vector<CoreArgument>& original) {
    std::vector<CoreArgument> rebuilt;
    rebuilt.reserve(original.size());
    for (const auto& argument : original) rebuilt.emplace_back(expression(), argument.parameterIndex());
    return rebuilt;
  }

 private:
  const std::vector<CoreNodePtr>& nodes_;
  // The next slot to hand out. Because reading a child moves it, the order of the reads is part of
  // the result.
  std::size_t position_ = 0;
};

// Returns the new node as a CoreNodePtr whatever class T is, so that the rebuild functions can
// share one return type.
template <class T, class... Args>
CoreNodePtr make(Args&&... args) {
  return std::make_shared<const T>(std::forward<Args>(args)...);
}

// Constructs a copy of node with the given index, taking child nodes from kids and everything else
// from the original. Its cases must read the cursor exactly as expressionChildren filled it.
CoreNodePtr rebuildExpression(const CoreExpression& node, std::int32_t index, Children& kids) {
  using E = CoreExpression;
  using K = E::Kind;
  switch (node.kind()) {
    case K::LITERAL: {
      const auto& n = *node.as<E::Literal>();
      return make<E::Literal>(index, n.value(), n.type());
    }
    case K::NULL_LITERAL: return make<E::NullLiteral>(index, node.as<E::NullLiteral>()->type());
    case K::COLLECTION_LITERAL: {
      const auto& n = *node.as<E::CollectionLiteral>();
      std::vector<CoreCollectionElementPtr> elements;
      elements.reserve(n.elements().size());
      // The count comes from the original, since the cursor does not know where one node's list of
      // elements ends.
      for (std::size_t i = 0; i < n.elements().size(); ++i) elements.push_back(kids.element());
      return make<E::CollectionLiteral>(index, std::move(elements), n.materializer(), n.runtimeType(), n.type());
    }
    case K::LOCAL_READ: {
      const auto& n = *node.as<E::LocalRead>();
      return make<E::LocalRead>(index, n.localIndex(), n.type());
    }
    case K::PARAMETER_PROVIDED:
      return make<E::ParameterProvided>(index, node.as<E::ParameterProvided>()->parameterIndex());
    case K::LET: {
      const auto& n = *node.as<E::Let>();
      // Children are read in separate statements when there is more than one read. C++ leaves the
      // evaluation order of function arguments open, so two cursor reads inside one call could
      // swap initializer and body.
      auto initializer = kids.expression();
      auto body = kids.expression();
      return make<E::Let>(index, n.localIndex(), std::move(initializer), std::move(body));
    }
    case K::FIELD_READ: {
      const auto& n = *node.as<E::FieldRead>();
      // A single cursor read may stand inside the argument list, because the other arguments only
      // look at the original node.
      return make<E::FieldRead>(index, kids.expression(), n.field(), n.nullSafe(), n.type());
    }
    case K::ADDRESS_LOCAL: {
      const auto& n = *node.as<E::AddressLocal>();
      return make<E::AddressLocal>(index, n.localIndex(), n.type());
    }
    case K::ADDRESS_FIELD: {
      const auto& n = *node.as<E::AddressField>();
      return make<E::AddressField>(index, kids.expression(), n.field(), n.type());
    }
    case K::DEREFERENCE: return make<E::Dereference>(index, kids.expression(), node.as<E::Dereference>()->type());
    case K::ENUM_CONSTRUCT: {
      const auto& n = *node.as<E::EnumConstruct>();
      return make<E::EnumConstruct>(index, n.target(), n.variantKey(), n.runtimeType(), kids.arguments(n.arguments()),
                                    n.type());
    }
    case K::UNARY: {
      const auto& n = *node.as<E::Unary>();
      return make<E::Unary>(index, n.unaryOperator(), kids.expression(), n.type());
    }
    case K::BINARY: {
      const auto& n = *node.as<E::Binary>();
      // For a - b, slot 0 is a and slot 1 is b. Swapping these two lines would turn the expression
      // into b - a without any type error.
      auto left = kids.expression();
      auto right = kids.expression();
      return make<E::Binary>(index, std::move(left), n.binaryOperator(), std::move(right), n.type());
    }
    case K::SWITCH: {
      const auto& n = *node.as<E::Switch>();
      auto value = kids.expression();
      std::vector<CoreSwitchCase> cases;
      cases.reserve(n.cases().size());
      // The pattern pointer is passed on as it is, so the old and the new case share one immutable
      // pattern; only the body is replaced.
      for (const auto& switchCase : n.cases()) cases.emplace_back(switchCase.pattern(), kids.block());
      return make<E::Switch>(index, std::move(value), std::move(cases), n.type());
    }
    case K::INDEX: {
      const auto& n = *node.as<E::Index>();
      auto receiver = kids.expression();
      auto position = kids.expression();
      return make<E::Index>(index, std::move(receiver), std::move(position), n.readIntrinsic(), n.writeIntrinsic(),
                            n.type());
    }
    case K::COPY_OBJECT: {
      const auto& n = *node.as<E::CopyObject>();
      return make<E::CopyObject>(index, kids.expression(), n.nullSafe(), n.type());
    }
    case K::CLOSURE: {
      const auto& n = *node.as<E::Closure>();
      // Read before the captures to match slot 0, and null again if the original receiver was
      // null.
      auto receiver = kids.expression();
      std::vector<CoreExpressionPtr> captures;
      captures.reserve(n.captures().size());
      for (std::size_t i = 0; i < n.captures().size(); ++i) captures.push_back(kids.expression());
      return make<E::Closure>(index, n.target(), std::move(receiver), std::move(captures), n.reifiedArguments(),
                              n.receiverTypeArguments(), n.isVirtual(), n.type());
    }
    case K::INVOKE: {
      const auto& n = *node.as<E::Invoke>();
      // Must be taken before kids.arguments runs, or the first argument would receive the callee's
      // slot.
      auto callee = kids.expression();
      return make<E::Invoke>(index, std::move(callee), kids.arguments(n.arguments()), n.type());
    }
    case K::CALL: {
      const auto& n = *node.as<E::Call>();
      auto receiver = kids.expression();
      return make<E::Call>(index, n.target(), std::move(receiver), kids.arguments(n.arguments()), n.reifiedArguments(),
                           n.receiverTypeArguments(), n.isVirtual(), n.nullSafe(), n.type());
    }
    case K::INTERFACE_CALL: {
      const auto& n = *node.as<E::InterfaceCall>();
      auto receiver = kids.expression();
      return make<E::InterfaceCall>(index, n.requirement(), std::move(receiver), kids.arguments(n.arguments()),
                                    n.reifiedArguments(), n.nullSafe(), n.type());
    }
    case K::CONSTRUCT: {
      const auto& n = *node.as<E::Construct>();
      return make<E::Construct>(index, n.target(), n.initializer(), n.runtimeType(), kids.arguments(n.arguments()),
                                n.type());
    }
    case K::INTRINSIC: {
      const auto& n = *node.as<E::Intrinsic>();
      auto receiver = kids.expression();
      return make<E::Intrinsic>(index, n.intrinsic(), std::move(receiver), kids.arguments(n.arguments()),
                                n.runtimeType(), n.runtimeDependencies(), n.nullSafe(), n.type());
    }
  }
  detail::unknownCase("CoreExpression");
}

// The counterpart of elementChildren. The iterator, variable and index locals of a repeated
// element are copied unchanged, as node numbering does not touch local indexes.
CoreNodePtr rebuildElement(const CoreCollectionElement& node, std::int32_t index, Children& kids) {
  switch (node.elementKind()) {
    case CoreCollectionElement::Kind::EXPRESSION: return rebuildExpression(*node.asExpression(), index, kids);
    case CoreCollectionElement::Kind::CONDITIONAL: {
      auto condition = kids.expression();
      auto thenElement = kids.element();
      auto elseElement = kids.element();
      return make<CoreCollectionElement::Conditional>(index, std::move(condition), std::move(thenElement),
                                                      std::move(elseElement));
    }
    case CoreCollectionElement::Kind::REPEATED: {
      const auto& n = *node.as<CoreCollectionElement::Repeated>();
      auto iterable = kids.expression();
      auto element = kids.element();
      return make<CoreCollectionElement::Repeated>(index, n.iteratorLocal(), n.variableLocal(), n.indexLocal(),
                                                   std::move(iterable), n.iteration(), std::move(element));
    }
  }
  detail::unknownCase("CoreCollectionElement");
}

// The counterpart of statementChildren: child slots come from kids in the order listed there, the
// other components from the original statement.
CoreNodePtr rebuildStatement(const CoreStatement& node, std::int32_t index, Children& kids) {
  using S = CoreStatement;
  using K = S::Kind;
  switch (node.kind()) {
    case K::LOCAL_DECLARATION:
      return make<S::LocalDeclaration>(index, node.as<S::LocalDeclaration>()->localIndex(), kids.expression());
    case K::LOCAL_ASSIGNMENT:
      return make<S::LocalAssignment>(index, node.as<S::LocalAssignment>()->localIndex(), kids.expression());
    case K::FIELD_ASSIGNMENT: {
      const auto& n = *node.as<S::FieldAssignment>();
      auto receiver = kids.expression();
      auto value = kids.expression();
      return make<S::FieldAssignment>(index, std::move(receiver), n.field(), std::move(value));
    }
    case K::INTRINSIC_ASSIGNMENT: {
      const auto& n = *node.as<S::IntrinsicAssignment>();
      auto receiver = kids.expression();
      auto position = kids.expression();
      auto value = kids.expression();
      return make<S::IntrinsicAssignment>(index, n.intrinsic(), std::move(receiver), std::move(position),
                                          std::move(value));
    }
    case K::REFERENCE_ASSIGNMENT: {
      auto reference = kids.expression();
      auto value = kids.expression();
      return make<S::ReferenceAssignment>(index, std::move(reference), std::move(value));
    }
    case K::EXPRESSION_STATEMENT: return make<S::ExpressionStatement>(index, kids.expression());
    case K::IF_STATEMENT: {
      auto condition = kids.expression();
      auto thenBlock = kids.block();
      auto elseBlock = kids.block();
      return make<S::IfStatement>(index, std::move(condition), std::move(thenBlock), std::move(elseBlock));
    }
    case K::CONDITIONAL_FOR_STATEMENT: {
      auto condition = kids.expression();
      auto body = kids.block();
      return make<S::ConditionalForStatement>(index, std::move(condition), std::move(body));
    }
    case K::FOR_STATEMENT: {
      const auto& n = *node.as<S::ForStatement>();
      // Cursor order and constructor order are separate things: the slots are iterable, then body,
      // while the constructor takes the locals first and the iteration last.
      auto iterable = kids.expression();
      auto body = kids.block();
      return make<S::ForStatement>(index, n.iteratorLocal(), n.variableLocal(), n.indexLocal(), std::move(iterable),
                                   std::move(body), n.iteration());
    }
    case K::TRY_STATEMENT: {
      const auto& n = *node.as<S::TryStatement>();
      auto body = kids.block();
      std::vector<CoreCatchClause> catches;
      catches.reserve(n.catches().size());
      // One cursor read per clause, in clause order, pairs each rebuilt body with the type and
      // local index of its own catch.
      for (const auto& clause : n.catches()) catches.emplace_back(clause.type(), clause.localIndex(), kids.block());
      auto finallyBlock = kids.block();
      return make<S::TryStatement>(index, std::move(body), std::move(catches), std::move(finallyBlock));
    }
    case K::THROW_STATEMENT: return make<S::ThrowStatement>(index, kids.expression());
    case K::RETURN_STATEMENT: return make<S::ReturnStatement>(index, kids.expression());
    case K::YIELD_STATEMENT: return make<S::YieldStatement>(index, kids.expression());
    case K::BREAK_STATEMENT: return make<S::BreakStatement>(index);
  }
  detail::unknownCase("CoreStatement");
}

// Makes the replacement for node out of children that are already rebuilt. children must have one
// entry per slot of childrenOf(node), nulls included.
CoreNodePtr rebuild(const CoreNode& node, std::int32_t index, const std::vector<CoreNodePtr>& children) {
  // A fresh cursor for each node, so that reading starts at slot 0.
  Children kids(children);
  switch (node.family()) {
    case CoreNode::Family::BLOCK: {
      const auto& block = static_cast<const CoreBlock&>(node);
      std::vector<CoreStatementPtr> statements;
      statements.reserve(block.statements().size());
      for (std::size_t i = 0; i < block.statements().size(); ++i) statements.push_back(kids.next<CoreStatement>());
      return make<CoreBlock>(index, std::move(statements));
    }
    case CoreNode::Family::STATEMENT: return rebuildStatement(static_cast<const CoreStatement&>(node), index, kids);
    case CoreNode::Family::COLLECTION_ELEMENT:
      return rebuildElement(static_cast<const CoreCollectionElement&>(node), index, kids);
    case CoreNode::Family::FIELD_INITIALIZER: break;
  }
  detail::unknownCase("CoreNode");
}

// ---------------------------------------------------------------------------
// The walk, on a stack of its own: a node gets its index when it is entered
// (pre-order) and is rebuilt once all its children are (post-order).

[[noreturn]] void tooDeep() {
  throw InvalidArgumentFailure("node tree is nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");
}

// One node that has been entered but not yet rebuilt. The frames on the stack form the path from
// the root to the current node, so their number is the current depth.
struct Frame {
  // An owning pointer, needed until the end because rebuild copies the non-node components from
  // it.
  CoreNodePtr original;
  std::int32_t index;
  std::vector<CoreNodePtr> children;
  // Filled from left to right in step with children, with null wherever children has null.
  std::vector<CoreNodePtr> rebuilt;
  // The next entry of children to visit. While a child is being worked on, it is one ahead of the
  // size of rebuilt.
  std::size_t next = 0;
};

struct Numbered {
  CoreNodePtr node;
  // The first unused index. It is 64 bits wide because it can be one past the largest 32-bit
  // index.
  std::int64_t next;
};

// Numbers the tree under root from first and returns the new root. For a block holding "return a +
// b" with first 1, the block gets 1, the return 2, the binary 3 and the two local reads 4 and 5;
// they are rebuilt in the order 4, 5, 3, 2, 1, and next is 6. A node object that is reachable
// twice is rebuilt once per place, with a different index each time.
Numbered numberTree(const CoreNodePtr& root, std::int64_t first) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  std::int64_t counter = first;
  std::vector<Frame> frames;

  auto enter = [&](const CoreNodePtr& node) {
    // Checked before the push: with 1024 frames on the stack the new node would be at level 1025,
    // so level 1024 is the last one accepted.
    if (frames.size() >= kMaxNodeDepth) tooDeep();
    // The counter is 64 bits wide, so it can pass the 32-bit limit without overflowing and be
    // caught here, before the cast below.
    if (counter > kLargest) throw InvalidArgumentFailure("node index exceeds the supported range");
    Frame frame{node, static_cast<std::int32_t>(counter++), {}, {}, 0};
    childrenOf(*node, frame.children);
    frame.rebuilt.reserve(frame.children.size());
    frames.push_back(std::move(frame));
  };

  // enter dereferences its node, so root must not be null; both public callers reject null first.
  enter(root);
  CoreNodePtr result;
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next < top.children.size()) {
      // The cursor moves before the child is entered, so that the loop goes on with the next
      // sibling once this frame is on top again.
      CoreNodePtr child = top.children[top.next++];
      if (!child) {
        // Keeps the slots lined up for rebuild. The counter is not touched, so an absent part
        // leaves no gap in the indexes.
        top.rebuilt.push_back(nullptr);
      } else {
        enter(child);  // invalidates `top`
      }
      continue;
    }
    // Done before pop_back, which destroys the frame that top refers to.
    CoreNodePtr built = rebuild(*top.original, top.index, top.rebuilt);
    frames.pop_back();
    if (frames.empty()) {
      result = std::move(built);
    } else {
      // The frame now on top is the parent, and results arrive in child order, so appending puts
      // this one in its own slot.
      frames.back().rebuilt.push_back(std::move(built));
    }
  }
  return {std::move(result), counter};
}

}  // namespace

// Leaves the tree behind body unchanged and returns a new one. The cast back holds because rebuild
// makes a CoreBlock for a node of the block family.
CoreBlockPtr numberBody(const CoreBlockPtr& body) {
  if (!body) throw NullPointerFailure("body");
  return std::static_pointer_cast<const CoreBlock>(numberTree(body, 1).node);
}

// With first 10, a binary over two local reads gets 10, 11 and 12, and next is 13, which can be
// passed as first for another expression.
NumberedExpression numberExpression(const CoreExpressionPtr& expression, std::int32_t first) {
  if (!expression) throw NullPointerFailure("expression");
  requireNodeIndex(first);
  Numbered numbered = numberTree(expression, first);
  // Stricter than the check during the walk, because next itself has to fit. A single literal with
  // first 2147483647 could be numbered, but its next would be 2147483648, so the call fails.
  if (numbered.next > std::numeric_limits<std::int32_t>::max()) {
    throw InvalidArgumentFailure("node index exceeds the supported range");
  }
  return {std::static_pointer_cast<const CoreExpression>(numbered.node), static_cast<std::int32_t>(numbered.next)};
}

// Repeats the pre-order walk without rebuilding anything and compares as it goes. Since the
// expected index grows with each visit, a node object that occurs twice in the tree is reported at
// its second place at the latest.
std::optional<NumberingFault> findNumberingFault(const CoreBlock& body) {
  std::int64_t expected = 1;
  std::vector<const CoreNode*> pending{&body};
  std::vector<CoreNodePtr> children;
  while (!pending.empty()) {
    const CoreNode* node = pending.back();
    pending.pop_back();
    // Stops at the first mismatch: one skipped index would shift the nodes after it too, and those
    // would say nothing new.
    if (node->nodeIndex() != expected) {
      return NumberingFault{static_cast<std::int32_t>(expected), node->nodeIndex(), node};
    }
    ++expected;
    children.clear();
    childrenOf(*node, children);
    // The children still belong to `node`, which the caller's tree keeps alive.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (*child) pending.push_back(child->get());
    }
  }
  return std::nullopt;
}

bool isNumbered(const CoreBlock& body) { return !findNumberingFault(body).has_value(); }

// Finds the node at which numberTree would give up, without throwing. The level travels with each
// pending node, because this stack also holds waiting siblings and its size is not the depth.
const CoreNode* findNodeTooDeep(const CoreBlock& body) {
  struct Pending {
    const CoreNode* node;
    std::size_t level;
  };
  std::vector<Pending> pending{{&body, 1}};
  std::vector<CoreNodePtr> children;
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    // Agrees with the limit in numberTree: level 1024 passes and level 1025 is returned. The two
    // conditions have to change together.
    if (next.level > kMaxNodeDepth) return next.node;
    children.clear();
    childrenOf(*next.node, children);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (*child) pending.push_back({child->get(), next.level + 1});
    }
  }
  return nullptr;
}

}  // namespace vesk::core::ir
