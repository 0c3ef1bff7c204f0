#pragma once

#include <string>
#include <string_view>

#include "app/runtime/ViewNode.h"

namespace Tavri::App::PasswordManager::Components {

class ApplicationService;
class RenderContext;

// The parts that both page layouts share: the title, the open folder's text, the dialog host and the busy
// pop-over.
class LayoutFrame {
 public:
  static constexpr std::string_view TitlePrefix = "Tavri ";
  static constexpr std::string_view TitleSuffix = "";

  static std::string Title();
  // The open folder's path; empty while no folder is open.
  static std::string FolderText(const ApplicationService& app);
  static ViewNode DialogHost(RenderContext& context, ApplicationService& app);
  static ViewNode BusyPopover(RenderContext& context);
};

}  // namespace Tavri::App::PasswordManager::Components
