#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "app/runtime/ViewNode.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

class Renderer;

// Handed to a component's Render: places child components into its tree.
class RenderContext {
 public:
  using Factory = std::function<std::unique_ptr<VorkelComponentBase>()>;
  using ParameterSetter = std::function<void(VorkelComponentBase&)>;

  RenderContext(Renderer& renderer, VorkelComponentBase& component)
      : renderer_(renderer), owner_(component) {}

  // A child owned by this component under a key: made on first use (and again when the type changes),
  // kept while each render of this component places it, and destroyed by the first render that does not.
  // setParameters runs at every render of this component, before the child's OnParametersSet.
  template <class T>
  ViewNode Child(const std::string& key, std::function<void(T&)> setParameters = {}) {
    return ChildOf(
        key, typeid(T), [] { return std::make_unique<T>(); },
        [setParameters = std::move(setParameters)](VorkelComponentBase& child) {
          if (setParameters) {
            setParameters(static_cast<T&>(child));
          }
        });
  }
  ViewNode ChildOf(const std::string& key, std::type_index type, const Factory& make,
                   const ParameterSetter& setParameters);

  // A component owned elsewhere (an open dialog), drawn here while this component's renders place it.
  ViewNode Place(VorkelComponentBase& component, const ParameterSetter& setParameters = {});

  Renderer& OwningRenderer() const { return renderer_; }
  VorkelComponentBase& Owner() const { return owner_; }

 private:
  Renderer& renderer_;
  VorkelComponentBase& owner_;
};

}  // namespace Tavri::App::PasswordManager::Components
