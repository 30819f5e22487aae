/*
 * Fills in character, basedOnSeq, a fixed generatedAt and status "ok"; every other Inbox field
 * keeps its default.
 */
#include "support/sample_inbox.h"

namespace kv::testing {

contract::Inbox SampleInbox(const std::string& character, int based_on) {
  contract::Inbox inbox;
  inbox.character = character;
  inbox.basedOnSeq = based_on;
  inbox.generatedAt = 1714550000;
  inbox.status = "ok";
  return inbox;
}

}  // namespace kv::testing
