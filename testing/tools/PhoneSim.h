#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "proto/KeyOpRequest.pb.h"
#include "session/UserInputCompletion.h"
#include "session/testdoubles/KeyOperationFake.h"
#include "testing/PhoneDouble.h"
#include "testing/tools/PhoneState.h"
#include "testing/tools/StdinLines.h"

namespace Tavri::Testing {

// The phone simulator: a phone that a test or a person drives through lines of text. It reads the QR command
// text it is given ("qr <text>"), pairs with the desktop when asked, printing the pairing code to type, and
// answers each key-operation request once the request is approved ("y" / "n", or every one with
// approveAll); a declined request is answered with the reason in every item, as the phone's app does. Its key
// pair and key-encryption key live in the state folder, so a later run is the same phone. Every report is one
// line that starts with a fixed word, so that a test can wait for it.
class PhoneSim {
 public:
  struct Options {
    std::filesystem::path stateFolder;
    bool approveAll = false;
  };

  explicit PhoneSim(Options options);
  ~PhoneSim();
  PhoneSim(const PhoneSim&) = delete;
  PhoneSim& operator=(const PhoneSim&) = delete;

  // Reports that the phone is ready and begins to read its input; the application quits at its end.
  void Start();

 private:
  // Lines are handled one after another: reading a QR code waits for the previous command's end, and a
  // line that arrives meanwhile waits its turn.
  void TakeLine(std::string line);
  void HandleLine(std::string line);
  void ReadQr(const std::string& text);
  void StopServing();
  QCoro::Task<void> ServeAsync(std::uint64_t generation);
  QCoro::Task<std::optional<std::string>> ApproveAsync(const Tavri::Proto::KeyOpRequest& request);
  void Report(const PhoneTurn& turn);

  Options options_;
  PhoneState state_;
  Tavri::Client::Context::TestDoubles::KeyOperationFake keys_;
  std::string pairingCode_;
  std::unique_ptr<PhoneDouble> phone_;
  Vorkel::Common::Client::UI::UserInputCompletion approval_;
  int requestNumber_ = 0;
  std::uint64_t generation_ = 0;
  bool serveEnded_ = true;
  std::optional<QCoro::Task<void>> serving_;
  std::deque<std::string> waitingLines_;
  bool handlingLine_ = false;
  std::unique_ptr<StdinLines> input_;
};

}  // namespace Tavri::Testing
