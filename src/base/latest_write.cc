/*
 * Skips stamps that are not newer than the last successful write; a failed write records nothing.
 */
#include "base/latest_write.h"

namespace kv {

Status LatestWrite::Write(uint64_t stamp, const std::function<Status()>& write) {
  std::scoped_lock lock(mu_);
  if (stamp <= written_) return Ok();
  Status status = write();
  if (status) written_ = stamp;
  return status;
}

}  // namespace kv
