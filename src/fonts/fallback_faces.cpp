#include "fonts/fallback_faces.hpp"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <future>
#include <set>
#include <system_error>

#include "files/read_script.hpp"
#include "text/utf8.hpp"

namespace qf::fonts {

// A chosen file: its kept descriptor and identity, its token, and the read of it under way or its bytes
// while an answer still holds them.
struct FallbackFaces::Chosen {
  files::UniqueFd fd;
  dev_t device = 0;
  ino_t inode = 0;
  std::string token;
  std::uint64_t chosen_in = 0;  // the look-up that chose it last
  std::weak_ptr<const std::string> bytes;
  std::vector<std::function<void(FontServed)>> waiting;  // non-empty while it is queued or being read
};

// The font bytes held by answers, counted by the buffers' own deleters.
struct FallbackFaces::Held {
  std::mutex lock;
  std::condition_variable_any released;
  std::size_t bytes = 0;
};

namespace {

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

// The distinct characters of a UTF-8 text, in order of first appearance, at most `limit` of them.
std::expected<std::u32string, std::string> distinct_characters(std::string_view text, std::size_t limit) {
  if (!text::is_valid_utf8(text)) return std::unexpected("the characters are not UTF-8 text");
  std::u32string out;
  std::set<char32_t> seen;
  for (std::size_t i = 0; i < text.size() && out.size() < limit;) {
    const std::size_t n = text::utf8_sequence_length(text.substr(i));
    const char32_t c = text::decode_sequence(text.substr(i, n));
    i += n;
    if (seen.insert(c).second) out.push_back(c);
  }
  return out;
}

}  // namespace

bool system_random(std::span<std::uint8_t> out) noexcept {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(n);
  }
  return true;
}

std::expected<std::string, std::string> read_font_file(const files::UniqueFd& fd) {
  auto bytes = files::read_opened(fd, max_font_file_bytes);
  if (!bytes) return std::unexpected("the font file cannot be read: " + bytes.error().text());
  return std::move(*bytes);
}

FallbackFaces::FallbackFaces(FaceFinder find, FontReader read, RandomSource random)
    : find_(std::move(find)), read_(std::move(read)), random_(std::move(random)), held_(std::make_shared<Held>()) {}

FallbackFaces::~FallbackFaces() {
  if (reader_.joinable()) {
    reader_.request_stop();
    reader_.join();
  }
  // Requests still waiting are answered, not dropped.
  for (auto& chosen : to_read_) {
    for (auto& done : chosen->waiting) done(std::unexpected("the fonts are closing"));
  }
}

std::expected<std::string, std::string> FallbackFaces::token_for(const std::filesystem::path& file,
                                                                 std::uint64_t lookup) {
  // The file is opened as it is chosen; the token stands for what was opened.
  auto fd = files::open_regular(file, max_font_file_bytes);
  if (!fd) return std::unexpected(fd.error().text());
  struct stat info {};
  if (::fstat(fd->get(), &info) != 0) return std::unexpected("the font file cannot be examined");

  std::lock_guard guard(lock_);
  if (auto it = by_file_.find(file); it != by_file_.end()) {
    if (it->second->device == info.st_dev && it->second->inode == info.st_ino) {
      it->second->chosen_in = lookup;
      return it->second->token;
    }
    // Another file now has this name: the old token is retired with the old file.
    by_token_.erase(it->second->token);
    by_file_.erase(it);
  }
  std::uint8_t bits[16];
  if (!random_(bits)) return std::unexpected("no random token can be made");
  static constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (std::uint8_t b : bits) {
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  if (by_token_.contains(token)) return std::unexpected("the random source repeats itself");
  auto chosen = std::make_shared<Chosen>();
  chosen->fd = std::move(*fd);
  chosen->device = info.st_dev;
  chosen->inode = info.st_ino;
  chosen->token = token;
  chosen->chosen_in = lookup;
  by_file_.emplace(file, chosen);
  by_token_.emplace(token, std::move(chosen));
  retire_oldest(lookup);
  return token;
}

// Lets go of the files chosen longest ago beyond the bound, never one of the look-up under way.
void FallbackFaces::retire_oldest(std::uint64_t lookup) {
  while (by_file_.size() > max_kept_font_files) {
    auto oldest = by_file_.end();
    for (auto it = by_file_.begin(); it != by_file_.end(); ++it) {
      if (it->second->chosen_in == lookup) continue;
      if (oldest == by_file_.end() || it->second->chosen_in < oldest->second->chosen_in) oldest = it;
    }
    if (oldest == by_file_.end()) return;
    by_token_.erase(oldest->second->token);
    by_file_.erase(oldest);  // a read under way keeps its descriptor until it ends
  }
}

std::expected<nlohmann::ordered_json, std::string> FallbackFaces::lookup(const nlohmann::json& wanted) {
  if (!wanted.is_object()) return std::unexpected("the characters must be given per style");
  std::uint64_t lookup = 0;
  {
    std::lock_guard guard(lock_);
    lookup = ++lookups_;
  }
  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  for (const auto& [name, text] : wanted.items()) {
    const auto style = face_style_named(name);
    if (!style) return std::unexpected("unknown font style: " + name);
    if (!text.is_string()) return std::unexpected("the characters of " + name + " must be text");
    auto characters = distinct_characters(text.get_ref<const std::string&>(), max_characters_per_style);
    if (!characters) return std::unexpected(characters.error());
    nlohmann::ordered_json faces = nlohmann::ordered_json::array();
    for (const auto& face : find_(*characters, *style)) {
      auto token = token_for(face.file, lookup);
      if (!token) continue;  // a file the page could not be given
      std::string covered;
      for (char32_t c : face.characters) covered += utf8_of(c);
      faces.push_back({{"font", *token}, {"index", face.index}, {"family", face.family}, {"characters", covered}});
    }
    answer[name] = std::move(faces);
  }
  return answer;
}

void FallbackFaces::serve(std::string_view token, std::function<void(FontServed)> done) {
  FontServed ready = std::unexpected("no such font");
  {
    std::lock_guard guard(lock_);
    if (auto it = by_token_.find(token); it != by_token_.end()) {
      Chosen& chosen = *it->second;
      if (FontBytes held = chosen.bytes.lock()) {
        ready = std::move(held);
      } else {
        // Joins the read under way, or queues one: a file is read once at a time, whoever asks.
        if (!reader_.joinable()) {
          try {
            reader_ = std::jthread([this](std::stop_token stop) { read_queued(stop); });
          } catch (const std::system_error&) {
            ready = std::unexpected("the font file cannot be read now");
          }
        }
        if (reader_.joinable()) {
          chosen.waiting.push_back(std::move(done));
          if (chosen.waiting.size() == 1) to_read_.push_back(it->second);
          queued_.notify_one();
          return;
        }
      }
    }
  }
  done(std::move(ready));
}

FontServed FallbackFaces::file_bytes(std::string_view token) {
  std::promise<FontServed> answer;
  auto result = answer.get_future();
  serve(token, [&answer](FontServed served) { answer.set_value(std::move(served)); });
  return result.get();
}

// The reading thread: one file at a time, each read shared by every request waiting for it, and started
// only while the bytes answers hold leave room for it.
void FallbackFaces::read_queued(std::stop_token stop) {
  for (;;) {
    std::shared_ptr<Chosen> chosen;
    {
      std::unique_lock guard(lock_);
      if (!queued_.wait(guard, stop, [this] { return !to_read_.empty(); })) return;
      chosen = to_read_.front();
    }
    struct stat info {};
    const std::size_t size =
        ::fstat(chosen->fd.get(), &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    {
      std::unique_lock room(held_->lock);
      if (!held_->released.wait(room, stop, [&] { return held_->bytes == 0 || held_->bytes + size <= max_font_bytes_held; }))
        return;
    }
    std::expected<std::string, std::string> read = std::unexpected("the font file cannot be read");
    try {
      read = read_(chosen->fd);
    } catch (const std::exception&) {
      // Out of memory for a large file: the requests are answered, the thread goes on.
    }
    FontServed served = std::unexpected(read ? std::string() : read.error());
    if (read) {
      const std::size_t length = read->size();
      {
        std::lock_guard room(held_->lock);
        held_->bytes += length;
      }
      served = FontBytes(new std::string(std::move(*read)), [held = held_, length](const std::string* bytes) {
        delete bytes;
        std::lock_guard room(held->lock);
        held->bytes -= length;
        held->released.notify_all();
      });
    }
    std::vector<std::function<void(FontServed)>> waiting;
    {
      std::lock_guard guard(lock_);
      to_read_.pop_front();
      if (served) chosen->bytes = *served;
      waiting.swap(chosen->waiting);
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) waiting[i](i + 1 == waiting.size() ? std::move(served) : served);
  }
}

}  // namespace qf::fonts
