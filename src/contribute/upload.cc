#include "contribute/upload.h"

#include <chrono>

#include <zlib.h>

#include "base/http_client.h"
#include "contribute/service_addresses.h"

namespace kv::contribute {

namespace {

constexpr auto kReportTimeout = std::chrono::seconds(30);

}  // namespace

std::string Gzip(std::string_view data) {
  z_stream stream{};
  // 15 window bits plus 16: a gzip header and trailer.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Result<std::string> Gunzip(std::string_view data) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return Error("gzip: can't start");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[1 << 16];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return Error("gzip: invalid data");
  return out;
}

Status Send(const Context& ctx, const std::string& host, std::string_view body) {
  if (host.empty()) return Error("this build has no Wayloom server");
  http::Request request;
  request.method = "POST";
  request.url = host + "/v1/reports";
  if (!MayReach(request.url)) return Error("this test run may not reach " + host);
  request.body = Gzip(body);
  if (request.body.size() > kMaxCompressedReport) return Error("report is too large to send");
  request.headers = {{"Content-Type", "application/json"},
                     {"Content-Encoding", "gzip"},
                     {"User-Agent", "KorvelCompanion"}};
  request.timeout = kReportTimeout;
  // The answer is not read: only its status counts.
  request.max_reply = 0;
  request.over_cap = http::OverCap::kCut;
  auto answer = http::Client().Do(ctx, request);
  if (!answer) return Error::Wrap("can't reach the Wayloom server", answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return Error("Wayloom server answered " + http::StatusLine(answer->status));
  }
  return Ok();
}

}  // namespace kv::contribute
