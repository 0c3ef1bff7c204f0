#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/client/HttpResponseModel.h"
#include "common/client/JsonReplyReader.h"
#include "tunnel/MessageSendPollResponse.h"

namespace {

using Envelope =
    Vorkel::Common::Http::HttpResponseModel<Tavri::Tunnel::Shared::Models::MessageSendPollResponse>;

// Texts this long are lifted out of the body, so that short inputs reach that path too.
constexpr std::size_t MinLiftedText = 2;

// As the API client reads a relay reply body.
std::optional<Envelope> Read(std::string_view body) {
  try {
    return Vorkel::Common::Client::Api::ReadJsonReply<Envelope>(
        std::string(body), [] {}, MinLiftedText);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// As the JSON library alone reads it, within the reader's bounds on levels and values: the API client's
// reader must agree with it on every body.
std::optional<Envelope> ReadPlainly(std::string_view body) {
  using Event = nlohmann::json::parse_event_t;
  std::size_t values = 0;
  const auto withinBounds = [&values](int depth, Event event, const nlohmann::json& parsed) {
    const bool opens = event == Event::object_start || event == Event::array_start;
    if (opens && static_cast<std::size_t>(depth) >= Vorkel::Common::Client::Api::MaxReplyDepth) {
      throw std::runtime_error("too deep");
    }
    if ((opens || (event == Event::value && parsed.is_primitive())) &&
        ++values > Vorkel::Common::Client::Api::MaxReplyValues) {
      throw std::runtime_error("too many values");
    }
    return true;
  };
  try {
    return nlohmann::json::parse(body, withinBounds).get<Envelope>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string Write(const Envelope& envelope) { return nlohmann::ordered_json(envelope).dump(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto envelope = Read(body);
  const auto plain = ReadPlainly(body);
  if (envelope.has_value() != plain.has_value() || (envelope && Write(*envelope) != Write(*plain))) {
    std::fprintf(stderr, "FINDING: the reply reader and the JSON library disagree on %.*s\n",
                 static_cast<int>(std::min<std::size_t>(size, 200)), reinterpret_cast<const char*>(data));
    std::abort();
  }
  if (!envelope) return 0;
  // What the client writes of a reply it accepted must be a reply it accepts again, unchanged.
  const std::string written = Write(*envelope);
  const auto reread = Read(written);
  if (!reread || Write(*reread) != written) {
    std::fprintf(stderr, "FINDING: the envelope written as %s does not read back\n", written.c_str());
    std::abort();
  }
  return 0;
}
