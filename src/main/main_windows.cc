// korvel-companion.exe: Wayloom Companion's program on Windows. Its
// arguments arrive in UTF-16 and go on in UTF-8, so settings folders with
// any name work.
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "main/startup.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(kv::Narrow(argv[i]));
  return kv::startup::Main(args);
}
