#pragma once

#include "common/proto/Base64.h"
#include "platform_proto/op_api/OpResponseItem.pb.h"

namespace Vorkel::Proto::OpApi::Records {

struct OpResponseItem {
  // A service reports a failed item through a non-blank error message; white space alone (any Unicode white
  // space) is no error.
  static bool IsError(const OpApi::OpResponseItem& item);

  // Fresh copies, empty for an empty field: changing them does not change the item.
  static Common::Bytes IdBytes(const OpApi::OpResponseItem& item);
  static Common::Bytes NewAdBytes(const OpApi::OpResponseItem& item);
  // The new associated data followed by the identity data, as an envelope's AdIdBytes joins them.
  static Common::Bytes NewAdIdBytes(const OpApi::OpResponseItem& item);
};

}  // namespace Vorkel::Proto::OpApi::Records
