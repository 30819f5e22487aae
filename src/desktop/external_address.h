// The rule for links the dashboard asks the desktop to open in the user's
// browser (the page function kvOpenExternal): only web addresses go out.
// Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kv::desktop {

// Longer arguments are ignored: no real link comes near it.
inline constexpr size_t kMaxExternalAddress = 16 * 1024;

// Whether `text` is an http or https address with a host, no white space or
// control characters, and at most kMaxExternalAddress bytes.
bool IsExternalWebAddress(std::string_view text);

// Hands `text` to `open` when it passes the rule above; ignores it otherwise.
void OpenExternal(std::string_view text, const std::function<void(const std::string&)>& open);

}  // namespace kv::desktop
