// Verification of a 100 MB update package (the minisign signature over the file read back from disk, as
// the updater does it) beside hashing the same bytes with sha256sum, in the same run. Goal: at most 1.5x.
//   qf_bench_update_verify [RUNS]   (needs Debian's minisign to sign the package)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/minisign.hpp"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a path that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Times `step` `runs` times and returns the times sorted ascending, so the front is the best run
// and the middle index the median; one failing step ends the program with status 1.
std::vector<double> measure(int runs, const std::function<bool()>& step) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!step()) {
      std::fprintf(stderr, "the step failed\n");
      std::exit(1);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char name[] = "/tmp/qf-bench-update-XXXXXX";
  if (!::mkdtemp(name)) return 1;
  const fs::path dir = name;
  const fs::path package = dir / "package";
  {
    // A fixed seed makes every run write the same package bytes.
    std::mt19937_64 random(17);
    // 1 << 17 words of 8 bytes make a 1,048,576-byte block; 100,000,000 bytes take 96 writes, 95
    // full blocks and a last write cut to 385,280 bytes.
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(package, std::ios::binary);
    for (std::size_t written = 0; written < 100'000'000; written += block.size() * 8) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()),
                std::min<std::size_t>(block.size() * 8, 100'000'000 - written));
    }
  }
  // Makes a key pair without a password (-W), then signs the package with a trusted comment;
  // minisign puts the signature beside it as package.minisig, which is read below.
  const std::string keys = "minisign -G -W -f -p " + (dir / "k.pub").string() + " -s " + (dir / "k.key").string() +
                           " >/dev/null 2>&1 && minisign -S -s " + (dir / "k.key").string() + " -m " +
                           package.string() + " -t 'version:9.9.9 platform:bench' >/dev/null 2>&1";
  if (std::system(keys.c_str()) != 0) {
    std::fprintf(stderr, "minisign is needed (scripts/install-deps.sh --test)\n");
    return 1;
  }
  auto key = qf::platform::minisign::public_key_from_text(read_file(dir / "k.pub"));
  auto signature = qf::platform::minisign::signature_from_text(read_file(package.string() + ".minisig"));
  if (!key || !signature) return 1;

  const std::string sha = "sha256sum " + package.string() + " >/dev/null";
  std::system(sha.c_str());  // both read from the page cache from here on
  auto verify = measure(runs, [&] {
    // The file is opened afresh in each run, as the updater reads it back from disk, and the
    // descriptor is closed whether verification succeeds or not.
    int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && qf::platform::minisign::verify_fd(*key, *signature, fd).has_value();
    if (fd >= 0) ::close(fd);
    return ok;
  });
  // This figure includes starting a shell and sha256sum itself on each run.
  auto hash = measure(runs, [&] { return std::system(sha.c_str()) == 0; });
  fs::remove_all(dir);

  // With an even count this takes the upper middle: 4 runs give index 2.
  auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
  std::printf("100 MB package, %d runs each (median / best)\n", runs);
  std::printf("  signature verification  %8.1f ms / %8.1f ms\n", median(verify), verify.front());
  std::printf("  sha256sum               %8.1f ms / %8.1f ms\n", median(hash), hash.front());
  // A ratio below 1 means verification was faster than sha256sum.
  std::printf("  ratio (median)          %8.2fx  (goal: at most 1.5x)\n", median(verify) / median(hash));
  return 0;
}
