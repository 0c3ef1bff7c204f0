#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/runtime/VorkelComponentBase.h"
#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Components {

// One row of the item list, a component of its own: a click that moves the selection re-draws two rows and
// a scroll only the rows that came into view, and the page gets only those.
class ItemRow : public VorkelComponentBase {
 public:
  std::shared_ptr<Client::SearchedItem> Entry;
  // The class that the list's row-class function gave the row; empty for none.
  std::string RowClass;
  std::function<void(const std::shared_ptr<Client::SearchedItem>&)> Clicked;

  // A cell shows one line and the details the whole text: a longer text (notes may run to megabytes) is cut
  // at a character's start and ends in an ellipsis, so that a row stays small to send and to hold.
  static constexpr std::size_t MaxCellBytes = 256;
  static std::string CellText(std::string_view text);

  std::string ClassName() const override { return "ItemRow"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
