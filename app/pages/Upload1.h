#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Demo {

// A drop area that lists the names of the files picked or dropped on it; nothing is read or uploaded.
class Upload1 : public VorkelComponentBase {
 public:
  static constexpr std::string_view DefaultDragClass = "tavri-drop-area pa-4";
  static constexpr std::string_view DraggingSuffix = " tavri-drop-area-active";
  static constexpr std::string_view Heading = "Drop files here or click to pick them";
  static constexpr std::string_view UploadText = "Upload";
  static constexpr std::string_view ClearText = "Clear";
  static constexpr std::string_view SnackbarPosition = "bottom end";
  static constexpr std::string_view SnackbarMessage = "Nothing was uploaded: this is a demonstration.";
  static constexpr std::size_t MaxFiles = 10;

  const std::string& DragClass() const { return dragClass_; }
  const std::vector<std::string>& FileNames() const { return fileNames_; }
  const std::string& SnackbarLocation() const { return snackbarLocation_; }
  bool IsSnackbarShown() const { return snackbarShown_; }

  // The files as the page reports them: a list of {name, size}. More than MaxFiles add nothing.
  void OnInputFileChanged(const nlohmann::json& files);
  void Upload();
  QCoro::Task<> Clear();
  void SetDragClass();
  void ClearDragClass();
  std::string ClassName() const override { return "Upload1"; }
  ViewNode Render(RenderContext& context) override;

 private:
  std::string dragClass_{DefaultDragClass};
  std::vector<std::string> fileNames_;
  std::string snackbarLocation_;
  bool snackbarShown_ = false;
};

}  // namespace Tavri::App::PasswordManager::Components::Demo
