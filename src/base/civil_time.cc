/*
 * POSIX versions of the civil-time conversions: reentrant gmtime_r and localtime_r, with the zone
 * offset taken from tm_gmtoff.
 */
#include "base/civil_time.h"

namespace kv {

CivilTime ToCivilUtc(std::time_t t) {
  CivilTime c;
  c.ok = gmtime_r(&t, &c.tm) != nullptr;
  return c;
}

CivilTime ToCivilLocal(std::time_t t) {
  CivilTime c;
  c.ok = localtime_r(&t, &c.tm) != nullptr;
  c.offset = c.tm.tm_gmtoff;
  return c;
}

std::time_t FromCivilUtc(std::tm tm) { return timegm(&tm); }

}  // namespace kv
