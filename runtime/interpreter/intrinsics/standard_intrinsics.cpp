#include "runtime/interpreter/intrinsics/standard_intrinsics.hpp"

#include "runtime/interpreter/intrinsics/application_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/collection_intrinsics.hpp"
#include "runtime/interpreter/intrinsics/configuration_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/core_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/field_handle_intrinsics.hpp"
#include "runtime/interpreter/intrinsics/field_observation_intrinsics.hpp"
#include "runtime/interpreter/intrinsics/file_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/http_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/io_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/migration_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/provider_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/reflection_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/runtime_update_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/serialization_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/system_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/text_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/websocket_intrinsic_dispatcher.hpp"

namespace vesk::interpreter {

void registerStandardIntrinsics(IntrinsicTable& table) {
  TextIntrinsicDispatcher::registerAll(table);
  CoreIntrinsicDispatcher::registerAll(table);
  FieldObservationIntrinsics::registerAll(table);
  registerCollectionIntrinsics(table);
  ReflectionIntrinsicDispatcher::registerAll(table);
  FieldHandleIntrinsics::registerAll(table);
  ProviderIntrinsicDispatcher::registerAll(table);
  // The process, the console, the clock and the time zone.
  ApplicationIntrinsicDispatcher::registerAll(table);
  SystemIntrinsicDispatcher::registerAll(table);
  // Live source updates, of which no run has a source.
  RuntimeUpdateIntrinsicDispatcher::registerAll(table);
  // What state converters use while a migration runs.
  MigrationIntrinsicDispatcher::registerAll(table);
  IoIntrinsicDispatcher::registerAll(table);
  FileIntrinsicDispatcher::registerAll(table);
  HttpIntrinsicDispatcher::registerAll(table);
  // WebSocket client connections.
  WebSocketIntrinsicDispatcher::registerAll(table);
  // Typed JSON and YAML reading and writing.
  SerializationIntrinsicDispatcher::registerAll(table);
  // Typed values flattened into host configuration properties.
  ConfigurationIntrinsicDispatcher::registerAll(table);
}

std::shared_ptr<const IntrinsicRegistry> standardIntrinsics() {
  // Operations hold no state, so one registry serves every program and thread.
  static const std::shared_ptr<const IntrinsicRegistry> registry = [] {
    auto table = std::make_shared<IntrinsicTable>();
    registerStandardIntrinsics(*table);
    return std::shared_ptr<const IntrinsicRegistry>(std::move(table));
  }();
  return registry;
}

}  // namespace vesk::interpreter
