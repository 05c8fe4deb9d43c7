#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <map>
#include <string>
#include <vector>

#include "fonts/installed_faces.hpp"

using qf::fonts::FaceOffer;
using qf::fonts::FaceStyle;

namespace {

FaceOffer offer(std::string name, std::string capability, std::u32string has) {
  return {name, 0, name, std::move(capability), [has](char32_t c) { return has.find(c) != std::u32string::npos; }};
}

// Each character and the faces it is given, in the order the page meets them.
std::map<char32_t, std::vector<std::string>> given(std::u32string_view characters, const std::vector<FaceOffer>& offers) {
  std::map<char32_t, std::vector<std::string>> out;
  for (const auto& face : qf::fonts::choose_faces(characters, offers)) {
    for (char32_t c : face.characters) out[c].push_back(face.family);
  }
  return out;
}

using Given = std::map<char32_t, std::vector<std::string>>;

}  // namespace

// Where several faces have a script that needs shaping, the ones whose layout tables name that script
// come first; fontconfig's order holds among them and for every other character. A face met before the
// preferred one is not given the character, so the page takes the preferred one first.
TEST(ChooseFaces, PrefersFacesThatShapeTheScript) {
  const std::string latin = "otlayout:DFLT otlayout:latn";
  const struct {
    const char* label;
    std::u32string characters;
    std::vector<FaceOffer> offers;
    Given expected;
  } cases[] = {
      {"a monospaced face without Arabic layout loses to one with it; Latin keeps the order",
       U"هA",
       {offer("Mono", latin, U"هA"), offer("Naskh", "otlayout:DFLT otlayout:arab otlayout:latn", U"هA")},
       {{U'ه', {"Naskh"}}, {U'A', {"Mono", "Naskh"}}}},
      {"two shaping faces after plain ones, in fontconfig's order",
       U"ه",
       {offer("Mono", latin, U"ه"), offer("Kufi", "otlayout:arab", U"ه"), offer("Sans", latin, U"ه"),
        offer("Naskh", "otlayout:arab", U"ه")},
       {{U'ه', {"Kufi", "Naskh"}}}},
      {"a plain face stands in only after the shaping one",
       U"ह",
       {offer("Mono", latin, U"ह"), offer("Deva", "otlayout:dev2 otlayout:deva", U"ह"), offer("Sans", latin, U"ह")},
       {{U'ह', {"Deva", "Sans"}}}},
      {"no face shapes the script: fontconfig's order",
       U"ก",
       {offer("One", latin, U"ก"), offer("Two", "", U"ก"), offer("Three", latin, U"ก")},
       {{U'ก', {"One", "Two"}}}},
      {"fontconfig writes a short tag with its blank",
       U"ກ",
       {offer("Mono", latin, U"ກ"), offer("Lao", "otlayout:DFLT otlayout:lao  otlayout:latn", U"ກ")},
       {{U'ກ', {"Lao"}}}},
      {"a tag inside a longer word does not count",
       U"ק",
       {offer("Mono", "otlayout:hebrx", U"ק"), offer("Hebrew", "otlayout:hebr", U"ק")},
       {{U'ק', {"Hebrew"}}}},
      {"scripts that need no shaping keep the order",
       U"Ж中",
       {offer("Mono", "", U"Ж中"), offer("Sans", "otlayout:cyrl otlayout:hani", U"Ж中")},
       {{U'Ж', {"Mono", "Sans"}}, {U'中', {"Mono", "Sans"}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(given(c.characters, c.offers), c.expected) << c.label;
}

// On this machine's fonts: the first face given to an Arabic, a Devanagari or a Hebrew letter has the
// script in its layout tables whenever an installed face that covers it does.
TEST(InstalledFaces, FirstFaceForAShapedScriptShapesIt) {
  const std::u32string wanted = U"هबש";
  const auto faces = qf::fonts::installed_faces_for(wanted, FaceStyle::regular);
  if (faces.empty()) GTEST_SKIP() << "no fonts installed";
  ASSERT_TRUE(FcInit());
  for (char32_t c : wanted) {
    const qf::fonts::InstalledFace* first = nullptr;
    for (const auto& face : faces) {
      if (face.characters.find(c) != std::u32string::npos) {
        first = &face;
        break;
      }
    }
    if (!first) continue;
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(first->file.c_str()), first->index, nullptr, nullptr);
    ASSERT_NE(pattern, nullptr) << first->file;
    std::string capability;
    FcChar8* text = nullptr;
    for (int n = 0; FcPatternGetString(pattern, FC_CAPABILITY, n, &text) == FcResultMatch; ++n) {
      capability += reinterpret_cast<const char*>(text);
      capability += ' ';
    }
    FcPatternDestroy(pattern);
    EXPECT_TRUE(qf::fonts::shapes_script_of(c, capability)) << first->family << ": " << capability;
  }
}
