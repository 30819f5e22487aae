// One coach chat turn against a fake vendor on 127.0.0.1 that streams an
// answer of MEGABYTES in pieces of PIECE bytes ("endless": until the client
// leaves). Prints how the turn ended, its wall time, the answer handed on
// and the process's peak resident memory (the fake's share is small: it
// writes one piece at a time).
//
// usage: chat_stream_bench claude|openai MEGABYTES|endless [PIECE]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "advisor/claude.h"
#include "advisor/compat.h"
#include "support/fake_anthropic.h"
#include "support/fake_openai.h"

using namespace std::chrono;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s claude|openai MEGABYTES|endless [PIECE]\n", argv[0]);
    return 2;
  }
  const std::string vendor = argv[1];
  const std::string size = argv[2];
  const size_t piece_bytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 8192;
  const size_t times = size == "endless" ? SIZE_MAX : std::strtoul(size.c_str(), nullptr, 10) * 1000000 / piece_bytes;
  const std::string piece(piece_bytes, 'x');

  std::unique_ptr<kv::testing::ScriptedServer> fake;
  std::shared_ptr<kv::advisor::Provider> provider;
  const milliseconds timeout = minutes(10);
  if (vendor == "claude") {
    auto anthropic = std::make_unique<kv::testing::FakeAnthropic>();
    anthropic->SetDefault(kv::testing::FakeAnthropic::EndlessStream(piece, times));
    kv::advisor::AnthropicOptions options;
    options.base_url = anthropic->url();
    options.max_retries = 0;
    options.timeout = timeout;
    provider = kv::advisor::NewClaude("sk-ant-api03-bench", "claude-sonnet-5-5", "low", options);
    fake = std::move(anthropic);
  } else {
    auto openai = std::make_unique<kv::testing::FakeOpenAI>();
    openai->SetDefault(kv::testing::FakeOpenAI::EndlessStream(piece, times));
    kv::advisor::Vendor openai_vendor = kv::advisor::OpenAIVendor();
    openai_vendor.BaseURL = openai->url();
    provider = std::make_shared<kv::advisor::Compat>(openai_vendor, "sk-bench", "gpt-5-mini", "low", timeout);
    fake = std::move(openai);
  }

  size_t handed_on = 0;
  const auto start = steady_clock::now();
  auto reply = provider->NewChat()->Send(kv::Context::Background(), nullptr, "Tell me everything.",
                                         [&](std::string_view text) { handed_on += text.size(); });
  const double seconds = duration<double>(steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const kv::Error* user = reply.ok() ? nullptr : reply.error().FindUser();
  const std::string answer = size == "endless" ? "an endless answer" : size + " MB";
  std::printf("%s, %s in %zu-byte pieces: %s; %.2f s, %.1f MB handed on, peak resident %.1f MiB\n",
              vendor.c_str(), answer.c_str(), piece_bytes,
              reply.ok() ? "answered" : (user ? *user : reply.error()).Text().c_str(), seconds,
              handed_on / 1e6, usage.ru_maxrss / 1024.0);
  return 0;
}
