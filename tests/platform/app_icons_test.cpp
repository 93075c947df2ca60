/*
 * Checks how icon pixels become a PNG data address and how those addresses are cached by
 * application path. The pixel tests convert bitmap bytes, encode them and read the PNG back with a
 * separate reader. The cache test goes through app_icon_value with a fake catalog whose request
 * counter tells a cached answer from a new extraction, so its expected counts build on one another
 * and the order of its calls matters.
 */
#include <gtest/gtest.h>

#include "platform/app_icons.h"
#include "lib/base64.h"
#include "platform/fake/fake_platform.h"
#include "support/png_read.h"

namespace velkin {
namespace {

// Input pixels are blue, green, red, alpha and the output is red first. Dividing out blue 64 at
// alpha 128 gives 64 * 255 / 128 = 127.5, so 128. The choice is made for the whole image: in the
// last case the 200 above alpha 100 also leaves the other pixel's 64 as it is.
TEST(IconPixels, BitmapConversionCases) {
  // No alpha at all: opaque.
  EXPECT_EQ(dib_pixels_to_rgba({10, 20, 30, 0, 1, 2, 3, 0}), (std::vector<uint8_t>{30, 20, 10, 255, 3, 2, 1, 255}));
  // Premultiplied (no colour above its alpha): divided back out, rounding half up.
  EXPECT_EQ(dib_pixels_to_rgba({64, 0, 0, 128, 5, 5, 5, 255, 0, 0, 0, 0}),
            (std::vector<uint8_t>{0, 0, 128, 128, 5, 5, 5, 255, 0, 0, 0, 0}));
  // A colour above its alpha: straight colours, only swapped.
  EXPECT_EQ(dib_pixels_to_rgba({64, 0, 0, 128, 200, 0, 0, 100}),
            (std::vector<uint8_t>{0, 0, 64, 128, 0, 0, 200, 100}));
}

TEST(IconPixels, Base64Padding) {
  struct Case {
    std::vector<uint8_t> in;
    const char* out;
  } cases[] = {{{}, ""},
               {{'f'}, "Zg=="},
               {{'f', 'o'}, "Zm8="},
               {{'f', 'o', 'o'}, "Zm9v"},
               {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
               {{0xFF, 0xFE, 0xFD}, "//79"}};
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.in), c.out);
}

TEST(IconPixels, PngKeepsSizeAndPixels) {
  IconImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  auto png = encode_png(image);
  ASSERT_FALSE(png.empty());
  auto read = testing::read_png(png);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 2u);
  EXPECT_EQ(read->height, 1u);
  EXPECT_TRUE(read->alpha);
  EXPECT_EQ(read->rgba, image.rgba);
  // Several rows, so each row's start is right too.
  IconImage tall{3, 4, {}};
  // 48 bytes, all different even after wrapping at 256, so a shifted row or a swapped channel
  // can't compare equal.
  for (int i = 0; i < 3 * 4 * 4; ++i) tall.rgba.push_back(static_cast<uint8_t>(i * 7 + 1));
  auto again = testing::read_png(encode_png(tall));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->rgba, tall.rgba);
  EXPECT_TRUE(encode_png(IconImage{0, 0, {}}).empty());
  // 2 x 2 pixels need 16 bytes and only 3 are given, so the answer is an empty PNG.
  EXPECT_TRUE(encode_png(IconImage{2, 2, {1, 2, 3}}).empty());
  EXPECT_EQ(png_data_address({'f'}), "data:image/png;base64,Zg==");
}

TEST(IconCacheTest, OneExtractionPerKeyFailuresIncluded) {
  FakeAppCatalog catalog;
  IconCache cache;
  catalog.set_icon("C:\\App\\App.exe", IconImage{1, 1, {1, 2, 3, 4}});
  // The answer has two layers: the outer one says whether the lookup worked, the inner one whether
  // the application has an icon.
  auto first = app_icon_value(catalog, cache, "C:\\App\\App.exe", PathStyle::Windows);
  ASSERT_TRUE(first);
  ASSERT_TRUE(*first);
  EXPECT_EQ(first->value().rfind("data:image/png;base64,", 0), 0u);
  auto second = app_icon_value(catalog, cache, "c:\\app\\app.exe", PathStyle::Windows);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(catalog.icon_requests(), 1);

  // A missing icon is a successful answer without a value, and it is cached as well: two calls add
  // one request.
  EXPECT_EQ(*app_icon_value(catalog, cache, "C:\\missing.exe", PathStyle::Windows), std::nullopt);
  EXPECT_EQ(*app_icon_value(catalog, cache, "C:\\missing.exe", PathStyle::Windows), std::nullopt);
  EXPECT_EQ(catalog.icon_requests(), 2);

  // Letter case names other files here.
  (void)app_icon_value(catalog, cache, "/opt/App", PathStyle::Posix);
  (void)app_icon_value(catalog, cache, "/opt/app", PathStyle::Posix);
  EXPECT_EQ(catalog.icon_requests(), 4);

  // A crashed extraction fails the call and leaves nothing behind.
  catalog.throw_on_icon("broken");
  auto crashed = app_icon_value(catalog, cache, "/opt/crash", PathStyle::Posix);
  ASSERT_FALSE(crashed);
  EXPECT_EQ(crashed.error().kind(), AppError::Kind::Internal);
  catalog.throw_on_icon(std::nullopt);
  EXPECT_EQ(*app_icon_value(catalog, cache, "/opt/crash", PathStyle::Posix), std::nullopt);
  // The crashed request and the one after it both count, 4 + 2 = 6. Had the crash been cached, the
  // count would have stopped at 5.
  EXPECT_EQ(catalog.icon_requests(), 6);
}

}  // namespace
}  // namespace velkin
