// Lexical path helpers with the meaning Go's path/filepath gives them on a
// slash-separated system: cleaning, parent, last element, joining. They never
// touch the disk. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kv::wow {

// The shortest path naming the same file by lexical rules: repeated slashes
// folded, "." elements removed, ".." removed with the element before it; ""
// becomes ".".
std::string CleanPath(std::string_view path);

// Everything but the last element, cleaned ("/a/b" -> "/a", "a" -> ".").
std::string DirName(std::string_view path);

// The last element, trailing slashes ignored ("/a/b/" -> "b", "/" -> "/",
// "" -> ".").
std::string BaseName(std::string_view path);

// `dir` and `name` joined with a slash and cleaned.
std::string JoinPath(std::string_view dir, std::string_view name);

// ASCII lower case; other bytes unchanged.
std::string LowerAscii(std::string_view text);

// Whether two names are equal without regard to ASCII letter case.
bool EqualFoldAscii(std::string_view a, std::string_view b);

}  // namespace kv::wow
