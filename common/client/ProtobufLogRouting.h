#pragma once

#include <QLoggingCategory>

namespace Vorkel::Common::Client {

Q_DECLARE_LOGGING_CATEGORY(ProtobufLog)

// protobuf reports what it refuses in a record (a text field that is not valid UTF-8, for one) by printing a
// line to stderr. Routed here, those lines go through Qt's logging under the category "vorkel.protobuf",
// where the application's message handler and logging rules decide about them, each line cut to a short
// length since it may quote a peer's record.
class ProtobufLogRouting {
 public:
  // Takes effect once, for the whole process; later calls do nothing.
  static void Install();
};

}  // namespace Vorkel::Common::Client
