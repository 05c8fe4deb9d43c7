#pragma once
#include <filesystem>

// The folder where copies go when they cannot be written beside their script. Not created here.
namespace qf::sync {

struct CopyFallback {
  std::filesystem::path folder;  // data folder / "sync-copies"
};

}  // namespace qf::sync
