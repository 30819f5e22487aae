// SampleInbox: the smallest well-formed advice for one character, for tests
// that build inboxes to write.
#pragma once

#include <string>

#include "contract/inbox.h"

namespace kv::testing {

// An "ok" inbox for `character` answering request `based_on`, generated at
// a fixed time, with nothing else filled in.
contract::Inbox SampleInbox(const std::string& character, int based_on);

}  // namespace kv::testing
