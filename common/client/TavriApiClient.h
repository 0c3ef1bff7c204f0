#pragma once

#include "common/client/CommonApiClient.h"

namespace Tavri::Client::Api {

// The product's API client base, from which the relay client derives.
class TavriApiClient : public Vorkel::Common::Client::Api::CommonApiClient {
 public:
  using CommonApiClient::CommonApiClient;
};

}  // namespace Tavri::Client::Api
