/*
 * Serves the local API by splitting the request path into segments and trying each added route in
 * order; the first route whose pattern and method both match runs. When no route takes the method,
 * the fallback runs if its method matches. Otherwise the answer is 405, with an Allow header
 * listing the methods of every route whose pattern matched, plus the fallback's method.
 */
#include "app/router.h"

#include <algorithm>

namespace kv::app {
namespace {

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> out;
  // Only one leading slash is dropped. A trailing slash leaves an empty last segment, so "/a/"
  // splits into "a" and "", and "" gives one empty segment.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    out.emplace_back(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

bool IsWildcard(const std::string& segment) {
  // A segment needs a name between the braces; "{}" is compared literally.
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

void PlainError(web::Response& response, int status, std::string_view message) {
  response.status = status;
  response.headers.Set("X-Content-Type-Options", "nosniff");
  response.Send(std::string(message) + "\n", "text/plain; charset=utf-8");
}

void Router::Add(std::string method, std::string pattern, RouteHandler handler) {
  routes_.push_back({std::move(method), Split(pattern), std::move(handler)});
}

void Router::Fallback(std::string method, RouteHandler handler) {
  fallback_method_ = std::move(method);
  fallback_ = std::move(handler);
}

bool Router::Match(const Route& route, const std::vector<std::string>& path, PathValues& values) {
  if (route.segments.size() != path.size()) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto& want = route.segments[i];
    if (IsWildcard(want)) {
      // An empty segment never fills a wildcard, which is how a path ending in item/ misses the
      // {id} pattern.
      if (path[i].empty()) return false;
      values[want.substr(1, want.size() - 2)] = path[i];
    } else if (want != path[i]) {
      return false;
    }
  }
  return true;
}

void Router::Serve(const Context& ctx, const web::Request& request,
                   web::Response& response) const {
  // HEAD is served as GET, so a GET route or GET fallback also answers HEAD.
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  const auto path = Split(request.path);
  std::vector<std::string> allowed;
  for (const auto& route : routes_) {
    PathValues values;
    if (!Match(route, path, values)) continue;
    if (route.method == method) {
      route.handler(ctx, request, response, values);
      return;
    }
    allowed.push_back(route.method);
    if (route.method == "GET") allowed.push_back("HEAD");
  }
  if (fallback_ && method == fallback_method_) {
    fallback_(ctx, request, response, {});
    return;
  }
  // Without a fallback, a path that no route matches still gets 405, but with an empty Allow
  // header.
  if (fallback_) {
    allowed.push_back(fallback_method_);
    if (fallback_method_ == "GET") allowed.push_back("HEAD");
  }
  std::sort(allowed.begin(), allowed.end());
  // Sorting and then removing neighbours drops duplicates, such as GET added by two routes on the
  // same path.
  allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
  std::string allow;
  for (const auto& m : allowed) allow += (allow.empty() ? "" : ", ") + m;
  response.headers.Set("Allow", allow);
  PlainError(response, 405, "Method Not Allowed");
}

}  // namespace kv::app
