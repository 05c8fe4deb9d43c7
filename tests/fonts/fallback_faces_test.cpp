#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fonts/fallback_faces.hpp"
#include "fonts/font_file.hpp"
#include "fonts/installed_faces.hpp"

namespace fs = std::filesystem;
using qf::fonts::FallbackFaces;
using qf::fonts::FaceStyle;
using qf::fonts::InstalledFace;

namespace {

struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("qf-fonts-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
};

void write(const fs::path& file, std::size_t size) {
  std::ofstream out(file, std::ios::binary);
  out << std::string(size, 'x');
}

}  // namespace

// The page sees tokens only: it gets bytes for a token the object gave out, for nothing else, and two
// looks at one file give the same token.
TEST(FallbackFaces, ServesOnlyTheFilesItChoseByToken) {
  TempFolder folder;
  const fs::path chosen = folder.path / "chosen.ttf";
  write(chosen, 100);
  write(folder.path / "other.ttf", 100);
  int calls = 0;
  FallbackFaces faces([&](std::u32string_view chars, FaceStyle) {
    ++calls;
    return std::vector<InstalledFace>{{chosen, 1, "Chosen Mono", std::u32string(chars)}};
  });
  auto first = faces.lookup({{"regular", "Жж"}, {"bold", "ж"}});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(calls, 2);
  const auto& face = (*first)["regular"][0];
  const std::string token = face["font"];
  EXPECT_EQ(face["index"], 1);
  EXPECT_EQ(face["characters"], "Жж");
  EXPECT_EQ(token.find('/'), std::string::npos);
  EXPECT_EQ((*first)["bold"][0]["font"], token);
  EXPECT_EQ(first->dump().find(folder.path.string()), std::string::npos) << "no path reaches the page";

  auto bytes = faces.file_bytes(token);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes->size(), 100u);
  for (const std::string asked : {std::string("../other.ttf"), chosen.string(), std::string(), token + "x"}) {
    EXPECT_FALSE(faces.file_bytes(asked)) << asked;
  }
}

TEST(FallbackFaces, RefusesWhatItCannotRead) {
  FallbackFaces faces([](std::u32string_view, FaceStyle) { return std::vector<InstalledFace>{}; });
  const struct {
    const char* name;
    nlohmann::json wanted;
  } cases[] = {
      {"not per style", nlohmann::json::array({"Ж"})},
      {"unknown style", {{"heavy", "Ж"}}},
      {"characters not text", {{"regular", 5}}},
      {"not UTF-8", {{"regular", std::string("\xff\xfe")}}},
  };
  for (const auto& c : cases) EXPECT_FALSE(faces.lookup(c.wanted)) << c.name;
}

// A look-up asks the finder for each distinct character once, and for no more than the bound.
TEST(FallbackFaces, AsksForDistinctCharactersWithinTheBound) {
  std::u32string asked;
  FallbackFaces faces([&](std::u32string_view chars, FaceStyle) {
    asked = chars;
    return std::vector<InstalledFace>{};
  });
  ASSERT_TRUE(faces.lookup({{"italic", "ЖжЖж𝔸𝔸"}}));
  EXPECT_EQ(asked, U"Жж𝔸");
  std::string many;
  for (char32_t c = 0x4e00; c < 0x4e00 + qf::fonts::max_characters_per_style + 10; ++c) {
    many += static_cast<char>(0xe0 | (c >> 12));
    many += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    many += static_cast<char>(0x80 | (c & 0x3f));
  }
  ASSERT_TRUE(faces.lookup({{"regular", many}}));
  EXPECT_EQ(asked.size(), qf::fonts::max_characters_per_style);
}

TEST(FontFile, ReadsRegularFilesWithinTheLimitOnly) {
  TempFolder folder;
  write(folder.path / "small.ttf", 10);
  write(folder.path / "large.ttf", 11);
  ASSERT_EQ(::mkfifo((folder.path / "fifo.ttf").c_str(), 0600), 0);
  EXPECT_EQ(qf::fonts::read_font_file(folder.path / "small.ttf", 10).value().size(), 10u);
  for (const char* name : {"large.ttf", "fifo.ttf", "missing.ttf", ""}) {
    EXPECT_FALSE(qf::fonts::read_font_file(folder.path / name, 10)) << name;  // "" is the folder itself
  }
}

// fontconfig on this machine: the test set-up installs DejaVu (Cyrillic, Hebrew), a Chinese collection
// and Thai. Each character goes to at most two faces, all embeddable files that exist; Latin letters
// the fonts all have stop the search once each has its two.
TEST(InstalledFaces, FindsFacesThatCoverTheCharacters) {
  const std::u32string wanted = U"Жשก中";
  auto faces = qf::fonts::installed_faces_for(wanted, FaceStyle::bold);
  if (faces.empty()) GTEST_SKIP() << "no fonts installed";
  std::map<char32_t, int> given;
  for (const auto& face : faces) {
    EXPECT_TRUE(fs::is_regular_file(face.file)) << face.file;
    const auto ext = face.file.extension().string();
    EXPECT_TRUE(ext == ".ttf" || ext == ".ttc" || ext == ".otf" || ext == ".otc") << face.file;
    for (char32_t c : face.characters) ++given[c];
  }
  for (char32_t c : wanted) {
    EXPECT_GE(given[c], 1) << "U+" << std::hex << static_cast<unsigned>(c);
    EXPECT_LE(given[c], qf::fonts::candidates_per_character);
  }
  EXPECT_LE(faces.size(), qf::fonts::max_faces_per_lookup);
  EXPECT_TRUE(qf::fonts::installed_faces_for(U"", FaceStyle::regular).empty());
}
