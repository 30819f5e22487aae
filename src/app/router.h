// Router: the table of methods and path patterns of the local API. Patterns
// match whole paths; a "{name}" segment matches any one segment. A path that
// a pattern of another method matches is answered 405 with Allow; GET
// patterns answer HEAD too. Built once, then read-only: safe from any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "web/http_server.h"

namespace kv::app {

using web::Handler;

// The values of a pattern's "{name}" segments.
using PathValues = std::map<std::string, std::string>;

// An endpoint. `ctx` is the request's context (web::Handler): it ends when
// the client hangs up, so a slow call made with it, or a context derived
// from it with a deadline, stops when the page goes away.
using RouteHandler = std::function<void(const Context& ctx, const web::Request& request,
                                        web::Response& response, const PathValues& values)>;

class Router {
 public:
  void Add(std::string method, std::string pattern, RouteHandler handler);
  // Answers every path no pattern matches with this method (GET: the static
  // files). Other methods get 405 for such paths, allowing GET and HEAD.
  void Fallback(std::string method, RouteHandler handler);

  void Serve(const Context& ctx, const web::Request& request, web::Response& response) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    RouteHandler handler;
  };
  static bool Match(const Route& route, const std::vector<std::string>& path, PathValues& values);

  std::vector<Route> routes_;
  std::string fallback_method_;
  RouteHandler fallback_;
};

// A plain-text error answer: status, "text/plain; charset=utf-8", nosniff,
// the message and a newline.
void PlainError(web::Response& response, int status, std::string_view message);

}  // namespace kv::app
