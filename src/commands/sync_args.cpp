/*
 * Reads the record arguments of the sync commands. Each read takes the JSON object under its key
 * through Record and runs a record reader over it. An empty result from the reader becomes an
 * argument error that names the command, the key and the shape the record needed.
 */
#include "commands/sync_args.hpp"

namespace qf::decode {
namespace {

template <class Reader>
auto typed(Args& args, std::string_view key, Reader reader, std::string_view expected)
    -> std::expected<typename decltype(reader(std::declval<nlohmann::json&>()))::value_type, std::string> {
  auto object = Record{key}.read(args);
  if (!object) return std::unexpected(std::move(object.error()));
  auto value = reader(*object);
  // The reader's own reason is dropped, and the caller sees only the fixed description of the
  // expected record.
  if (!value) return std::unexpected(argument_error(args.command, key, expected));
  return std::move(*value);
}

}  // namespace

std::expected<sync::FileLink, std::string> LinkRecord::read(Args& args) const {
  return typed(args, key, [](nlohmann::json& v) { return sync::read_file_link(v, false); },
               "expected a link: draftId, draftTitle, userId, baseUpdatedAt, syncedHash and linkedAt as texts");
}

std::expected<sync::NewDraft, std::string> NewDraftRecord::read(Args& args) const {
  return typed(args, key, sync::read_new_draft, "expected a draft: title and fountainSource as texts");
}

std::expected<sync::PushRequest, std::string> PushRecord::read(Args& args) const {
  return typed(args, key, sync::read_push_request,
               "expected a push: id, fountainSource and baseUpdatedAt as texts, snapshotReplaced true, false or null");
}

}  // namespace qf::decode
