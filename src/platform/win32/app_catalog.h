#pragma once

// Installed applications from the Shell's Applications folder (the Start menu's list of
// all apps) and file icons from the Shell's item images.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velkin::win32 {

// A parsing name that starts with a braced known-folder id ("{GUID}\Vendor\app.exe")
// with the folder put in its place; a name without the brace comes back as it is.
// None for a malformed id or a folder the resolver does not know.
std::optional<std::string> expand_known_folder(const std::string& parsing_name,
                                               const std::function<std::optional<std::string>(const GUID&)>& folder);

// The known folder's path; none when the system does not know it.
std::optional<std::string> known_folder_path(const GUID& id);

// A bitmap's pixels as straight RGBA, rows top-down; none when it cannot be read.
std::optional<IconImage> bitmap_image(HBITMAP bitmap);

class WinAppCatalog final : public AppCatalog {
 public:
  std::vector<AppEntry> app_entries() override;
  std::optional<IconImage> icon_image(const std::string& path) override;
};

}  // namespace velkin::win32
