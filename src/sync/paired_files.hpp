#pragma once
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/link_store.hpp"

// The local files linked to drafts, as the open-from-web dialog offers them.
namespace qf::sync {

struct PairedFile {
  std::string path;
  std::string name;     // the path's file name (the whole path when it has none)
  bool exists = false;  // a regular file now, links followed
};

// {"path", "name", "exists"}
void to_json(nlohmann::ordered_json& out, const PairedFile& file);

// Per draft id (in byte order), its links newest first ("linkedAt" compared as text), keeping only files
// that exist and are not the same file as one kept before; when none exists, the newest link alone.
// Reads the status of every candidate path: may wait on a slow drive.
std::map<std::string, std::vector<PairedFile>> resolve_paired(const std::vector<PairedCandidate>& candidates);

// A paired file that exists and has a script extension ("fountain", "spmd" or "txt", any case): the page
// may open it.
bool reapprovable(const PairedFile& file);

}  // namespace qf::sync
