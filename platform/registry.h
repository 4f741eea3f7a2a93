#pragma once
// The registry store: key paths ("Software\\Brenlow\\Quillar") under a root,
// each with named string and number values, kept in one file in the settings
// folder ("registry.ini") and written atomically. Key paths and value names
// match without regard to case. A store that is no plain file (a FIFO, a
// device, a folder) reads as empty and is not written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

std::optional<std::string> registry_get_string(RegistryRoot root, std::string_view key,
                                               std::string_view value);
std::optional<std::uint32_t> registry_get_number(RegistryRoot root, std::string_view key,
                                                 std::string_view value);
bool registry_set_string(RegistryRoot root, std::string_view key, std::string_view value,
                         std::string_view data);
bool registry_set_number(RegistryRoot root, std::string_view key, std::string_view value,
                         std::uint32_t data);
bool registry_key_exists(RegistryRoot root, std::string_view key);
// Creates an empty key (no values) so that it exists.
bool registry_create_key(RegistryRoot root, std::string_view key);
bool registry_delete_value(RegistryRoot root, std::string_view key, std::string_view value);
// Deletes the key, its values and every key below it.
bool registry_delete_key(RegistryRoot root, std::string_view key);
std::vector<std::string> registry_subkeys(RegistryRoot root, std::string_view key);
std::vector<std::string> registry_value_names(RegistryRoot root, std::string_view key);
// Why the last change of the store (of this process) could not be
// written, naming the store's file: not a plain file, a read-only or full
// folder, ...; empty when it was written.
std::string registry_write_problem();

}  // namespace platform
