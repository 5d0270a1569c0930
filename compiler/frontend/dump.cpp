/*
 * Writes a syntax tree as indented text, one line per node with its role, kind, source range and
 * attributes. dumpTree() runs a Dumper over the file node, which goes down through declarations,
 * types, statements, expressions and patterns by mutual recursion. The methods share one output
 * string and one indent level: open() writes a line and goes a level deeper, close() comes back,
 * and children are written in between. Absent children leave no line, so the role labels tell
 * which ones are there.
 */
#include "compiler/frontend/dump.hpp"

#include <cstdio>
#include <string_view>

#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::compiler {

using namespace syntax;

// Puts text on one line between double quotes. It goes by code points, not bytes: a tab becomes \t
// and a quote \", while other printable text is copied as it stands.
std::string quoteText(const std::string& utf8) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < utf8.size();) {
    // decodeUtf8 moves pos past the character it reads, so the start is saved to copy the same
    // bytes later. The loop header has no step of its own for this reason.
    const std::size_t from = pos;
    const char32_t c = core::decodeUtf8(utf8, pos);
    char buffer[12];
    // The continue in these cases belongs to the for loop: the character is finished and the
    // general handling below the switch is skipped.
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F || core::isSurrogate(c)) {
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    } else {
      // Copies the original bytes instead of encoding c again, so a two-byte letter stays the same
      // two bytes.
      out.append(utf8, from, pos - from);
    }
  }
  out += '"';
  return out;
}

namespace {

// One object makes one dump. Every open() must be matched by a close() on the same path, otherwise
// the lines after it are indented wrongly.
class Dumper {
 public:
  explicit Dumper(const SourceText& source) : source_(source) {}

  // Moves the text out, so it is meant as the last call on the object.
  std::string take() { return std::move(out_); }

  void file(const File& node) {
    // The root has an empty role, so its line starts directly with "File".
    open("", "File", node.span, node.kind == FileKind::Source ? "source" : "module");
    if (node.package) {
      open("package", "Package", node.package->span, node.package->name.text());
      annotations(node.package->annotations);
      close();
    }
    // An import is written as one line without children. For a group the imported names follow the
    // path in braces, each with its position, as in "{A@1:20, B@1:23}".
    for (const Import& clause : node.imports) {
      std::string attributes = std::string(enumName(clause.kind)) + " " + clause.path.text();
      if (clause.kind == ImportKind::Group) {
        attributes += " {";
        for (std::size_t i = 0; i < clause.names.size(); ++i) {
          if (i > 0) attributes += ", ";
          attributes += name(clause.names[i]);
        }
        attributes += "}";
      }
      open("import", "Import", clause.span, attributes);
      close();
    }
    // The loop variable hides the method of the same name, hence this->. The same happens in
    // several loops further down.
    for (const DeclPtr& declaration : node.declarations) this->declaration("declaration", *declaration);
    // The module expression comes after the declarations.
    if (node.moduleDeclaration) expression("module", *node.moduleDeclaration);
    close();
  }

 private:
  // --- output ---

  std::string position(std::int32_t offset) const {
    // Turns an offset into "LINE:COLUMN" through the source text, so the offset must belong to
    // that text.
    const LineColumn at = source_.position(offset);
    return std::to_string(at.line) + ":" + std::to_string(at.column);
  }

  std::string spanText(Span span) const { return position(span.start) + "-" + position(span.end); }

  std::string name(const Identifier& identifier) const {
    return (identifier.text.empty() ? std::string("<missing>") : identifier.text) + "@" +
           position(identifier.span.start);
  }

  // Writes one line and leaves the level one deeper for the children. At level 1 an unbraced block
  // gives two spaces and then "body: Block 2:3-4:4 unbraced". Empty roles and attributes are left
  // out together with their separators, so no line ends in a space because of them.
  void open(std::string_view role, std::string_view kind, Span span, const std::string& attributes = "") {
    out_.append(indent_ * 2, ' ');
    if (!role.empty()) {
      out_ += role;
      out_ += ": ";
    }
    out_ += kind;
    out_ += ' ';
    out_ += spanText(span);
    if (!attributes.empty()) {
      out_ += ' ';
      out_ += attributes;
    }
    out_ += '\n';
    // Raised after the line is written, so the node itself stays at its parent's child level.
    ++indent_;
  }

  // indent_ is unsigned: one close() too many would wrap it to a huge number, and the next open()
  // would try to append that many spaces.
  void close() { --indent_; }

  // For nodes without children, where the level must come back at once.
  void leaf(std::string_view role, std::string_view kind, Span span, const std::string& attributes = "") {
    open(role, kind, span, attributes);
    close();
  }

  // Joins attribute pieces with single spaces and ignores empty ones, so callers can pass the
  // result of modifiers() without testing it.
  static void add(std::string& attributes, const std::string& more) {
    if (more.empty()) return;
    if (!attributes.empty()) attributes += ' ';
    attributes += more;
  }

  // --- parts ---

  static std::string modifiers(const std::vector<Modifier>& list) {
    // No modifiers gives no text at all instead of a bare "modifiers=".
    if (list.empty()) return "";
    std::string out = "modifiers=";
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += ',';
      out += enumName(list[i].kind);
    }
    return out;
  }

  void annotations(const std::vector<Annotation>& list) {
    for (const Annotation& annotation : list) {
      open("annotation", "Annotation", annotation.span, annotation.name.text());
      // The argument list is written when the annotation has one, so a list that is there but
      // empty still shows as an "Arguments" line.
      if (annotation.arguments) arguments(*annotation.arguments);
      close();
    }
  }

  // Arguments keep their written order. A named one carries "name=" with the name's position on
  // its own line, and its value follows as a child.
  void arguments(const ArgumentList& list) {
    open("arguments", "Arguments", list.span);
    for (const Argument& argument : list.arguments) {
      open("argument", "Argument", argument.span, argument.name ? "name=" + name(*argument.name) : "");
      if (argument.value) expression("value", *argument.value);
      close();
    }
    close();
  }

  // The bound is a child node and not an attribute, since it is a whole type with a range of its
  // own.
  void typeParameters(const std::vector<TypeParameter>& list) {
    for (const TypeParameter& parameter : list) {
      open("typeParameter", "TypeParameter", parameter.span, name(parameter.name));
      if (parameter.bound) type("bound", *parameter.bound);
      close();
    }
  }

  // Shared by functions, constructors, primary constructors and enum variant fields; the role
  // passed in tells them apart in the output.
  void parameters(std::string_view role, const ParameterList& list) {
    open(role, "Parameters", list.span);
    for (const Parameter& parameter : list.parameters) {
      std::string attributes = name(parameter.name);
      // None is left out, so a plain parameter shows just its name and modifiers.
      if (parameter.binding != ParameterBinding::None) add(attributes, std::string(enumName(parameter.binding)));
      add(attributes, modifiers(parameter.modifiers));
      open("parameter", "Parameter", parameter.span, attributes);
      annotations(parameter.annotations);
      if (parameter.type) type("type", *parameter.type);
      if (parameter.defaultValue) expression("default", *parameter.defaultValue);
      close();
    }
    close();
  }

  // The type and the arguments are tested separately: a super type written without an argument
  // list gets no "Arguments" line, one with an empty list does.
  void superTypes(const std::vector<SuperType>& list) {
    for (const SuperType& entry : list) {
      open("superType", "SuperType", entry.span);
      if (entry.type) type("type", *entry.type);
      if (entry.arguments) arguments(*entry.arguments);
      close();
    }
  }

  // --- declarations ---

  void declaration(std::string_view role, const Declaration& node) {
    // Each case opens exactly one node and writes its children; the close() after the switch ends
    // it for all of them. A new case must follow this, and must not return early.
    std::string attributes;
    switch (node.kind()) {
      case Declaration::Kind::Aggregate: {
        const auto& aggregate = node.as<Declaration::Aggregate>();
        attributes = std::string(enumName(aggregate.aggregateKind)) + " " + name(aggregate.name);
        add(attributes, modifiers(node.modifiers));
        // Tells a declaration with an empty body from one without a body. Both have no members, so
        // the children alone would not show it.
        if (aggregate.hasBody) add(attributes, "body");
        open(role, "Aggregate", node.span, attributes);
        annotations(node.annotations);
        typeParameters(aggregate.typeParameters);
        if (aggregate.primaryConstructor) parameters("primaryConstructor", *aggregate.primaryConstructor);
        superTypes(aggregate.superTypes);
        for (const DeclPtr& member : aggregate.members) declaration("member", *member);
        break;
      }
      case Declaration::Kind::Enum: {
        // This local hides the method declaration() within the case, as in the Interface case
        // below, where the members are therefore reached through this->.
        const auto& declaration = node.as<Declaration::Enum>();
        attributes = name(declaration.name);
        add(attributes, modifiers(node.modifiers));
        open(role, "Enum", node.span, attributes);
        annotations(node.annotations);
        typeParameters(declaration.typeParameters);
        for (const EnumVariant& variant : declaration.variants) {
          open("variant", "Variant", variant.span, name(variant.name));
          // A variant without a field list stays a single line, whereas one with an empty list
          // gets a "Parameters" child.
          if (variant.fields) parameters("fields", *variant.fields);
          close();
        }
        break;
      }
      case Declaration::Kind::Interface: {
        const auto& declaration = node.as<Declaration::Interface>();
        attributes = name(declaration.name);
        add(attributes, modifiers(node.modifiers));
        open(role, "Interface", node.span, attributes);
        annotations(node.annotations);
        typeParameters(declaration.typeParameters);
        superTypes(declaration.superTypes);
        for (const DeclPtr& member : declaration.members) this->declaration("member", *member);
        break;
      }
      case Declaration::Kind::Function: {
        const auto& function = node.as<Declaration::Function>();
        attributes = name(function.name);
        if (function.extension) add(attributes, "extension");
        add(attributes, modifiers(node.modifiers));
        // The kind of body is written even when no body child follows, so the dump does not leave
        // it to be inferred from the children.
        add(attributes, "body=" + std::string(enumName(function.bodyKind)));
        open(role, "Function", node.span, attributes);
        annotations(node.annotations);
        typeParameters(function.typeParameters);
        parameters("parameters", function.parameters);
        if (function.returnType) type("returnType", *function.returnType);
        // Both forms of body use the role "body"; the node kind on that line says whether it is a
        // block or an expression.
        if (function.block) block("body", *function.block);
        if (function.expressionBody) expression("body", *function.expressionBody);
        break;
      }
      case Declaration::Kind::Field: {
        const auto& field = node.as<Declaration::Field>();
        attributes = std::string(field.isVar ? "var " : "val ") + name(field.name);
        add(attributes, modifiers(node.modifiers));
        open(role, "Field", node.span, attributes);
        annotations(node.annotations);
        if (field.type) type("type", *field.type);
        if (field.initializer) expression("initializer", *field.initializer);
        break;
      }
      case Declaration::Kind::Constructor: {
        const auto& constructor = node.as<Declaration::Constructor>();
        // The modifiers go straight into open(), which leaves them out when the text is empty. A
        // constructor has no name to write.
        open(role, "Constructor", node.span, modifiers(node.modifiers));
        annotations(node.annotations);
        parameters("parameters", constructor.parameters);
        // The delegation gets a node of its own between the parameters and the body, with its kind
        // as attribute and its arguments beneath.
        if (constructor.delegation) {
          open("delegation", "Delegation", constructor.delegation->span,
               std::string(enumName(constructor.delegation->kind)));
          arguments(constructor.delegation->arguments);
          close();
        }
        if (constructor.body) block("body", *constructor.body);
        break;
      }
    }
    close();
  }

  // --- types ---

  void type(std::string_view role, const TypeNode& node) {
    // Works like declaration(): one open() in each case and the shared close() at the end. Type
    // arguments and inner types come back here, so nested types appear as nested lines.
    switch (node.kind()) {
      case TypeNode::Kind::Named: {
        const auto& named = node.as<TypeNode::Named>();
        open(role, TypeNode::Named::kName, node.span, named.name.text());
        for (const TypePtr& argument : named.arguments) type("argument", *argument);
        break;
      }
      case TypeNode::Kind::Nullable:
        open(role, TypeNode::Nullable::kName, node.span);
        // inner is dereferenced without a test, so a Nullable node must have its inner type set.
        type("inner", *node.as<TypeNode::Nullable>().inner);
        break;
      case TypeNode::Kind::Function: {
        const auto& function = node.as<TypeNode::Function>();
        open(role, TypeNode::Function::kName, node.span);
        for (const TypePtr& parameter : function.parameters) type("parameter", *parameter);
        // A function type whose result is absent ends after its parameters.
        if (function.result) type("result", *function.result);
        break;
      }
      case TypeNode::Kind::Existential: open(role, TypeNode::Existential::kName, node.span); break;
      case TypeNode::Kind::Reference:
        open(role, TypeNode::Reference::kName, node.span);
        // Unlike the inner type of Nullable, the target may be absent, and then the Reference line
        // stands alone.
        if (node.as<TypeNode::Reference>().target) type("target", *node.as<TypeNode::Reference>().target);
        break;
      case TypeNode::Kind::Error: open(role, TypeNode::Error::kName, node.span); break;
    }
    close();
  }

  // --- statements ---

  void block(std::string_view role, const Block& node) {
    // Braces are the normal case and go unmarked; "unbraced" marks a block made without them.
    open(role, "Block", node.span, node.braced ? "" : "unbraced");
    for (const StmtPtr& statement : node.statements) this->statement("statement", *statement);
    close();
  }

  // A null block writes nothing, so callers need no test of their own.
  void optionalBlock(std::string_view role, const BlockPtr& node) {
    if (node) block(role, *node);
  }

  // The same for expressions. A part that is absent in the tree shows up as a role that does not
  // appear under its parent.
  void optionalExpression(std::string_view role, const ExprPtr& node) {
    if (node) expression(role, *node);
  }

  // One open() in each case and one close() for all, as with declarations. Break, Continue and
  // Error have no children and end up as single lines.
  void statement(std::string_view role, const Statement& node) {
    switch (node.kind()) {
      case Statement::Kind::LocalDeclaration: {
        const auto& declaration = node.as<Statement::LocalDeclaration>();
        open(role, Statement::LocalDeclaration::kName, node.span,
             std::string(declaration.isVar ? "var " : "val ") + name(declaration.name));
        if (declaration.type) type("type", *declaration.type);
        optionalExpression("initializer", declaration.initializer);
        break;
      }
      case Statement::Kind::Assignment: {
        const auto& assignment = node.as<Statement::Assignment>();
        // The operator is written as the attribute, so plain and compound assignments differ on
        // the node's own line.
        open(role, Statement::Assignment::kName, node.span, std::string(enumName(assignment.op)));
        optionalExpression("target", assignment.target);
        optionalExpression("value", assignment.value);
        break;
      }
      case Statement::Kind::Expression:
        open(role, Statement::Expression::kName, node.span);
        optionalExpression("expression", node.as<Statement::Expression>().expression);
        break;
      case Statement::Kind::For: {
        const auto& loop = node.as<Statement::For>();
        std::string attributes = name(loop.variable);
        // The index variable is optional and follows the loop variable, as in "item@2:8 at
        // i@2:16".
        if (loop.index) add(attributes, "at " + name(*loop.index));
        open(role, Statement::For::kName, node.span, attributes);
        optionalExpression("iterable", loop.iterable);
        optionalBlock("body", loop.body);
        break;
      }
      case Statement::Kind::While: {
        const auto& loop = node.as<Statement::While>();
        open(role, Statement::While::kName, node.span);
        optionalExpression("condition", loop.condition);
        optionalBlock("body", loop.body);
        break;
      }
      case Statement::Kind::Break: open(role, Statement::Break::kName, node.span); break;
      case Statement::Kind::Continue: open(role, Statement::Continue::kName, node.span); break;
      case Statement::Kind::Return:
        open(role, Statement::Return::kName, node.span);
        optionalExpression("value", node.as<Statement::Return>().value);
        break;
      case Statement::Kind::Try: {
        const auto& statement = node.as<Statement::Try>();
        open(role, Statement::Try::kName, node.span);
        optionalBlock("body", statement.body);
        // The catch clauses keep their source order between the body and the finally block. Their
        // type and body are tested separately, so a clause lacking either is still written with
        // its name.
        for (const CatchClause& clause : statement.catches) {
          open("catch", "Catch", clause.span, name(clause.name));
          if (clause.type) type("type", *clause.type);
          optionalBlock("body", clause.body);
          close();
        }
        optionalBlock("finally", statement.finallyBlock);
        break;
      }
      case Statement::Kind::Error: open(role, Statement::Error::kName, node.span); break;
    }
    close();
  }

  // --- expressions ---

  static std::string literalText(const Expression::Literal& literal) {
    // Starts with the kind of the literal, so an Integer and a Long of equal value remain
    // distinguishable.
    std::string out(enumName(literal.literalKind));
    switch (literal.literalKind) {
      case LiteralKind::Integer:
      // Both kinds keep their value in the same integer field.
      case LiteralKind::Long: return out + " " + std::to_string(literal.integer);
      // Uses the runtime's own text form for doubles rather than std::to_string, which always
      // writes six decimals and would lose small values.
      case LiteralKind::Double: return out + " " + core::javaDoubleText(literal.real);
      case LiteralKind::Boolean: return out + (literal.boolean ? " true" : " false");
      case LiteralKind::Char: {
        char buffer[16];
        // Written as a number because the character itself may be unprintable: A gives " U+0041".
        // Even eight hex digits would need 12 bytes with the final zero, so 16 are enough.
        std::snprintf(buffer, sizeof buffer, " U+%04X", static_cast<unsigned>(literal.integer));
        return out + buffer;
      }
      case LiteralKind::Null: return out;
    }
    // Reached for a kind outside the listed ones and gives just the start of the text.
    return out;
  }

  // Shared by names and members. An empty list writes nothing.
  void typeArguments(const std::vector<TypePtr>& list) {
    for (const TypePtr& argument : list) type("typeArgument", *argument);
  }

  // The largest of the recursive methods: operands, blocks, types and patterns all lead back to
  // it, so the call depth grows with the nesting of the source.
  void expression(std::string_view role, const Expression& node) {
    switch (node.kind()) {
      case Expression::Kind::Literal:
        open(role, Expression::Literal::kName, node.span, literalText(node.as<Expression::Literal>()));
        break;
      case Expression::Kind::String:
        open(role, Expression::String::kName, node.span);
        for (const StringPart& part : node.as<Expression::String>().parts) {
          // A string is a sequence of parts. Fixed text is a leaf, quoted so that line breaks
          // cannot split the dump line; an embedded expression is a node with a child and is
          // marked when written in the short form.
          if (part.kind == StringPart::Kind::Text) {
            leaf("text", "Text", part.span, quoteText(part.text));
          } else {
            open("template", "Template", part.span, part.shortForm ? "short" : "");
            optionalExpression("expression", part.expression);
            close();
          }
        }
        break;
      case Expression::Kind::Name: {
        const auto& reference = node.as<Expression::Name>();
        // The plain text is enough here, since the node's own range already gives the position. An
        // empty name leaves the attribute out instead of showing "<missing>".
        open(role, Expression::Name::kName, node.span, reference.name.text);
        typeArguments(reference.typeArguments);
        break;
      }
      case Expression::Kind::This: open(role, Expression::This::kName, node.span); break;
      case Expression::Kind::Super: open(role, Expression::Super::kName, node.span); break;
      case Expression::Kind::Member: {
        const auto& member = node.as<Expression::Member>();
        std::string attributes = name(member.name);
        // The flag is all that tells a null-safe access from an ordinary one, as both have the
        // same children.
        if (member.nullSafe) add(attributes, "nullSafe");
        open(role, Expression::Member::kName, node.span, attributes);
        optionalExpression("receiver", member.receiver);
        typeArguments(member.typeArguments);
        break;
      }
      case Expression::Kind::Call: {
        const auto& call = node.as<Expression::Call>();
        open(role, Expression::Call::kName, node.span);
        optionalExpression("callee", call.callee);
        // A call may have an argument list, a trailing lambda or both. With the lambda alone no
        // "Arguments" line appears, whereas empty parentheses that the tree keeps as a list do
        // give one.
        if (call.arguments) arguments(*call.arguments);
        optionalExpression("trailingLambda", call.trailingLambda);
        break;
      }
      case Expression::Kind::Index: {
        const auto& index = node.as<Expression::Index>();
        open(role, Expression::Index::kName, node.span);
        optionalExpression("receiver", index.receiver);
        optionalExpression("index", index.index);
        break;
      }
      case Expression::Kind::Unary: {
        const auto& unary = node.as<Expression::Unary>();
        open(role, Expression::Unary::kName, node.span, std::string(enumName(unary.op)));
        optionalExpression("operand", unary.operand);
        break;
      }
      case Expression::Kind::Binary: {
        const auto& binary = node.as<Expression::Binary>();
        // The operator is on the node's line and the operands follow as left and right, so
        // precedence can be read from the nesting.
        open(role, Expression::Binary::kName, node.span, std::string(enumName(binary.op)));
        optionalExpression("left", binary.left);
        optionalExpression("right", binary.right);
        break;
      }
      case Expression::Kind::Is: {
        const auto& test = node.as<Expression::Is>();
        // The bound name is optional; without it the attribute is empty and open() leaves it out.
        open(role, Expression::Is::kName, node.span, test.binding ? "binding=" + name(*test.binding) : "");
        optionalExpression("operand", test.operand);
        if (test.type) type("type", *test.type);
        break;
      }
      case Expression::Kind::SafeCast: {
        const auto& cast = node.as<Expression::SafeCast>();
        open(role, Expression::SafeCast::kName, node.span);
        optionalExpression("operand", cast.operand);
        if (cast.type) type("type", *cast.type);
        break;
      }
      case Expression::Kind::If: {
        const auto& conditional = node.as<Expression::If>();
        open(role, Expression::If::kName, node.span);
        optionalExpression("condition", conditional.condition);
        // Both branches are blocks, so their range and whether they had braces are visible on
        // their own lines.
        optionalBlock("then", conditional.thenBranch);
        optionalBlock("else", conditional.elseBranch);
        break;
      }
      case Expression::Kind::When: {
        const auto& choice = node.as<Expression::When>();
        open(role, Expression::When::kName, node.span);
        optionalExpression("subject", choice.subject);
        for (const WhenEntry& entry : choice.entries) {
          // An entry without a pattern is the else entry and is marked as such, since it would
          // otherwise look like one whose pattern was lost.
          open("entry", "Entry", entry.span, entry.pattern ? "" : "else");
          if (entry.pattern) pattern("pattern", *entry.pattern);
          optionalBlock("body", entry.body);
          close();
        }
        break;
      }
      case Expression::Kind::Lambda: {
        const auto& lambda = node.as<Expression::Lambda>();
        // The arrow is noted apart from the parameters: a lambda with an arrow but no parameters
        // would otherwise look the same as one without an arrow.
        open(role, Expression::Lambda::kName, node.span, lambda.arrow ? "arrow" : "");
        for (const LambdaParameter& parameter : lambda.parameters) {
          open("parameter", "LambdaParameter", parameter.span, name(parameter.name));
          if (parameter.type) type("type", *parameter.type);
          close();
        }
        optionalBlock("body", lambda.body);
        break;
      }
      case Expression::Kind::List:
        open(role, Expression::List::kName, node.span);
        for (const ElementPtr& element : node.as<Expression::List>().elements) this->element("element", *element);
        break;
      case Expression::Kind::FunctionReference: {
        const auto& reference = node.as<Expression::FunctionReference>();
        open(role, Expression::FunctionReference::kName, node.span, name(reference.name));
        optionalExpression("receiver", reference.receiver);
        break;
      }
      case Expression::Kind::ClassLiteral:
        open(role, Expression::ClassLiteral::kName, node.span);
        if (node.as<Expression::ClassLiteral>().type) type("type", *node.as<Expression::ClassLiteral>().type);
        break;
      case Expression::Kind::Throw:
        open(role, Expression::Throw::kName, node.span);
        optionalExpression("exception", node.as<Expression::Throw>().exception);
        break;
      case Expression::Kind::Parenthesized:
        // Parentheses are kept as a node of their own, so the dump shows grouping that the
        // operators' nesting alone would not.
        open(role, Expression::Parenthesized::kName, node.span);
        optionalExpression("inner", node.as<Expression::Parenthesized>().inner);
        break;
      case Expression::Kind::AddressOf:
        open(role, Expression::AddressOf::kName, node.span);
        optionalExpression("operand", node.as<Expression::AddressOf>().operand);
        break;
      case Expression::Kind::Dereference:
        open(role, Expression::Dereference::kName, node.span);
        optionalExpression("operand", node.as<Expression::Dereference>().operand);
        break;
      case Expression::Kind::Copy:
        open(role, Expression::Copy::kName, node.span, node.as<Expression::Copy>().nullSafe ? "nullSafe" : "");
        optionalExpression("operand", node.as<Expression::Copy>().operand);
        break;
      case Expression::Kind::Error: open(role, Expression::Error::kName, node.span); break;
    }
    close();
  }

  // Elements of a list literal. Conditional and repeated elements hold further elements, so this
  // method calls itself, and the plain form leads back to expression().
  void element(std::string_view role, const CollectionElement& node) {
    switch (node.kind()) {
      case CollectionElement::Kind::Expression:
        open(role, CollectionElement::Expression::kName, node.span);
        optionalExpression("expression", node.as<CollectionElement::Expression>().expression);
        break;
      case CollectionElement::Kind::Conditional: {
        const auto& conditional = node.as<CollectionElement::Conditional>();
        open(role, CollectionElement::Conditional::kName, node.span);
        optionalExpression("condition", conditional.condition);
        // Either branch may be absent and is tested by itself; a conditional element without an
        // else has just the "then" child.
        if (conditional.thenElement) element("then", *conditional.thenElement);
        if (conditional.elseElement) element("else", *conditional.elseElement);
        break;
      }
      case CollectionElement::Kind::Repeated: {
        const auto& repeated = node.as<CollectionElement::Repeated>();
        std::string attributes = name(repeated.variable);
        // Same form as the index of a for statement.
        if (repeated.index) add(attributes, "at " + name(*repeated.index));
        open(role, CollectionElement::Repeated::kName, node.span, attributes);
        optionalExpression("iterable", repeated.iterable);
        if (repeated.element) element("element", *repeated.element);
        break;
      }
    }
    close();
  }

  // Patterns nest through the arguments of a variant, which come back here. Literal patterns hand
  // their value to expression().
  void pattern(std::string_view role, const Pattern& node) {
    switch (node.kind()) {
      case Pattern::Kind::Wildcard: open(role, Pattern::Wildcard::kName, node.span); break;
      case Pattern::Kind::Binding:
        open(role, Pattern::Binding::kName, node.span, name(node.as<Pattern::Binding>().name));
        break;
      case Pattern::Kind::TypeTest: {
        const auto& test = node.as<Pattern::TypeTest>();
        open(role, Pattern::TypeTest::kName, node.span, test.binding ? "binding=" + name(*test.binding) : "");
        if (test.type) type("type", *test.type);
        break;
      }
      case Pattern::Kind::Literal:
        open(role, Pattern::Literal::kName, node.span);
        optionalExpression("literal", node.as<Pattern::Literal>().literal);
        break;
      case Pattern::Kind::Variant: {
        const auto& variant = node.as<Pattern::Variant>();
        // hasArguments is shown separately from the arguments themselves, so a variant written
        // with an empty list differs from one without a list.
        open(role, Pattern::Variant::kName, node.span,
             variant.path.text() + (variant.hasArguments ? " arguments" : ""));
        for (const PatternPtr& argument : variant.arguments) pattern("argument", *argument);
        break;
      }
      case Pattern::Kind::Error: open(role, Pattern::Error::kName, node.span); break;
    }
    close();
  }

  // Held by reference, so the source text must outlive the Dumper.
  const SourceText& source_;
  std::string out_;
  // Counted in levels; open() turns one level into two spaces.
  std::size_t indent_ = 0;
};

}  // namespace

// source must be the text that file was parsed from: the tree holds offsets, and lines and columns
// are looked up in this text. The Dumper lives just for this call, so two dumps share no state.
std::string dumpTree(const File& file, const SourceText& source) {
  Dumper dumper(source);
  dumper.file(file);
  return dumper.take();
}

}  // namespace vesk::compiler
