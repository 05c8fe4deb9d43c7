/*
 * Hashes text with the same SHA-256 hex routine used for disk stamps.
 */
#include "sync/content_hash.hpp"

#include "files/disk_stamp.hpp"

namespace qf::sync {

std::string content_hash(std::string_view text) { return files::sha256_hex(text); }

}  // namespace qf::sync
