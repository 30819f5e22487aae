// Addon versions: reading the version line of an addon's .toc manifest and
// comparing two dotted version texts. Pure functions over the file system,
// safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kv::wow {

// The version a manifest declares, for a manifest without a version line.
inline constexpr std::string_view kUnknownVersion = "unknown";

// The version named by the manifest at `path`; empty when the file cannot be
// read (the addon is not installed there).
std::string TocVersion(const std::string& path);

// The version named by manifest text: the rest of the first line starting
// with "## Version:", trimmed; "unknown" when there is none or it is empty
// (an empty text would read as "not installed").
std::string ParseTocVersion(std::string_view bytes);

// Whether `text` reads as a dotted version: every dot-separated part starts
// with a decimal digit ("1.2-beta" does; "unknown", "v1.2" and a packager's
// "@project-version@" do not).
bool IsVersion(std::string_view text);

// Whether dotted version `a` is newer than `b`, comparing the leading number
// of each dot-separated part in turn ("0.10.0" is newer than "0.9.6"; "1.0"
// equals "1.0.0"; "1.2-beta" reads as "1.2").
bool NewerVersion(std::string_view a, std::string_view b);

}  // namespace kv::wow
