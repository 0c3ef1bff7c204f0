#pragma once

#include <string>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

namespace Tavri::App::PasswordManager::Components {

// Calls one of the page's fixed, named functions (the page runs nothing else: no script text is ever
// evaluated). Completes with the function's value; a failure of the function, an unknown name or a page
// that is gone fails the task with a PageScriptError.
class IPageScript {
 public:
  virtual ~IPageScript() = default;
  virtual QCoro::Task<nlohmann::json> InvokeAsync(std::string function, nlohmann::json arguments) = 0;
  // Completes once the page has painted its first frame, so that work which can wait leaves the first paint
  // alone. A page that has nothing to paint, or never says so, does not hold anyone up for long.
  virtual QCoro::Task<> FirstPaintAsync() { co_return; }
};

}  // namespace Tavri::App::PasswordManager::Components
