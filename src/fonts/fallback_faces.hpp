#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/unique_fd.hpp"
#include "fonts/face_style.hpp"
#include "fonts/installed_faces.hpp"

// The fallback faces of the PDF export: installed fonts for the characters the screenplay font lacks.
// The page learns each chosen font file only as an opaque token, and asks for its bytes by that token;
// a path never crosses the page boundary. The file is opened when it is chosen and its descriptor kept,
// so a token serves that very file: what its path names later (another file, a link) is never read.
namespace qf::fonts {

// Characters asked for per style at most (a long Chinese script has a few thousand distinct ones).
inline constexpr std::size_t max_characters_per_style = 20000;

// The largest font file served to the page: the large CJK collections are about 20-30 MB.
inline constexpr std::size_t max_font_file_bytes = 48u * 1024 * 1024;

// Chosen files kept (each with its descriptor and token) at most: a look-up chooses at most
// max_faces_per_lookup per style; beyond this the files chosen longest ago are let go, their tokens retired.
inline constexpr std::size_t max_kept_font_files = 4 * max_faces_per_lookup;

// Font bytes held for answers at most while another file is read (one file larger than what is left
// is read once the answers before it are done).
inline constexpr std::size_t max_font_bytes_held = 2 * max_font_file_bytes;

using FaceFinder = std::function<std::vector<InstalledFace>(std::u32string_view, FaceStyle)>;

// Fills the buffer with unpredictable bytes (the system's random source); false when it cannot.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;
bool system_random(std::span<std::uint8_t> out) noexcept;

// Reads the whole of a kept font file through its descriptor (bounded by max_font_file_bytes).
using FontReader = std::function<std::expected<std::string, std::string>(const files::UniqueFd&)>;
std::expected<std::string, std::string> read_font_file(const files::UniqueFd& fd);

using FontBytes = std::shared_ptr<const std::string>;
using FontServed = std::expected<FontBytes, std::string>;

class FallbackFaces {
 public:
  // `find` is fontconfig's search in the program; tests give their own finder, reader and random source.
  explicit FallbackFaces(FaceFinder find = installed_faces_for, FontReader read = read_font_file,
                         RandomSource random = system_random);
  ~FallbackFaces();
  FallbackFaces(const FallbackFaces&) = delete;
  FallbackFaces& operator=(const FallbackFaces&) = delete;

  // The page's question {style: characters} answered {style: [{font, index, family, characters}]}, the
  // faces in the finder's order; an unknown style or a text that is not UTF-8 is refused. A face whose
  // file cannot be opened as a regular font file is left out.
  std::expected<nlohmann::ordered_json, std::string> lookup(const nlohmann::json& wanted);

  // The bytes of the font file behind a token this object gave out, handed to `done` once (at once, or
  // later on this object's reading thread). Requests that overlap share one read of the file.
  void serve(std::string_view token, std::function<void(FontServed)> done);

  // serve(), waited for.
  FontServed file_bytes(std::string_view token);

 private:
  struct Chosen;
  struct Held;
  std::expected<std::string, std::string> token_for(const std::filesystem::path& file, std::uint64_t lookup);
  void retire_oldest(std::uint64_t lookup);
  void read_queued(std::stop_token stop);

  FaceFinder find_;
  FontReader read_;
  RandomSource random_;
  std::shared_ptr<Held> held_;  // bytes answers still hold; outlives this object while they do
  std::mutex lock_;
  std::condition_variable_any queued_;
  std::uint64_t lookups_ = 0;
  std::map<std::filesystem::path, std::shared_ptr<Chosen>> by_file_;
  std::map<std::string, std::shared_ptr<Chosen>, std::less<>> by_token_;
  std::deque<std::shared_ptr<Chosen>> to_read_;
  std::jthread reader_;  // last: stopped and joined before the rest goes
};

}  // namespace qf::fonts
