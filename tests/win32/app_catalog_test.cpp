#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/app_icons.h"
#include "platform/win32/app_catalog.h"
#include "support/png_read.h"
#include "win32/win32_support.h"

namespace velkin {
namespace {

TEST(Win32Apps, KnownFolderPrefixesOfParsingNames) {
  // {905e63b6-c1bf-494e-b29c-65b732d3d21a}: the program files folder.
  auto folder = [](const GUID& id) -> std::optional<std::string> {
    if (IsEqualGUID(id, FOLDERID_ProgramFiles)) return std::string("C:\\Program Files");
    return std::nullopt;
  };
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"{905E63B6-C1BF-494E-B29C-65B732D3D21A}\\Vendor\\App\\app.exe", "C:\\Program Files\\Vendor\\App\\app.exe"},
      {"{905e63b6-c1bf-494e-b29c-65b732d3d21a}\\x.exe", "C:\\Program Files\\x.exe"},
      {"C:\\Tools\\tool.exe", "C:\\Tools\\tool.exe"},
      {"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", "Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"},
      {"", ""},
      {"{905e63b6-c1bf-494e-b29c-65b732d3d21a\\x.exe", std::nullopt},   // no closing brace
      {"{905e63b6-c1bf-494e-b29c-65b732d3d21}\\x.exe", std::nullopt},   // 35 characters
      {"{905e63b6-c1bf-494e-b29c-65b732d3d2zz}\\x.exe", std::nullopt},  // not hexadecimal
      {"{905e63b6c-1bf-494e-b29c-65b732d3d21a}\\x.exe", std::nullopt},  // a dash misplaced
      {"{00000000-0000-0000-0000-000000000001}\\x.exe", std::nullopt},  // an unknown folder
  };
  for (const auto& c : cases) EXPECT_EQ(win32::expand_known_folder(c.in, folder), c.out) << c.in;
  auto program_files = win32::known_folder_path(FOLDERID_ProgramFiles);
  ASSERT_TRUE(program_files);
  EXPECT_EQ(program_files->substr(1, 2), ":\\");
}

// A 2 by 2 bitmap of 32-bit pixels, top row first.
HBITMAP make_bitmap(const std::vector<uint8_t>& bgra) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 2;
  bmi.bmiHeader.biHeight = -2;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) std::memcpy(bits, bgra.data(), bgra.size());
  return bitmap;
}

TEST(Win32Apps, BitmapPixelsBecomeStraightRgba) {
  // Premultiplied: alpha 128 with blue 64 gives blue 128.
  HBITMAP premultiplied = make_bitmap({64, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 0, 0, 0, 0});
  ASSERT_TRUE(premultiplied);
  auto image = win32::bitmap_image(premultiplied);
  DeleteObject(premultiplied);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->rgba, (std::vector<uint8_t>{0, 0, 128, 128, 0, 0, 0, 0, 30, 20, 10, 255, 0, 0, 0, 0}));

  // No alpha anywhere: opaque.
  HBITMAP opaque = make_bitmap({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0});
  auto flat = win32::bitmap_image(opaque);
  DeleteObject(opaque);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->rgba, (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
  // And through the PNG the page gets.
  auto png = testing::read_png(encode_png(*flat));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->rgba, flat->rgba);
  EXPECT_FALSE(win32::bitmap_image(nullptr));
}

TEST(Win32Apps, CatalogAndIconsAnswerWithoutTheShell) {
  // Wine's Shell has no Applications folder and draws no item images: the folder lists
  // nothing, and every existing file gets the same one-pixel opaque black image.
  win32::WinAppCatalog catalog;
  EXPECT_TRUE(catalog.app_entries().empty());
  EXPECT_FALSE(catalog.icon_image("C:\\no\\such\\program.exe"));
  auto icon = catalog.icon_image(testing::probe_program().string());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 1u);
  EXPECT_EQ(icon->height, 1u);
  EXPECT_EQ(icon->rgba, (std::vector<uint8_t>{0, 0, 0, 255}));
  IconCache cache;
  // An image found reaches the page as that image's PNG, and is kept.
  auto found = app_icon_value(catalog, cache, testing::probe_program().string(), PathStyle::Windows);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, png_data_address(encode_png(*icon)));
  EXPECT_EQ(cache.lookup(icon_cache_key(testing::probe_program().string(), PathStyle::Windows)),
            std::optional<std::optional<std::string>>(*found));
  auto first = app_icon_value(catalog, cache, "C:\\NO\\Such\\Program.exe", PathStyle::Windows);
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(*first);
  EXPECT_TRUE(cache.lookup(icon_cache_key("c:\\no\\such\\program.exe", PathStyle::Windows)));
}

}  // namespace
}  // namespace velkin
