#pragma once

#include <qcoro/qcorotask.h>

namespace Tavri::App::PasswordManager::Components {

class VorkelComponentBase;

// The base of the view models: it knows the component that shows it (the one whose parameters were set last)
// and re-renders that component when its data changes. A component that goes away unregisters itself, so a
// view model never reaches a destroyed component.
class ViewModelBase {
 public:
  virtual ~ViewModelBase();

  VorkelComponentBase* View() const { return view_; }
  void SetView(VorkelComponentBase* view) { view_ = view; }

  // Each does nothing without a View. A view model that holds others cascades to their views too.
  void StateChanged();
  QCoro::Task<> StateChangedAsync();
  virtual void StateChangedCascade();

 private:
  VorkelComponentBase* view_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Components
