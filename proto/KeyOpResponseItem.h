#pragma once

#include "common/proto/Base64.h"
#include "proto/KeyOpResponseItem.pb.h"

namespace Tavri::Proto::Records {

struct KeyOpResponseItem {
  // Fresh copies: changing them does not change the item.
  static Vorkel::Common::Bytes IdBytes(const Proto::KeyOpResponseItem& item);
  static Vorkel::Common::Bytes NewAdBytes(const Proto::KeyOpResponseItem& item);
  // The new associated data followed by the identity data.
  static Vorkel::Common::Bytes NewAdIdBytes(const Proto::KeyOpResponseItem& item);

  // The phone reports a refused item through a non-blank error message; a message of white space alone (any
  // Unicode white space) is no error.
  static bool IsError(const Proto::KeyOpResponseItem& item);
};

}  // namespace Tavri::Proto::Records
