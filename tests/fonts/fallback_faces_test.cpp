#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "fonts/fallback_faces.hpp"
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

void write(const fs::path& file, std::size_t size, char fill = 'x') {
  std::ofstream out(file, std::ios::binary);
  out << std::string(size, fill);
}

// A finder that offers the given files, each with every asked character.
qf::fonts::FaceFinder offering(const std::vector<fs::path>& files) {
  return [files](std::u32string_view chars, FaceStyle) {
    std::vector<InstalledFace> faces;
    for (const auto& file : files) faces.push_back({file, 0, "Test", std::u32string(chars)});
    return faces;
  };
}

std::string token_of(FallbackFaces& faces, std::size_t face = 0) {
  auto answer = faces.lookup({{"regular", "ж"}});
  return answer ? (*answer)["regular"].at(face)["font"].get<std::string>() : std::string();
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
  EXPECT_EQ((*bytes)->size(), 100u);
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

// A token stands for the file chosen, not for its name: a file renamed over it or a symbolic link put in
// its place is never served; the chosen file's bytes are. The next look-up chooses what the name holds
// then, under a new token, and the old one is retired.
TEST(FallbackFaces, ServesTheChosenFileOnlyWhateverTakesItsName) {
  for (const bool by_link : {false, true}) {
    TempFolder folder;
    const fs::path chosen = folder.path / "chosen.ttf";
    const fs::path other = folder.path / "other.ttf";
    write(chosen, 100, 'c');
    write(other, 50, 'o');
    FallbackFaces faces(offering({chosen}));
    const std::string token = token_of(faces);
    ASSERT_FALSE(token.empty());
    if (by_link) {
      fs::remove(chosen);
      fs::create_symlink(other, chosen);
    } else {
      fs::rename(other, chosen);
    }
    auto served = faces.file_bytes(token);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(**served, std::string(100, 'c')) << (by_link ? "link" : "rename");

    const std::string next = token_of(faces);
    EXPECT_NE(next, token);
    EXPECT_FALSE(faces.file_bytes(token)) << "the replaced file's token is retired";
    EXPECT_EQ(**faces.file_bytes(next), std::string(50, 'o'));
  }
}

// Tokens are 128 bits of the system's random source: distinct, and not repeated by a forked copy of the
// process (a generator seeded once would give the child the parent's next token).
TEST(FallbackFaces, TokensAreUnpredictable) {
  TempFolder folder;
  std::vector<fs::path> files;
  for (int i = 0; i < 16; ++i) {
    files.push_back(folder.path / ("f" + std::to_string(i) + ".ttf"));
    write(files.back(), 10);
  }
  std::set<std::string> seen;
  {
    FallbackFaces faces(offering(files));
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string token = token_of(faces, i);
      EXPECT_EQ(token.size(), 32u);
      EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
      seen.insert(token);
    }
  }
  EXPECT_EQ(seen.size(), files.size());

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FallbackFaces faces(offering({files[0]}));
    const std::string token = token_of(faces);
    const bool ok = ::write(pipe_ends[1], token.data(), token.size()) == static_cast<ssize_t>(token.size());
    ::_exit(ok ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  FallbackFaces faces(offering({files[0]}));
  const std::string mine = token_of(faces);
  char theirs[64] = {};
  const ssize_t n = ::read(pipe_ends[0], theirs, sizeof theirs);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(n, 32);
  EXPECT_NE(std::string(theirs, 32), mine);

  // No source, no token: the face is left out rather than given a guessable name.
  FallbackFaces without(offering({files[0]}), qf::fonts::read_font_file, [](std::span<std::uint8_t>) { return false; });
  auto answer = without.lookup({{"regular", "ж"}});
  ASSERT_TRUE(answer);
  EXPECT_TRUE((*answer)["regular"].empty());
}

// Requests that overlap share one read of the file; once no answer holds its bytes, the next request
// reads it again (nothing is kept beyond the answers).
TEST(FallbackFaces, ReadsAFileOnceForRequestsThatOverlap) {
  TempFolder folder;
  const fs::path file = folder.path / "font.ttf";
  write(file, 1000);
  std::mutex lock;
  std::condition_variable changed;
  bool open_gate = false;
  std::atomic<int> reads = 0;
  FallbackFaces faces(offering({file}), [&](const qf::files::UniqueFd& fd) {
    ++reads;
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return open_gate; });
    return qf::fonts::read_font_file(fd);
  });
  const std::string token = token_of(faces);
  constexpr int requests = 40;
  std::vector<qf::fonts::FontBytes> answers;
  for (int i = 0; i < requests; ++i) {
    faces.serve(token, [&](qf::fonts::FontServed served) {
      std::lock_guard guard(lock);
      answers.push_back(served.value_or(nullptr));
      changed.notify_all();
    });
  }
  {
    std::unique_lock guard(lock);
    open_gate = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return answers.size() == requests; }));
  }
  EXPECT_EQ(reads, 1);
  for (const auto& bytes : answers) {
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.get(), answers.front().get()) << "one buffer for every answer";
  }
  EXPECT_EQ((*faces.file_bytes(token))->size(), 1000u);
  EXPECT_EQ(reads, 1) << "bytes an answer still holds are served again";
  std::weak_ptr<const std::string> shared = answers.front();
  answers.clear();
  // The reading thread lets go of its own reference once its last answer has returned.
  for (int i = 0; i < 60000 && !shared.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(shared.expired());
  EXPECT_EQ((*faces.file_bytes(token))->size(), 1000u);
  EXPECT_EQ(reads, 2);
}

// The files kept are bounded: beyond the bound the ones chosen longest ago are let go, their tokens
// retired, while every file of the latest look-up is served.
TEST(FallbackFaces, RetiresTheTokensOfFilesChosenLongestAgo) {
  TempFolder folder;
  std::vector<fs::path> files;
  for (std::size_t i = 0; i <= qf::fonts::max_kept_font_files; ++i) {
    files.push_back(folder.path / ("f" + std::to_string(i) + ".ttf"));
    write(files.back(), 10);
  }
  std::size_t next = 0;
  FallbackFaces faces([&](std::u32string_view chars, FaceStyle) {
    return std::vector<InstalledFace>{{files[next], 0, "Test", std::u32string(chars)}};
  });
  std::vector<std::string> tokens;
  for (next = 0; next < files.size(); ++next) tokens.push_back(token_of(faces));
  EXPECT_FALSE(faces.file_bytes(tokens.front()));
  for (std::size_t i = 1; i < tokens.size(); ++i) EXPECT_TRUE(faces.file_bytes(tokens[i])) << i;
}
