#pragma once
#include <expected>
#include <string>

#include "commands/decode.hpp"
#include "sync/file_link.hpp"
#include "sync/page_records.hpp"

// The record arguments of the sync commands: a record that does not fit is refused as an argument
// error, before the command runs.
namespace qf::decode {

struct LinkRecord {
  std::string_view key;
  using type = sync::FileLink;
  std::expected<type, std::string> read(Args& args) const;
};
struct NewDraftRecord {
  std::string_view key;
  using type = sync::NewDraft;
  std::expected<type, std::string> read(Args& args) const;
};
struct PushRecord {
  std::string_view key;
  using type = sync::PushRequest;
  std::expected<type, std::string> read(Args& args) const;
};

}  // namespace qf::decode
