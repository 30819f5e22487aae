/*
 * Checks QRPNG against libqrencode directly. The picture is decoded back to grey pixels with
 * libpng. Its side must equal the code's width plus both quiet zones, times kQRModulePixels. Every
 * pixel must be black exactly where its module is dark and white elsewhere, quiet zone included.
 * Text too long for any code must fail.
 */
#include "app/qr_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <qrencode.h>

#include <vector>

namespace kv::app {
namespace {

// The picture's grey pixels and side length.
std::vector<png_byte> Decode(const std::string& png, int& side) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(image.width, image.height);
  side = static_cast<int>(image.width);
  return pixels;
}

TEST(QRPNGTest, EveryModuleIsSixPixelsInsideAQuietZone) {
  const std::string link = "http://192.168.1.20:47317/?t=" + std::string(48, 'a');
  auto png = QRPNG(link);
  ASSERT_TRUE(png.ok()) << png.error().Text();
  // Bytes 1 to 3 of every PNG signature spell PNG.
  ASSERT_EQ(png->substr(1, 3), "PNG");
  int side = 0;
  const auto pixels = Decode(*png, side);

  QRcode* code = QRcode_encodeString8bit(link.c_str(), 0, QR_ECLEVEL_M);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(side, (code->width + 2 * kQRQuietModules) * kQRModulePixels);
  int wrong = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Pixel 30 at 6 pixels a module is module 5, which is code module 1 once the 4-module quiet
      // zone is subtracted; negative or too-large values fall in the quiet zone.
      const int my = y / kQRModulePixels - kQRQuietModules, mx = x / kQRModulePixels - kQRQuietModules;
      const bool inside = my >= 0 && mx >= 0 && my < code->width && mx < code->width;
      const bool dark = inside && (code->data[my * code->width + mx] & 1) != 0;
      if (pixels[static_cast<size_t>(y) * side + x] != (dark ? 0 : 0xff)) ++wrong;
    }
  }
  QRcode_free(code);
  EXPECT_EQ(wrong, 0);
}

TEST(QRPNGTest, TextTooLongForAnyCodeIsAnError) {
  EXPECT_FALSE(QRPNG(std::string(5000, 'x')).ok());
}

}  // namespace
}  // namespace kv::app
