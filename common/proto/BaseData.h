#pragma once

namespace Vorkel::Common::Proto {

// A base for plain data classes of this library; it carries nothing of its own.
class BaseData {
 public:
  BaseData() = default;
};

}  // namespace Vorkel::Common::Proto
