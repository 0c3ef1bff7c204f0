#pragma once

#include <stdexcept>

namespace Vorkel::Common::Http {

// What the network layer itself reported for a request that got no HTTP answer: a refused connection, an
// unknown host, a broken secure channel. It travels as the inner failure of an HttpRequestError.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Vorkel::Common::Http
