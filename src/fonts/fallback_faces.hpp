#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fonts/face_style.hpp"
#include "fonts/installed_faces.hpp"

// The fallback faces of the PDF export: installed fonts for the characters the screenplay font lacks.
// The page learns each chosen font file only as an opaque token, and asks for its bytes by that token;
// a path never crosses the page boundary, so only files fontconfig chose can be read.
namespace qf::fonts {

// Characters asked for per style at most (a long Chinese script has a few thousand distinct ones).
inline constexpr std::size_t max_characters_per_style = 20000;

using FaceFinder = std::function<std::vector<InstalledFace>(std::u32string_view, FaceStyle)>;

class FallbackFaces {
 public:
  // `find` is fontconfig's search in the program; tests give their own.
  explicit FallbackFaces(FaceFinder find = installed_faces_for);

  // The page's question {style: characters} answered {style: [{font, index, family, characters}]}, the
  // faces in fontconfig's order; an unknown style or a text that is not UTF-8 is refused.
  std::expected<nlohmann::ordered_json, std::string> lookup(const nlohmann::json& wanted);

  // The bytes of the font file behind a token this object gave out (bounded in size).
  std::expected<std::vector<std::uint8_t>, std::string> file_bytes(std::string_view token) const;

 private:
  std::string token_for(const std::filesystem::path& file);

  FaceFinder find_;
  mutable std::mutex lock_;
  std::map<std::filesystem::path, std::string> tokens_;
  std::map<std::string, std::filesystem::path, std::less<>> files_;
};

}  // namespace qf::fonts
