// FsPath: a program path (UTF-8) as std::filesystem takes it. On Linux the
// bytes pass as they are; on Windows it becomes the UTF-16 long form, since
// mingw's std::filesystem would read a narrow string in the ANSI code page
// and stop at 260 characters. Pure function, safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv {

std::filesystem::path FsPath(std::string_view utf8_path);

// The reverse: a path std::filesystem handed back, as the program spells
// it (UTF-8, '/' between elements, without the long-form prefix).
std::string Utf8Path(const std::filesystem::path& path);

}  // namespace kv
