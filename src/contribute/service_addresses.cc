#include "contribute/service_addresses.h"

#include <cstdlib>

#ifndef KV_SERVICE_HOST
#define KV_SERVICE_HOST ""
#endif
#ifndef KV_SUPPORT_EMAIL
#define KV_SUPPORT_EMAIL ""
#endif
#ifndef KV_PRIVACY_URL
#define KV_PRIVACY_URL ""
#endif

namespace kv::contribute {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string WithoutTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

bool IsLoopbackUrl(std::string_view url) {
  constexpr std::string_view kPrefix = "http://127.0.0.1";
  if (!url.starts_with(kPrefix)) return false;
  const std::string_view rest = url.substr(kPrefix.size());
  return rest.empty() || rest.front() == ':' || rest.front() == '/';
}

bool MayReach(std::string_view url) {
  return Environment("KV_LOOPBACK_ONLY").empty() || IsLoopbackUrl(url);
}

ServiceAddresses BuiltIn() {
  ServiceAddresses addresses{WithoutTrailingSlashes(KV_SERVICE_HOST), KV_SUPPORT_EMAIL, KV_PRIVACY_URL};
  if (std::string local = WithoutTrailingSlashes(Environment("KV_REPORT_SERVER")); IsLoopbackUrl(local)) {
    addresses.host = std::move(local);
  }
  return addresses;
}

std::string IssueServer(const ServiceAddresses& addresses) {
  std::string chosen = Environment("KV_COACH_SERVER");
  if (chosen.empty()) chosen = addresses.host;
  return WithoutTrailingSlashes(std::move(chosen));
}

std::string BuildOS() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#else
  return "linux";
#endif
}

std::string BuildArch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#else
  return "unknown";
#endif
}

}  // namespace kv::contribute
