/*
 * Names the host classes of the byte streams, declared once each, and makes them the default
 * answer of hostClass().
 */
#include "runtime/core/execution/host_streams.hpp"

namespace vesk::core::execution {

namespace host_classes {
const HostClassPtr& inputStream() {
  // Made on the first call, so object() and autoCloseable() are asked only then; later calls hand
  // out the same pointer.
  static const HostClassPtr type =
      HostClass::declare("java.io.InputStream", HostClass::Kind::Class, object(), {autoCloseable()});
  return type;
}
const HostClassPtr& outputStream() {
  static const HostClassPtr type =
      HostClass::declare("java.io.OutputStream", HostClass::Kind::Class, object(), {autoCloseable()});
  return type;
}
}  // namespace host_classes

HostClassPtr HostInputStream::hostClass() const { return host_classes::inputStream(); }
HostClassPtr HostOutputStream::hostClass() const { return host_classes::outputStream(); }

}  // namespace vesk::core::execution
