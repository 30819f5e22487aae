/*
 * Compresses a whole buffer into one gzip member with a single deflate call, and inflates a gzip
 * body in 16 KiB steps into a growing string that fails once it passes the caller's byte limit.
 * Both use the gzip-wrapped window, so Gunzip reads what Gzip writes and refuses input with no
 * gzip header, such as plain JSON.
 */
#include "base/gzip.h"

#include <zlib.h>

namespace kv {
namespace {

constexpr int kGzipWindow = 15 + 16;  // the largest window, with a gzip wrapper

}  // namespace

Result<std::string> Gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Error("gzip: can't start compressing");
  }
  // deflateBound gives the worst-case output for this input size, so one Z_FINISH call can end the
  // stream in this buffer; 32 bytes of extra headroom sit on top of that bound.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // total_out is the count actually written, so the buffer is trimmed to the member before the
  // result is checked.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return Error("gzip: compressing failed");
  return out;
}

Result<std::string> Gunzip(std::string_view body, size_t limit) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindow) != Z_OK) return Error("gzip: can't start reading");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  std::string out;
  char buffer[16384];
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // Any other code, such as a data or buffer error, leaves the loop with result not
    // Z_STREAM_END, which the final check turns into an error.
    if (result != Z_OK && result != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Checked after each append, so exactly `limit` bytes pass and one more fails, though out may
    // briefly hold up to one buffer past the limit.
    if (out.size() > limit) {
      inflateEnd(&stream);
      return Error("gzip: body too large");
    }
    // Input used up while inflate still had room to write means no more data can come; result
    // stays Z_OK and the check below reports the body.
    if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;  // cut short
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return Error("gzip: damaged or incomplete body");
  return out;
}

}  // namespace kv
