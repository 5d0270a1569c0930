#include "runtime/core/abi/intrinsic_functions.hpp"

#include <cctype>
#include <map>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::abi {
namespace {

using I = IntrinsicId;

struct Row {
  std::string_view signature;
  IntrinsicId intrinsic;
};

// One row per function, in the guest's notation:
// name, optional "<type parameters>", "(name: Type, ...)", ": Result".
constexpr Row kRows[] = {
    // built-in functions of every module
    {"require(condition: Boolean, message: String): Void", I::REQUIRE_ARGUMENT},
    {"classOf<T>(value: T): Class<T>", I::VALUE_CLASS},
    // typed execution contexts
    {"__contextCurrent<T>(type: Class<T>): T?", I::CONTEXT_CURRENT},
    {"__contextWith<T, R>(value: T, type: Class<T>, action: () -> R): R", I::CONTEXT_WITH},
    // the cancellable delay
    {"__delay(seconds: Long, nanoseconds: Integer): Void", I::DELAY},
    // the application log
    {"__bindApplicationLogs(emit: (std.logging.LogLevel, String, String) -> Void, close: () -> Void): Void",
     I::BIND_APPLICATION_LOGS},
    {"__emitApplicationLog(level: std.logging.LogLevel, message: String, start: () -> Void): Void",
     I::EMIT_APPLICATION_LOG},
    // application service providers and the application directory
    {"__applicationProviders<T, P>(service: Class<T>): List<P>", I::APPLICATION_PROVIDERS},
    {"__providerCreate<T>(implementation: Class<?>): T", I::PROVIDER_CREATE},
    {"__applicationDirectory(): String", I::APPLICATION_DIRECTORY},
    // field observation
    {"__observeFields<T>(target: T, read: (Integer) -> Void, changed: (Integer) -> Void): () -> Void",
     I::OBSERVE_FIELDS},
    {"__observeField<T>(field: FieldHandle<T>, changed: (T, T) -> Void): () -> Void", I::OBSERVE_FIELD},
};

[[noreturn]] void malformed(std::string_view signature, std::string_view why) {
  throw IllegalStateFailure("malformed intrinsic signature \"" + std::string(signature) + "\": " + std::string(why));
}

// Reads one row. Types are kept as written; only their extent is found here
// (brackets and parentheses nest, "->" belongs to a function type).
class RowReader {
 public:
  explicit RowReader(std::string_view text) : text_(text) {}

  IntrinsicFunctions::Function read(IntrinsicId intrinsic) {
    std::string name = identifier();
    std::vector<std::string> typeParameters;
    if (accept('<')) {
      do {
        typeParameters.push_back(identifier());
      } while (accept(','));
      expect('>');
    }
    std::vector<IntrinsicFunctions::Parameter> parameters;
    expect('(');
    if (!accept(')')) {
      do {
        std::string parameter = identifier();
        expect(':');
        parameters.emplace_back(std::move(parameter), type());
      } while (accept(','));
      expect(')');
    }
    expect(':');
    std::string result = type();
    skipSpaces();
    if (pos_ != text_.size()) malformed(text_, "unexpected text after the result");
    return IntrinsicFunctions::Function(std::move(name), std::move(typeParameters), std::move(parameters),
                                        std::move(result), intrinsic, std::string(text_));
  }

 private:
  void skipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool accept(char c) {
    skipSpaces();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!accept(c)) malformed(text_, std::string("expected '") + c + "'");
  }
  std::string identifier() {
    skipSpaces();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    if (pos_ == start) malformed(text_, "expected a name");
    return std::string(text_.substr(start, pos_ - start));
  }
  // A type runs to the first ',' or ')' outside brackets; the ')' of a
  // function type's parameter list is followed by "->".
  std::string type() {
    skipSpaces();
    const std::size_t start = pos_;
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '<' || c == '(') ++depth;
      if (c == '>' && !(pos_ > 0 && text_[pos_ - 1] == '-')) {
        if (depth == 0) break;
        --depth;
      }
      if (c == ')') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
      ++pos_;
    }
    std::size_t end = pos_;
    while (end > start && text_[end - 1] == ' ') --end;
    if (end == start) malformed(text_, "expected a type");
    return std::string(text_.substr(start, end - start));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Table {
  std::vector<IntrinsicFunctions::Function> rows;
  std::map<std::string, std::size_t, std::less<>> byName;
};

Table buildTable() {
  Table table;
  for (const Row& row : kRows) {
    table.rows.push_back(RowReader(row.signature).read(row.intrinsic));
    if (!table.byName.emplace(table.rows.back().name(), table.rows.size() - 1).second) {
      malformed(row.signature, "the name is listed twice");
    }
  }
  return table;
}

const Table& table() {
  static const Table instance = buildTable();
  return instance;
}

}  // namespace

IntrinsicFunctions::Function::Function(std::string name, std::vector<std::string> typeParameters,
                                       std::vector<Parameter> parameters, std::string result, IntrinsicId intrinsic,
                                       std::string signature)
    : name_(std::move(name)),
      typeParameters_(std::move(typeParameters)),
      parameters_(std::move(parameters)),
      result_(std::move(result)),
      intrinsic_(intrinsic),
      signature_(std::move(signature)) {}

const std::vector<IntrinsicFunctions::Function>& IntrinsicFunctions::all() { return table().rows; }

const IntrinsicFunctions::Function* IntrinsicFunctions::find(std::string_view name) {
  const Table& instance = table();
  const auto found = instance.byName.find(name);
  return found == instance.byName.end() ? nullptr : &instance.rows[found->second];
}

}  // namespace vesk::core::abi
