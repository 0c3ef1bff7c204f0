/*
 * Answers each request for interaction outside the page with the same NotImplementedError, thrown
 * by one shared helper, so the arguments are never used.
 */
#include "app/service/UiAdapter.h"

#include "app/service/ApplicationService.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// Must never return: the methods below are declared [[noreturn]], and coming back from one would
// be undefined behaviour.
[[noreturn]] void Refuse() {
  throw Vorkel::Common::NotImplementedError(std::string(ApplicationService::NotImplementedText));
}

}  // namespace

void UiAdapter::ShowQrCodeWindow(const std::string& /*title*/, const std::string& /*text*/) { Refuse(); }

void UiAdapter::HideQrCodeWindow(const std::string& /*text*/) { Refuse(); }

void UiAdapter::ShowError(const std::string& /*text*/) { Refuse(); }

void UiAdapter::ShowMessage(const std::string& /*text*/) { Refuse(); }

}  // namespace Tavri::App::PasswordManager::Components
