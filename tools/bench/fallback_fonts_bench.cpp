// What finding the fallback faces of a PDF costs the native core: fontconfig's sorted list for the
// characters of a script in seven alphabets, per style, the first look-up (fontconfig's configuration
// and cache loaded) beside later ones. Figures only.
#include <chrono>
#include <cstdio>
#include <string>

#include "fonts/installed_faces.hpp"

int main() {
  using clock = std::chrono::steady_clock;
  // Cyrillic, Greek, Hebrew, Arabic, Chinese, Devanagari, Thai: the letters of a mixed script's lines.
  const std::u32string wanted =
      U"КУХНЯОЧЬДМИТРЙПвеиъ" U"ΟΝίκοςπνεαφέΖΩ" U"שלוםעולם" U"مرحبابالعالم" U"你好世界李明" U"नमस्तेदुनिया" U"สวัสดีครับ";
  auto time = [&](qf::fonts::FaceStyle style, std::size_t& faces) {
    const auto start = clock::now();
    faces = qf::fonts::installed_faces_for(wanted, style).size();
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
  };
  std::size_t faces = 0;
  const double first = time(qf::fonts::FaceStyle::regular, faces);
  double best = 1e9;
  for (int i = 0; i < 10; ++i) best = std::min(best, time(qf::fonts::FaceStyle::bold, faces));
  std::printf("  fallback faces for %zu characters: first look-up %.1f ms, later ones %.1f ms (best of 10), %zu faces\n",
              wanted.size(), first, best, faces);
}
