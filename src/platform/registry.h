// Reading string values from the Windows registry, never writing: where
// other programs (the game's installer) say where they put things. Windows
// builds only; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::platform {

enum class RegistryHive { kLocalMachine, kCurrentUser };

// The string value `name` of the key `subkey` (backslash-separated) in
// `hive`, as UTF-8; nothing when the key or the value is missing or
// unreadable, the value is not a string, or it is empty.
std::optional<std::string> ReadRegistryString(RegistryHive hive, std::string_view subkey, std::string_view name);

}  // namespace kv::platform
