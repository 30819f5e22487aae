// korvel-companion: Wayloom Companion's program.
#include <string>
#include <vector>

#include "main/startup.h"

int main(int argc, char** argv) {
  return kv::startup::Main(std::vector<std::string>(argv, argv + argc));
}
