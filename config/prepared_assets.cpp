/*
 * Decodes the entry page and the same-site files it references on one worker thread, then hands
 * each result out once. start lists the keys to prepare. take waits until that list is known and
 * its key is no longer pending, then moves the content out. take returns none for keys never
 * prepared, failed or already taken.
 */
#include "config/prepared_assets.hpp"

#include <array>

namespace qf::config {

// For an entry containing ` src="/app.js"` then ` href="/app.css"`, the keys are the entry,
// "/app.js" and "/app.css" in document order. Values like "//x", "/a?b" and "/" are skipped, as
// are single-quoted attributes and repeats.
std::vector<std::string> start_up_keys(std::string_view entry_key, std::string_view entry_html) {
  std::vector<std::string> keys{std::string(entry_key)};
  constexpr std::array<std::string_view, 2> attributes{" src=\"/", " href=\"/"};
  // One pass in document order over both attributes.
  std::size_t at = 0;
  for (;;) {
    std::size_t next = std::string_view::npos;
    std::size_t length = 0;
    for (const auto attribute : attributes) {
      const std::size_t found = entry_html.find(attribute, at);
      if (found < next) {
        next = found;
        length = attribute.size();
      }
    }
    if (next == std::string_view::npos) break;
    const std::size_t start = next + length - 1;  // keeps the leading "/"
    const std::size_t end = entry_html.find('"', start);
    if (end == std::string_view::npos) break;
    const std::string_view key = entry_html.substr(start, end - start);
    // Only plain paths of the page's own files (not "//host/..." nor queries).
    if (key.size() > 1 && key[1] != '/' && key.find_first_of("?#") == std::string_view::npos) {
      std::string owned(key);
      bool seen = false;
      for (const auto& k : keys) seen = seen || k == owned;
      if (!seen) keys.push_back(std::move(owned));
    }
    at = end + 1;
  }
  return keys;
}

PreparedAssets::~PreparedAssets() {
  // Joins the worker, which holds references into this object and into the table.
  if (worker_.joinable()) worker_.join();
}

void PreparedAssets::start(const AssetTable& table, std::string_view entry_key) {
  std::lock_guard lock(mutex_);
  // Only the first call starts a worker.
  if (worker_.joinable()) return;
  pending_.emplace(entry_key);
  // While this is true every take waits, so a file about to be listed is not decoded by both the
  // request and the worker.
  listing_ = true;
  // Captures the table by reference. In AssetServer this member is declared after the table, so it
  // is destroyed first and its join finishes before the table goes.
  worker_ = std::thread([this, &table, entry = std::string(entry_key)] {
    auto publish = [this](const std::string& key, std::optional<std::vector<std::uint8_t>> content) {
      std::lock_guard lock(mutex_);
      if (content) done_.insert_or_assign(key, std::move(*content));
      // Erased even when decoding failed, so waiters wake and receive none.
      pending_.erase(key);
      ready_.notify_all();
    };
    auto html = table.get(entry);
    std::vector<std::string> keys{entry};
    if (html) keys = start_up_keys(entry, {reinterpret_cast<const char*>(html->data()), html->size()});
    {
      std::lock_guard lock(mutex_);
      for (std::size_t i = 1; i < keys.size(); ++i) pending_.insert(keys[i]);
      listing_ = false;
    }
    publish(entry, std::move(html));
    for (std::size_t i = 1; i < keys.size(); ++i) publish(keys[i], table.get(keys[i]));
  });
}

std::optional<std::vector<std::uint8_t>> PreparedAssets::take(const std::string& key) {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return !listing_ && !pending_.contains(key); });
  const auto found = done_.find(key);
  if (found == done_.end()) return std::nullopt;
  auto content = std::move(found->second);
  done_.erase(found);
  return content;
}

}  // namespace qf::config
