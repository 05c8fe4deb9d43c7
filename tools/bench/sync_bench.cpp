// Push and pull of a script at the sync size limit through the fake web service on loopback: the time of
// each and the peak memory it added, counted in copies of the script held at once (goal: at most 3); then
// a script one unit over the limit, refused without a request. The push counts the page's text it starts
// from; the pull, the answer's text it ends with.
//   qf_bench_sync ORIGIN [RUNS]   (ORIGIN: the fake web service, tools/fake-web-service/main.mjs)
// Run it with MALLOC_MMAP_THRESHOLD_=131072 (as scripts/bench.sh does): freed buffers then leave the
// resident set at once, so the peak counts the copies alive together and not the allocator's reserve.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "account/transport.hpp"
#include "build_settings.hpp"
#include "platform/https_client.hpp"
#include "sync/draft_rules.hpp"
#include "sync/drafts.hpp"
#include "sync/service_account.hpp"

namespace {

constexpr const char* kKey = "qfk_bench_key";
// The fake service's control answers (the recorded requests with their bodies) are read whole.
constexpr std::size_t control_answer_bytes = std::size_t{1} << 30;

class BenchAccount final : public qf::sync::ServiceAccount {
 public:
  explicit BenchAccount(std::shared_ptr<qf::account::HttpTransport> t) : transport_(std::move(t)) {}
  std::expected<std::optional<std::string>, qf::account::AccountError> stored_key() override {
    return std::optional<std::string>(kKey);
  }
  void forget_refused(const std::string&) override {}
  const qf::account::Transport& transport() override { return *transport_; }

 private:
  std::shared_ptr<qf::account::HttpTransport> transport_;
};

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}
// Starts the peak (VmHWM) afresh from the current resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Fountain text of exactly `units` characters (ASCII: one UTF-16 unit each).
std::string make_script(std::size_t units) {
  const std::string block =
      "INT. CAFE - NIGHT\n\nRain against the window. MARA (30s) counts coins on the counter.\n\n"
      "MARA\n(quietly)\nThat's not enough for the ticket.\n\nJONAS (O.S.)\nThen we walk.\n\nCUT TO:\n\n";
  std::string text;
  text.reserve(units);
  while (text.size() + block.size() <= units) text += block;
  text.append(units - text.size(), 'x');
  return text;
}

struct Figure {
  double ms;
  double peak_mib;
};

template <class Step>
Figure measure(Step step) {
  reset_peak();
  const long before = status_kib("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  step();
  const auto took = std::chrono::steady_clock::now() - start;
  const long peak = status_kib("VmHWM:");
  return {std::chrono::duration<double, std::milli>(took).count(), (peak - before) / 1024.0};
}

void print(const char* what, std::vector<Figure> runs, double script_mib) {
  std::sort(runs.begin(), runs.end(), [](const Figure& a, const Figure& b) { return a.ms < b.ms; });
  const Figure& median = runs[runs.size() / 2];
  double peak = 0;
  for (const auto& r : runs) peak = std::max(peak, r.peak_mib);
  std::printf("%-34s median %7.1f ms  best %7.1f ms  peak added %6.2f MiB = %.1f copies of the script (goal: <= 3)\n",
              what, median.ms, runs.front().ms, peak, peak / script_mib);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qf_bench_sync ORIGIN [RUNS]\n");
    return 2;
  }
  const std::string origin = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  auto control = qf::platform::HttpsClient::create({"bench", std::chrono::seconds(30), qf::build::test_ca_file});
  auto transport = qf::account::HttpTransport::create(origin);
  if (!control || !transport) {
    std::fprintf(stderr, "no HTTPS client\n");
    return 1;
  }
  auto ask = [&](const std::string& what, const std::string& body) {
    auto answer = (*control)->send({"POST", origin + "/__control/" + what, {{"Content-Type", "application/json"}}, body, control_answer_bytes});
    return answer && answer->body ? *answer->body : std::string();
  };
  const auto requests = [&] {
    auto answer = (*control)->send({"GET", origin + "/__control/requests", {}, std::nullopt, control_answer_bytes});
    return answer && answer->body ? std::count(answer->body->begin(), answer->body->end(), '\n') + answer->body->size() : 0;
  };
  ask("reset", "{}");
  ask("seed-key", std::string(R"({"apiKey":")") + kKey + R"("})");
  const auto seeded = nlohmann::json::parse(ask("seed-draft", R"({"draft":{"title":"Bench","fountain_source":""}})"));
  const std::string id = seeded.at("id");
  std::string base = seeded.at("updated_at");

  BenchAccount account(std::move(*transport));
  const std::size_t limit = qf::sync::sync_size_limit;
  const double script_mib = limit / (1024.0 * 1024.0);
  const std::string script = make_script(limit);
  std::printf("script: %zu characters (%.2f MiB), the sync size limit\n", limit, script_mib);

  std::vector<Figure> pushes, pulls;
  for (int i = 0; i < runs + 1; ++i) {
    std::string next_base;
    const Figure push = measure([&] {
      std::string text = script;  // the page's argument, handed to the command
      auto outcome = qf::sync::push(account, "0.2.6", {id, std::move(text), base, false});
      if (!outcome || (*outcome)["state"] != "stored") std::fprintf(stderr, "push failed\n");
      else next_base = (*outcome)["draft"]["updatedAt"];
      const std::string answer = outcome ? outcome->dump() : std::string();  // what goes back to the page
    });
    base = next_base;
    const Figure pull = measure([&] {
      auto draft = qf::sync::get_draft(account, "0.2.6", id);
      if (!draft || (*draft)["fountainSource"].get_ref<const std::string&>().size() != limit)
        std::fprintf(stderr, "pull failed\n");
      const std::string answer = draft ? draft->dump() : std::string();
    });
    if (i == 0) continue;  // the first run warms the connection up
    pushes.push_back(push);
    pulls.push_back(pull);
  }
  print("push at the limit", pushes, script_mib);
  print("pull at the limit", pulls, script_mib);

  const auto seen = requests();
  std::string over = script + "x";
  const auto start = std::chrono::steady_clock::now();
  auto refused = qf::sync::push(account, "0.2.6", {id, std::move(over), base, false});
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-34s %7.3f ms  %s, requests sent: %s\n", "push one unit over the limit", ms,
              !refused && refused.error().kind == qf::sync::SyncKind::tooLarge ? "refused (tooLarge)" : "NOT REFUSED",
              requests() == seen ? "none" : "SOME");
  return 0;
}
