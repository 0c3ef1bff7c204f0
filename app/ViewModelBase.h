#pragma once

namespace Tavri::App::PasswordManager::Components {

class VorkelComponentBase;

// A view model knows the one component that shows it and asks it to re-render. The component attaches itself
// whenever its parameters are set and detaches itself when it is destroyed, so that a view model never calls
// a component that navigation has taken off the screen.
class ViewModelBase {
 public:
  virtual ~ViewModelBase();

  VorkelComponentBase* View() const { return view_; }
  void SetView(VorkelComponentBase* view) { view_ = view; }
  // Forgets the view when it is this one.
  void DetachView(const VorkelComponentBase* view) {
    if (view_ == view) view_ = nullptr;
  }

  void StateChanged();
  virtual void StateChangedCascade();

 private:
  VorkelComponentBase* view_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Components
