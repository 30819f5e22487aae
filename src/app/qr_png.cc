/*
 * Turns text into a PNG QR code. libqrencode encodes the text as 8-bit data at level M. Each dark
 * module is painted as a module_pixels square on a white canvas, offset by the quiet zone. libpng
 * then writes the grey buffer in two passes: the first learns the size, the second fills a string
 * of that size.
 */
#include "app/qr_png.h"

#include <png.h>
#include <qrencode.h>

#include <memory>
#include <vector>

namespace kv::app {

Result<std::string> QRPNG(std::string_view text, int module_pixels) {
  const std::string input(text);
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(input.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return Error("the phone link is too long for a QR code");
  // Example: a 25-module code plus a 4-module quiet zone on each side is 33 modules, which at 6
  // pixels each is 198 pixels a side.
  const int modules = code->width + 2 * kQRQuietModules;
  const int side = modules * module_pixels;
  std::vector<png_byte> pixels(static_cast<size_t>(side) * side, 0xff);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      if ((code->data[y * code->width + x] & 1) == 0) continue;  // light module
      const int top = (y + kQRQuietModules) * module_pixels, left = (x + kQRQuietModules) * module_pixels;
      for (int dy = 0; dy < module_pixels; ++dy) {
        std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(top + dy) * side + left, module_pixels, 0);
      }
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), side, nullptr)) {
    return Error(std::string("can't write the QR picture: ") + image.message);
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), side, nullptr)) {
    return Error(std::string("can't write the QR picture: ") + image.message);
  }
  out.resize(size);
  return out;
}

}  // namespace kv::app
