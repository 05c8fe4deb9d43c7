// Push and pull of a script at the sync size limit through the fake web service on loopback: the time of
// each and the peak memory it added, counted in copies of the script held at once (goal: at most 3); then
// a script one unit over the limit, refused without a request. The push counts the page's text it starts
// from; the pull, the answer's text it ends with. Then the largest answer each route of the service
// accepts (the drafts list, a draft with every character escaped, a conflict, a session state, a small
// answer): its time and the peak memory it added.
//   qf_bench_sync ORIGIN [RUNS]   (ORIGIN: the fake web service, tools/fake-web-service/main.mjs)
// Run it with MALLOC_MMAP_THRESHOLD_=131072 (as scripts/bench.sh does): freed buffers then leave the
// resident set at once, so the peak counts the copies alive together and not the allocator's reserve.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "account/answer_limits.hpp"
#include "account/transport.hpp"
#include "build_settings.hpp"
#include "platform/https_client.hpp"
#include "sync/draft_rules.hpp"
#include "sync/drafts.hpp"
#include "sync/editing_sessions.hpp"
#include "sync/service_account.hpp"
#include "sync/sessions.hpp"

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
  // Memory freed by earlier steps goes back to the system first, so that this step's peak is its own
  // and not hidden in the heap's free space.
  malloc_trim(0);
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

// A JSON text of exactly `bytes` bytes: `head`, then `unit` repeated, then `tail` (the units are whole
// escapes or characters, so the text stays valid; the last few bytes are filled with blanks after the head).
std::string exactly(std::size_t bytes, const std::string& head, const std::string& unit, const std::string& tail) {
  std::string text = head;
  const std::size_t room = bytes - head.size() - tail.size();
  if (!unit.empty())
    while (text.size() - head.size() + unit.size() <= room) text += unit;
  text += tail;
  text.insert(head.size() - 1, bytes - text.size(), ' ');  // blanks before the head's last character
  return text;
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

  // The largest answer each route accepts, scripted on the fake service: its time and the peak memory it
  // added, against the route's limit (hostile answers past the limit are held to 3 times it; a legal one
  // also costs the parsed tree, about twice its text for a list of many small records).
  {
    using namespace qf::account;
    const std::string record = R"("id":")" + id + R"(","title":"Bench","logline":null,"status":"draft","created_at":"c","updated_at":"u")";
    const std::string summary = "{" + record.substr(0, record.find(R"(,"logline")")) + R"(,"logline":")" +
                                std::string(listed_draft_bytes - record.size() - 16, 'l') + R"(","status":"draft","created_at":"c","updated_at":"u"},)";
    struct Route {
      const char* what;
      std::string script;  // the control's route
      int status;
      std::string body;
      std::size_t limit;
      std::function<bool()> call;
    };
    qf::sync::SessionRegistry sessions;
    const std::size_t units = qf::sync::sync_size_limit;
    std::string escaped;
    escaped.reserve(units * escaped_unit_bytes);
    for (std::size_t i = 0; i < units; ++i) escaped += "\\u00e9";
    const std::string draft_head = R"({"draft":{)" + record + R"(,"fountain_source":")" + escaped + R"("})";
    std::string list = R"({"drafts":[)";
    while (list.size() + summary.size() + 64 < draft_list_bytes) list += summary;
    list += "{" + record + "}]}";
    std::string others = R"({"updated_at":"u","lock":null,"others":[)";
    const std::string other = R"({"kind":"desktop","label":"A computer with a rather long name","last_seen_at":"2026-01-01T00:00:00Z"},)";
    while (others.size() + other.size() + 128 < session_answer_bytes) others += other;
    others += R"({"kind":"web","label":"x","last_seen_at":"t"}]})";
    Route routes[] = {
        {"GET /drafts (list)", "GET /drafts", 200, exactly(draft_list_bytes, list.substr(0, list.size() - 2), "", "]}"),
         draft_list_bytes, [&] { return qf::sync::list_drafts(account, "0.2.6").has_value(); }},
        {"GET /drafts/{id} (all escaped)", "GET /drafts/" + id, 200, draft_head + "}", draft_answer_bytes(),
         [&] { return qf::sync::get_draft(account, "0.2.6", id).has_value(); }},
        {"PUT /drafts/{id}/source (409)", "PUT /drafts/" + id + "/source", 409, draft_head + "}", draft_answer_bytes(),
         [&] {
           auto outcome = qf::sync::push(account, "0.2.6", {id, "mine", base, false});
           return outcome && (*outcome)["state"] == "conflict";
         }},
        {"POST /drafts/{id}/session", "POST /drafts/" + id + "/session", 200, others, session_answer_bytes,
         [&] { return qf::sync::check_in(account, sessions, "0.2.6", id, true, false).has_value(); }},
        {"GET /me (small answers)", "GET /me", 200, exactly(small_answer_bytes, R"({"user":{"id":"u"},"note":")", "n", R"("})"),
         small_answer_bytes, [&] {
           auto reply = account.transport().get("/me", kKey);
           return reply && reply->body.is_object();
         }},
    };
    for (auto& route : routes) {
      std::vector<Figure> figures;
      bool accepted = true;
      for (int i = 0; i < runs + 1; ++i) {
        nlohmann::json answer = {{"status", route.status}, {"body", route.body}, {"headers", {{"content-type", "application/json"}}}};
        ask("script", nlohmann::json{{"route", route.script}, {"answer", answer}, {"times", 1}}.dump());
        bool ok = false;
        const Figure figure = measure([&] { ok = route.call(); });
        accepted = accepted && ok;
        if (i > 0) figures.push_back(figure);
      }
      std::sort(figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.ms < b.ms; });
      double peak = 0;
      for (const auto& f : figures) peak = std::max(peak, f.peak_mib);
      const double limit_mib = route.limit / (1024.0 * 1024.0);
      std::printf("largest %-30s %8.2f MiB body  median %7.1f ms  peak added %6.2f MiB = %.1fx the limit  %s\n",
                  route.what, route.body.size() / (1024.0 * 1024.0), figures[figures.size() / 2].ms, peak,
                  peak / limit_mib, accepted ? "accepted" : "NOT ACCEPTED");
    }
  }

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
