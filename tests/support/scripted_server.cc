#include "support/scripted_server.h"

#include <algorithm>
#include <cctype>

namespace kv::testing {

namespace {

bool EqualFold(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string Recorded::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualFold(key, name)) return value;
  }
  return {};
}

bool Recorded::HasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return EqualFold(header.first, name); });
}

json::Json Recorded::Json() const {
  auto parsed = json::Parse(body);
  return parsed ? *parsed : json::Json();
}

ScriptedServer::ScriptedServer() = default;

ScriptedServer::~ScriptedServer() {
  {
    std::scoped_lock lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void ScriptedServer::Enqueue(Scripted reply) {
  std::scoped_lock lock(mu_);
  script_.push_back(std::move(reply));
}

void ScriptedServer::SetDefault(Scripted reply) {
  std::scoped_lock lock(mu_);
  default_ = std::move(reply);
}

std::vector<Recorded> ScriptedServer::Requests() const {
  std::scoped_lock lock(mu_);
  return requests_;
}

size_t ScriptedServer::RequestCount() const {
  std::scoped_lock lock(mu_);
  return requests_.size();
}

Recorded ScriptedServer::LastRequest() const {
  std::scoped_lock lock(mu_);
  return requests_.empty() ? Recorded{} : requests_.back();
}

void ScriptedServer::Route(const std::string& method, const std::string& pattern) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Answer(request, response);
  };
  auto& server = server_.server();
  if (method == "GET") {
    server.Get(pattern, handler);
  } else if (method == "POST") {
    server.Post(pattern, handler);
  } else if (method == "PUT") {
    server.Put(pattern, handler);
  } else if (method == "DELETE") {
    server.Delete(pattern, handler);
  }
}

void ScriptedServer::Answer(const httplib::Request& request, httplib::Response& response) {
  Scripted reply;
  {
    std::unique_lock lock(mu_);
    requests_.push_back(Recorded{request.method, request.path, request.target, request.body,
                                 request.headers});
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    } else {
      reply = default_;
    }
    if (reply.delay.count() > 0) {
      wake_.wait_for(lock, reply.delay, [this] { return stopping_; });
    }
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  response.set_content(reply.body, reply.content_type);
}

}  // namespace kv::testing
