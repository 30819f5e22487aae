// Request and Response: one HTTP exchange as the local server's handlers see
// it. A Request is filled by the server before its handler runs; its body is
// read only when the handler asks for it, with the handler's own cap. A
// Response is filled by the handler and written by the server once the
// handler returns. Each belongs to one handler call on one thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/result.h"

namespace kv::web {

class EventStream;
class ChunkWriter;

// Header fields in arrival order; names compare without regard to case.
class Headers {
 public:
  // The first value of `name`, or "" when absent.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Every value of `name`, in order.
  std::vector<std::string> All(std::string_view name) const;
  // Replaces every field called `name` with one.
  void Set(std::string_view name, std::string value);
  void Add(std::string name, std::string value);

  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Reads the request's body from the connection, at most `limit` bytes.
using BodyReader = std::function<Result<std::string>(size_t limit)>;

struct Request {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // decoded, without the query
  std::string query;   // the raw text after "?"
  Headers headers;
  std::string remote_address;
  int remote_port = 0;

  // The first value of the query parameter `name`, decoded.
  std::optional<std::string> Param(std::string_view name) const;

  // The body, read at the first call. More than `limit` bytes fails with
  // "http: request body too large" without keeping the rest; a later call
  // gives the same body or error.
  Result<std::string_view> Body(size_t limit) const;

  // Set by the server before the handler runs.
  BodyReader read_body;
  // A body that is already at hand (tests, requests built in memory).
  void SetBody(std::string body) {
    read_body = [body = std::move(body)](size_t) -> Result<std::string> { return body; };
  }

 private:
  mutable std::optional<Result<std::string>> body_;
};

// A response written in pieces by its handler, on the handler's thread,
// after the header: each Write returns once the piece is on its way, false
// when the client has gone.
class ChunkWriter {
 public:
  virtual ~ChunkWriter() = default;
  virtual bool Write(std::string_view data) = 0;
  // The request's context, the one its handler was given: it ends as soon
  // as the client hangs up (even while nothing is being written) or the
  // server shuts down, so work done for this answer stops with it.
  virtual const Context& context() const = 0;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  // When set, the body is streamed by this call after the handler returns.
  std::function<void(ChunkWriter&)> chunks;
  // When set, the body is this long-lived stream, written by the server.
  std::shared_ptr<EventStream> events;

  // Sets the body and its Content-Type.
  void Send(std::string text, std::string_view content_type);
};

// A decoded "application/x-www-form-urlencoded" value ("+" is a space).
std::string UnescapeQuery(std::string_view text);

}  // namespace kv::web
