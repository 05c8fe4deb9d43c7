/*
 * Keeps a bounded list of bases, newest or most recently found at the front, each stamped with a
 * version from a rising counter under one mutex.
 */
#include "recovery/recovery_bases.hpp"

#include <algorithm>

namespace qf::recovery {

std::uint64_t RecoveryBases::remember(std::string_view id, std::shared_ptr<const std::string> text) {
  std::lock_guard guard(lock_);
  // A new base replaces any earlier one for the id, so a later find with the old version answers
  // null.
  std::erase_if(bases_, [&](const Base& base) { return base.id == id; });
  const std::uint64_t version = next_version_++;
  bases_.push_front({std::string(id), version, std::move(text)});
  if (bases_.size() > kept) bases_.pop_back();
  return version;
}

std::shared_ptr<const std::string> RecoveryBases::find(std::string_view id, std::uint64_t version) {
  std::lock_guard guard(lock_);
  const auto it = std::ranges::find_if(bases_, [&](const Base& base) { return base.id == id; });
  if (it == bases_.end() || it->version != version) return nullptr;
  // Moving the found base to the front keeps bases that are in use from being cut by remember.
  bases_.splice(bases_.begin(), bases_, it);
  return bases_.front().text;
}

}  // namespace qf::recovery
