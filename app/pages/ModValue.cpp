/*
 * Maps the colour and size enums to fixed texts. The results are string literals, so callers may
 * keep the pointers and must not free them.
 */
#include "app/pages/ModValue.h"

namespace Tavri::App::PasswordManager::Components::Pages {

const char* ModColorName(ModColor color) {
  switch (color) {
    case ModColor::Default:
      return "default";
    case ModColor::Primary:
      return "primary";
    case ModColor::Secondary:
      return "secondary";
    case ModColor::Tertiary:
      return "tertiary";
    case ModColor::Info:
      return "info";
    case ModColor::Success:
      return "success";
    case ModColor::Warning:
      return "warning";
    case ModColor::Error:
      return "error";
    case ModColor::Dark:
      return "dark";
    case ModColor::Transparent:
      return "transparent";
    case ModColor::Inherit:
      return "inherit";
    case ModColor::Surface:
      return "surface";
  }
  // Reached only by a number outside the enum, such as one cast from an integer.
  return "default";
}

// Medium is named "default", the same text that an unknown number gives.
const char* ModSizeName(ModSize size) {
  switch (size) {
    case ModSize::Small:
      return "small";
    case ModSize::Medium:
      return "default";
    case ModSize::Large:
      return "large";
  }
  return "default";
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
