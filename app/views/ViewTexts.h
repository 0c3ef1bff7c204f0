#pragma once

namespace Tavri::App::PasswordManager::Components::ViewTexts {

// Texts that several places of the main screen share, so that they stay one text.
inline constexpr const char* kTypeLabel = "Type";
inline constexpr const char* kNameLabel = "Name";
inline constexpr const char* kNotesLabel = "Notes";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kImport = "Import";
inline constexpr const char* kExport = "Export";
inline constexpr const char* kSaveIcon = "mdi-content-save";
// The height of the main screen's surfaces: the window less the app bar (56 pixels) and the page's padding
// above and below (16 each); any more and the whole window scrolls, cutting off the list's footer.
inline constexpr const char* kSurfaceHeight = "calc(100vh - 88px)";
// The item types a user chooses from; the first is a new item's.
inline constexpr const char* kItemTypes[] = {"Login", "Secure note", "File"};

}  // namespace Tavri::App::PasswordManager::Components::ViewTexts
