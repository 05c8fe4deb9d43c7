#include "recovery/recovery_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/disk_stamp.hpp"
#include "files/read_script.hpp"
#include "files/unique_fd.hpp"
#include "files/write_atomic.hpp"
#include "recovery/text_changes.hpp"
#include "text/json_parse.hpp"
#include "text/utf8.hpp"

namespace qf::recovery {
namespace {

template <class T>
std::optional<T> null_or(const nlohmann::json& doc, const char* key, bool& ok,
                         bool (nlohmann::json::*is)() const noexcept) {
  const auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return std::nullopt;
  if (!((*it).*is)()) {
    ok = false;
    return std::nullopt;
  }
  return it->get<T>();
}

constexpr std::string_view script_prefix = "script-";
constexpr std::string_view new_prefix = "new-";
constexpr std::string_view extension = ".json";

bool is_window_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool is_hex_digest(std::string_view text) {
  return text.size() == 64 &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Puts back the mode of a copy of ours that was widened (0600), of the folder (0700).
void keep_private(int fd, const struct stat& st) {
  const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
  if ((st.st_mode & 07777) != want && st.st_uid == ::geteuid()) ::fchmod(fd, want);
}
void keep_private_folder(const std::filesystem::path& folder) {
  files::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW));
  struct stat st{};
  if (fd && ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) keep_private(fd.get(), st);
}

// The program a process runs, as the system names its file.
std::optional<std::string> program_of(const std::string& proc) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink((proc + "/exe").c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  return target;
}

// Who wrote the copy, read from its end, where "writerId" and "writerPid" are written last: the copy's text
// is not read for it. The copy was opened without following a link; a mode wider than 0600 is put back.
struct Writer {
  std::optional<std::string> id;
  std::optional<pid_t> pid;
};
std::optional<Writer> writer_of(const std::filesystem::path& file) {
  files::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return std::nullopt;
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  keep_private(fd.get(), st);
  constexpr std::string_view pid_key = "\"writerPid\":";
  constexpr std::string_view id_key = "\"writerId\":\"";
  char tail[128];
  const off_t from = st.st_size > static_cast<off_t>(sizeof tail) ? st.st_size - static_cast<off_t>(sizeof tail) : 0;
  const ssize_t n = ::pread(fd.get(), tail, sizeof tail, from);
  Writer writer;
  if (n <= 0) return writer;
  std::string_view text(tail, static_cast<std::size_t>(n));
  const auto at = text.rfind(pid_key);
  if (at == std::string_view::npos || !text.ends_with("}")) return writer;
  const std::string_view digits = text.substr(at + pid_key.size(), text.size() - 1 - at - pid_key.size());
  if (digits.empty() || digits.size() > 9 ||
      !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return writer;
  writer.pid = static_cast<pid_t>(std::stol(std::string(digits)));
  const std::string_view before = text.substr(0, at);
  if (const auto id_at = before.rfind(id_key); id_at != std::string_view::npos) {
    const std::string_view rest = before.substr(id_at + id_key.size());
    if (rest.size() > 2 && rest.ends_with("\",")) writer.id = std::string(rest.substr(0, rest.size() - 2));
  }
  return writer;
}

// The process `pid` runs this very program.
bool runs_this_program(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  const auto theirs = program_of("/proc/" + std::to_string(pid));
  return theirs && theirs == program_of("/proc/self");
}

// Another copy of this program, still running, wrote the copy. A writer that held its lock is asked through
// it (it dies with the process); a copy of an earlier version, or one written where no lock could be held,
// through its process id.
bool held_by_running_program(const RecoveryStore& store, const std::filesystem::path& file) {
  const auto writer = writer_of(file);
  if (!writer) return false;
  if (writer->id) {
    if (*writer->id == store.owner->token()) return false;
    switch (writer_state(store.folder, *writer->id)) {
      case WriterState::Running: return true;
      case WriterState::Ended: return false;
      case WriterState::Unknown: break;
    }
  }
  return writer->pid && *writer->pid != ::getpid() && runs_this_program(*writer->pid);
}

std::filesystem::path path_of(const RecoveryStore& store, std::string_view id) {
  if (id == earlier_copy_id) return store.file;
  return store.folder / (std::string(id) + std::string(extension));
}

constexpr std::string_view record_opening = "{\"contents\":\"";
constexpr auto replace_bad_bytes = nlohmann::ordered_json::error_handler_t::replace;

// The length of the text escaped as the record's JSON writer escapes it.
std::uint64_t escaped_size(std::string_view text) {
  std::uint64_t size = text.size();
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') size += 1;
    else if (c < 0x20) size += 5;
  }
  return size;
}

// Appends the text escaped as to_json(record).dump() escapes a valid UTF-8 string.
void append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        constexpr char hex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(text.substr(run));
}

}  // namespace

std::optional<std::string> copy_id_for(const std::optional<std::string>& path,
                                       const std::optional<std::string>& untitled_id, std::string_view owner) {
  if (path) return std::string(script_prefix) + files::sha256_hex(*path) + "-" + std::string(owner);
  if (untitled_id && is_window_id(*untitled_id)) return std::string(new_prefix) + *untitled_id;
  return std::nullopt;
}

bool is_copy_id(std::string_view id) {
  if (id == earlier_copy_id) return true;
  if (id.starts_with(script_prefix)) {
    const auto rest = id.substr(script_prefix.size());
    if (rest.size() <= 64) return is_hex_digest(rest);
    return rest[64] == '-' && is_hex_digest(rest.substr(0, 64)) && is_owner_token(rest.substr(65));
  }
  if (id.starts_with(new_prefix)) return is_window_id(id.substr(new_prefix.size()));
  return false;
}

nlohmann::ordered_json to_json(const Recovery& r) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["contents"] = r.contents;
  out["path"] = r.path ? nlohmann::ordered_json(*r.path) : nlohmann::ordered_json(nullptr);
  out["name"] = r.name ? nlohmann::ordered_json(*r.name) : nlohmann::ordered_json(nullptr);
  out["baseModifiedMs"] =
      r.base_modified_ms ? nlohmann::ordered_json(*r.base_modified_ms) : nlohmann::ordered_json(nullptr);
  out["savedAtMs"] = r.saved_at_ms;
  if (r.base_size) out["baseSize"] = *r.base_size;
  if (r.base_sha256) out["baseSha256"] = *r.base_sha256;
  if (r.writer_id) out["writerId"] = *r.writer_id;
  if (r.writer_pid) out["writerPid"] = *r.writer_pid;
  return out;
}

std::optional<Recovery> parse(std::string_view text) {
  const auto parsed = text::parse_json(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  const auto contents = doc.find("contents");
  const auto saved_at = doc.find("savedAtMs");
  if (contents == doc.end() || !contents->is_string()) return std::nullopt;
  if (saved_at == doc.end() || !saved_at->is_number_unsigned()) return std::nullopt;
  bool ok = true;
  Recovery r;
  r.contents = contents->get<std::string>();
  r.saved_at_ms = saved_at->get<std::uint64_t>();
  r.path = null_or<std::string>(doc, "path", ok, &nlohmann::json::is_string);
  r.name = null_or<std::string>(doc, "name", ok, &nlohmann::json::is_string);
  r.base_modified_ms = null_or<std::uint64_t>(doc, "baseModifiedMs", ok, &nlohmann::json::is_number_unsigned);
  r.base_size = null_or<std::uint64_t>(doc, "baseSize", ok, &nlohmann::json::is_number_unsigned);
  r.base_sha256 = null_or<std::string>(doc, "baseSha256", ok, &nlohmann::json::is_string);
  r.writer_pid = null_or<std::uint64_t>(doc, "writerPid", ok, &nlohmann::json::is_number_unsigned);
  r.writer_id = null_or<std::string>(doc, "writerId", ok, &nlohmann::json::is_string);
  if (!ok) return std::nullopt;
  return r;
}

std::expected<void, files::IoError> write(const RecoveryStore& store, std::string_view id, const Recovery& record) {
  const std::string_view text = record.contents;
  return write(store, id, record, std::span(&text, 1));
}

std::expected<void, files::IoError> write(const RecoveryStore& store, std::string_view id, const Recovery& fields,
                                          std::span<const std::string_view> text) {
  if (id == earlier_copy_id || !is_copy_id(id))
    return std::unexpected(files::IoError::program(files::ErrorKind::InvalidInput, "not a recovery copy"));
  const auto too_large = [] {
    return std::unexpected(files::IoError::program(files::ErrorKind::FileTooLarge, std::string(too_large_message)));
  };
  // A copy that reading would refuse must not replace the last good one: refused here, before any file
  // is touched. (JSON escaping makes the copy up to six times larger than the script; reading allows it.)
  std::uint64_t size = 0;
  for (const auto piece : text) size += piece.size();
  if (size > contents_limit) return too_large();
  const auto make_folder = [&]() -> std::expected<void, files::IoError> {
    if (::mkdir(store.folder.c_str(), 0700) == 0) return {};
    if (errno != EEXIST) return std::unexpected(files::IoError::system(errno));
    keep_private_folder(store.folder);
    return {};
  };
  // Text that is not UTF-8 (which never comes from the page) goes whole through the general writer,
  // which replaces what is not.
  if (!std::ranges::all_of(text, [](std::string_view piece) { return text::is_valid_utf8(piece); })) {
    Recovery whole = fields;
    whole.contents = joined(text);
    const std::string bytes = to_json(whole).dump(-1, ' ', false, replace_bad_bytes);
    if (bytes.size() > file_size_limit) return too_large();
    if (auto made = make_folder(); !made) return made;
    return files::write_then_flush(path_of(store, id), bytes, files::Privacy::AlwaysPrivate);
  }
  // The record's JSON as to_json(record).dump() writes it, the text escaped straight from its pieces as
  // it is written: a long script is neither copied into a JSON value nor held escaped in memory.
  const Recovery rest{{}, fields.path, fields.name, fields.base_modified_ms, fields.saved_at_ms,
                      fields.base_size, fields.base_sha256, fields.writer_pid, fields.writer_id};
  const std::string others = to_json(rest).dump(-1, ' ', false, replace_bad_bytes);
  std::uint64_t escaped = others.size();
  for (const auto piece : text) escaped += escaped_size(piece);
  if (escaped > file_size_limit) return too_large();
  if (auto made = make_folder(); !made) return made;
  const auto produce = [&](const files::PutBytes& put) -> std::expected<void, files::IoError> {
    constexpr std::size_t chunk = 1 << 20;
    std::string buffer;
    buffer.reserve(chunk + chunk / 8);
    buffer.append(record_opening);
    for (auto piece : text) {
      while (!piece.empty()) {
        const std::size_t take = std::min(piece.size(), chunk);
        append_escaped(buffer, piece.substr(0, take));
        piece.remove_prefix(take);
        if (buffer.size() < chunk) continue;
        if (auto done = put(buffer); !done) return done;
        buffer.clear();
      }
    }
    buffer.append(std::string_view(others).substr(record_opening.size()));
    return put(buffer);
  };
  // The temporary file is 0600 from its creation and a private write never keeps another mode: no
  // moment exists at which the copy's name holds an empty or half-written file for a program that dies.
  // The copy is renamed into place before it is flushed: what the program wrote is safe from its own
  // death once the write returns, while flushing a long script first holds the copy back by a second
  // or more on a busy disk. The cost: a power cut between the rename and the flush may leave the name
  // with a text the drive never got, which reading refuses (the copy before it is gone too).
  return files::write_then_flush(path_of(store, id), produce, files::Privacy::AlwaysPrivate);
}

std::optional<Recovery> read(const RecoveryStore& store, std::string_view id) {
  if (!is_copy_id(id)) return std::nullopt;
  const auto fd = store.owner->claim(std::string(id), path_of(store, id));
  if (!fd) return std::nullopt;
  struct stat st{};
  if (::fstat(fd->get(), &st) != 0) return std::nullopt;
  keep_private(fd->get(), st);
  auto text = files::read_opened(*fd, file_size_limit);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  return parse(*text);
}

std::vector<std::string> copy_ids(const RecoveryStore& store) {
  std::vector<std::pair<std::int64_t, std::string>> found;
  const auto consider = [&](const std::filesystem::path& file, std::string id) {
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    found.emplace_back(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                       std::move(id));
  };
  if (!held_by_running_program(store, store.file)) consider(store.file, std::string(earlier_copy_id));
  keep_private_folder(store.folder);
  sweep_ended_owners(store.folder, 16 * listed_copies_limit);
  if (DIR* dir = ::opendir(store.folder.c_str())) {
    // The folder is this program's own; a folder crowded by something else is still read only so far.
    std::size_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (++seen > 16 * listed_copies_limit) break;
      const std::string_view name = entry->d_name;
      if (!name.ends_with(extension)) continue;
      const std::string_view id = name.substr(0, name.size() - extension.size());
      if (id == earlier_copy_id || !is_copy_id(id)) continue;
      if (held_by_running_program(store, store.folder / name)) continue;
      consider(store.folder / name, std::string(id));
    }
    ::closedir(dir);
  }
  std::ranges::sort(found, [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> ids;
  for (auto& [time, id] : found) {
    if (ids.size() == listed_copies_limit) break;
    ids.push_back(std::move(id));
  }
  return ids;
}

std::expected<void, files::IoError> clear(const RecoveryStore& store, std::string_view id) {
  if (!is_copy_id(id)) return {};
  const auto file = path_of(store, id);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return std::unexpected(files::IoError::system(errno));
  store.owner->release(id);
  return {};
}

}  // namespace qf::recovery
