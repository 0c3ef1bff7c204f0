#pragma once

#include <QStringView>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Tavri::App::PasswordManager::Components {

// Reads a JSON text from the page into a value. Unlike a general parser it keeps no copy of any text it
// read: each string is decoded once, into a buffer of its exact size that becomes the value's own, so that
// what the user typed lives only in the value, which its users wipe. None for anything but one JSON value
// (surrounded by white space at most), for a string holding a lone surrogate, and for arrays or objects
// nested deeper than maxDepth.
std::optional<nlohmann::json> ReadPageJson(QStringView text, int maxDepth);

// Writes a value as compact JSON for the page, invalid UTF-8 replaced. A plain dump grows its text by
// reallocation and frees each outgrown buffer with the text so far in it; here every outgrown buffer is
// overwritten first, so the only copy left is the returned text, which the caller wipes.
std::string WritePageJson(const nlohmann::json& value);

}  // namespace Tavri::App::PasswordManager::Components
