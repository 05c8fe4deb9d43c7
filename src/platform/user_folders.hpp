#pragma once
#include <filesystem>
#include <optional>

// The desktop's folders of the user, as GTK programs find them.
namespace qf::platform {

// The Documents folder the desktop names (XDG user directories); none when it names no such folder.
std::optional<std::filesystem::path> documents_folder();

// The user's home folder.
std::filesystem::path home_folder();

}  // namespace qf::platform
