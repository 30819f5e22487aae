// ServiceAddresses: where the maker's service, its support mailbox and its
// privacy page are, as this build was configured, plus the build's own
// system and processor. Plain values; BuiltIn() is safe from any thread.
#pragma once

#include <string>

namespace kv::contribute {

struct ServiceAddresses {
  std::string host;     // "https://host" without a trailing "/"; empty: no service
  std::string support;  // the support e-mail address
  std::string privacy;  // the privacy page's web address
};

// The addresses compiled into this build. A local stand-in named by
// KV_REPORT_SERVER replaces the host, but only an address on 127.0.0.1
// (browser tests start the real program against a fake).
ServiceAddresses BuiltIn();

// Where problem reports go: KV_COACH_SERVER when set and not empty, else
// `host`; trailing "/" removed.
std::string IssueServer(const ServiceAddresses& addresses);

// Whether `url` is an http address on 127.0.0.1.
bool IsLoopbackUrl(std::string_view url);

// Refuses an address off this machine while KV_LOOPBACK_ONLY is set (the
// test runs set it), so that no test reaches a real host.
bool MayReach(std::string_view url);

// The system and processor this program was built for, Go style:
// "linux"/"windows", "amd64"/"arm64".
std::string BuildOS();
std::string BuildArch();

}  // namespace kv::contribute
