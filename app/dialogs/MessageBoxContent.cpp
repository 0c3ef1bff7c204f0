/*
 * Splits a text at its newlines and puts each piece into a paragraph of its own inside one div.
 */
#include "app/dialogs/MessageBoxContent.h"

namespace Tavri::App::PasswordManager::Components {

ViewNode MessageBoxContent::FromText(const std::string& text) {
  ViewNode content("div");
  content.Class("tavri-message");
  std::size_t start = 0;
  // The test is <=, so "a\n" gives "a" and then "" (start 2, size 2), and an empty text gives one
  // empty paragraph.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    content.Child(ViewNode("p").Child(line));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return content;
}

}  // namespace Tavri::App::PasswordManager::Components
