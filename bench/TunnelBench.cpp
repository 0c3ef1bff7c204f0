/*
 * Measures the round trip of a key operation between a desktop client and a phone double through a
 * relay double, all within this program. The desktop's QR text is handed to the phone, the phone
 * is started, and a pairing exchange yields the public key that the desktop needs as its receiver
 * key. Only then does the timed loop send one prepared request repeatedly, reporting each duration
 * to the framework and collecting it for a median.
 */
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include "common/client/WaitForTask.h"
#include "proto/KeyOpRequest.pb.h"
#include "testing/PhoneDouble.h"
#include "testing/RelayDouble.h"
#include "tunnel/TunnelClient.h"
#include "tunnel/TunnelMessageType.h"

namespace {

using Tavri::Tunnel::Client::AsymKeyItem;
using Tavri::Tunnel::Client::TunnelClient;
using Tavri::Tunnel::Client::TunnelMessageType;
using Vorkel::Common::Client::Api::WaitForTask;

// QCoreApplication keeps references to argc and argv, so they are static like the application
// itself and outlive this call.
QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "TunnelBench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return application;
}

// Builds four unwrap items, indexed 0 to 3, whose identity data and wrapped key are filler of 64
// and 120 bytes.
Tavri::Proto::KeyOpRequest UnwrapRequest() {
  Tavri::Proto::KeyOpRequest request;
  request.set_app_name("bench");
  for (int i = 0; i < 4; ++i) {
    auto* item = request.add_items();
    item->set_index(i);
    item->set_key_op(Tavri::Proto::KEY_OP_UNWRAP_KEY);
    item->set_identity_data_bytes(std::string(64, 'i'));
    item->mutable_old_wrapped_key()->set_bytes(std::string(120, 'w'));
  }
  return request;
}

// One key operation through the loopback relay, the phone double answering at once: the desktop encrypts
// under both layers and posts, the relay hands the message to the phone's waiting poll, the phone decrypts,
// answers under both layers, and the desktop decrypts the answer. Pairing happens once, before the timing.
void BM_FullExchange(benchmark::State& state) {
  // The application object must exist before anything below runs a Qt event loop.
  Application();
  Tavri::Testing::RelayDouble relay;
  TunnelClient desktop(relay.BaseUrl(), "bench", std::nullopt, nullptr);
  Tavri::Testing::PhoneDouble phone;
  desktop.InitClientApplication();
  // A true result here means failure.
  if (phone.ReadQrCommand(desktop.GetQrString("unwrap"))) {
    state.SkipWithError("The phone could not read the QR command.");
    return;
  }
  phone.Start();
  const auto pairing = WaitForTask(desktop.EncryptSendPollDecryptTypedMessage(
      Vorkel::Common::Proto::Records::TypedMessage::Create(TunnelMessageType::PairingRequestByCa,
                                                           Vorkel::Common::Bytes{}),
      5000));
  if (!pairing.IsSuccess() || !pairing.Data()->IsPairingRequestedByMa()) {
    state.SkipWithError("Pairing failed.");
    return;
  }
  // Must come before the loop: the key arrives only in the phone's pairing answer.
  desktop.SetReceiverAsym(AsymKeyItem(pairing.Data()->GetPairingRequest()->pub_key()));

  const Tavri::Proto::KeyOpRequest request = UnwrapRequest();
  std::vector<double> milliseconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = WaitForTask(desktop.EncryptSendPollDecrypt(request, 5000));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!answer.IsSuccess() || !answer.Data()->IsPayload()) {
      state.SkipWithError("An exchange failed.");
      break;
    }
    // The framework expects seconds, while the list holds milliseconds: 0.004 is reported here and
    // 4 is stored.
    state.SetIterationTime(elapsed.count());
    milliseconds.push_back(elapsed.count() * 1000);
    // Runs after the clock has been read, so the clean-up is not measured.
    relay.ClearRequests();
  }
  if (!milliseconds.empty()) {
    // Places only the middle element, without a full sort. An even count takes the upper middle:
    // of four samples, index 2, the third smallest.
    std::nth_element(milliseconds.begin(), milliseconds.begin() + milliseconds.size() / 2,
                     milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
  }
  phone.Stop();
}

// Manual time makes the framework use the reported durations instead of its own clock.
BENCHMARK(BM_FullExchange)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
