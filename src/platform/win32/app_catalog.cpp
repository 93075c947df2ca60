#include "platform/win32/app_catalog.h"

#include <knownfolders.h>
#include <propkey.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "lib/win32_text.h"
#include "platform/app_icons.h"
#include "platform/win32/com.h"

namespace velkin::win32 {

namespace {

// The target of a shortcut: {B9B4B3FC-2B51-4A42-B5D8-324146AFCF25}, 2.
const PROPERTYKEY kLinkTargetParsingPath = {
    {0xB9B4B3FC, 0x2B51, 0x4A42, {0xB5, 0xD8, 0x32, 0x41, 0x46, 0xAF, 0xCF, 0x25}}, 2};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 8-4-4-4-12 hexadecimal digits, either letter case.
std::optional<GUID> parse_guid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  uint8_t bytes[16];
  size_t b = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = hex_digit(text[i]);
    int lo = i + 1 < 36 ? hex_digit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0 || i + 1 == 8 || i + 1 == 13 || i + 1 == 18 || i + 1 == 23) return std::nullopt;
    bytes[b++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  GUID g{};
  g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int k = 0; k < 8; ++k) g.Data4[k] = bytes[8 + k];
  return g;
}

// The item's text through the Shell, when it is valid UTF-16.
std::optional<std::string> display_name(IShellItem* item, SIGDN form) {
  CoString name;
  if (FAILED(item->GetDisplayName(form, name.put())) || !name.get()) return std::nullopt;
  std::wstring_view text(name.get());
  if (!wide_is_valid(text)) return std::nullopt;
  return wide_to_utf8(text);
}

}  // namespace

std::optional<std::string> expand_known_folder(const std::string& parsing_name,
                                               const std::function<std::optional<std::string>(const GUID&)>& folder) {
  if (parsing_name.empty() || parsing_name[0] != '{') return parsing_name;
  size_t close = parsing_name.find('}', 1);
  if (close == std::string::npos) return std::nullopt;
  auto id = parse_guid(std::string_view(parsing_name).substr(1, close - 1));
  if (!id) return std::nullopt;
  auto base = folder(*id);
  if (!base) return std::nullopt;
  return *base + parsing_name.substr(close + 1);
}

std::optional<std::string> known_folder_path(const GUID& id) {
  CoString path;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, path.put())) || !path.get()) return std::nullopt;
  return wide_to_utf8(path.get());
}

std::vector<AppEntry> WinAppCatalog::app_entries() {
  ComApartment com(COINIT_APARTMENTTHREADED);
  std::vector<AppEntry> entries;
  ComPtr<IShellItem> folder;
  if (FAILED(SHGetKnownFolderItem(FOLDERID_AppsFolder, KF_FLAG_DEFAULT, nullptr, IID_IShellItem, folder.put_void())) ||
      !folder) {
    return entries;
  }
  ComPtr<IEnumShellItems> items;
  if (FAILED(folder->BindToHandler(nullptr, BHID_EnumItems, IID_IEnumShellItems, items.put_void())) || !items) {
    return entries;
  }
  for (;;) {
    ComPtr<IShellItem> item;
    ULONG fetched = 0;
    if (items->Next(1, item.put(), &fetched) != S_OK || fetched != 1 || !item) break;  // what came before is kept
    AppEntry entry;
    entry.name = display_name(item.get(), SIGDN_NORMALDISPLAY);

    std::optional<std::string> path;
    ComPtr<IShellItem2> item2;
    if (SUCCEEDED(item->QueryInterface(IID_IShellItem2, item2.put_void())) && item2) {
      CoString target;
      if (SUCCEEDED(item2->GetString(kLinkTargetParsingPath, target.put())) && target.get()) {
        std::wstring_view text(target.get());
        if (!text.empty() && wide_is_valid(text)) path = wide_to_utf8(text);
      }
    }
    if (!path) {
      auto parsing = display_name(item.get(), SIGDN_PARENTRELATIVEPARSING);
      if (!parsing) continue;
      path = expand_known_folder(*parsing, known_folder_path);
      if (!path) continue;
    }
    entry.path = std::move(*path);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<IconImage> bitmap_image(HBITMAP bitmap) {
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return std::nullopt;
  const auto width = static_cast<uint32_t>(info.bmWidth);
  const auto height = static_cast<uint32_t>(info.bmHeight);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = info.bmWidth;
  bmi.bmiHeader.biHeight = -info.bmHeight;  // rows top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return std::nullopt;
  int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows == 0) return std::nullopt;
  return IconImage{width, height, dib_pixels_to_rgba(pixels)};
}

std::optional<IconImage> WinAppCatalog::icon_image(const std::string& path) {
  ComApartment com(COINIT_APARTMENTTHREADED);
  std::optional<IconImage> image;
  {
    ComPtr<IShellItemImageFactory> factory;
    std::wstring wide = utf8_to_wide(path);
    if (FAILED(SHCreateItemFromParsingName(wide.c_str(), nullptr, IID_IShellItemImageFactory, factory.put_void())) ||
        !factory) {
      return std::nullopt;
    }
    HBITMAP bitmap = nullptr;
    SIZE size{32, 32};
    if (FAILED(factory->GetImage(size, SIIGBF_BIGGERSIZEOK | SIIGBF_ICONONLY, &bitmap)) || !bitmap) return std::nullopt;
    image = bitmap_image(bitmap);
    DeleteObject(bitmap);
  }
  return image;
}

}  // namespace velkin::win32
