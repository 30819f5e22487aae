#include "base/civil_time.h"

namespace kv {

CivilTime ToCivilUtc(std::time_t t) {
  CivilTime c;
  gmtime_r(&t, &c.tm);
  return c;
}

CivilTime ToCivilLocal(std::time_t t) {
  CivilTime c;
  localtime_r(&t, &c.tm);
  c.offset = c.tm.tm_gmtoff;
  return c;
}

}  // namespace kv
