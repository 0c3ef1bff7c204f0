#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "common/client/HttpResponseModel.h"
#include "common/client/StringResponse.h"

namespace Vorkel::Common::Client::UI {

// What the approval session asks of the user interface. Within one QR command the session reports the relay
// address, shows the QR window, asks for the pairing code while the window is open (at most twice) and hides
// the window again.
class IUserInteraction {
 public:
  using InputResult = Http::HttpResponseModel<Http::StringResponse>;

  virtual ~IUserInteraction() = default;

  // A report only; the session relies on no effect of it.
  virtual void SetTunnelServiceUri(const std::string& tunnelServiceUri) = 0;
  // Completes as soon as the window is open, not when it closes: the exchange with the phone runs while the
  // window is shown. The window's cancel action closes it and cancels the session's pending relay request.
  virtual QCoro::Task<> ShowQrCodeWindowAsync(std::string title, std::string qrText) = 0;
  // Turns the open QR window to text input. A submitted text is a success carrying it; every other way in
  // which the wait ends, closing the window included, is an error result.
  virtual QCoro::Task<InputResult> GetUserInputAsync(std::string prompt) = 0;
  // Closes the window of the last show; without effect when the user has closed it already.
  virtual void HideQrCodeWindow(const std::string& text) = 0;
};

}  // namespace Vorkel::Common::Client::UI
