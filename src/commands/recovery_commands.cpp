#include <unistd.h>

#include <memory>
#include <string_view>

#include <cerrno>

#include "commands/decode.hpp"
#include "commands/file_commands.hpp"
#include "recovery/text_changes.hpp"
#include "text/json_parse.hpp"
#include "text/percent.hpp"
#include "text/utf8.hpp"

namespace qf::commands {
namespace {

// The id of the copy a page that names no script writes for its new script.
constexpr std::string_view earlier_page_window = "window";

// The body's bytes, or none when it cannot be read whole.
std::optional<std::string> body_text(const platform::SpooledBody& body) {
  std::string text(body.size(), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pread(body.fd(), text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return text;
}

// This program's token for the copy's record, once its lock is held (else the copy is known by the writer's
// process id alone).
std::optional<std::string> writer_id(const recovery::RecoveryStore& store) {
  if (!store.owner->hold(store.folder)) return std::nullopt;
  return store.owner->token();
}

// A copy as the page reads it: the writer's process id is the store's own business.
CommandValue answer_of(const recovery::Recovery& record, std::string_view id) {
  auto out = recovery::to_json(record);
  out.erase("writerPid");
  out.erase("writerId");
  out["copyId"] = std::string(id);
  return out;
}

}  // namespace

CommandResult write_recovery(std::string contents, const std::optional<std::string>& path,
                             const std::optional<std::string>& name, std::optional<std::uint64_t> base_modified_ms,
                             std::uint64_t saved_at_ms, const recovery::RecoveryStore& store,
                             std::optional<std::uint64_t> base_size, const std::optional<std::string>& base_sha256,
                             const std::optional<std::string>& untitled_id, recovery::RecoveryBases* bases) {
  const std::optional<std::string> window = untitled_id.value_or(std::string(earlier_page_window));
  const auto id = recovery::copy_id_for(path, window, store.owner->token());
  if (!id) return std::unexpected(decode::argument_error("write_recovery", "untitledId", "not a window id"));
  recovery::Recovery record{std::move(contents), path, name, base_modified_ms, saved_at_ms, base_size, base_sha256,
                            static_cast<std::uint64_t>(::getpid()), writer_id(store)};
  if (auto written = recovery::write(store, *id, record); !written) return std::unexpected(written.error().text());
  CommandValue out = CommandValue::object();
  out["copyId"] = *id;
  if (bases) out["version"] = bases->remember(*id, std::make_shared<const std::string>(std::move(record.contents)));
  return out;
}

CommandResult write_recovery_changes(nlohmann::json fields, const recovery::RecoveryStore& store,
                                     recovery::RecoveryBases& bases) {
  decode::Args args{"write_recovery_changes", std::move(fields)};
  auto values = decode::all(args, decode::OptionalText{"path"}, decode::OptionalText{"name"},
                            decode::OptionalMillis{"baseModifiedMs"}, decode::Millis{"savedAtMs"},
                            decode::OptionalMillis{"baseSize"}, decode::OptionalText{"baseSha256"},
                            decode::OptionalText{"untitledId"}, decode::Record{"changes"});
  if (!values) return std::unexpected(std::move(values.error()));
  auto& [path, name, base_ms, saved_at_ms, base_size, base_sha256, untitled_id, changes] = *values;
  const auto version = changes.find("base");
  const auto ranges = changes.contains("ranges") ? recovery::changes_of(changes["ranges"]) : std::nullopt;
  if (version == changes.end() || !version->is_number_unsigned() || !ranges)
    return std::unexpected(decode::argument_error("write_recovery_changes", "changes", "not a base and its ranges"));
  const std::optional<std::string> window = untitled_id.value_or(std::string(earlier_page_window));
  const auto id = recovery::copy_id_for(path, window, store.owner->token());
  if (!id) return std::unexpected(decode::argument_error("write_recovery_changes", "untitledId", "not a window id"));
  CommandValue stale = CommandValue::object();
  stale["stale"] = true;
  const auto base = bases.find(*id, version->get<std::uint64_t>());
  if (!base) return stale;
  // The base is never changed in place: a write that fails leaves it as the page last saw it written. The
  // copy is written from the pieces of the new text, which is put together only once it is on disk.
  const auto pieces = recovery::changed_pieces(*base, *ranges);
  if (!pieces) return stale;
  const recovery::Recovery record{{}, path, name, base_ms, saved_at_ms, base_size, base_sha256,
                                  static_cast<std::uint64_t>(::getpid()), writer_id(store)};
  if (auto written = recovery::write(store, *id, record, *pieces); !written)
    return std::unexpected(written.error().text());
  CommandValue out = CommandValue::object();
  out["copyId"] = *id;
  out["version"] = bases.remember(*id, std::make_shared<const std::string>(recovery::joined(*pieces)));
  return out;
}

CommandResult with_recovery_base(CommandResult opened, const recovery::RecoveryStore& store,
                                 recovery::RecoveryBases& bases) {
  if (!opened || !opened->is_object()) return opened;
  auto& out = *opened;
  const auto contents = out.find("contents");
  const auto path = out.find("path");
  if (contents == out.end() || !contents->is_string() || path == out.end() || !path->is_string()) return opened;
  const auto id = recovery::copy_id_for(path->get<std::string>(), std::nullopt, store.owner->token());
  if (!id) return opened;
  out["recoveryBase"] = bases.remember(*id, std::make_shared<const std::string>(contents->get<std::string>()));
  return opened;
}

CommandResult write_recovery_raw(const platform::RawRequest& request, const recovery::RecoveryStore& store,
                                 recovery::RecoveryBases* bases) {
  const auto header = request.header(recovery_record_header);
  const auto fields = header ? text::percent_decode_strict(*header) : std::nullopt;
  std::optional<nlohmann::json> parsed;
  if (fields)
    if (auto value = text::parse_json(*fields)) parsed = std::move(*value);
  if (!parsed || !parsed->is_object())
    return std::unexpected(decode::argument_error("write_recovery", recovery_record_header, "not a JSON object"));
  // Checked before the body is read: a text too large is refused without holding it in memory.
  if (request.body.size() > recovery::contents_limit) return std::unexpected(std::string(recovery::too_large_message));
  auto contents = body_text(request.body);
  if (!contents) return std::unexpected(std::string("The recovery copy could not be read."));
  // The same fields, decoded exactly as the JSON form decodes them.
  decode::Args args{"write_recovery", std::move(*parsed)};
  auto values = decode::all(args, decode::OptionalText{"path"}, decode::OptionalText{"name"},
                            decode::OptionalMillis{"baseModifiedMs"}, decode::Millis{"savedAtMs"},
                            decode::OptionalMillis{"baseSize"}, decode::OptionalText{"baseSha256"},
                            decode::OptionalText{"untitledId"});
  if (!values) return std::unexpected(std::move(values.error()));
  auto& [path, name, base_ms, saved_at_ms, base_size, base_sha256, untitled_id] = *values;
  // The copy goes back into the page as a string: bytes that are not UTF-8 are kept as U+FFFD, as the
  // JSON form's writer does.
  if (!text::is_valid_utf8(*contents)) *contents = text::lossy_utf8(*contents);
  return write_recovery(std::move(*contents), path, name, base_ms, saved_at_ms, store, base_size, base_sha256,
                        untitled_id, bases);
}

CommandResult read_recovery(const recovery::RecoveryStore& store, const std::optional<std::string>& copy_id) {
  if (copy_id) {
    auto record = recovery::read(store, *copy_id);
    if (!record) return CommandValue(nullptr);
    return answer_of(*record, *copy_id);
  }
  // The most recent copy that reads, with the list of all the others still there.
  const auto ids = recovery::copy_ids(store);
  for (const auto& id : ids) {
    auto record = recovery::read(store, id);
    if (!record) continue;
    auto out = answer_of(*record, id);
    out["copyIds"] = ids;
    return out;
  }
  return CommandValue(nullptr);
}

CommandResult clear_recovery(const recovery::RecoveryStore& store, const std::optional<std::string>& copy_id) {
  const std::string id = copy_id.value_or(std::string(recovery::earlier_copy_id));
  if (auto cleared = recovery::clear(store, id); !cleared) return std::unexpected(cleared.error().text());
  return CommandValue(nullptr);
}

}  // namespace qf::commands
