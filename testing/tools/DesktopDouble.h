#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "session/ClientContext.h"
#include "session/IUserInteraction.h"
#include "session/UserInputCompletion.h"
#include "testing/tools/StdinLines.h"

namespace Tavri::Testing {

// The desktop's end for the end-to-end harness's own tests, which run without the application: the real
// approval session with the file store of phone keys, whose QR window is lines of text. It reports the QR
// code as "QR <text>", asks for the pairing code with "CODE?" and reads the answer from standard input
// ("cancel" closes the window), and reports "HIDE" when the window closes. Given a PNG path, it also draws
// each QR code there and reports "QR-PNG <path>", so that a test can read the code as a camera would.
class DesktopDouble : public Vorkel::Common::Client::UI::IUserInteraction {
 public:
  DesktopDouble(const std::string& relayAddress, const std::filesystem::path& keyFolder,
                std::optional<std::filesystem::path> qrPng);

  // Runs one key-operation request: a new data key, or, given the answer that made one, its unwrapping,
  // which must give the same key. Reports "RESULT OK <answer>" or "RESULT ERROR <why>"; true on success.
  QCoro::Task<bool> RunAsync(std::optional<std::string> newKeyAnswer);

  void SetTunnelServiceUri(const std::string& tunnelServiceUri) override;
  QCoro::Task<> ShowQrCodeWindowAsync(std::string title, std::string qrText) override;
  QCoro::Task<InputResult> GetUserInputAsync(std::string prompt) override;
  void HideQrCodeWindow(const std::string& text) override;

 private:
  void HandleLine(const std::string& line);

  std::optional<std::filesystem::path> qrPng_;
  std::unique_ptr<Tavri::Client::Context::ClientContext> context_;
  Vorkel::Common::Client::UI::UserInputCompletion input_;
  StdinLines lines_;
};

}  // namespace Tavri::Testing
