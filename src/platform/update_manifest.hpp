#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The update manifest this program reads (a JSON object, see the README):
//   {"version": "0.2.7", "notes": "...", "pub_date": "2026-12-01T09:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<the .minisig file's text>"}}}
// "notes" and "pub_date" may be missing; only the entry of our own platform is read.
namespace qf::platform {

struct UpdateOffer {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;
  std::string signature;
};

// The offer for `platform`; an error when the manifest is not ours or names no package for it.
std::expected<UpdateOffer, std::string> parse_update_manifest(std::string_view text, std::string_view platform);

// Semantic versions "MAJOR.MINOR.PATCH" with an optional "-pre.release" part and "+build" (ignored).
// Answers <0, 0 or >0; none when either is not such a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// True when the trusted comment's blank-separated fields include "version:<version>" and
// "platform:<platform>" (other fields, e.g. "timestamp:...", are allowed).
bool trusted_comment_names(std::string_view comment, std::string_view version, std::string_view platform);

}  // namespace qf::platform
