// A stand-in for a downloaded program in the update tests: run with
// "-version" it prints $KV_TEST_REPORTED_VERSION, and fails without it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* version = std::getenv("KV_TEST_REPORTED_VERSION");
  if (argc != 2 || std::strcmp(argv[1], "-version") != 0 || version == nullptr) return 1;
  std::printf("%s\n", version);
  return 0;
}
