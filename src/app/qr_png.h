// The phone link as a QR code picture: libqrencode makes the code
// (error correction level M), libpng writes it as a grey PNG with a quiet
// zone of four modules. A plain function; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kv::app {

inline constexpr int kQRModulePixels = 6;
inline constexpr int kQRQuietModules = 4;

// `text` as a PNG picture of its QR code, `module_pixels` pixels per module.
Result<std::string> QRPNG(std::string_view text, int module_pixels = kQRModulePixels);

}  // namespace kv::app
