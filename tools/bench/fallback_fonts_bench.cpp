// What finding the fallback faces of a PDF costs the native core: fontconfig's sorted list for the
// characters of a script in seven alphabets, per style, the first look-up (fontconfig's configuration
// and cache loaded) beside later ones; and what 40 overlapping requests for one 5 MB font file cost in
// memory (the peak resident size above the start, each answer held until all have come, as the web view
// holds them while it reads) and in reads of the file. Figures only.
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fonts/fallback_faces.hpp"
#include "fonts/installed_faces.hpp"

namespace {

// The process's resident size (kB): now, or its peak since the last reset.
long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

void overlapping_requests() {
  constexpr int requests = 40;
  constexpr std::size_t size = 5'000'000;
  const auto file = std::filesystem::temp_directory_path() / ("qf-bench-font-" + std::to_string(::getpid()) + ".ttf");
  {
    std::ofstream out(file, std::ios::binary);
    std::string chunk(size, '\0');
    for (std::size_t i = 0; i < size; ++i) chunk[i] = static_cast<char>(i * 2654435761u >> 24);
    out << chunk;
  }
  std::atomic<int> reads = 0;
  qf::fonts::FallbackFaces faces(
      [&](std::u32string_view chars, qf::fonts::FaceStyle) {
        return std::vector<qf::fonts::InstalledFace>{{file, 0, "Bench", std::u32string(chars)}};
      },
      [&](const qf::files::UniqueFd& fd) {
        ++reads;
        return qf::fonts::read_font_file(fd);
      });
  const std::string token = (*faces.lookup({{"regular", "ж"}}))["regular"][0]["font"];
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts again from here
  const long before = status_kb("VmRSS:");
  std::barrier all_answered(requests);
  std::vector<std::thread> threads;
  for (int i = 0; i < requests; ++i) {
    threads.emplace_back([&] {
      auto bytes = faces.file_bytes(token);
      all_answered.arrive_and_wait();  // every answer held at once
    });
  }
  for (auto& thread : threads) thread.join();
  const long peak = status_kb("VmHWM:");
  std::filesystem::remove(file);
  std::printf("  %d overlapping requests for a %.0f MB font file: peak +%.1f MB resident, %d reads of the file\n",
              requests, size / 1e6, (peak - before) / 1024.0, reads.load());
}

}  // namespace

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
  overlapping_requests();
}
