/*
 * Holds the guest-visible signatures of the intrinsic functions as text, each paired with its
 * IntrinsicId, and serves them in parsed form. The first call of all() or find() parses every row
 * with a RowReader, stores the resulting Function objects in row order and indexes them by name.
 * Later calls read that same constant table, so the references and pointers handed out stay valid
 * until the program ends. A malformed or repeated row therefore shows up at the first use of the
 * table, not at compile time.
 */
#include "runtime/core/abi/intrinsic_functions.hpp"

#include <map>
#include <utility>

#include "runtime/core/abi/signature_cursor.hpp"

namespace vesk::core::abi {
namespace {

using I = IntrinsicId;

// The signature is a view of a string literal, which lives as long as the program, so the row
// needs no storage of its own. The id is written out beside each signature and not derived from
// its position, so rows can be moved freely; their order shows only in the sequence that all()
// returns. Long signatures are split into adjacent literals, which the language joins without
// adding a blank.
struct SignatureRow {
  std::string_view signature;
  IntrinsicId intrinsic;
};

// One row per function, in the guest's notation:
// name, optional "<type parameters>", "(name: Type, ...)", ": Result".
constexpr SignatureRow kRows[] = {
    // built-in functions of every module
    {"require(condition: Boolean, message: String): Void", I::REQUIRE_ARGUMENT},
    {"classOf<T>(value: T): Class<T>", I::VALUE_CLASS},
    // typed execution contexts
    {"__contextCurrent<T>(type: Class<T>): T?", I::CONTEXT_CURRENT},
    {"__contextWith<T, R>(value: T, type: Class<T>, action: () -> R): R", I::CONTEXT_WITH},
    // the cancellable delay
    {"__delay(seconds: Long, nanoseconds: Integer): Void", I::DELAY},
    // the application log
    {"__bindApplicationLogs(emit: (LogLevel, String, String) -> Void, close: () -> Void): Void",
     I::BIND_APPLICATION_LOGS},
    {"__emitApplicationLog(level: LogLevel, message: String, start: () -> Void): Void", I::EMIT_APPLICATION_LOG},
    // application service providers and the application directory
    {"__applicationProviders<T, P>(service: Class<T>): List<P>", I::APPLICATION_PROVIDERS},
    {"__providerCreate<T>(implementation: Class<?>): T", I::PROVIDER_CREATE},
    {"__applicationDirectory(): String", I::APPLICATION_DIRECTORY},
    // field observation
    {"__observeFields<T>(target: T, read: (Integer) -> Void, changed: (Integer) -> Void): () -> Void",
     I::OBSERVE_FIELDS},
    {"__observeField<T>(field: FieldHandle<T>, changed: (T, T) -> Void): () -> Void", I::OBSERVE_FIELD},
    // the process and the console
    {"__consoleWrite(text: String, error: Boolean): Void", I::CONSOLE_WRITE},
    {"__applicationArguments(): List<String>", I::APPLICATION_ARGUMENTS},
    {"__applicationEnvironment(name: String): String?", I::APPLICATION_ENVIRONMENT},
    {"__applicationLogDebug(): Boolean", I::APPLICATION_LOG_DEBUG},
    {"__applicationPackage(): String", I::APPLICATION_PACKAGE},
    {"__applicationWorkingDirectory(): String", I::APPLICATION_WORKING_DIRECTORY},
    {"__applicationExitCode(code: Integer): Void", I::APPLICATION_EXIT_CODE},
    // the clock, the system capability and the time zone
    {"__systemClock<T>(): T", I::TIME_SYSTEM_CLOCK},
    {"__clockNow<T>(clock: Clock): T", I::TIME_CLOCK_NOW},
    {"__monotonicNow<T>(): T", I::TIME_MONOTONIC_NOW},
    {"__systemCurrent<T>(): T", I::SYSTEM_CURRENT},
    {"__systemTimeZone(): String", I::SYSTEM_TIME_ZONE},
    {"__systemSetTimeZone(id: String): Void", I::SYSTEM_SET_TIME_ZONE},
    {"__systemFormatTime(epochSecond: Long): String", I::SYSTEM_FORMAT_TIME},
    {"__systemRuntime<T>(system: System): T", I::SYSTEM_RUNTIME},
    // live source updates (no run has a source of them)
    {"__runtimeStatus<T>(): T", I::RUNTIME_STATUS},
    {"__runtimeLatest<T>(): T?", I::RUNTIME_LATEST},
    {"__runtimePublish<T>(): T", I::RUNTIME_PUBLISH},
    {"__runtimePreview<T>(): T", I::RUNTIME_PREVIEW},
    {"__runtimePreviewBatch<T>(batch: UpdateBatch): T", I::RUNTIME_PREVIEW_BATCH},
    {"__runtimeBegin<T>(): T", I::RUNTIME_BEGIN},
    {"__runtimeCommit<T>(batch: UpdateBatch): T", I::RUNTIME_COMMIT},
    {"__runtimeClose(batch: Resource): Void", I::RUNTIME_CLOSE},
    {"__runtimeOnUpdate<S, E>(callback: (E) -> Void): S", I::RUNTIME_ON_UPDATE},
    // state converters' migration state
    {"__stateMigrationType<T>(state: MigrationState): T", I::STATE_MIGRATION_TYPE},
    {"__stateMigrationVariant(state: MigrationState): String?", I::STATE_MIGRATION_VARIANT},
    {"__stateMigrationPayload<T>(state: MigrationState, index: Integer): T", I::STATE_MIGRATION_PAYLOAD},
    {"__stateMigrationReplace<T>(state: MigrationState, value: T): Void", I::STATE_MIGRATION_REPLACE},
    {"__stateMigrationContains(state: MigrationState, field: String): Boolean", I::STATE_MIGRATION_CONTAINS},
    {"__stateMigrationRead<T>(state: MigrationState, field: String): T", I::STATE_MIGRATION_READ},
    {"__stateMigrationWrite<T>(state: MigrationState, field: Field<?, T>, value: T): Void", I::STATE_MIGRATION_WRITE},
    {"__stateMigrationCopy(state: MigrationState, source: String, target: String): Void", I::STATE_MIGRATION_COPY},
    {"__stateMigrationRemove(state: MigrationState, field: String): Void", I::STATE_MIGRATION_REMOVE},
    // std.io: byte sequences, the UTF-8 codec and resources
    {"__bytesCreate<T>(values: Array<Integer>): T", I::IO_BYTES_CREATE},
    {"__bytesSize(value: Bytes): Integer", I::IO_BYTES_SIZE},
    {"__bytesAt(value: Bytes, index: Integer): Integer", I::IO_BYTES_AT},
    {"__bytesSlice<T>(value: Bytes, start: Integer, length: Integer): T", I::IO_BYTES_SLICE},
    {"__bytesToArray<T>(value: Bytes): T", I::IO_BYTES_TO_ARRAY},
    {"__bytesJoin<T>(values: List<Bytes>): T", I::IO_BYTES_JOIN},
    {"__textEncodeUtf8<T>(text: String): T?", I::IO_TEXT_ENCODE_UTF8},
    {"__textDecodeUtf8(content: Bytes): String?", I::IO_TEXT_DECODE_UTF8},
    {"__use<T>(close: () -> Void, body: () -> T): T", I::IO_USE},
    {"__closeResource(resource: Any): Void", I::RESOURCE_CLOSE},
    {"__transferResourceOwnership(resource: Any, accept: () -> Void, release: () -> Void): Void",
     I::RESOURCE_TRANSFER_OWNERSHIP},
    // std.io host streams that a host call handed over
    {"__jarInputStreamRead<T>(stream: Any, maximumBytes: Integer): T?", I::JAR_INPUT_STREAM_READ},
    {"__jarOutputStreamWrite(stream: Any, content: Bytes): Integer", I::JAR_OUTPUT_STREAM_WRITE},
    {"__jarOutputStreamFlush(stream: Any): Void", I::JAR_OUTPUT_STREAM_FLUSH},
    {"__jarStreamClose(stream: Any): Void", I::JAR_STREAM_CLOSE},
    // std.concurrent: tasks and completions
    {"__taskStart<T, R>(work: () -> R, dispatch: ((() -> Void) -> Void)?, registered: ((Resource) -> Void)?, "
     "released: ((Resource) -> Void)?, unhandled: ((() -> Void) -> Void)?): T",
     I::TASK_START},
    {"__taskContinue<T, R>(task: Any, work: () -> R): T", I::TASK_CONTINUE},
    {"__taskTermination<T>(task: Any, completed: () -> Unit): T?", I::TASK_TERMINATION},
    {"__taskFromCompletionStage<T>(stage: Any?, dispatch: ((() -> Void) -> Void)?, registered: ((Resource) -> Void)?, "
     "released: ((Resource) -> Void)?, unhandled: ((() -> Void) -> Void)?): T",
     I::TASK_FROM_COMPLETION_STAGE},
    {"__taskJavaCompletion<T>(task: Any): T", I::TASK_JAVA_COMPLETION},
    {"__jarTaskAwait<T>(task: Any): T", I::JAR_TASK_AWAIT},
    {"__jarTaskCancel(task: Any): Boolean", I::JAR_TASK_CANCEL},
    {"__jarTaskCompleted(task: Any): Boolean", I::JAR_TASK_COMPLETED},
    {"__jarTaskClose(task: Any): Void", I::JAR_TASK_CLOSE},
    {"__completionCreate<T>(): T", I::COMPLETION_CREATE},
    {"__completionTask<T>(source: Any): T", I::COMPLETION_TASK},
    {"__completionSucceed(source: Any, value: Any?): Boolean", I::COMPLETION_SUCCEED},
    {"__completionFail(source: Any, error: Exception): Boolean", I::COMPLETION_FAIL},
    {"__completionClose(source: Any): Void", I::COMPLETION_CLOSE},
    // std.process: the host runner of a program
    {"__processRun<T>(executable: String, arguments: List<String>, directory: String, "
     "environment: Map<String, String>, input: Bytes, timeoutSeconds: Long, timeoutNanoseconds: Integer, "
     "maximumOutputBytes: Integer): T",
     I::PROCESS_RUN},
    // std.http: sending a request and reading its response
    {"__httpSend<T>(method: String, uri: String, headers: Array<String>, body: Bytes?, timeoutSeconds: Long, "
     "timeoutNanoseconds: Integer): T",
     I::HTTP_SEND},
    {"__httpStatus(response: Any): Integer", I::HTTP_RESPONSE_STATUS},
    {"__httpHeaders<T>(response: Any): T", I::HTTP_RESPONSE_HEADERS},
    {"__httpRead<T>(response: Any, maximumBytes: Integer): T?", I::HTTP_RESPONSE_READ},
    {"__httpClose(response: Any): Void", I::HTTP_RESPONSE_CLOSE},
    // std.filesystem files, the application log file and the console read
    {"__openLogFile<T>(directory: String, segmentBytes: String, retainDays: String, totalBytes: String): T",
     I::LOG_OPEN_FILE},
    {"__fileOpenRead<T>(path: String): T", I::FILE_OPEN_READ},
    {"__fileOpenWrite<T>(path: String, mode: String): T", I::FILE_OPEN_WRITE},
    {"__fileRead<T>(reader: Any, maximumBytes: Integer): T?", I::FILE_READER_READ},
    {"__fileWrite(writer: Any, content: Bytes): Integer", I::FILE_WRITER_WRITE},
    {"__fileFlush(writer: Any): Void", I::FILE_WRITER_FLUSH},
    {"__fileSync(writer: Any, mode: String): Void", I::FILE_WRITER_SYNC},
    {"__fileClose(resource: Any): Void", I::FILE_CLOSE},
    {"__fileWriteAtomic(path: String, content: Bytes): Void", I::FILE_WRITE_ATOMIC},
    {"__consoleRead<T>(maximumBytes: Integer): T?", I::CONSOLE_READ},
    // std.websocket: client connections; a timeout is its seconds and nanoseconds
    {"__wsConnect<T>(uri: String, headers: Array<String>, subprotocols: Array<String>, maximumMessageBytes: Integer, "
     "timeoutSeconds: Long, timeoutNanoseconds: Integer): T",
     I::WS_CONNECT},
    {"__wsSendText(socket: Any, text: String, timeoutSeconds: Long, timeoutNanoseconds: Integer): Void",
     I::WS_SEND_TEXT},
    {"__wsSendBinary(socket: Any, data: Bytes, timeoutSeconds: Long, timeoutNanoseconds: Integer): Void",
     I::WS_SEND_BINARY},
    {"__wsPing(socket: Any, data: Bytes, timeoutSeconds: Long, timeoutNanoseconds: Integer): Void", I::WS_PING},
    {"__wsReceive<T>(socket: Any, timeoutSeconds: Long, timeoutNanoseconds: Integer): T", I::WS_RECEIVE},
    {"__wsFinish(socket: Any, code: Integer, reason: String, timeoutSeconds: Long, timeoutNanoseconds: Integer): Void",
     I::WS_FINISH},
    {"__wsClose(socket: Any): Void", I::WS_CLOSE},
    {"__wsSubprotocol(socket: Any): String", I::WS_SUBPROTOCOL},
    // std.json, std.xml and std.yaml: typed encoding and decoding
    {"__jsonEncode<T>(value: T, type: Class<T>): String", I::JSON_ENCODE},
    {"__jsonDecode<T>(value: String): T", I::JSON_DECODE},
    {"__xmlEncode<T>(value: T, type: Class<T>): String", I::XML_ENCODE},
    {"__xmlDecode<T>(value: String): T", I::XML_DECODE},
    {"__yamlEncode<T>(value: T, type: Class<T>): String", I::YAML_ENCODE},
    {"__yamlDecode<T>(value: String): T", I::YAML_DECODE},
    // std.configuration: typed values as flat host configuration properties
    {"__configurationProperties<T, R>(value: T, type: Class<T>): R", I::CONFIGURATION_PROPERTIES},
    // std.json: the value tree, schemas and calls with JSON arguments
    {"__jsonParse<T>(value: String): T", I::JSON_PARSE},
    {"__jsonWrite(value: JsonValue): String", I::JSON_WRITE},
    {"__jsonSchema(type: Class<?>): String", I::JSON_SCHEMA},
    {"__jsonFunctionSchema(operation: Function<?>): String", I::JSON_FUNCTION_SCHEMA},
    {"__jsonFunctionInvoke(operation: Function<?>, arguments: String): String", I::JSON_FUNCTION_INVOKE},
};

// Reads one row. Types are kept as written; only their extent is found here
// (brackets and parentheses nest, "->" belongs to a function type).
class RowReader {
 public:
  // The reader keeps a cursor that only one call of read() can use up, so each row gets a new
  // reader. The label "intrinsic" matches the one used when a repeated name is reported.
  explicit RowReader(std::string_view text) : cursor_(text, "intrinsic") {}

  // Consumes the signature strictly from left to right, so the steps must keep the order of the
  // notation. For "__contextWith<T, R>(value: T, type: Class<T>, action: () -> R): R" it yields
  // the name __contextWith, the type parameters T and R, three parameters with the types "T",
  // "Class<T>" and "() -> R", and the result "R".
  IntrinsicFunctions::Function read(IntrinsicId intrinsic) {
    std::string name(cursor_.identifier());
    std::vector<std::string> typeParameters;
    // The names are copied into strings because the Function outlives this reader; a row without
    // "<...>", such as __delay, contributes none.
    for (std::string_view parameter : cursor_.typeParameterNames()) typeParameters.emplace_back(parameter);
    std::vector<IntrinsicFunctions::Parameter> parameters;
    // The type has to be read inside the callback: type() moves the cursor on to the ',' or ')'
    // that ends this parameter, which is where the list continues.
    cursor_.parameterList([&](std::string_view parameter) { parameters.emplace_back(std::string(parameter), type()); });
    cursor_.expect(':');
    std::string result = type();
    // In the result position a stray ',' or ')' would end type() early, so the check that nothing
    // is left over belongs after it.
    cursor_.expectEnd();
    return IntrinsicFunctions::Function(std::move(name), std::move(typeParameters), std::move(parameters),
                                        std::move(result), intrinsic, std::string(cursor_.text()));
  }

 private:
  // A type runs to the first ',' or ')' outside brackets; the ')' of a
  // function type's parameter list is followed by "->".
  std::string type() {
    // This view keeps its start when the cursor is advanced below, so the text can still be cut
    // from it afterwards.
    const std::string_view rest = cursor_.rest();
    std::size_t length = 0;
    // One counter serves both bracket kinds, which relies on the rows being properly nested. In
    // "Map<String, String>, input: Bytes" the first comma is met at depth 1 and passed over, the
    // second at depth 0 and ends the type after 19 characters.
    int depth = 0;
    // Running off the end is a normal outcome: a result type has no delimiter after it and takes
    // all the remaining text.
    for (; length < rest.size(); ++length) {
      const char c = rest[length];
      if (c == '<' || c == '(') ++depth;
      // The '>' of an arrow closes nothing. Without this exception "() -> R" would end at depth 0
      // as "() -", and an arrow inside parentheses would lower the depth too soon. The length test
      // comes first so that the character before the start is never read.
      if (c == '>' && !(length > 0 && rest[length - 1] == '-')) {
        if (depth == 0) break;
        --depth;
      }
      // At depth 0 this parenthesis closes the surrounding parameter list and is left for the
      // cursor's caller. In "() -> R): R" the first ')' only returns the depth to 0, and the
      // second one ends the type "() -> R".
      if (c == ')') {
        if (depth == 0) break;
        --depth;
      }
      // Commas at a greater depth separate type arguments or the parameters of a function type, as
      // in "(T, T) -> Void".
      if (c == ',' && depth == 0) break;
    }
    // The cursor moves by the full extent before trailing blanks are trimmed, so it stands
    // directly on the delimiter and only the returned text gets shorter.
    cursor_.advance(length);
    while (length > 0 && rest[length - 1] == ' ') --length;
    // Catches a delimiter directly after the colon, a missing result and a type made up of blanks
    // alone.
    if (length == 0) cursor_.fail("expected a type");
    return std::string(rest.substr(0, length));
  }

  SignatureCursor cursor_;
};

// The index stores positions and not pointers, because the vector may move its elements while it
// grows. std::less<> lets the map be searched with a string_view without building a string first.
struct FunctionTable {
  std::vector<IntrinsicFunctions::Function> rows;
  std::map<std::string, std::size_t, std::less<>> byName;
};

// Parses the rows in table order, so "require" gets position 0, "classOf" position 1 and "__delay"
// position 4.
FunctionTable buildFunctionTable() {
  FunctionTable built;
  for (const SignatureRow& row : kRows) {
    built.rows.push_back(RowReader(row.signature).read(row.intrinsic));
    // The row is already in the vector here, so its position is the size minus one. emplace leaves
    // an existing entry alone and returns false, which is how a repeated name is noticed. The name
    // alone is the key: two functions cannot share one even with different parameters, whereas a
    // repeated IntrinsicId is not checked.
    if (!built.byName.emplace(built.rows.back().name(), built.rows.size() - 1).second) {
      SignatureCursor(row.signature, "intrinsic").fail("the name is listed twice");
    }
  }
  return built;
}

// The local static is built on the first call, and the language makes concurrent first callers
// wait for it. If building throws, nothing is kept and the next call starts again.
const FunctionTable& functionTable() {
  static const FunctionTable instance = buildFunctionTable();
  return instance;
}

}  // namespace

// Takes its strings and vectors by value and moves them into place, so the reader can give up its
// locals without copying them.
IntrinsicFunctions::Function::Function(std::string name, std::vector<std::string> typeParameters,
                                       std::vector<Parameter> parameters, std::string result, IntrinsicId intrinsic,
                                       std::string signature)
    : name_(std::move(name)),
      typeParameters_(std::move(typeParameters)),
      parameters_(std::move(parameters)),
      result_(std::move(result)),
      intrinsic_(intrinsic),
      signature_(std::move(signature)) {}

// Lists the functions in the order of the rows; the first call pays for parsing them.
const std::vector<IntrinsicFunctions::Function>& IntrinsicFunctions::all() { return functionTable().rows; }

// Needs the exact name, including leading underscores and without type parameters: "__delay" is
// found, "delay" is not. An unknown name gives nullptr and no failure, so the caller has to test
// the result. The pointer refers to an element of the shared table, which no longer changes once
// built, and must not be deleted.
const IntrinsicFunctions::Function* IntrinsicFunctions::find(std::string_view name) {
  const FunctionTable& instance = functionTable();
  const auto found = instance.byName.find(name);
  return found == instance.byName.end() ? nullptr : &instance.rows[found->second];
}

}  // namespace vesk::core::abi
