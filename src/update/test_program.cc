// A stand-in for a downloaded program in the update tests: run with
// "-version" it prints $KV_TEST_REPORTED_VERSION, and fails without it; run
// with "-wait" it stays running for a minute, as the program does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "-wait") == 0) {
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
  }
  const char* version = std::getenv("KV_TEST_REPORTED_VERSION");
  if (argc != 2 || std::strcmp(argv[1], "-version") != 0 || version == nullptr) return 1;
  std::printf("%s\n", version);
  return 0;
}
