// Declarations: annotations, modifiers, types and their members, functions,
// fields and constructors.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/parsing.hpp"

namespace vesk::compiler::parsing {

// Reads declarations by recursive descent over the parser's shared cursor pos_. parseDeclaration
// takes annotations and modifiers, picks a method by the next one or two tokens and attaches what
// it took to the node that comes back; class and interface bodies return to it through
// parseMembers. The shared flag panic_ marks a fault still being recovered from: header methods
// test it before optional parts, so one mistake does not set off more, and body loops clear it
// before each member. A declaration in the wrong place is reported yet still built.
std::vector<Annotation> Parser::parseAnnotations() {
  std::vector<Annotation> annotations;
  while (at(TokenKind::At)) {
    Annotation annotation;
    const std::int32_t from = start();
    advance();
    annotation.name = parseQualifiedName("an annotation name");
    if (at(TokenKind::LeftParen) && !cur().newlineBefore) annotation.arguments = parseArguments();
    finishPart(annotation, from);
    annotations.push_back(std::move(annotation));
  }
  return annotations;
}

// Modifiers are plain identifiers to the lexer, so the word alone does not decide. It counts only
// when a name or keyword follows: in `public val x` it is a modifier, in `public: Int` the colon
// makes it an ordinary name.
std::optional<ModifierKind> Parser::modifierAt() const noexcept {
  if (!at(TokenKind::Identifier)) return std::nullopt;
  const Token& next = ahead(1);
  if (next.kind != TokenKind::Identifier && !isKeyword(next.kind)) return std::nullopt;
  const std::string& word = cur().text;
  if (word == "public") return ModifierKind::Public;
  if (word == "private") return ModifierKind::Private;
  if (word == "override") return ModifierKind::Override;
  return std::nullopt;
}

std::vector<Modifier> Parser::parseModifiers() {
  std::vector<Modifier> modifiers;
  while (std::optional<ModifierKind> modifier = modifierAt()) {
    const Span span = advance().span;
    // Each new modifier is compared with those already read, so one word can be reported twice: in
    // `public private public` the last one repeats the first and conflicts with the second.
    // `override` goes with either visibility, but not with itself.
    for (const Modifier& seen : modifiers) {
      if (seen.kind == *modifier) {
        reportAlways(span, "repeated modifier '" + std::string(enumName(*modifier)) + "'");
      } else if (seen.kind != ModifierKind::Override && *modifier != ModifierKind::Override) {
        reportAlways(span, "conflicting visibility modifiers");
      }
    }
    // Kept even after a report, so later modifiers are compared with it too and the node shows
    // what was written.
    modifiers.push_back(Modifier{*modifier, span});
  }
  return modifiers;
}

DeclPtr Parser::parseDeclaration(Context context) {
  DepthGuard guard(*this);  // types are not nested, but a faulty file may try
  // Taken before annotations and modifiers, so the finished declaration's span includes them.
  const std::int32_t from = start();
  if (guard.exceeded()) {
    tooDeep();
    return nullptr;
  }
  std::vector<Annotation> annotations = parseAnnotations();
  std::vector<Modifier> modifiers = parseModifiers();
  DeclPtr declaration;
  // Looked up only after annotations and modifiers are consumed, since it must be the token behind
  // the deciding word. `value`, `annotation`, `extension` and `constructor` are not keywords and
  // start a declaration only with the right token after them.
  const Token& next = ahead(1);
  if (at(TokenKind::KwClass)) {
    declaration = parseAggregate(AggregateKind::Class, context);
  } else if (atWord("value") && next.kind == TokenKind::Identifier) {
    declaration = parseAggregate(AggregateKind::Value, context);
  } else if (atWord("annotation") && next.kind == TokenKind::Identifier) {
    declaration = parseAggregate(AggregateKind::Annotation, context);
  } else if (at(TokenKind::KwEnum)) {
    declaration = parseEnum(context);
  } else if (at(TokenKind::KwInterface)) {
    declaration = parseInterface(context);
  } else if (at(TokenKind::KwFun)) {
    declaration = parseFunction(false, context);
  } else if (atWord("extension") && next.kind == TokenKind::KwFun) {
    declaration = parseFunction(true, context);
  } else if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) {
    declaration = parseField(context);
  } else if (atWord("constructor") && next.kind == TokenKind::LeftParen) {
    declaration = parseConstructor(context);
  } else {
    // Annotations and modifiers read so far are dropped with the null result. Callers have to test
    // for null, as parseMembers does.
    expectedHere(context == Context::TopLevel ? "a declaration" : "a member declaration");
    return nullptr;
  }
  declaration->annotations = std::move(annotations);
  declaration->modifiers = std::move(modifiers);
  return finish(std::move(declaration), from);
}

// Only reports. The caller goes on and builds the whole node, so the cursor ends up behind the
// misplaced declaration instead of in its middle.
void Parser::requireTopLevel(Context context, Span at, std::string_view what) {
  if (context != Context::TopLevel) reportAlways(at, std::string(what) + " are declared at the top level");
}

std::vector<TypeParameter> Parser::parseTypeParameters() {
  std::vector<TypeParameter> parameters;
  // The list is optional: without '<' nothing is consumed and the result is empty, so callers need
  // no test of their own.
  if (!at(TokenKind::Less)) return parameters;
  NewlineScope lines(*this, false);
  advance();
  while (!at(TokenKind::Greater) && !atEnd()) {
    TypeParameter parameter;
    const std::int32_t from = start();
    std::optional<Identifier> name = expectName("a type parameter name");
    if (!name) break;
    parameter.name = *name;
    if (accept(TokenKind::Colon)) parameter.bound = parseType();
    finishPart(parameter, from);
    parameters.push_back(std::move(parameter));
    // A trailing comma is allowed: in `<A, B,>` the comma after B is taken, the loop condition
    // then sees '>' and ends with two parameters.
    if (!accept(TokenKind::Comma)) break;
  }
  closeList(TokenKind::Greater, "',' or '>'");
  return parameters;
}

// `(parameters)`. `primary` allows `val` / `var` (and visibility before them).
ParameterList Parser::parseParameters(bool primary) {
  ParameterList list;
  const std::int32_t from = start();
  NewlineScope lines(*this, false);
  if (!expect(TokenKind::LeftParen, "'('")) {
    // Nothing was consumed, so the list gets an empty span at the current token; lastEnd_ would
    // still point at the token before it.
    list.span = Span{from, from};
    return list;
  }
  while (!at(TokenKind::RightParen) && !atEnd()) {
    const std::size_t before = pos_;
    list.parameters.push_back(parseParameter(primary));
    // A parameter that consumed nothing would come back the same way for ever, so the loop gives
    // up and leaves the rest to closeList.
    if (pos_ == before || panic_) break;
    if (!accept(TokenKind::Comma)) break;
  }
  closeList(TokenKind::RightParen, "',' or ')'");
  list.span = Span{from, std::max(from, lastEnd_)};
  return list;
}

Parameter Parser::parseParameter(bool primary) {
  Parameter parameter;
  const std::int32_t from = start();
  parameter.annotations = parseAnnotations();
  // One more look ahead than modifierAt makes: before a keyword other than `val` or `var`, the
  // word is left to be read as the parameter's name. A plain name is let through so that `private
  // x: Int` gets the specific message below.
  if (modifierAt() && (ahead(1).kind == TokenKind::KwVal || ahead(1).kind == TokenKind::KwVar ||
                       ahead(1).kind == TokenKind::Identifier)) {
    parameter.modifiers = parseModifiers();
  }
  if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) {
    const Token& keyword = advance();
    parameter.binding = keyword.kind == TokenKind::KwVal ? ParameterBinding::Val : ParameterBinding::Var;
    if (!primary) reportAlways(keyword.span, "'val' and 'var' are allowed only on primary constructor parameters");
  }
  if (!parameter.modifiers.empty() && parameter.binding == ParameterBinding::None) {
    reportAlways(parameter.modifiers.front().span, "a parameter takes modifiers only with 'val' or 'var'");
  }
  parameter.name = nameOrEmpty("a parameter name");
  // If the name already failed, the type and the default value are not tried, as each would only
  // add another message about the same spot. A missing type stops the default value in the same
  // way.
  if (!panic_ && expect(TokenKind::Colon, "':' and the parameter's type")) parameter.type = parseType();
  if (!panic_ && accept(TokenKind::Equal)) parameter.defaultValue = parseExpression();
  finishPart(parameter, from);
  return parameter;
}

// The current token must be the ':', which is consumed unchecked. At least one type is then read,
// so a bare ':' is a fault and not an empty list.
std::vector<SuperType> Parser::parseSuperTypes(bool arguments) {
  std::vector<SuperType> types;
  advance();  // :
  do {
    SuperType entry;
    const std::int32_t from = start();
    entry.type = parseType();
    if (at(TokenKind::LeftParen) && !cur().newlineBefore) {
      const Span at = cur().span;
      entry.arguments = parseArguments();
      // The arguments are parsed before they are refused, so the cursor stands behind ')' and the
      // next parent or the body is still found.
      if (!arguments) reportAlways(at, "an interface's parents take no constructor arguments");
    }
    finishPart(entry, from);
    types.push_back(std::move(entry));
    if (panic_) break;
  } while (accept(TokenKind::Comma));
  return types;
}

std::unique_ptr<Declaration::Aggregate> Parser::parseAggregate(AggregateKind aggregateKind, Context context) {
  auto declaration = std::make_unique<Declaration::Aggregate>();
  declaration->aggregateKind = aggregateKind;
  // One token introduces each of the three kinds, be it the keyword `class` or the words `value`
  // and `annotation`, so a single advance covers them.
  const Span keyword = advance().span;
  requireTopLevel(context, keyword, "types");
  declaration->name = nameOrEmpty("a type name");
  declaration->typeParameters = parseTypeParameters();
  if (at(TokenKind::LeftParen)) declaration->primaryConstructor = parseParameters(true);
  if (!panic_ && at(TokenKind::Colon)) declaration->superTypes = parseSuperTypes(true);
  if (recoverHeader(false) && at(TokenKind::LeftBrace)) {
    // Tells `class A {}` from `class A`, which both end up with an empty member list.
    declaration->hasBody = true;
    parseMembers(declaration->members, Context::ClassBody);
  }
  return declaration;
}

std::unique_ptr<Declaration::Interface> Parser::parseInterface(Context context) {
  auto declaration = std::make_unique<Declaration::Interface>();
  const Span keyword = advance().span;
  requireTopLevel(context, keyword, "types");
  declaration->name = nameOrEmpty("an interface name");
  declaration->typeParameters = parseTypeParameters();
  if (!panic_ && at(TokenKind::Colon)) declaration->superTypes = parseSuperTypes(false);
  if (recoverHeader(false) && at(TokenKind::LeftBrace)) parseMembers(declaration->members, Context::InterfaceBody);
  return declaration;
}

// `{ members }` of a class or an interface.
void Parser::parseMembers(std::vector<DeclPtr>& members, Context context) {
  // Callers have checked that the current token is '{'. Line breaks count again in here, whatever
  // scope surrounds the body.
  NewlineScope lines(*this, true);
  advance();  // {
  while (!at(TokenKind::RightBrace) && !atEnd()) {
    // Each member starts afresh, so a fault in one does not silence or cut short the next.
    panic_ = false;
    const std::size_t before = pos_;
    if (accept(TokenKind::Semicolon)) continue;
    DeclPtr member = parseDeclaration(context);
    if (member) members.push_back(std::move(member));
    if (panic_) syncDeclaration(context);
    // Guarantees progress: when neither the member nor the resynchronising moved the cursor, one
    // token is dropped by force. Without this the loop would not end.
    if (pos_ == before) {
      advance();
      syncDeclaration(context);
    }
  }
  panic_ = false;
  expect(TokenKind::RightBrace, "'}'");
}

std::unique_ptr<Declaration::Enum> Parser::parseEnum(Context context) {
  auto declaration = std::make_unique<Declaration::Enum>();
  const Span keyword = advance().span;
  requireTopLevel(context, keyword, "types");
  declaration->name = nameOrEmpty("an enum name");
  declaration->typeParameters = parseTypeParameters();
  if (at(TokenKind::Colon)) {
    reportAlways(cur().span, "an enum has no parent and implements no interface");
    // Read only to get past it; the result is discarded. Passing true keeps constructor arguments
    // from raising a second message.
    parseSuperTypes(true);
  }
  if (!expect(TokenKind::LeftBrace, "'{' and the enum's variants")) return declaration;
  NewlineScope lines(*this, true);
  while (!at(TokenKind::RightBrace) && !atEnd()) {
    panic_ = false;
    const std::size_t before = pos_;
    // Separators are skipped singly at the top of the loop, so `A,, B` still gives two variants.
    if (accept(TokenKind::Comma) || accept(TokenKind::Semicolon)) continue;
    EnumVariant variant;
    const std::int32_t from = start();
    std::optional<Identifier> name = expectName("a variant name");
    if (name) {
      variant.name = *name;
      if (at(TokenKind::LeftParen) && !cur().newlineBefore) variant.fields = parseParameters(false);
      finishPart(variant, from);
      declaration->variants.push_back(std::move(variant));
      // A line break separates variants as well as a comma does. `A B` on one line is reported,
      // while the same two names on two lines are not.
      if (!panic_ && !at(TokenKind::Comma) && !at(TokenKind::RightBrace) && !cur().newlineBefore) {
        expected("',' or '}'");
      }
    }
    if (panic_) syncDeclaration(Context::ClassBody);
    if (pos_ == before) advance();
  }
  panic_ = false;
  expect(TokenKind::RightBrace, "'}'");
  return declaration;
}

std::unique_ptr<Declaration::Function> Parser::parseFunction(bool extension, Context context) {
  auto declaration = std::make_unique<Declaration::Function>();
  declaration->extension = extension;
  if (extension) {
    // `extension` is consumed here and `fun` below, so both forms continue from the same token.
    const Span keyword = advance().span;
    requireTopLevel(context, keyword, "extension functions");
  }
  advance();  // fun
  declaration->name = nameOrEmpty("a function name");
  declaration->typeParameters = parseTypeParameters();
  declaration->parameters = parseParameters(false);
  if (!panic_ && accept(TokenKind::Colon)) declaration->returnType = parseType();
  // Functions pass true where types and constructors pass false: they alone may go on with '=' as
  // well as '{'. With neither, bodyKind keeps its default and no fault is raised here, which lets
  // `fun f(): Int` stand as a declaration without a body.
  if (!recoverHeader(true)) return declaration;
  if (accept(TokenKind::Equal)) {
    declaration->bodyKind = FunctionBodyKind::Expression;
    declaration->expressionBody = parseExpression();
  } else if (at(TokenKind::LeftBrace)) {
    declaration->bodyKind = FunctionBodyKind::Block;
    declaration->block = parseBlock();
  }
  return declaration;
}

std::unique_ptr<Declaration::Field> Parser::parseField(Context context) {
  auto declaration = std::make_unique<Declaration::Field>();
  const Token& keyword = advance();
  declaration->isVar = keyword.kind == TokenKind::KwVar;
  if (context != Context::ClassBody) reportAlways(keyword.span, "fields are declared in a class body");
  declaration->name = nameOrEmpty("a field name");
  // Type and initializer are each optional to this method; `val x` with neither passes without a
  // report.
  if (!panic_ && accept(TokenKind::Colon)) declaration->type = parseType();
  if (!panic_ && accept(TokenKind::Equal)) declaration->initializer = parseExpression();
  return declaration;
}

std::unique_ptr<Declaration::Constructor> Parser::parseConstructor(Context context) {
  auto declaration = std::make_unique<Declaration::Constructor>();
  const Span keyword = advance().span;
  if (context != Context::ClassBody) reportAlways(keyword, "constructors are declared in a class body");
  declaration->parameters = parseParameters(false);
  if (!panic_ && accept(TokenKind::Colon)) {
    ConstructorDelegation delegation;
    const std::int32_t from = start();
    if (accept(TokenKind::KwThis)) {
      delegation.kind = DelegationKind::This;
    } else if (accept(TokenKind::KwSuper)) {
      delegation.kind = DelegationKind::Super;
    } else {
      expected("'this' or 'super'");
      // Returns without a delegation or body; the body loop that asked for the member
      // resynchronises.
      return declaration;
    }
    // A missing '(' yields nullopt. The delegation is still recorded, with its kind and an empty
    // argument list.
    if (std::optional<ArgumentList> arguments = parseArguments()) delegation.arguments = std::move(*arguments);
    finishPart(delegation, from);
    declaration->delegation = std::move(delegation);
  }
  if (recoverHeader(false) && at(TokenKind::LeftBrace)) declaration->body = parseBlock();
  return declaration;
}

}  // namespace vesk::compiler::parsing
