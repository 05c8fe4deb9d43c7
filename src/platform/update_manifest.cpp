/*
 * Reads the update manifest's JSON into an UpdateOffer, checks its version string against the
 * whole semantic-version grammar, and orders two such versions. parse_update_manifest refuses any
 * manifest whose version fails parse_version, so compare_versions on an accepted offer can fail
 * only because of the other side. trusted_comment_names checks a signature's blank-separated
 * comment fields against an expected version and platform. The helpers are shared: split serves
 * both version parsing and the comment check, and number decides both what counts as numeric and
 * which numbers are well formed.
 */
#include "platform/update_manifest.hpp"

#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/json_answer.hpp"

namespace qf::platform {
namespace {

using json = nlohmann::json;

// A member that is absent and a member that is not a string both give none, so a number or null
// where text is expected reads as missing.
std::optional<std::string> text_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

struct Version {
  std::vector<unsigned long long> core;
  std::vector<std::string_view> pre;
};

// Empty pieces are kept: "1..2" gives "1", "", "2", and "" gives one empty piece. The later checks
// then refuse these pieces.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = text.find(by);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::optional<unsigned long long> number(std::string_view text) {
  // Refuses empty text and leading zeros such as "01", as the grammar requires, while "0" alone
  // passes. from_chars refuses a sign, and a value beyond unsigned long long fails with an error
  // code.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must reach the end of the text, so "12a" is refused rather than read as 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A pre-release or build identifier: letters, digits and "-" only, never empty.
bool identifier(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  return true;
}

// Returns true for empty text; its one caller passes only identifiers already checked as
// non-empty.
bool all_digits(std::string_view id) {
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

// The semantic-version grammar, whole: nothing but its own characters ever reaches a banner.
std::optional<Version> parse_version(std::string_view text) {
  // Build metadata after the first "+" is checked only for its characters and then dropped, so it
  // takes no part in ordering.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto id : split(text.substr(plus + 1), '.'))
      if (!identifier(id)) return std::nullopt;
    text = text.substr(0, plus);
  }
  Version v;
  // Only the first "-" separates the core from the pre-release part, so later dashes belong to
  // identifiers: "1.0.0-rc-1" has the single identifier "rc-1".
  auto dash = text.find('-');
  for (auto part : split(text.substr(0, dash), '.')) {
    auto n = number(part);
    if (!n) return std::nullopt;
    v.core.push_back(*n);
  }
  if (v.core.size() != 3) return std::nullopt;
  if (dash != std::string_view::npos) {
    v.pre = split(text.substr(dash + 1), '.');
    for (auto id : v.pre) {
      if (!identifier(id)) return std::nullopt;
      // number() also refuses a digits-only identifier that is too large for unsigned long long,
      // so such an identifier fails here as well.
      if (all_digits(id) && !number(id)) return std::nullopt;  // a numeric identifier has no leading zero
    }
  }
  return v;
}

int compare_identifiers(std::string_view a, std::string_view b) {
  auto na = number(a), nb = number(b);
  if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
  if (na) return -1;  // numeric identifiers sort before alphanumeric ones
  if (nb) return 1;
  // Two alphanumeric identifiers compare byte by byte, so "Beta" sorts before "alpha" because
  // upper-case letters have lower codes.
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// Both versions must parse. The core numbers then compare as numbers, not text, so 1.10.0 is
// greater than 1.9.0.
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_version(a), vb = parse_version(b);
  if (!va || !vb) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i)
    if (va->core[i] != vb->core[i]) return va->core[i] < vb->core[i] ? -1 : 1;
  // A pre-release sorts before its release.
  if (va->pre.empty() || vb->pre.empty()) return va->pre.empty() == vb->pre.empty() ? 0 : va->pre.empty() ? 1 : -1;
  // Identifiers compare pair by pair, and when one list is a prefix of the other, the longer list
  // wins. So 1.0.0-alpha < 1.0.0-alpha.1, and 1.0.0-alpha.1 < 1.0.0-alpha.beta because a numeric
  // identifier sorts first.
  for (std::size_t i = 0; i < va->pre.size() && i < vb->pre.size(); ++i)
    if (int c = compare_identifiers(va->pre[i], vb->pre[i]); c != 0) return c;
  return va->pre.size() == vb->pre.size() ? 0 : va->pre.size() < vb->pre.size() ? -1 : 1;
}

std::expected<UpdateOffer, std::string> parse_update_manifest(std::string_view text, std::string_view platform) {
  // One message covers every problem of shape; only a missing platform entry gets its own wording,
  // which names the platform.
  const std::string not_ours = "The update manifest is not in the expected form.";
  std::string copy(text);
  auto parsed = text::parse_answer(copy);
  if (!parsed || !parsed->is_object()) return std::unexpected(not_ours);
  const json& manifest = *parsed;
  UpdateOffer offer;
  auto version = text_member(manifest, "version");
  // A version outside the grammar refuses the whole manifest, so no unchecked version text leaves
  // this function.
  if (!version || !parse_version(*version)) return std::unexpected(not_ours);
  offer.version = *version;
  // notes and pub_date stay none when they are missing or are not text; neither case refuses the
  // manifest.
  offer.notes = text_member(manifest, "notes");
  offer.date = text_member(manifest, "pub_date");
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return std::unexpected(not_ours);
  // Only the entry named by platform is read; the entries of other platforms may have any shape.
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object())
    return std::unexpected("The update manifest offers no package for " + std::string(platform) + ".");
  auto url = text_member(*entry, "url");
  auto signature = text_member(*entry, "signature");
  if (!url || !signature) return std::unexpected(not_ours);
  offer.url = *url;
  offer.signature = *signature;
  return offer;
}

// Fields are split on single spaces, and fields with other prefixes are ignored. A version or
// platform field with any other value refuses at once, and both must appear: "timestamp:1
// version:0.2.7 platform:linux-x86_64" passes for those two values, and a repeated "version:"
// field must match each time.
bool trusted_comment_names(std::string_view comment, std::string_view version, std::string_view platform) {
  bool has_version = false, has_platform = false;
  for (auto field : split(comment, ' ')) {
    if (field.starts_with("version:")) {
      if (field.substr(8) != version) return false;
      has_version = true;
    } else if (field.starts_with("platform:")) {
      if (field.substr(9) != platform) return false;
      has_platform = true;
    }
  }
  return has_version && has_platform;
}

}  // namespace qf::platform
