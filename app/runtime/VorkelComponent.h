#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// A component with a typed parent: the parent passes itself as Parent when it renders the child. The parent
// must outlive the child, which it does when it owns it (RenderContext::Child).
template <class P>
class VorkelComponent : public VorkelComponentBase {
 public:
  static constexpr std::string_view NoParentTag = "(no parent)";

  P* Parent() const { return parent_; }
  void SetParent(P* parent) { parent_ = parent; }

  VorkelComponentBase* ParentQc() const {
    if constexpr (std::is_base_of_v<VorkelComponentBase, P>) {
      return parent_;
    } else {
      return nullptr;
    }
  }

  std::string GetParentTag() const {
    if (parent_ == nullptr) {
      return std::string(NoParentTag);
    }
    const VorkelComponentBase* parent = ParentQc();
    return parent != nullptr ? parent->Tag : std::string(NoParentTag);
  }

 private:
  P* parent_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Components
