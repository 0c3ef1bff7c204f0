/*
 * Ties the busy flag and the pop-over to a scope, so both end on every way out, exceptions
 * included.
 */
#include "app/pages/DataPage.h"

#include "app/service/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// The application and the alive marker are held apart from the page, because the destructor may
// run after the page is gone.
DataPage::BusyScope::BusyScope(DataPage& page) : page_(page), app_(page.App()), alive_(page.alive_) {
  page_.busy_ = true;
  app_.ShowProcessing();
  page_.StateChanged();
}

DataPage::BusyScope::~BusyScope() {
  app_.HideProcessing();
  if (!alive_.expired()) {
    page_.busy_ = false;
    page_.StateChanged();
  }
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
