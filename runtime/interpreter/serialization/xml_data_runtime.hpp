#pragma once
// The XML engine: reads a guest value from one document event by event,
// guided by the requested type's XML plan (xml_plan.hpp), and writes one the
// same way; no document tree is built.
//
// A document is its root element alone. A value type is an element whose
// attribute fields are attributes and whose other fields are child elements
// named by the fields, in any order on reading; a sequence holds "item"
// elements, a map "entry" elements of a "key" and a "value"; a scalar or an
// enum is text. A null in a position that is always written (the root, an
// item, a key, a value) is an empty element with xsi:nil="true" of the XML
// Schema instance namespace, declared on it; a null attribute or nullable
// field is left out. Names match by their local name and no namespace
// (attributes by their local name alone). Numbers and Booleans are read
// from their text with the characters up to U+0020 trimmed off its ends.
//
// Limits, on reading and writing: an element at depth 129 or more (the root
// is 0; a map's keys and values are two deeper than the map); over 1000000
// elements in one document (entries and nil elements counted) or items or
// entries in one collection; a text over 1048576 UTF-16 units; on reading,
// input over 8388608 bytes of UTF-8. Each failure is std.xml's XmlException
// with a "VESK-XML-" code, a message, the structural path ("$.tags[2]",
// "$.@id") and a location: the parser's for what it found at an event, the
// start (offset 0, line 1, column 1) for limits and for everything written.
// Nothing is returned in part, and recursion stops at the depth limit.

#include "runtime/formats/format_token.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/serialization/serialization_shapes.hpp"
#include "runtime/interpreter/serialization/xml_plan.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

class XmlDataRuntime {
 public:
  XmlDataRuntime() = delete;

  // The value of the plan's type that `source` holds; throws XmlException.
  static Value decode(const values::GuestString& source, const XmlPlan& plan, const ExecutionState& state,
                      const RuntimeLocation* node);
  // The document of `value` as a guest String; throws XmlException.
  static Value encode(const Value& value, const XmlPlan& plan, const ExecutionState& state,
                      const RuntimeLocation* node);

  // The guest exception of an event-layer or engine failure.
  static VeskThrownException failure(const formats::FormatFailure& failure, const ExecutionState& state,
                                     const RuntimeLocation* node);
  // The guest exception of a shape failure: its code under "VESK-XML-", its
  // message and path, the start location.
  static VeskThrownException shapeFailure(const ShapeException& failure, const ExecutionState& state,
                                          const RuntimeLocation* node);
};

}  // namespace vesk::interpreter::serialization
