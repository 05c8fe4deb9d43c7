#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "fonts/face_style.hpp"

// The installed fonts that cover characters, as the desktop would choose them: fontconfig's sorted list
// for a monospaced face of the style, with the characters as the wanted coverage.
namespace qf::fonts {

struct InstalledFace {
  std::filesystem::path file;
  int index = 0;                 // the face's place in a font collection (.ttc); 0 for a single font
  std::string family;
  std::u32string characters;     // those of the asked characters this face has
};

// At most this many faces per look-up: each asked character is given to its first two faces (the second
// stands in when the first does not parse on the page), so a handful of faces covers any script.
inline constexpr std::size_t max_faces_per_lookup = 24;
inline constexpr int candidates_per_character = 2;

// Faces in fontconfig's order of preference, each with the asked characters it takes. Only outline
// fonts in TrueType or CFF form (what the PDF can embed); characters none covers are in no face.
std::vector<InstalledFace> installed_faces_for(std::u32string_view characters, FaceStyle style);

}  // namespace qf::fonts
