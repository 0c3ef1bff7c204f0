#pragma once

#include <string>
#include <vector>

#include "app/runtime/VorkelComponent.h"
#include "app/viewmodels/DetailsVm.h"

namespace Tavri::App::PasswordManager::Components {

class MainScreenView;

// The details pane: the shown item's name, type, notes and user name, the buttons that create, edit, save,
// cancel and delete items, the mode, the secret view and the menu on the item's file. Every field is bound
// to the shared details view model; every button is one call into the application service.
class DetailsView : public VorkelComponent<MainScreenView> {
 public:
  enum class Button { New, Edit, Delete, Save, Cancel };
  // What the pane offers for a view model's state: its buttons, and whether the fields are disabled or
  // read-only and the file menu shown.
  struct Offer {
    std::vector<Button> Buttons;
    bool FieldsDisabled = false;
    bool FieldsReadOnly = false;
    bool FileMenu = false;
  };
  static Offer OfferFor(const DetailsVm& vm);

  DetailsVm* Vm() const;
  bool IsEditMode() const;
  std::string ClassName() const override { return "DetailsView"; }

  bool ShouldRender() override;
  ViewNode Render(RenderContext& context) override;

  QCoro::Task<> NewClick();
  QCoro::Task<> EditClick();
  QCoro::Task<> SaveClick();
  QCoro::Task<> CancelClick();
  QCoro::Task<> DeleteClick();
  QCoro::Task<> CopyFilePathClick();
  QCoro::Task<> ShowFileDetailsClick();

 private:
  ViewNode RenderToolBar(const DetailsVm& vm, const Offer& offer);
  ViewNode RenderContent(RenderContext& context, DetailsVm& vm, const Offer& offer);
  ViewNode RenderStoredIn(const DetailsVm& vm);
  std::string StoredPath() const;
};

}  // namespace Tavri::App::PasswordManager::Components
