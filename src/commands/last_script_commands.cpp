/*
 * Reopens the script remembered from the last session and records which script to remember next.
 * last_target reads the stored path and keeps it only while the access list still approves it.
 * reopen_last_script runs read_last, or a test reader, on a bounded helper thread, and approves
 * the path again only when the answer is "opened". read_last sorts the path into "missing",
 * "unreadable", or "opened" with its contents and stamp.
 */
#include <sys/stat.h>

#include <cerrno>

#include "commands/file_commands.hpp"
#include "commands/file_helpers.hpp"
#include "files/bounded.hpp"
#include "files/describe.hpp"
#include "files/read_script.hpp"

namespace qf::commands {
namespace {

CommandValue outcome(std::string_view kind, const std::filesystem::path& path, const std::string& name) {
  CommandValue out = CommandValue::object();
  out["kind"] = kind;
  out["path"] = path_text(path);
  out["name"] = name;
  return out;
}

}  // namespace

std::optional<std::filesystem::path> last_target(const recent::FileAccess& access, const std::filesystem::path& file) {
  auto path = last_script::read(file);
  if (!path || !access.is_approved(*path)) return std::nullopt;
  return path;
}

CommandValue read_last(const std::filesystem::path& path) {
  const std::string name = display_name(path);
  struct stat st{};
  // A path that does not exist, or that is not a regular file, is reported as "missing". A stat
  // failure for any other reason falls through to read_script, so its error is reported as
  // "unreadable" with a message.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return outcome("missing", path, name);
  } else if (!S_ISREG(st.st_mode)) {
    return outcome("missing", path, name);
  }
  files::DiskStamp stamp;
  auto text = files::read_script(path, &stamp);
  if (!text) {
    CommandValue out = outcome("unreadable", path, name);
    out["message"] = files::describe(files::FileAction::Open, name, text.error());
    return out;
  }
  CommandValue out = outcome("opened", path, name);
  out["contents"] = std::move(*text);
  put_stamp(out, stamp);
  return out;
}

CommandResult reopen_last_script(recent::FileAccess& access, const last_script::LastScriptStore& store,
                                 std::chrono::milliseconds limit, LastScriptReader reader) {
  const auto target = last_target(access, store.file);
  if (!target) {
    CommandValue none = CommandValue::object();
    none["kind"] = "none";
    return none;
  }
  const std::string name = display_name(*target);
  // The dispatcher passes no reader, so the real read_last is used.
  if (!reader) reader = read_last;
  // The helper owns copies of everything: it may outlive this call on a drive that hangs.
  auto result = files::bounded([path = *target, reader]() { return reader(path); }, limit);
  // A drive that does not answer within the limit gives "unreachable", and the path is not
  // approved again.
  if (!result) return outcome("unreachable", *target, name);
  if (result->value("kind", "") == "opened") access.approve(*target);
  return std::move(*result);
}

CommandResult set_last_script(const std::optional<std::string>& path, recent::FileAccess& access,
                              const last_script::LastScriptStore& store) {
  // A given path must already be approved. When the path is absent, it is passed on to
  // last_script::write without any check. Success answers null.
  if (path && !access.is_approved(*path)) return std::unexpected(std::string("That file is not open."));
  if (auto written = last_script::write(store.file, path); !written) return std::unexpected(written.error().text());
  return CommandValue(nullptr);
}

}  // namespace qf::commands
