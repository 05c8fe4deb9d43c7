/*
 * Routes each call from the page to its command and answers it exactly once. dispatch finds the
 * command entry by name, reserves one of the limited pending slots, and wraps the payload,
 * responder and slot into a task. It posts that task to the serial, dialog or worker pool, as the
 * entry asks. When the task runs it calls run, which decodes the payload, runs the command and
 * turns any exception into an error reply of the command's family.
 */
#include "lib/dispatcher.hpp"

#include <string>

#include "log/log.hpp"

namespace qf {

// context_ hands every command the same app and state registry; pending_ holds up to max_pending
// slots.
Dispatcher::Dispatcher(AppHandle& app, StateRegistry& states, platform::WorkerRuntime& runtime,
                       std::size_t max_pending)
    : context_{app, states},
      runtime_(runtime),
      pending_(max_pending) {}

platform::Reply Dispatcher::run(const CommandEntry& entry, CommandContext& context,
                                platform::Payload payload) noexcept {
  try {
    // The payload is decoded against the command's name, so a malformed payload comes back as an
    // error reply and the command never runs.
    auto args = decode::parse(entry.name, payload);
    if (!args) return platform::Reply::error_of(std::move(args.error()));
    return entry.run(context, *args);
  } catch (const MissingState& e) {
    return platform::Reply::error_of(std::string(e.what()) + " on command `" + std::string(entry.name) + "`");
  } catch (const std::exception& e) {
    // Other exceptions are logged with their message before the family error goes back to the
    // page.
    log::error(log::lib_target, "command " + std::string(entry.name) + " failed unexpectedly: " + e.what());
    return platform::Reply::error_of(
        family_error(entry.family, "Something went wrong in " + std::string(entry.name) + ": " + e.what()));
  } catch (...) {
    // Anything not derived from std::exception has no message, so only the command name is logged
    // and shown.
    log::error(log::lib_target, "command " + std::string(entry.name) + " failed unexpectedly");
    return platform::Reply::error_of(family_error(entry.family, "Something went wrong in " + std::string(entry.name) + "."));
  }
}

bool Dispatcher::dispatch(platform::Call& call) {
  const CommandEntry* entry = find_command(call.command);
  if (!entry) return false;

  // take gives nothing once max_pending calls are outstanding; the name was recognised, so the
  // call is answered here and true is returned.
  auto slot = pending_.take();
  if (!slot) {
    call.respond(platform::Reply::error_of(family_error(entry->family, platform::too_many_calls(entry->name))));
    return true;
  }

  // The task owns the whole call; its destruction releases the pending slot whatever happens to it.
  auto task = [entry, context = &context_, payload = std::move(call.payload), respond = std::move(call.respond),
               slot = std::move(slot)]() mutable {
    // run is noexcept and always yields a reply, so the responder is always called once the task
    // runs.
    respond(run(*entry, *context, std::move(payload)));
  };
  // inline_serial goes to the serial thread, dialog to the dialog pool, and every other kind to
  // the general workers.
  auto& pool = entry->runs == Runs::inline_serial ? runtime_.serial
               : entry->runs == Runs::dialog      ? runtime_.dialogs
                                                  : runtime_.workers;
  // If the pool cannot take it, the dropped task's responder answers the call with an error.
  pool.post(std::move(task));
  return true;
}

}  // namespace qf
