/*
 * Forwards both ways of placing a component to the renderer, adding the component being rendered
 * as owner, so that the renderer can record whose render placed it.
 */
#include "app/runtime/RenderContext.h"

#include "app/runtime/Renderer.h"

namespace Tavri::App::PasswordManager::Components {

ViewNode RenderContext::ChildOf(const std::string& key, std::type_index type, const Factory& make,
                                const ParameterSetter& setParameters) {
  return renderer_.PlaceChild(owner_, key, type, make, setParameters);
}

ViewNode RenderContext::Place(VorkelComponentBase& component, const ParameterSetter& setParameters) {
  return renderer_.PlaceExternal(owner_, component, setParameters);
}

}  // namespace Tavri::App::PasswordManager::Components
