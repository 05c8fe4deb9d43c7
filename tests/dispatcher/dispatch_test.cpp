/*
 * These tests check how the dispatcher queues calls. Names must match exactly, or the call is left
 * untouched. Inline commands run in arrival order on one thread that is not the caller. A cap on
 * pending calls turns extra calls away, and the freed slots come back. Answers is a thread-safe
 * collector: each responder records its index, the reply and the answering thread. Tests then wait
 * on it with a time limit. Replies are checked for being given exactly once, and a worker pool is
 * checked for letting idle threads end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "fakes.hpp"
#include "lib/dispatcher.hpp"

namespace {

using namespace std::chrono_literals;
using qf::platform::Call;
using qf::platform::CallResponder;
using qf::platform::JsonText;
using qf::platform::Reply;

// Collects answers from whatever thread gives them.
struct Answers {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int, Reply>> got;
  std::set<std::thread::id> threads;

  // Each responder records under the lock, so answers from several workers can be compared
  // afterwards. Its index says which call the answer belongs to.
  CallResponder responder(int index) {
    return CallResponder([this, index](Reply reply) {
      std::lock_guard guard(lock);
      got.emplace_back(index, std::move(reply));
      threads.insert(std::this_thread::get_id());
      changed.notify_all();
    });
  }
  // Waits at most ten seconds for the given number of answers and returns false on timeout. Tests
  // wrap it in `ASSERT_TRUE`, so a timeout stops the test instead of hanging it.
  bool wait_for(std::size_t count) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 10s, [&] { return got.size() >= count; });
  }
};

struct Fixture : ::testing::Test {
  qf::testing::FakeApp app;
  qf::StateRegistry states;
  qf::platform::WorkerRuntime& runtime = *new qf::platform::WorkerRuntime();  // outlives detached workers
  Answers answers;
};

TEST_F(Fixture, TheThirtyNineNamesAndWhereTheyRun) {
  auto table = qf::command_table();
  // The table's size and the family counts below must change together. 18 file, 6 account and 15
  // sync entries make 39.
  ASSERT_EQ(table.size(), 39u);
  std::set<std::string_view> inline_names, dialog_names, names;
  int account = 0, sync = 0, file = 0;
  for (const auto& e : table) {
    names.insert(e.name);
    if (e.runs == qf::Runs::inline_serial) inline_names.insert(e.name);
    if (e.runs == qf::Runs::dialog) dialog_names.insert(e.name);
    (e.family == qf::Family::file ? file : e.family == qf::Family::account ? account : sync)++;
  }
  EXPECT_EQ(names.size(), 39u);
  // recent_files, file_modified and file_changed look at the writer's drives, which may hang: they run on workers.
  EXPECT_EQ(inline_names, (std::set<std::string_view>{"quit", "show_log", "write_recovery", "set_last_script",
                                                       "clear_recovery", "read_recovery", "write_recovery_changes"}));
  // The commands that show a dialog wait on the dialog workers, never on the ones the others need.
  EXPECT_EQ(dialog_names, (std::set<std::string_view>{"open_file_dialog", "save_file_as", "save_export",
                                                       "sync_save_copy_as", "sync_save_draft_as"}));
  EXPECT_EQ(file, 18);
  EXPECT_EQ(account, 6);
  EXPECT_EQ(sync, 15);
}

TEST_F(Fixture, UnknownAndNearMissNamesAreNotHandled) {
  qf::Dispatcher dispatcher(app.handle, states, runtime);
  // Each near miss differs by case, by spaces, by a newline, by a truncated name or by a spelling
  // slip. The last one is 14 bytes: "recent_files", a NUL and "x". That checks that names are
  // compared at their full length and not as C strings.
  const std::string names[] = {"Quit", "QUIT", "quit ", " quit", "quiT", "save_fila", "save_file\n", "save", "",
                               "plugin:app|version", std::string("recent_files\0x", 14)};
  for (const auto& name : names) {
    Call call{name, JsonText{"{}"}, answers.responder(0)};
    EXPECT_FALSE(dispatcher.dispatch(call)) << name;
    // An unhandled call keeps its responder and payload, so the framework can still answer it.
    EXPECT_TRUE(static_cast<bool>(call.respond)) << "the call is left untouched: " << name;
    EXPECT_EQ(std::get<JsonText>(call.payload).text, "{}");
    // A short pause gives any work that was started by mistake a chance to answer before the
    // check.
    std::this_thread::sleep_for(1ms);
    {
      std::lock_guard guard(answers.lock);
      EXPECT_TRUE(answers.got.empty()) << "nothing ran for " << name;
    }
    // Replacing the responder lets go of the original. Any answer that produces goes into `got`,
    // which is cleared next, so the following name starts from an empty list.
    call.respond = CallResponder();  // the framework answers it; here it is dropped
    std::lock_guard guard(answers.lock);
    answers.got.clear();
  }
}

TEST_F(Fixture, InlineCommandsRunInArrivalOrderOnOneThreadThatIsNotTheCaller) {
  qf::Dispatcher dispatcher(app.handle, states, runtime);
  constexpr int n = 300;
  for (int i = 0; i < n; ++i) {
    // alternate two inline commands so order is not an accident of one queue per name
    Call call{i % 2 ? "clear_recovery" : "read_recovery", JsonText{"{}"}, answers.responder(i)};
    // Alternating two commands shows that inline calls share one serial queue, not one queue per
    // name.
    ASSERT_TRUE(dispatcher.dispatch(call));
  }
  ASSERT_TRUE(answers.wait_for(n));
  std::lock_guard guard(answers.lock);
  // The answers must arrive in the same index order as the calls were dispatched.
  for (int i = 0; i < n; ++i) EXPECT_EQ(answers.got[i].first, i);
  EXPECT_EQ(answers.threads.size(), 1u);
  // The inline thread is never the test thread, so `dispatch` returns before the command runs.
  EXPECT_EQ(answers.threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(Fixture, QuitAsksTheApplicationToExitWithZero) {
  qf::Dispatcher dispatcher(app.handle, states, runtime);
  // quit takes no arguments, so an empty JSON text is accepted.
  Call call{"quit", JsonText{""}, answers.responder(0)};
  ASSERT_TRUE(dispatcher.dispatch(call));
  ASSERT_TRUE(answers.wait_for(1));
  EXPECT_EQ(app.exit_requests, 1);
  EXPECT_EQ(app.last_status, 0);
  EXPECT_TRUE(answers.got[0].second.ok);
  EXPECT_TRUE(answers.got[0].second.value.is_null());
}

TEST_F(Fixture, AFloodIsAnsweredWithoutRunningAndSlotsComeBack) {
  // A cap of four pending calls, so four blocked calls use every slot.
  qf::Dispatcher dispatcher(app.handle, states, runtime, /*max_pending=*/4);
  std::mutex gate_lock;
  std::condition_variable gate_open;
  bool open = false;
  auto blocking = [&](int index) {
    // Each reply waits at the gate until `open` is set, which keeps its call pending. The wrapped
    // responder is held through a `shared_ptr`.
    return CallResponder([&, index, inner = std::make_shared<CallResponder>(answers.responder(index))](Reply r) {
      std::unique_lock guard(gate_lock);
      gate_open.wait(guard, [&] { return open; });
      (*inner)(std::move(r));
    });
  };
  for (int i = 0; i < 4; ++i) {
    Call call{"open_file_dialog", JsonText{"{}"}, blocking(i)};
    ASSERT_TRUE(dispatcher.dispatch(call));
  }
  Call flood{"sync_list_drafts", JsonText{"{}"}, answers.responder(99)};
  // The fifth call is still taken by `dispatch`, but it is answered at once without running,
  // because no slot is free.
  ASSERT_TRUE(dispatcher.dispatch(flood));
  ASSERT_TRUE(answers.wait_for(1));
  {
    std::lock_guard guard(answers.lock);
    EXPECT_EQ(answers.got[0].first, 99);
    EXPECT_EQ(answers.got[0].second.value["kind"], "server");
    // The refusal comes in the sync family's object shape, with kind "server" and a message
    // containing "Too many".
    EXPECT_NE(answers.got[0].second.value["message"].get<std::string>().find("Too many"), std::string::npos);
  }
  {
    std::lock_guard guard(gate_lock);
    open = true;
  }
  gate_open.notify_all();
  ASSERT_TRUE(answers.wait_for(5));
  // Slots are given back after the answers arrive, so this polls for up to about one second (100 ×
  // 10 ms) before checking.
  for (int i = 0; i < 100 && dispatcher.pending() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(dispatcher.pending(), 0u);
}

TEST_F(Fixture, EveryCallIsAnsweredOnceEvenWhenDropped) {
  int answered = 0;
  {
    // A responder that goes out of scope without being called still answers exactly once, with a
    // failure.
    CallResponder r([&](Reply reply) {
      ++answered;
      EXPECT_FALSE(reply.ok);
    });
  }
  EXPECT_EQ(answered, 1);
  CallResponder twice([&](Reply) { ++answered; });
  twice(Reply::value_of(1));
  // A second call on a responder that has already answered is ignored, so the count goes from 1 to
  // 2 and not to 3.
  twice(Reply::value_of(2));
  EXPECT_EQ(answered, 2);
}

TEST(WorkerPool, ThreadsEndAfterIdling) {
  // At most eight threads, and each one ends after 50 ms without work. The pool is created with
  // `new` so that it is deleted only after its threads have ended.
  auto* pool = new qf::platform::WorkerPool(8, 50ms);
  std::atomic<int> done{0};
  for (int i = 0; i < 200; ++i) pool->post([&] { std::this_thread::sleep_for(1ms); ++done; });
  EXPECT_LE(pool->threads(), 8u);
  // Polls for up to three seconds (300 × 10 ms) until all 200 jobs are done and every idle thread
  // has exited.
  for (int i = 0; i < 300 && (done < 200 || pool->threads() != 0); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(done, 200);
  EXPECT_EQ(pool->threads(), 0u) << "no thread is left behind";
  delete pool;
}

}  // namespace
