#pragma once
// The runtime operations that guest code reaches without a guest definition.
// A core node names the operation it performs by one of these ids; the
// intrinsic dispatchers implement them. The constant name is the id's lasting
// identity (canonical encodings write the name, never the ordinal), so the
// names are spelled exactly as below and never reordered or renamed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk::core::abi {

enum class IntrinsicId : std::uint8_t {
  // program, module and host-call operations
  PRINT_LINE,             // 0
  EXPECTED_OUTPUT_LINE,   // 1
  REQUIRE_ARGUMENT,       // 2
  PUBLISH_MODULE,         // 3
  AWAIT_CANCELLATION,     // 4
  APPLICATION_PACKAGE,    // 5
  APPLICATION_DIRECTORY,  // 6
  JAR_INVOKE,             // 7
  JAR_INVOKE_VOID,        // 8
  // byte sequences, text codec and resource use
  IO_BYTES_CREATE,      // 9
  IO_BYTES_SIZE,        // 10
  IO_BYTES_AT,          // 11
  IO_BYTES_SLICE,       // 12
  IO_BYTES_TO_ARRAY,    // 13
  IO_BYTES_JOIN,        // 14
  IO_TEXT_ENCODE_UTF8,  // 15
  IO_TEXT_DECODE_UTF8,  // 16
  IO_USE,               // 17
  // host streams and host tasks
  JAR_INPUT_STREAM_READ,    // 18
  JAR_OUTPUT_STREAM_WRITE,  // 19
  JAR_OUTPUT_STREAM_FLUSH,  // 20
  JAR_STREAM_CLOSE,         // 21
  JAR_TASK_AWAIT,           // 22
  JAR_TASK_CANCEL,          // 23
  JAR_TASK_COMPLETED,       // 24
  JAR_TASK_CLOSE,           // 25
  // files
  FILE_OPEN_READ,     // 26
  FILE_READER_READ,   // 27
  FILE_OPEN_WRITE,    // 28
  FILE_WRITER_WRITE,  // 29
  FILE_WRITER_FLUSH,  // 30
  FILE_WRITER_SYNC,   // 31
  FILE_CLOSE,         // 32
  // HTTP
  HTTP_SEND,              // 33
  HTTP_RESPONSE_STATUS,   // 34
  HTTP_RESPONSE_HEADERS,  // 35
  HTTP_RESPONSE_READ,     // 36
  HTTP_RESPONSE_CLOSE,    // 37
  // time
  TIME_SYSTEM_CLOCK,  // 38
  TIME_CLOCK_NOW,     // 39
  // text form of a value
  TO_STRING,  // 40
  // reflection: class, field, function, parameter and constructor descriptors
  CLASS_LITERAL,        // 41
  CLASS_NAME,           // 42
  CLASS_ANNOTATION,     // 43
  CLASS_FIELDS,         // 44
  CLASS_FUNCTIONS,      // 45
  CLASS_CONSTRUCTORS,   // 46
  FIELD_LITERAL,        // 47
  FIELD_NAME,           // 48
  FIELD_TYPE,           // 49
  FIELD_OWNER,          // 50
  FIELD_ANNOTATION,     // 51
  FIELD_READ,           // 52
  FUNCTION_NAME,        // 53
  FUNCTION_OWNER,       // 54
  FUNCTION_PARAMETERS,  // 55
  PARAMETER_NAME,       // 56
  PARAMETER_TYPE,       // 57
  PARAMETER_FUNCTION,   // 58
  CONSTRUCTOR_OWNER,    // 59
  // data formats and configuration
  JSON_ENCODE,               // 60
  JSON_DECODE,               // 61
  JSON_PARSE,                // 62
  JSON_WRITE,                // 63
  XML_ENCODE,                // 64
  XML_DECODE,                // 65
  YAML_ENCODE,               // 66
  YAML_DECODE,               // 67
  CONFIGURATION_PROPERTIES,  // 68
  // interceptor protocol
  FUNCTION_CONTEXT_FUNCTION,      // 69
  PARAMETER_CONTEXT_PARAMETER,    // 70
  FIELD_CONTEXT_FIELD,            // 71
  FUNCTION_INVOCATION_PROCEED,    // 72
  FUNCTION_COMPLETION_SUCCEEDED,  // 73
  // construction of builtin values
  RANGE_CONSTRUCT,           // 74
  ARRAY_CONSTRUCT,           // 75
  LIST_CONSTRUCT,            // 76
  MAP_CONSTRUCT,             // 77
  SET_CONSTRUCT,             // 78
  STACK_CONSTRUCT,           // 79
  QUEUE_CONSTRUCT,           // 80
  DEQUE_CONSTRUCT,           // 81
  PAIR_CONSTRUCT,            // 82
  STRING_BUILDER_CONSTRUCT,  // 83
  // collection and builder members
  SIZE,                // 84
  IS_EMPTY,            // 85
  LIST_ADD,            // 86
  LIST_GET,            // 87
  LIST_REMOVE_AT,      // 88
  ARRAY_FILLED,        // 89
  ARRAY_LAST,          // 90
  ARRAY_REVERSED,      // 91
  LIST_FILLED,         // 92
  LIST_LAST,           // 93
  LIST_REMOVE_LAST,    // 94
  LIST_REVERSED,       // 95
  MAP_PUT,             // 96
  MAP_GET,             // 97
  MAP_CONTAINS_KEY,    // 98
  MAP_REMOVE,          // 99
  SET_ADD,             // 100
  SET_CONTAINS,        // 101
  SET_REMOVE,          // 102
  STACK_PUSH,          // 103
  STACK_POP,           // 104
  STACK_PEEK,          // 105
  QUEUE_ADD,           // 106
  QUEUE_REMOVE,        // 107
  QUEUE_PEEK,          // 108
  DEQUE_ADD_FIRST,     // 109
  DEQUE_ADD_LAST,      // 110
  DEQUE_REMOVE_FIRST,  // 111
  DEQUE_REMOVE_LAST,   // 112
  DEQUE_PEEK_FIRST,    // 113
  DEQUE_PEEK_LAST,     // 114
  BUILDER_APPEND,      // 115
  BUILDER_TO_STRING,   // 116
  // strings
  STRING_BYTE_SIZE,                 // 117
  STRING_CODE_POINT_SIZE,           // 118
  STRING_GRAPHEME_SIZE,             // 119
  STRING_CODE_POINTS,               // 120
  STRING_GRAPHEMES,                 // 121
  STRING_SLICE_CODE_POINTS,         // 122
  STRING_SPLIT,                     // 123
  STRING_IS_BLANK,                  // 124
  STRING_IS_EMPTY,                  // 125
  STRING_CONTAINS,                  // 126
  STRING_STARTS_WITH,               // 127
  STRING_ENDS_WITH,                 // 128
  STRING_SLICE_GRAPHEMES,           // 129
  STRING_REPLACE,                   // 130
  STRING_REPLACE_FIRST,             // 131
  STRING_TRIM,                      // 132
  STRING_TRIM_START,                // 133
  STRING_TRIM_END,                  // 134
  STRING_TO_LOWERCASE,              // 135
  STRING_TO_UPPERCASE,              // 136
  STRING_EQUALS_IGNORE_CASE_ASCII,  // 137
  STRING_COMPARE_CODE_POINTS,       // 138
  STRING_NORMALIZE_NFC,             // 139
  STRING_NORMALIZE_NFD,             // 140
  STRING_NORMALIZE_NFKC,            // 141
  STRING_NORMALIZE_NFKD,            // 142
  STRING_IS_NORMALIZED_NFC,         // 143
  STRING_IS_NORMALIZED_NFD,         // 144
  STRING_IS_NORMALIZED_NFKC,        // 145
  STRING_IS_NORMALIZED_NFKD,        // 146
  // code points
  CODE_POINT_SCALAR_VALUE,       // 147
  CODE_POINT_IS_DECIMAL_DIGIT,   // 148
  CODE_POINT_IS_LETTER,          // 149
  CODE_POINT_IS_WHITESPACE,      // 150
  CODE_POINT_IS_UPPERCASE,       // 151
  CODE_POINT_IS_LOWERCASE,       // 152
  CODE_POINT_IS_ASCII_DIGIT,     // 153
  CODE_POINT_ASCII_DIGIT_VALUE,  // 154
  // pair fields
  PAIR_FIRST_READ,    // 155
  PAIR_FIRST_WRITE,   // 156
  PAIR_SECOND_READ,   // 157
  PAIR_SECOND_WRITE,  // 158
  // indexing
  ARRAY_INDEX_READ,   // 159
  ARRAY_INDEX_WRITE,  // 160
  LIST_INDEX_READ,    // 161
  LIST_INDEX_WRITE,   // 162
  MAP_INDEX_READ,     // 163
  MAP_INDEX_WRITE,    // 164
  // iteration
  ARRAY_ITERATOR,     // 165
  LIST_ITERATOR,      // 166
  MAP_ITERATOR,       // 167
  SET_ITERATOR,       // 168
  STACK_ITERATOR,     // 169
  QUEUE_ITERATOR,     // 170
  DEQUE_ITERATOR,     // 171
  RANGE_ITERATOR,     // 172
  ITERATOR_HAS_NEXT,  // 173
  ITERATOR_NEXT,      // 174
  // contexts
  CONTEXT_CURRENT,  // 175
  CONTEXT_WITH,     // 176
  // field observation, value classes and field access
  OBSERVE_FIELDS,        // 177
  VALUE_CLASS,           // 178
  CLASS_IS_VALUE,        // 179
  FIELD_IS_PUBLIC,       // 180
  FIELD_WRITE,           // 181
  FIELD_COPY,            // 182
  FIELD_HAS_ANNOTATION,  // 183
  FIELD_IDENTITY,        // 184
  FIELD_BIND,            // 185
  FIELD_HANDLE_READ,     // 186
  FIELD_HANDLE_WRITE,    // 187
  OBSERVE_FIELD,         // 188
  // tasks
  TASK_START,                  // 189
  TASK_CONTINUE,               // 190
  TASK_TERMINATION,            // 191
  TASK_FROM_COMPLETION_STAGE,  // 192
  TASK_JAVA_COMPLETION,        // 193
  // WebSocket
  WS_CONNECT,      // 194
  WS_SEND_TEXT,    // 195
  WS_SEND_BINARY,  // 196
  WS_PING,         // 197
  WS_RECEIVE,      // 198
  WS_FINISH,       // 199
  WS_CLOSE,        // 200
  WS_SUBPROTOCOL,  // 201
  // delay
  DELAY,  // 202
  // completions
  COMPLETION_CREATE,   // 203
  COMPLETION_TASK,     // 204
  COMPLETION_SUCCEED,  // 205
  COMPLETION_FAIL,     // 206
  COMPLETION_CLOSE,    // 207
  // application, console and process
  APPLICATION_ARGUMENTS,          // 208
  APPLICATION_ENVIRONMENT,        // 209
  APPLICATION_WORKING_DIRECTORY,  // 210
  APPLICATION_EXIT_CODE,          // 211
  CONSOLE_READ,                   // 212
  CONSOLE_WRITE,                  // 213
  PROCESS_RUN,                    // 214
  // files
  FILE_WRITE_ATOMIC,  // 215
  // reflection
  FUNCTION_ANNOTATION,   // 216
  PARAMETER_ANNOTATION,  // 217
  // JSON schemas and JSON function calls
  JSON_SCHEMA,           // 218
  JSON_FUNCTION_SCHEMA,  // 219
  JSON_FUNCTION_INVOKE,  // 220
  // resources
  RESOURCE_TRANSFER_OWNERSHIP,  // 221
  RESOURCE_CLOSE,               // 222
  // state migration
  STATE_MIGRATION_CONTAINS,  // 223
  STATE_MIGRATION_READ,      // 224
  STATE_MIGRATION_WRITE,     // 225
  STATE_MIGRATION_REMOVE,    // 226
  STATE_MIGRATION_COPY,      // 227
  // system
  SYSTEM_CURRENT,  // 228
  SYSTEM_RUNTIME,  // 229
  // live runtime updates
  RUNTIME_STATUS,         // 230
  RUNTIME_LATEST,         // 231
  RUNTIME_PUBLISH,        // 232
  RUNTIME_PREVIEW,        // 233
  RUNTIME_PREVIEW_BATCH,  // 234
  RUNTIME_BEGIN,          // 235
  RUNTIME_COMMIT,         // 236
  RUNTIME_CLOSE,          // 237
  RUNTIME_ON_UPDATE,      // 238
  // reflection
  FUNCTION_SNAPSHOT,  // 239
  // state migration
  STATE_MIGRATION_TYPE,     // 240
  STATE_MIGRATION_VARIANT,  // 241
  STATE_MIGRATION_PAYLOAD,  // 242
  STATE_MIGRATION_REPLACE,  // 243
  // reflection
  CLASS_SNAPSHOT,  // 244
  // application providers
  APPLICATION_PROVIDERS,  // 245
  PROVIDER_CREATE,        // 246
  // application logs
  BIND_APPLICATION_LOGS,  // 247
  EMIT_APPLICATION_LOG,   // 248
  LOG_OPEN_FILE,          // 249
  APPLICATION_LOG_DEBUG,  // 250
  // system time zone and time formatting
  SYSTEM_TIME_ZONE,      // 251
  SYSTEM_SET_TIME_ZONE,  // 252
  SYSTEM_FORMAT_TIME,    // 253
  // the monotonic clock
  TIME_MONOTONIC_NOW,  // 254
};

inline constexpr std::size_t kIntrinsicIdCount = 255;

// Every id in ordinal order.
extern const std::array<IntrinsicId, kIntrinsicIdCount> kAllIntrinsicIds;

constexpr std::int32_t ordinal(IntrinsicId id) noexcept { return static_cast<std::int32_t>(id); }

// The constant's exact name ("LIST_CONSTRUCT").
std::string_view enumName(IntrinsicId id) noexcept;

// The id of an exact constant name, or empty (names are case-sensitive).
std::optional<IntrinsicId> parseIntrinsicId(std::string_view name) noexcept;
// As parseIntrinsicId, but an unknown name fails with an invalid-argument failure
// "No enum constant IntrinsicId.<name>".
IntrinsicId intrinsicIdByName(std::string_view name);

}  // namespace vesk::core::abi
