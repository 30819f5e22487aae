#include "base/civil_time.h"

namespace kv {

CivilTime ToCivilUtc(std::time_t t) {
  CivilTime c;
  gmtime_s(&c.tm, &t);
  return c;
}

CivilTime ToCivilLocal(std::time_t t) {
  CivilTime c;
  localtime_s(&c.tm, &t);
  // The local fields read as UTC, less the moment itself, are the offset.
  std::tm fields = c.tm;
  c.offset = static_cast<long>(_mkgmtime(&fields) - t);
  return c;
}

}  // namespace kv
