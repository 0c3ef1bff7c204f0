#pragma once

#include <functional>
#include <string>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

class RenderContext;

// The page body that a layout frames: it places the routed page into the layout's tree.
using RenderFragment = std::function<ViewNode(RenderContext&)>;

// The base of the page layouts. A layout is a component whose tree holds the page's body; it re-renders
// without the component base's log line.
class VorkelLayoutBase : public VorkelComponentBase {
 public:
  const RenderFragment& Body() const { return body_; }
  void SetBody(RenderFragment body) { body_ = std::move(body); }
  // The page's body, or an empty block before the router has set one.
  ViewNode RenderBody(RenderContext& context) const;

  void StateChanged();

 private:
  RenderFragment body_;
};

}  // namespace Tavri::App::PasswordManager::Components
