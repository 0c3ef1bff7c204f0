#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Demo {

// A drop area that lists the files picked or dropped on it, each with the number of its bytes that arrived or
// why none did; nothing is kept or uploaded.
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
  // The most bytes of one file that the page sends: all the picked files travel in one event.
  static const std::int64_t MaxFileBytes;

  const std::string& DragClass() const { return dragClass_; }
  const std::vector<std::string>& FileNames() const { return fileNames_; }
  // Per listed file: "<n> bytes", or the reason why its bytes did not arrive.
  const std::vector<std::string>& FileDetails() const { return fileDetails_; }
  const std::string& SnackbarLocation() const { return snackbarLocation_; }
  bool IsSnackbarShown() const { return snackbarShown_; }

  // The files as the page reports them: a list of {name, size, content (base64)}. More than MaxFiles add
  // nothing.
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
  std::vector<std::string> fileDetails_;
  std::string snackbarLocation_;
  bool snackbarShown_ = false;
};

}  // namespace Tavri::App::PasswordManager::Components::Demo
