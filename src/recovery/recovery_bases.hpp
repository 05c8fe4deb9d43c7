#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The text each recovery copy was last written with (or the script's text as an open handed it to the
// page), kept in memory under a version the page names, so that the next copy of a long script can be
// sent as the changes since then. A registered state object: opens add to it on their workers, copies
// read and replace it on the recovery thread.
namespace qf::recovery {

class RecoveryBases {
 public:
  // At most this many texts are kept, the least recently used dropped first: a copy whose base is gone
  // is sent whole once more.
  static constexpr std::size_t kept = 4;

  // Keeps `text` as the base of copy `id`, replacing the one before; answers its new version.
  std::uint64_t remember(std::string_view id, std::shared_ptr<const std::string> text);
  // The base of copy `id` when it is at `version`; none when it is not (any more).
  std::shared_ptr<const std::string> find(std::string_view id, std::uint64_t version);

 private:
  struct Base {
    std::string id;
    std::uint64_t version;
    std::shared_ptr<const std::string> text;
  };
  std::mutex lock_;
  std::list<Base> bases_;  // the most recently used first
  std::uint64_t next_version_ = 1;
};

}  // namespace qf::recovery
