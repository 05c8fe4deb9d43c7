#pragma once
#include <atomic>
#include <cstddef>
#include <memory>

#include "commands/app_handle.hpp"
#include "commands/command_table.hpp"
#include "commands/state.hpp"
#include "platform/command_call.hpp"
#include "platform/pending_calls.hpp"
#include "platform/worker_runtime.hpp"

// The one door from the page to the program's commands: recognises the 34 names, runs the inline ones in
// arrival order on the serial thread, the ones that show a dialog on the dialog workers and the others each
// on a worker, and answers every call once.
namespace qf {

class Dispatcher final : public platform::CommandSink {
 public:
  // Calls waiting or running at once beyond this are answered at once with an error (a flood). The count
  // is shared with the framework commands (pending_calls()).
  static constexpr std::size_t default_max_pending = 4096;

  Dispatcher(AppHandle& app, StateRegistry& states, platform::WorkerRuntime& runtime,
             std::size_t max_pending = default_max_pending);

  // False, with the call untouched, for a name that is not one of the 34.
  bool dispatch(platform::Call& call) override;

  // Runs one command at the thread edge: parses, decodes and runs it; any fault becomes an error of the
  // command's family. Never throws.
  static platform::Reply run(const CommandEntry& entry, CommandContext& context, platform::Payload payload) noexcept;

  std::size_t pending() const noexcept { return pending_.count(); }
  platform::PendingCalls& pending_calls() noexcept { return pending_; }

 private:
  CommandContext context_;
  platform::WorkerRuntime& runtime_;
  platform::PendingCalls pending_;
};

}  // namespace qf
