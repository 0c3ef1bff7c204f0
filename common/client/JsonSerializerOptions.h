#pragma once

namespace Vorkel::Common::Client::Api {

// How a JSON body is written. Every record reads its members without regard to letter case and writes them in
// declaration order, whatever the options; what remains to choose is the layout of the text.
struct JsonSerializerOptions {
  bool WriteIndented = false;
};

}  // namespace Vorkel::Common::Client::Api
