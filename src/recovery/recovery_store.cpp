#include "recovery/recovery_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/read_script.hpp"
#include "files/unique_fd.hpp"
#include "files/write_atomic.hpp"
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

}  // namespace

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
  if (!ok) return std::nullopt;
  return r;
}

std::expected<void, files::IoError> write(const RecoveryStore& store, const Recovery& record) {
  const auto too_large = [] {
    return std::unexpected(files::IoError::program(files::ErrorKind::FileTooLarge, std::string(too_large_message)));
  };
  // A copy that reading would refuse must not replace the last good one: refused here, before any file
  // is touched. (JSON escaping makes the copy up to six times larger than the script; reading allows it.)
  if (record.contents.size() > contents_limit) return too_large();
  const std::string bytes = to_json(record).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (bytes.size() > file_size_limit) return too_large();
  // Reserve the file readable by the user alone before any text goes in: the atomic write then
  // keeps that mode through every rewrite. A failure here shows again in the write below.
  struct stat st{};
  if (::stat(store.file.c_str(), &st) != 0) {
    files::UniqueFd created(::open(store.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
  }
  return files::write_atomic(store.file, bytes, files::Privacy::Private);
}

std::optional<Recovery> read(const RecoveryStore& store) {
  auto text = files::read_bounded(store.file, file_size_limit);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  return parse(*text);
}

std::expected<void, files::IoError> clear(const RecoveryStore& store) {
  if (::unlink(store.file.c_str()) != 0 && errno != ENOENT) return std::unexpected(files::IoError::system(errno));
  return {};
}

}  // namespace qf::recovery
