#pragma once
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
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

// One installed face as fontconfig offers it, in its order of preference.
struct FaceOffer {
  std::filesystem::path file;
  int index = 0;
  std::string family;
  std::string capability;                // fontconfig's capability, e.g. "otlayout:arab otlayout:latn"
  std::function<bool(char32_t)> covers;  // whether the face has a glyph for the character
};

// Whether a face can shape the character's script: true when the script needs no OpenType layout of its
// own (Latin, Cyrillic, Han...), or when the face's layout tables name one of the script's OpenType tags
// (HarfBuzz's tags for the character's script: "arab", "dev2"/"deva"...).
bool shapes_script_of(char32_t c, std::string_view capability);

// Gives each character to its first `candidates_per_character` offers, fontconfig's order kept except
// that for a script that needs shaping (Arabic joining, Indic reordering, marks placed by Hebrew, Thai
// and the like) the offers that can shape it come before those that cannot. A face the page would meet
// before the one preferred for a character is not given that character, so the page's first face for
// each character is the preferred one. Faces keep fontconfig's order; at most max_faces_per_lookup.
std::vector<InstalledFace> choose_faces(std::u32string_view characters, std::span<const FaceOffer> offers);

// Faces in fontconfig's order of preference, each with the asked characters it takes. Only outline
// fonts in TrueType or CFF form (what the PDF can embed); characters none covers are in no face.
std::vector<InstalledFace> installed_faces_for(std::u32string_view characters, FaceStyle style);

}  // namespace qf::fonts
