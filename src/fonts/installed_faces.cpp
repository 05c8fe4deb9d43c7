#include "fonts/installed_faces.hpp"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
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

// The scripts whose text a face prints right only with OpenType layout of its own: joining, reordering,
// conjuncts, or marks placed on their letters.
constexpr std::array shaped_scripts{
    HB_SCRIPT_ARABIC,    HB_SCRIPT_SYRIAC,   HB_SCRIPT_NKO,       HB_SCRIPT_MONGOLIAN, HB_SCRIPT_HEBREW,
    HB_SCRIPT_DEVANAGARI, HB_SCRIPT_BENGALI, HB_SCRIPT_GURMUKHI,  HB_SCRIPT_GUJARATI,  HB_SCRIPT_ORIYA,
    HB_SCRIPT_TAMIL,     HB_SCRIPT_TELUGU,   HB_SCRIPT_KANNADA,   HB_SCRIPT_MALAYALAM, HB_SCRIPT_SINHALA,
    HB_SCRIPT_THAI,      HB_SCRIPT_LAO,      HB_SCRIPT_TIBETAN,   HB_SCRIPT_MYANMAR,   HB_SCRIPT_KHMER,
};

// The script of a character that needs shaping, or HB_SCRIPT_INVALID for one that does not.
hb_script_t shaped_script_of(char32_t c) {
  const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), static_cast<hb_codepoint_t>(c));
  return std::ranges::find(shaped_scripts, script) != shaped_scripts.end() ? script : HB_SCRIPT_INVALID;
}

// Whether fontconfig's capability text names one of the script's OpenType tags ("otlayout:dev2").
bool capability_names(hb_script_t script, std::string_view capability) {
  hb_tag_t tags[HB_OT_MAX_TAGS_PER_SCRIPT];
  unsigned count = HB_OT_MAX_TAGS_PER_SCRIPT;
  hb_ot_tags_from_script_and_language(script, HB_LANGUAGE_INVALID, &count, tags, nullptr, nullptr);
  for (unsigned i = 0; i < count; ++i) {
    char name[4];
    hb_tag_to_string(tags[i], name);
    std::string wanted = "otlayout:";
    wanted.append(name, 4);  // "lao " and "nko " end in a blank, as fontconfig writes them
    for (std::size_t at = capability.find(wanted); at != std::string_view::npos; at = capability.find(wanted, at + 1)) {
      const std::size_t end = at + wanted.size();
      if ((at == 0 || capability[at - 1] == ' ') && (end == capability.size() || capability[end] == ' ')) return true;
    }
  }
  return false;
}

}  // namespace

bool shapes_script_of(char32_t c, std::string_view capability) {
  const hb_script_t script = shaped_script_of(c);
  return script == HB_SCRIPT_INVALID || capability_names(script, capability);
}

std::vector<InstalledFace> choose_faces(std::u32string_view characters, std::span<const FaceOffer> offers) {
  // Per character: the offers that can shape it (or any, for a script that needs no shaping) and, apart,
  // the first ones that cover it without shaping it, in fontconfig's order.
  struct Picks {
    std::vector<std::size_t> shaping;
    std::vector<std::size_t> plain;
  };
  std::vector<Picks> picks(characters.size());
  std::vector<hb_script_t> script(characters.size());
  std::vector<std::size_t> pending(characters.size());
  for (std::size_t i = 0; i < characters.size(); ++i) {
    script[i] = shaped_script_of(characters[i]);
    pending[i] = i;
  }
  const auto wanted = static_cast<std::size_t>(candidates_per_character);
  for (std::size_t o = 0; o < offers.size() && !pending.empty(); ++o) {
    const FaceOffer& offer = offers[o];
    std::unordered_map<hb_script_t, bool> shapes;  // per script, asked once per offer
    std::erase_if(pending, [&](std::size_t i) {
      if (!offer.covers(characters[i])) return false;
      bool able = script[i] == HB_SCRIPT_INVALID;
      if (!able) {
        auto [it, fresh] = shapes.try_emplace(script[i], false);
        if (fresh) it->second = capability_names(script[i], offer.capability);
        able = it->second;
      }
      if (able) {
        picks[i].shaping.push_back(o);
      } else if (picks[i].plain.size() < wanted) {
        picks[i].plain.push_back(o);
      }
      return picks[i].shaping.size() == wanted;  // complete: nothing later can be preferred
    });
  }

  // Each character's faces: those that shape it first; one that cannot stands in only after them.
  std::vector<std::u32string> given(offers.size());
  for (std::size_t i = 0; i < characters.size(); ++i) {
    std::vector<std::size_t> chosen = picks[i].shaping;
    for (std::size_t o : picks[i].plain) {
      if (chosen.size() >= wanted) break;
      if (chosen.empty() || o > chosen.front()) chosen.push_back(o);
    }
    for (std::size_t o : chosen) given[o].push_back(characters[i]);
  }
  std::vector<InstalledFace> faces;
  for (std::size_t o = 0; o < offers.size() && faces.size() < max_faces_per_lookup; ++o) {
    if (given[o].empty()) continue;
    faces.push_back({offers[o].file, offers[o].index, offers[o].family, std::move(given[o])});
  }
  return faces;
}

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

  std::vector<FaceOffer> offers;
  for (int i = 0; i < sorted->nfont; ++i) {
    const FcPattern* font = sorted->fonts[i];
    if (!embeddable(font)) continue;
    FcCharSet* covers = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covers) != FcResultMatch) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcCharSetIntersectCount(wanted.get(), covers) == 0) continue;
    FaceOffer offer;
    offer.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &offer.index);
    FcChar8* text = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &text) == FcResultMatch) offer.family = reinterpret_cast<const char*>(text);
    // Several values are possible; fontconfig gives one per face, its layout tables' scripts.
    for (int n = 0; FcPatternGetString(font, FC_CAPABILITY, n, &text) == FcResultMatch; ++n) {
      if (!offer.capability.empty()) offer.capability += ' ';
      offer.capability += reinterpret_cast<const char*>(text);
    }
    offer.covers = [covers](char32_t c) { return FcCharSetHasChar(covers, static_cast<FcChar32>(c)) != FcFalse; };
    offers.push_back(std::move(offer));
  }
  // The sorted set (and the character sets the offers look at) lives until the choice is made.
  faces = choose_faces(characters, offers);
  return faces;
}

}  // namespace qf::fonts
