#pragma once
#include <filesystem>
#include <mutex>

// Where links between local files and drafts are kept; the lock serialises every read-modify-write of
// the file. Building it touches no file.
// Least form: draft sync is not built yet; the set-up hook registers it with its path and nothing uses it.
namespace qf::sync {

struct LinkStore {
  explicit LinkStore(std::filesystem::path file) : path(std::move(file)) {}
  std::filesystem::path path;  // data folder / "sync-links.json"
  std::mutex lock;
};

}  // namespace qf::sync
