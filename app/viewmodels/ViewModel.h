#pragma once

#include <memory>
#include <string>

#include "app/runtime/ViewModelBase.h"
#include "app/viewmodels/EditMode.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {

// A view model over one object of the vault's item model: the object shown, the one to show again when
// editing is cancelled, and the edit mode. The edited texts live in the subclass until SaveIntoDataModel
// writes them into the object; until then the object is not touched.
template <class DataModelType>
class ViewModel : public ViewModelBase {
 public:
  using ModelPtr = std::shared_ptr<DataModelType>;

  const ModelPtr& DataModel() const { return dataModel_; }
  void SetDataModel(ModelPtr model) { dataModel_ = std::move(model); }
  const ModelPtr& LastViewedDataModel() const { return lastViewedDataModel_; }
  void SetLastViewedDataModel(ModelPtr model) { lastViewedDataModel_ = std::move(model); }

  EditMode Mode() const { return mode_; }
  void SetMode(EditMode mode) { mode_ = mode; }
  bool IsNew() const { return mode_ == EditMode::New; }
  bool IsView() const { return mode_ == EditMode::View; }
  bool IsEdit() const { return mode_ == EditMode::Edit; }

  bool IsModified() const { return isModified_; }
  void SetIsModified(bool value) { isModified_ = value; }

  virtual void Cancel() { DataModelSet(lastViewedDataModel_, EditMode::View); }

  virtual void SaveIntoDataModel() {
    if (!dataModel_) {
      LogDebug("Saving a view model that shows nothing; an empty object takes the values.");
      dataModel_ = std::make_shared<DataModelType>();
    }
    UpdateDataFromView();
    isModified_ = false;
    mode_ = EditMode::View;
  }

  // The object being edited is the one that Cancel shows again; no copy is taken, because the edits stay in
  // the view model until they are saved.
  virtual void Edit() {
    lastViewedDataModel_ = dataModel_;
    mode_ = EditMode::Edit;
    isModified_ = false;
  }

  virtual void AddNew(ModelPtr model) {
    lastViewedDataModel_ = dataModel_;
    DataModelSet(std::move(model), EditMode::New);
  }

  virtual void DataModelSet(ModelPtr model, EditMode mode) {
    mode_ = mode;
    lastViewedDataModel_ = dataModel_;
    dataModel_ = std::move(model);
    UpdateViewFromData();
    isModified_ = false;
  }

  virtual void InitNewViewModel() {}
  virtual void UpdateDataFromView() {}
  virtual void UpdateViewFromData() {}

 protected:
  // The view models' debug log writes nothing; it exists so that a view model used without any component is
  // noticed at once.
  void LogDebug(const std::string& text) const {
    if (!View()) {
      throw Vorkel::Common::ApplicationError("A view model without a view was asked to log: '" + text +
                                             "'. Its component must be on screen first.");
    }
  }

 private:
  ModelPtr dataModel_;
  ModelPtr lastViewedDataModel_;
  EditMode mode_ = EditMode::New;
  bool isModified_ = false;
};

}  // namespace Tavri::App::PasswordManager::Components
