#include "fonts/installed_faces.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace qf::fonts {
namespace {

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const noexcept {
    if (p) Free(p);
  }
};
using Pattern = std::unique_ptr<FcPattern, Freer<FcPattern, FcPatternDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Freer<FcFontSet, FcFontSetDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, Freer<FcCharSet, FcCharSetDestroy>>;

int weight_of(FaceStyle style) {
  return style == FaceStyle::bold || style == FaceStyle::bold_italic ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
}
int slant_of(FaceStyle style) {
  return style == FaceStyle::italic || style == FaceStyle::bold_italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
}

// Faces the PDF can embed and draw: outline glyphs in TrueType or CFF form. Colour bitmap emoji fonts
// (no outlines) and Type 1 or bitmap fonts are left out.
bool embeddable(const FcPattern* font) {
  FcBool outline = FcFalse;
  if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string_view kind(reinterpret_cast<const char*>(format));
  return kind == "TrueType" || kind == "CFF";
}

// fontconfig's configuration is loaded once; its calls are serialised here (older releases are not
// safe to call from several threads at once).
std::mutex& fontconfig_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::vector<InstalledFace> installed_faces_for(std::u32string_view characters, FaceStyle style) {
  std::vector<InstalledFace> faces;
  if (characters.empty()) return faces;
  std::lock_guard guard(fontconfig_lock());
  if (!FcInit()) return faces;

  CharSet wanted(FcCharSetCreate());
  for (char32_t c : characters) FcCharSetAddChar(wanted.get(), static_cast<FcChar32>(c));
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("monospace")));
  if (!pattern || !wanted) return faces;
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight_of(style));
  FcPatternAddInteger(pattern.get(), FC_SLANT, slant_of(style));
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FontSet sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return faces;

  std::unordered_map<char32_t, int> given;  // how many faces each character has been given to
  std::size_t complete = 0;                 // characters that have all their candidates
  for (int i = 0; i < sorted->nfont && faces.size() < max_faces_per_lookup; ++i) {
    if (complete == characters.size()) break;
    const FcPattern* font = sorted->fonts[i];
    if (!embeddable(font)) continue;
    FcCharSet* covers = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covers) != FcResultMatch) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    InstalledFace face;
    for (char32_t c : characters) {
      int& count = given[c];
      if (count >= candidates_per_character || !FcCharSetHasChar(covers, static_cast<FcChar32>(c))) continue;
      face.characters.push_back(c);
      if (++count == candidates_per_character) ++complete;
    }
    if (face.characters.empty()) continue;
    face.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) face.family = reinterpret_cast<const char*>(family);
    faces.push_back(std::move(face));
  }
  return faces;
}

}  // namespace qf::fonts
