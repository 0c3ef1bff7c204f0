/*
 * Keeps the state that components share and ties each to three partners: the host that gives it
 * services, the renderer that draws it and the view model it shows. All three links start out
 * null. A render request is logged through the host, then passed to the renderer, and either step
 * is skipped while its partner is absent. Host and the accessors built on it throw instead.
 * Destruction undoes the links to the view model and the renderer.
 */
#include "app/runtime/VorkelComponentBase.h"

#include <cxxabi.h>

#include <QLocale>
#include <QTime>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "app/runtime/IComponentHost.h"
#include "app/runtime/Renderer.h"
#include "app/runtime/ViewModelBase.h"

namespace Tavri::App::PasswordManager::Components {

// Read and written only under tagLock_.
std::int32_t VorkelComponentBase::instanceCount_ = 0;
std::recursive_mutex VorkelComponentBase::tagLock_;

namespace {

std::string LongTime() { return QLocale().toString(QTime::currentTime(), QLocale::LongFormat).toStdString(); }

}  // namespace

VorkelComponentBase::VorkelComponentBase() : Tag(GetTag()) {}

VorkelComponentBase::~VorkelComponentBase() {
  // Another component may since have registered with the same view model; its registration must
  // stay.
  if (viewModel_ && viewModel_->View() == this) {
    viewModel_->SetView(nullptr);
  }
  if (renderer_ != nullptr) {
    renderer_->Forget(*this);
  }
}

std::string VorkelComponentBase::GetTag() {
  // Increment and read share one lock, so two threads cannot draw the same number. The first tag
  // starts with "Qc1_#_:_".
  const std::lock_guard lock(tagLock_);
  // Wraps like the 32-bit counter it is, instead of overflowing.
  instanceCount_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(instanceCount_) + 1U);
  return std::string(TagPrefix) + std::to_string(instanceCount_) + std::string(TagSeparator) + LongTime();
}

std::string VorkelComponentBase::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates with malloc, hence std::free. When it fails, the mangled name is used.
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const std::size_t template_start = name.find('<');
  // The search starts at the template bracket, so namespaces inside the arguments do not count:
  // "A::B<C::D>" gives "B<C::D>".
  const std::size_t last = name.rfind("::", template_start);
  return last == std::string::npos ? name : name.substr(last + 2);
}

std::string VorkelComponentBase::GetInstanceTag() const {
  return ClassName() + std::string(TagSeparator) + LongTime();
}

ApplicationService& VorkelComponentBase::App() const { return Host().Service(); }

// App, Context and State come through here, so they throw as well until SetApp has been called.
IComponentHost& VorkelComponentBase::Host() const {
  if (app_ == nullptr) {
    throw std::logic_error("The component has no application service yet.");
  }
  return *app_;
}

std::string VorkelComponentBase::VisibleClass() const { return visible_ ? "" : std::string(HiddenClass); }

Client::PwmContext& VorkelComponentBase::Context() const { return Host().Context(); }

ApplicationState& VorkelComponentBase::State() const { return Host().State(); }

bool VorkelComponentBase::IsDarkTheme() const { return app_ != nullptr && app_->IsDarkTheme(); }

void VorkelComponentBase::LogInfo(const std::string& text) const {
  if (app_ != nullptr) {
    app_->LogInfo(text);
  }
}

void VorkelComponentBase::StateChanged() {
  LogInfo("Render requested: " + GetInstanceTag() + ".");
  if (renderer_ != nullptr) {
    renderer_->RequestRender(*this);
  }
}

// Without a renderer it completes at once.
QCoro::Task<> VorkelComponentBase::StateChangedAsync() {
  LogInfo("Render awaited: " + GetInstanceTag() + ".");
  if (renderer_ != nullptr) {
    co_await renderer_->RenderAsync(*this);
  }
}

void VorkelComponentBase::StateChangedCascade() { StateChanged(); }

void VorkelComponentBase::RegisterInViewModel() {
  if (viewModel_ && viewModel_->View() != this) {
    viewModel_->SetView(this);
  }
}

void VorkelComponentBase::SetParameters(const ComponentParameters& /*parameters*/) {}

// An override has to call this one, or the view model does not learn of its View.
void VorkelComponentBase::OnParametersSet() { RegisterInViewModel(); }

void VorkelComponentBase::AttachTo(Renderer* renderer, int componentId) {
  renderer_ = renderer;
  componentId_ = componentId;
}

// From here on render requests only log, and the destructor no longer calls Forget.
void VorkelComponentBase::Detach() { renderer_ = nullptr; }

}  // namespace Tavri::App::PasswordManager::Components
