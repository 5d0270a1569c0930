/*
 * Holds a second, handwritten copy of the table of guest-callable functions and compares the
 * library's table with it row by row. The first test ties each name to its operation and requires
 * the two tables to have the same size, so adding or removing a function means editing both. The
 * second test looks at how a few signatures were split into type parameters, parameters and
 * result, choosing ones whose types contain commas, parentheses or arrows of their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/core/abi/intrinsic_functions.hpp"

namespace vesk::core::abi {
namespace {

// Goes from the expected names to the rows and not the other way round. Rows that nobody listed
// are therefore noticed through the size comparison, while wrong or missing ones are noticed in
// the loop.
TEST(IntrinsicFunctions, EveryRowNamesItsOwnIdUnderTheLibrarysName) {
  // The names guest sources call, each with the operation it lowers to.
  const std::vector<std::pair<std::string, IntrinsicId>> expected = {
      {"require", IntrinsicId::REQUIRE_ARGUMENT},
      {"classOf", IntrinsicId::VALUE_CLASS},
      {"__contextCurrent", IntrinsicId::CONTEXT_CURRENT},
      {"__contextWith", IntrinsicId::CONTEXT_WITH},
      {"__delay", IntrinsicId::DELAY},
      {"__bindApplicationLogs", IntrinsicId::BIND_APPLICATION_LOGS},
      {"__emitApplicationLog", IntrinsicId::EMIT_APPLICATION_LOG},
      {"__applicationProviders", IntrinsicId::APPLICATION_PROVIDERS},
      {"__providerCreate", IntrinsicId::PROVIDER_CREATE},
      {"__applicationDirectory", IntrinsicId::APPLICATION_DIRECTORY},
      {"__observeFields", IntrinsicId::OBSERVE_FIELDS},
      {"__observeField", IntrinsicId::OBSERVE_FIELD},
      {"__consoleWrite", IntrinsicId::CONSOLE_WRITE},
      {"__applicationArguments", IntrinsicId::APPLICATION_ARGUMENTS},
      {"__applicationEnvironment", IntrinsicId::APPLICATION_ENVIRONMENT},
      {"__applicationLogDebug", IntrinsicId::APPLICATION_LOG_DEBUG},
      {"__applicationPackage", IntrinsicId::APPLICATION_PACKAGE},
      {"__applicationWorkingDirectory", IntrinsicId::APPLICATION_WORKING_DIRECTORY},
      {"__applicationExitCode", IntrinsicId::APPLICATION_EXIT_CODE},
      {"__systemClock", IntrinsicId::TIME_SYSTEM_CLOCK},
      {"__clockNow", IntrinsicId::TIME_CLOCK_NOW},
      {"__monotonicNow", IntrinsicId::TIME_MONOTONIC_NOW},
      {"__systemCurrent", IntrinsicId::SYSTEM_CURRENT},
      {"__systemTimeZone", IntrinsicId::SYSTEM_TIME_ZONE},
      {"__systemSetTimeZone", IntrinsicId::SYSTEM_SET_TIME_ZONE},
      {"__systemFormatTime", IntrinsicId::SYSTEM_FORMAT_TIME},
      {"__systemRuntime", IntrinsicId::SYSTEM_RUNTIME},
      {"__runtimeStatus", IntrinsicId::RUNTIME_STATUS},
      {"__runtimeLatest", IntrinsicId::RUNTIME_LATEST},
      {"__runtimePublish", IntrinsicId::RUNTIME_PUBLISH},
      {"__runtimePreview", IntrinsicId::RUNTIME_PREVIEW},
      {"__runtimePreviewBatch", IntrinsicId::RUNTIME_PREVIEW_BATCH},
      {"__runtimeBegin", IntrinsicId::RUNTIME_BEGIN},
      {"__runtimeCommit", IntrinsicId::RUNTIME_COMMIT},
      {"__runtimeClose", IntrinsicId::RUNTIME_CLOSE},
      {"__runtimeOnUpdate", IntrinsicId::RUNTIME_ON_UPDATE},
      {"__stateMigrationType", IntrinsicId::STATE_MIGRATION_TYPE},
      {"__stateMigrationVariant", IntrinsicId::STATE_MIGRATION_VARIANT},
      {"__stateMigrationPayload", IntrinsicId::STATE_MIGRATION_PAYLOAD},
      {"__stateMigrationReplace", IntrinsicId::STATE_MIGRATION_REPLACE},
      {"__stateMigrationContains", IntrinsicId::STATE_MIGRATION_CONTAINS},
      {"__stateMigrationRead", IntrinsicId::STATE_MIGRATION_READ},
      {"__stateMigrationWrite", IntrinsicId::STATE_MIGRATION_WRITE},
      {"__stateMigrationCopy", IntrinsicId::STATE_MIGRATION_COPY},
      {"__stateMigrationRemove", IntrinsicId::STATE_MIGRATION_REMOVE},
      {"__bytesCreate", IntrinsicId::IO_BYTES_CREATE},
      {"__bytesSize", IntrinsicId::IO_BYTES_SIZE},
      {"__bytesAt", IntrinsicId::IO_BYTES_AT},
      {"__bytesSlice", IntrinsicId::IO_BYTES_SLICE},
      {"__bytesToArray", IntrinsicId::IO_BYTES_TO_ARRAY},
      {"__bytesJoin", IntrinsicId::IO_BYTES_JOIN},
      {"__textEncodeUtf8", IntrinsicId::IO_TEXT_ENCODE_UTF8},
      {"__textDecodeUtf8", IntrinsicId::IO_TEXT_DECODE_UTF8},
      {"__use", IntrinsicId::IO_USE},
      {"__closeResource", IntrinsicId::RESOURCE_CLOSE},
      {"__transferResourceOwnership", IntrinsicId::RESOURCE_TRANSFER_OWNERSHIP},
      {"__jarInputStreamRead", IntrinsicId::JAR_INPUT_STREAM_READ},
      {"__jarOutputStreamWrite", IntrinsicId::JAR_OUTPUT_STREAM_WRITE},
      {"__jarOutputStreamFlush", IntrinsicId::JAR_OUTPUT_STREAM_FLUSH},
      {"__jarStreamClose", IntrinsicId::JAR_STREAM_CLOSE},
      {"__taskStart", IntrinsicId::TASK_START},
      {"__taskContinue", IntrinsicId::TASK_CONTINUE},
      {"__taskTermination", IntrinsicId::TASK_TERMINATION},
      {"__taskFromCompletionStage", IntrinsicId::TASK_FROM_COMPLETION_STAGE},
      {"__taskJavaCompletion", IntrinsicId::TASK_JAVA_COMPLETION},
      {"__jarTaskAwait", IntrinsicId::JAR_TASK_AWAIT},
      {"__jarTaskCancel", IntrinsicId::JAR_TASK_CANCEL},
      {"__jarTaskCompleted", IntrinsicId::JAR_TASK_COMPLETED},
      {"__jarTaskClose", IntrinsicId::JAR_TASK_CLOSE},
      {"__completionCreate", IntrinsicId::COMPLETION_CREATE},
      {"__completionTask", IntrinsicId::COMPLETION_TASK},
      {"__completionSucceed", IntrinsicId::COMPLETION_SUCCEED},
      {"__completionFail", IntrinsicId::COMPLETION_FAIL},
      {"__completionClose", IntrinsicId::COMPLETION_CLOSE},
      {"__processRun", IntrinsicId::PROCESS_RUN},
      {"__httpSend", IntrinsicId::HTTP_SEND},
      {"__httpStatus", IntrinsicId::HTTP_RESPONSE_STATUS},
      {"__httpHeaders", IntrinsicId::HTTP_RESPONSE_HEADERS},
      {"__httpRead", IntrinsicId::HTTP_RESPONSE_READ},
      {"__httpClose", IntrinsicId::HTTP_RESPONSE_CLOSE},
      {"__openLogFile", IntrinsicId::LOG_OPEN_FILE},
      {"__fileOpenRead", IntrinsicId::FILE_OPEN_READ},
      {"__fileOpenWrite", IntrinsicId::FILE_OPEN_WRITE},
      {"__fileRead", IntrinsicId::FILE_READER_READ},
      {"__fileWrite", IntrinsicId::FILE_WRITER_WRITE},
      {"__fileFlush", IntrinsicId::FILE_WRITER_FLUSH},
      {"__fileSync", IntrinsicId::FILE_WRITER_SYNC},
      {"__fileClose", IntrinsicId::FILE_CLOSE},
      {"__fileWriteAtomic", IntrinsicId::FILE_WRITE_ATOMIC},
      {"__consoleRead", IntrinsicId::CONSOLE_READ},
      {"__wsConnect", IntrinsicId::WS_CONNECT},
      {"__wsSendText", IntrinsicId::WS_SEND_TEXT},
      {"__wsSendBinary", IntrinsicId::WS_SEND_BINARY},
      {"__wsPing", IntrinsicId::WS_PING},
      {"__wsReceive", IntrinsicId::WS_RECEIVE},
      {"__wsFinish", IntrinsicId::WS_FINISH},
      {"__wsClose", IntrinsicId::WS_CLOSE},
      {"__wsSubprotocol", IntrinsicId::WS_SUBPROTOCOL},
      {"__jsonEncode", IntrinsicId::JSON_ENCODE},
      {"__jsonDecode", IntrinsicId::JSON_DECODE},
      {"__xmlEncode", IntrinsicId::XML_ENCODE},
      {"__xmlDecode", IntrinsicId::XML_DECODE},
      {"__yamlEncode", IntrinsicId::YAML_ENCODE},
      {"__yamlDecode", IntrinsicId::YAML_DECODE},
      {"__configurationProperties", IntrinsicId::CONFIGURATION_PROPERTIES},
      {"__jsonParse", IntrinsicId::JSON_PARSE},
      {"__jsonWrite", IntrinsicId::JSON_WRITE},
      {"__jsonSchema", IntrinsicId::JSON_SCHEMA},
      {"__jsonFunctionSchema", IntrinsicId::JSON_FUNCTION_SCHEMA},
      {"__jsonFunctionInvoke", IntrinsicId::JSON_FUNCTION_INVOKE},
  };
  const auto& rows = IntrinsicFunctions::all();
  // Without this, a new row with no entry above would pass unnoticed, because the loop asks only
  // for names it already knows. It is an assertion, so a mismatch ends the test before the
  // lookups.
  ASSERT_EQ(rows.size(), expected.size());
  // Collects the ids seen so far across all rows, to show that no two names lower to the same
  // operation.
  std::set<IntrinsicId> ids;
  for (const auto& [name, id] : expected) {
    const IntrinsicFunctions::Function* row = IntrinsicFunctions::find(name);
    // Fatal because the row is dereferenced from here on; a missing name would otherwise crash the
    // test instead of naming itself.
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->intrinsic(), id) << name;
    // The two builtins are also the only names in the list without the leading double underscore.
    // A further builtin has to be added to this condition as well as to the list.
    EXPECT_EQ(row->builtin(), name == "require" || name == "classOf") << name;
    // The second part of the insert result is false when the id was already there, so the failure
    // is reported at the later of the two names.
    EXPECT_TRUE(ids.insert(row->intrinsic()).second) << name << " shares its id";
    // Made anew for each row: different functions may use the same parameter name, but one
    // signature may not use it twice.
    std::set<std::string> parameters;
    for (const auto& parameter : row->parameters()) {
      EXPECT_TRUE(parameters.insert(parameter.name()).second) << name << "." << parameter.name();
    }
  }
  // A name outside the table answers null and does not throw. The match is exact, so
  // __ContextCurrent misses although __contextCurrent is a row, and the empty name finds nothing.
  EXPECT_EQ(IntrinsicFunctions::find("__jarInvoke1"), nullptr);
  EXPECT_EQ(IntrinsicFunctions::find("__ContextCurrent"), nullptr);
  EXPECT_EQ(IntrinsicFunctions::find(""), nullptr);
}

// The lookups here are dereferenced without a null check, so the names used must stay in the table
// that the test above verifies.
TEST(IntrinsicFunctions, SignaturesSplitAtTheirOwnBrackets) {
  const IntrinsicFunctions::Function& with = *IntrinsicFunctions::find("__contextWith");
  // Type parameters come back as bare names in the order written, without their angle brackets or
  // the comma.
  EXPECT_EQ(with.typeParameters(), (std::vector<std::string>{"T", "R"}));
  // Fatal, as the checks below index up to the third parameter.
  ASSERT_EQ(with.parameters().size(), 3u);
  EXPECT_EQ(with.parameters()[1].type(), "Class<T>");
  EXPECT_EQ(with.parameters()[2].name(), "action");
  // The first closing parenthesis after this parameter's name belongs to its type, not to the
  // list. A reader that stopped there would lose the arrow and R, and the result checked next
  // would be wrong too.
  EXPECT_EQ(with.parameters()[2].type(), "() -> R");
  EXPECT_EQ(with.result(), "R");

  const IntrinsicFunctions::Function& logs = *IntrinsicFunctions::find("__bindApplicationLogs");
  // Splitting at every comma would give four pieces: two commas sit inside the first function type
  // and one separates the parameters. The count of two shows that only the separating one was
  // used.
  ASSERT_EQ(logs.parameters().size(), 2u);
  EXPECT_EQ(logs.parameters()[0].type(), "(LogLevel, String, String) -> Void");
  EXPECT_EQ(logs.parameters()[1].type(), "() -> Void");

  const IntrinsicFunctions::Function& observe = *IntrinsicFunctions::find("__observeFields");
  EXPECT_EQ(observe.parameters()[2].type(), "(Integer) -> Void");
  // A result can be a function type as well; its parentheses and arrow are kept whole and not
  // taken for another parameter list.
  EXPECT_EQ(observe.result(), "() -> Void");
  // Empty parentheses give an empty list, not one parameter with an empty name.
  EXPECT_TRUE(IntrinsicFunctions::find("__applicationDirectory")->parameters().empty());

  // A comma inside a type's brackets does not end the parameter.
  const IntrinsicFunctions::Function& run = *IntrinsicFunctions::find("__processRun");
  // The comma within Map<String, String> would raise this count if it ended a parameter.
  ASSERT_EQ(run.parameters().size(), 8u);
  EXPECT_EQ(run.parameters()[3].name(), "environment");
  EXPECT_EQ(run.parameters()[3].type(), "Map<String, String>");
  // The parameter after the map shows that splitting resumes at the right place once the angle
  // brackets have closed.
  EXPECT_EQ(run.parameters()[4].type(), "Bytes");
  EXPECT_EQ(run.result(), "T");
}

}  // namespace
}  // namespace vesk::core::abi
