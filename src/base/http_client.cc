/*
 * Runs every outbound HTTP exchange through one libcurl easy handle driven by a multi handle.
 * Perform checks the context and the loopback-only switch, sets headers and options, then
 * PerformUntilDone polls until the transfer ends or the context is cancelled. libcurl's callbacks
 * share one Transfer on the caller's stack: OnHeader records status and headers, OnBody sends
 * bytes to a chunk callback, a line splitter or the collected body under the reply caps, and
 * OnProgress aborts once the context is done. Afterwards a passed cap wins over a stop or cut, and
 * those win over a curl error. Do, Stream and Receive differ only in which callback they pass.
 */
#include "base/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "base/go_text.h"

namespace kv::http {

// Returned, wrapped with the method and quoted URL, when a collected reply passes its cap under
// OverCap::kFail, or a streamed line or a received total passes max_reply.
const Sentinel kReplyTooLarge{"reply too large"};

namespace {

// curl_global_init has to run before any handle is made; call_once lets the first Perform on any
// thread do it while concurrent callers wait.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ASCII case-insensitive comparison for header names; unequal lengths fail at once.
bool EqualFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// What one transfer collects; owned by the calling thread.
struct Transfer {
  const Context* ctx;
  const Request* request;
  Response response;
  // Body bytes counted against the cap in the chunk and collected modes; line mode measures
  // pending_line instead.
  size_t received = 0;
  // Set by OnBody when a cap is passed; Perform then reports kReplyTooLarge whatever code curl
  // returned.
  bool too_large = false;
  bool stopped = false;  // the line reader asked to stop
  const std::function<bool(std::string_view)>* on_line = nullptr;
  // Bytes after the last newline, carried across OnBody calls until their line ends; flushed to
  // on_line only after a clean finish.
  std::string pending_line;
  const std::function<bool(std::string_view)>* on_chunk = nullptr;

  bool Success() const { return response.status >= 200 && response.status < 300; }
  // Both modes fall back to collecting when the status is not 2xx, so an error reply's message can
  // still be read.
  bool Streaming() const { return on_line != nullptr && Success(); }
  bool Chunking() const { return on_chunk != nullptr && Success(); }
  // Example: max_reply 1 MiB, max_error_reply 1000 and status 503 give 1000; status 200, or
  // max_error_reply 0, give max_reply.
  size_t BodyCap() const {
    return !Success() && request->max_error_reply != 0 ? request->max_error_reply
                                                       : request->max_reply;
  }
};

// libcurl calls this once per header line, the status line and the blank closing line included;
// the blank line matches neither branch, and returning the full size keeps the transfer going.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or 100 Continue) starts over.
    t->response.headers.clear();
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404, and
      // atoi gives 0 when they are not digits.
      t->response.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    }
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon, so a value that holds colons, like a URL, stays whole; only
    // leading spaces and tabs are dropped.
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

// Returning fewer bytes than handed in makes libcurl abort with a write error; each mode sets
// too_large, stopped or cut first, which Perform checks before the curl code.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->Chunking()) {
    // The total over all chunks counts: with max_reply 99999 a 100000-byte body fails on the chunk
    // that would pass it, after earlier chunks were already handed over.
    if (t->received + n > t->request->max_reply) {
      t->too_large = true;
      return 0;
    }
    t->received += n;
    if (!(*t->on_chunk)(std::string_view(data, n))) {
      t->stopped = true;
      return 0;
    }
    return n;
  }
  if (t->Streaming()) {
    // Lines may be long, but never without bound. What was pending holds no
    // line end, so only the new bytes are searched.
    const size_t searched = t->pending_line.size();
    t->pending_line.append(data, n);
    size_t start = 0;
    // Each newline ends a line starting at `start`, and a trailing \r is dropped, so \r\n and \n
    // both work: pending "a\r\nb" hands over "a" and keeps "b".
    for (size_t nl; (nl = t->pending_line.find('\n', std::max(start, searched))) != std::string::npos;
         start = nl + 1) {
      std::string_view line(t->pending_line.data() + start, nl - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!(*t->on_line)(line)) {
        t->stopped = true;
        return 0;
      }
    }
    // Only the unfinished tail stays, and its size alone is held against max_reply, so the limit
    // is per line, not per stream.
    t->pending_line.erase(0, start);
    if (t->pending_line.size() > t->request->max_reply) {
      t->too_large = true;
      return 0;
    }
    return n;
  }
  // A total equal to the cap is accepted. Example: cap 1000, received 0, n 16384; kCut appends the
  // first 1000 bytes and sets cut, kFail sets too_large, and either way returning 0 ends the
  // transfer.
  if (const size_t cap = t->BodyCap(); t->received + n > cap) {
    if (t->request->over_cap == OverCap::kCut) {
      t->response.body.append(data, cap - t->received);
      t->response.cut = true;
    } else {
      t->too_large = true;
    }
    return 0;
  }
  t->received += n;
  t->response.body.append(data, n);
  return n;
}

// A nonzero return aborts the transfer; Perform then finds ctx.Err() set and reports that instead
// of curl's message.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->ctx->Done() ? 1 : 0;
}

// Wakes a transfer's poll from the thread that cancels its context. The
// cancel callback may still run after its registration ended, so the handle
// is dropped under the lock before it is freed.
struct Waker {
  std::mutex mu;
  CURLM* multi = nullptr;  // guarded by mu
  // Runs on the cancelling thread; a null multi means the transfer is over and there is nothing to
  // wake.
  void Wake() {
    std::scoped_lock lock(mu);
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
};

// Runs one transfer to its end. A cancelled context wakes the poll at once,
// so an idle transfer (a stream waiting for its next piece) ends promptly
// instead of at libcurl's next once-a-second progress call.
CURLcode PerformUntilDone(const Context& ctx, CURL* curl) {
  CURLM* multi = curl_multi_init();
  // Without a multi handle this falls back to a blocking perform, where only OnProgress notices
  // cancellation.
  if (multi == nullptr) return curl_easy_perform(curl);
  // Shared, so the cancel callback's copy keeps the Waker alive even when it runs after this
  // function returns.
  auto waker = std::make_shared<Waker>();
  waker->multi = multi;
  curl_multi_add_handle(multi, curl);
  auto registration = ctx.OnCancel([waker] { waker->Wake(); });
  // Stays the result when the loop leaves on a done context or with nothing running and no done
  // message; Perform then prefers ctx.Err() when set.
  CURLcode code = CURLE_ABORTED_BY_CALLBACK;
  for (int running = 1;;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    // Only one easy handle is attached, so the first CURLMSG_DONE carries its result.
    if (CURLMsg* message = curl_multi_info_read(multi, &queued); message != nullptr && message->msg == CURLMSG_DONE) {
      code = message->data.result;
      break;
    }
    if (running == 0) break;
    if (ctx.Done()) break;  // reported as the context's error by the caller
    // Waits up to a second for socket activity, returning early when Wake calls curl_multi_wakeup.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Ending the registration first stops new cancel callbacks; clearing multi under mu then makes
  // any callback already running skip the wakeup before the handle is freed.
  registration = Context::Registration();
  {
    std::scoped_lock lock(waker->mu);
    waker->multi = nullptr;
  }
  // The easy handle is detached before the multi is freed, so Perform can still read its response
  // code and clean it up.
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return code;
}

// Whether `url` names this computer: 127.0.0.0/8, [::1] or localhost.
bool OnThisComputer(const std::string& url) {
  // libcurl's own URL parser yields the host curl would connect to; a URL that fails to parse
  // leaves an empty name, which matches none of the accepted forms.
  CURLU* parsed = curl_url();
  char* host = nullptr;
  const bool have = parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  std::string name = have ? host : "";
  curl_free(host);
  curl_url_cleanup(parsed);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool dotted = std::count(name.begin(), name.end(), '.') == 3 &&
                      std::all_of(name.begin(), name.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  return name == "localhost" || name == "[::1]" || (dotted && name.starts_with("127."));
}

Result<Response> Perform(const Context& ctx, const Request& request,
                         const std::function<bool(std::string_view)>* on_line,
                         const std::function<bool(std::string_view)>* on_chunk) {
  GlobalInit();
  // A context already done fails before any handle or connection is made, with the method and
  // quoted URL in front.
  if (auto err = ctx.Err()) return Error::Wrap(fmt::format("{} {}", request.method, quote(request.url)), *err);
  // Test runs set KV_LOOPBACK_ONLY so that nothing they start can reach a
  // real service by mistake.
  if (const char* only = std::getenv("KV_LOOPBACK_ONLY"); only != nullptr && *only != '\0' &&
                                                            !OnThisComputer(request.url)) {
    return Error(fmt::format("{} {}: this run may reach only this computer (KV_LOOPBACK_ONLY)", request.method,
                             quote(request.url)));
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return Error("can't start an HTTP transfer");
  Transfer t{&ctx, &request, {}, 0, false, false, on_line, {}, on_chunk};

  auto timeout = request.timeout;
  if (auto deadline = ctx.Deadline()) {
    // Rounded up, so the transfer never ends before the context does.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Context::Clock::now());
    // Example: a 30000 ms timeout with 250.4 ms left on the context gives 251 ms; a deadline
    // already passed still gives 1 ms, because 0 means no timeout to libcurl.
    timeout = std::min(timeout, std::max(left, std::chrono::milliseconds(1)));
  }

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // Never send "Expect: 100-continue"; servers here answer at once.
  headers = curl_slist_append(headers, "Expect:");
  // A body is never form data unless the caller says so.
  const bool typed = std::any_of(request.headers.begin(), request.headers.end(),
                                 [](const auto& h) { return EqualFold(h.first, "Content-Type"); });
  // An empty "Content-Type:" removes the header libcurl would otherwise add when POSTFIELDS is
  // set.
  if (!typed) headers = curl_slist_append(headers, "Content-Type:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // CUSTOMREQUEST sends the method as given; HEAD also needs NOBODY so libcurl does not wait for a
  // body.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
      request.method == "PATCH") {
    // POST, PUT and PATCH send a body even when empty; the size is set explicitly so bytes after a
    // NUL are sent too.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Redirects are not followed; a 3xx comes back as the response.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty string asks for every encoding libcurl supports and has it decode the body before
  // OnBody sees it, so the caps count decoded bytes.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // Progress calls are off by default; turning them on is what lets OnProgress see cancellation.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = PerformUntilDone(ctx, curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  const std::string what = fmt::format("{} {}", request.method, quote(request.url));
  // Checked first, since passing a cap also makes curl return an error code.
  if (t.too_large) {
    return Error::Wrap(what, Error(kReplyTooLarge));
  }
  // A stop by the callback or a cut at the cap ends curl with a write error, yet the reply read so
  // far is returned as a success.
  if (t.stopped || t.response.cut) {
    t.response.status = static_cast<int>(status);
    return std::move(t.response);
  }
  if (code != CURLE_OK) {
    // A cancelled or expired context is reported as itself, so callers can test for kCanceled.
    if (auto err = ctx.Err()) return Error::Wrap(what, *err);
    return Error::Wrap(what, Error(error_text[0] != 0 ? error_text : curl_easy_strerror(code)));
  }
  // A last line without a newline is handed over only after a clean finish; its return value is
  // ignored.
  if (t.Streaming() && !t.pending_line.empty()) (*on_line)(t.pending_line);
  t.response.status = static_cast<int>(status);
  return std::move(t.response);
}

}  // namespace

// Scans in arrival order; a missing name gives an empty string, the same as an empty value.
std::string Response::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualFold(key, name)) return value;
  }
  return {};
}

Result<Response> Client::Do(const Context& ctx, const Request& request) const {
  return Perform(ctx, request, nullptr, nullptr);
}

Result<Response> Client::Stream(const Context& ctx, const Request& request,
                                const std::function<bool(std::string_view)>& on_line) const {
  return Perform(ctx, request, &on_line, nullptr);
}

}  // namespace kv::http

namespace kv::http {

// Unknown codes give just the number: 418 gives "418".
std::string StatusLine(int status) {
  static const std::map<int, std::string_view> kReasons = {
      {200, "OK"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
      {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {408, "Request Timeout"}, {429, "Too Many Requests"},
      {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Gateway Timeout"}};
  const auto it = kReasons.find(status);
  std::string line = std::to_string(status);
  if (it != kReasons.end()) line += " " + std::string(it->second);
  return line;
}

Result<Response> Client::Receive(const Context& ctx, const Request& request,
                                 const std::function<bool(std::string_view chunk)>& on_chunk) const {
  return Perform(ctx, request, nullptr, &on_chunk);
}

}  // namespace kv::http
