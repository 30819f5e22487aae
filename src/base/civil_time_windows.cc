#include "base/civil_time.h"

namespace kv {

CivilTime ToCivilUtc(std::time_t t) {
  CivilTime c;
  c.ok = gmtime_s(&c.tm, &t) == 0;
  return c;
}

CivilTime ToCivilLocal(std::time_t t) {
  CivilTime c;
  c.ok = localtime_s(&c.tm, &t) == 0;
  // The local fields read as UTC, less the moment itself, are the offset.
  std::tm fields = c.tm;
  if (c.ok) c.offset = static_cast<long>(_mkgmtime(&fields) - t);
  return c;
}

std::time_t FromCivilUtc(std::tm tm) { return _mkgmtime(&tm); }

}  // namespace kv
