#pragma once
#include <filesystem>

// The folder where copies go when they cannot be written beside their script. Not created here.
// Least form: copies are not built yet; the set-up hook registers it with its folder and nothing uses it.
namespace qf::sync {

struct CopyFallback {
  std::filesystem::path folder;  // data folder / "sync-copies"
};

}  // namespace qf::sync
