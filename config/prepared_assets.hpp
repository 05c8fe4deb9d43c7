#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/embedded_assets.hpp"

// The page's start-up files decompressed ahead of their requests, on a thread of their own, while the
// web process is still starting: the window's main thread then answers them without decoding.
namespace qf::config {

// The asset keys a page entry loads as it is parsed: the entry itself, then every root-relative
// `src="/..."` and `href="/..."` it names (the start-up chunk, its style sheet, preloads), in order.
std::vector<std::string> start_up_keys(std::string_view entry_key, std::string_view entry_html);

class PreparedAssets {
 public:
  PreparedAssets() = default;
  PreparedAssets(const PreparedAssets&) = delete;
  PreparedAssets& operator=(const PreparedAssets&) = delete;
  ~PreparedAssets();

  // Starts decoding the page entry `entry_key` of `table` and the files it loads. Once only; later calls
  // do nothing. `table` must outlive this object.
  void start(const AssetTable& table, std::string_view entry_key);

  // The decoded content of `key` when it was prepared, waiting for it while it is still being decoded;
  // none when it was never prepared, did not decode or was already taken. Each content is handed out
  // once and then let go: a later request (a reload) decodes as usual, and nothing stays held.
  std::optional<std::vector<std::uint8_t>> take(const std::string& key);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool listing_ = false;  // the entry is being decoded: which files it loads is not known yet
  std::set<std::string, std::less<>> pending_;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> done_;
  std::thread worker_;
};

}  // namespace qf::config
