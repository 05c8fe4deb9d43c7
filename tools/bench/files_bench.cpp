// Open and save of a 16 MiB script, and its recovery copy: prints the time of each step (median and best of a
// few runs).
//   qf_bench_files [FOLDER]   (default: the system's temporary folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/file_commands.hpp"
#include "commands/file_helpers.hpp"
#include "files/read_script.hpp"
#include "files/write_atomic.hpp"
#include "recent/file_access.hpp"

namespace {

// Fountain-like text with some non-ASCII characters, exactly `size` bytes.
std::string make_script(std::size_t size) {
  // Blocks are added only while a whole block fits, and the rest is padded with 'x'. So every
  // multi-byte character stays whole, and the text is exactly size bytes long.
  const std::string block =
      "INT. \xE2\x80\x9C" "CAF\xC3\x89\xE2\x80\x9D - NIGHT\n\n"
      "Rain against the window. MARA (30s) counts coins on the counter.\n\n"
      "MARA\n(quietly)\nThat's not enough for the ticket.\n\n"
      "JONAS (O.S.)\nThen we walk.\n\nCUT TO:\n\n";
  std::string text;
  // Reserving the full size lets the loop append without reallocating.
  text.reserve(size);
  while (text.size() + block.size() <= size) text += block;
  text.append(size - text.size(), 'x');
  return text;
}

struct Figures {
  double median_ms;
  double best_ms;
};

// runs must be at least one. After sorting, the median is ms[size / 2]: with 7 runs it is index 3,
// the true middle, while with an even count it is the upper middle. The best time is the first
// value.
Figures measure(int runs, const std::function<void()>& step) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front()};
}

void print(const char* name, Figures f, std::size_t bytes) {
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  // Throughput comes from the median. For example, 16 MiB in 80 ms gives 200 MiB/s.
  std::printf("%-34s median %8.1f ms   best %8.1f ms   %7.1f MiB/s\n", name, f.median_ms, f.best_ms,
              mib / (f.median_ms / 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path base = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  // The process id keeps folders from runs at the same time apart.
  const std::filesystem::path folder = base / ("qf-bench-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = folder / "bench.fountain";
  // The text is exactly script_size_limit bytes, so each step works on the largest script the
  // files code allows.
  const std::string text = make_script(qf::files::script_size_limit);
  constexpr int runs = 7;
  // Each step writes ok && ..., so after the first failure later steps skip their work. Their
  // timings then mean nothing, but the program still exits with 1.
  bool ok = true;

  std::printf("script: %zu bytes (16 MiB), folder %s, %d runs each\n", text.size(), folder.c_str(), runs);
  print("write_atomic (16 MiB, with fsync)", measure(runs, [&] { ok = ok && qf::files::write_atomic(script, text).has_value(); }),
        text.size());
  print("read_script (16 MiB)", measure(runs, [&] { ok = ok && qf::files::read_script(script).has_value(); }),
        text.size());

  qf::recent::FileAccess access(folder / "recent-files.json");
  qf::commands::CommandValue answer;
  print("open (read + approve + record)", measure(runs, [&] {
          auto opened = qf::commands::open_path(access, script);
          ok = ok && opened.has_value();
          // The last open answer is kept for the step that measures writing it as JSON.
          if (opened) answer = std::move(*opened);
        }),
        text.size());
  std::size_t answer_size = 0;
  print("open answer written as JSON text", measure(runs, [&] { answer_size = answer.dump().size(); }), text.size());
  print("save (atomic write + approve)", measure(runs, [&] {
          ok = ok && qf::commands::save_path(access, script, text).has_value();
        }),
        text.size());
  std::printf("open answer: %zu bytes of JSON\n", answer_size);

  // The recovery copy: whole (the first of a script the page holds no base for), then as the line typed
  // since the copy before (each later one), from the command's start to the copy in place.
  const qf::recovery::RecoveryStore store{folder / "recovery.json", folder / "recovery"};
  // bases is shared between the whole copy and the later change copies, which build on the
  // versions recorded there.
  qf::recovery::RecoveryBases bases;
  std::uint64_t version = 0;
  const std::optional<std::string> path = script.string();
  print("recovery copy, whole (16 MiB)", measure(runs, [&] {
          const auto written = qf::commands::write_recovery(text, path, std::nullopt, std::nullopt, 1u, store,
                                                            std::nullopt, std::nullopt, std::nullopt, &bases);
          ok = ok && written.has_value();
          // The version of the last whole copy becomes the base of the first change.
          if (written) version = (*written)["version"].get<std::uint64_t>();
        }),
        text.size());
  // The page names places in UTF-16 code units.
  std::size_t typed = 0;
  // Counts the text's length in UTF-16 code units. Every byte that is not a continuation byte
  // (10xxxxxx) starts a character, and a lead byte of 0xF0 or above starts a four-byte character
  // that takes two units. For example, the two bytes C3 89 count as one unit.
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    typed += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
  }
  print("recovery copy, a line typed", measure(runs, [&] {
          nlohmann::json fields{{"path", *path}, {"savedAtMs", 2}};
          // The range typed..typed is empty at the text's end, so the change inserts the line
          // there, on top of the version copied before.
          fields["changes"] = {{"base", version}, {"ranges", {{typed, typed, "A LINE TYPED\n"}}}};
          const auto written = qf::commands::write_recovery_changes(std::move(fields), store, bases);
          ok = ok && written.has_value() && written->contains("version");
          if (ok) version = (*written)["version"].get<std::uint64_t>();
          // "A LINE TYPED\n" is 13 UTF-16 units, so the next run inserts after it.
          typed += 13;
        }),
        text.size());

  // The error_code overload keeps a failed removal from throwing, so the exit status still
  // reflects only the measured steps.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  return 0;
}
