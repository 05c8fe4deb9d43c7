/*
 * Reads the page's change lists into TextChange values and applies them to a UTF-8 base by a
 * single forward walk that counts UTF-16 units alongside bytes. changed_pieces yields slices of
 * the base interleaved with inserted texts, and joined and apply_changes build the final string
 * from those pieces.
 */
#include "recovery/text_changes.hpp"

#include <cstring>

namespace qf::recovery {

std::optional<std::vector<TextChange>> changes_of(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<TextChange> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_array() || item.size() != 3 || !item[0].is_number_unsigned() || !item[1].is_number_unsigned() ||
        !item[2].is_string())
      return std::nullopt;
    out.push_back({item[0].get<std::uint64_t>(), item[1].get<std::uint64_t>(), item[2].get<std::string>()});
  }
  return out;
}

std::optional<std::vector<std::string_view>> changed_pieces(std::string_view base,
                                                           std::span<const TextChange> changes) {
  std::vector<std::string_view> out;
  out.reserve(2 * changes.size() + 1);
  std::size_t byte = 0;       // where the walk over the base is, in bytes
  std::uint64_t unit = 0;     // the same place in UTF-16 units
  // Moves the walk to `target` (UTF-16 units); false when the base ends first or `target` splits a pair.
  const auto walk_to = [&](std::uint64_t target) {
    // Eight bytes of ASCII at a time: each is one unit.
    std::uint64_t word = 0;
    // ASCII fast path: a word with no high bit set holds eight one-unit characters, and memcpy
    // avoids an unaligned read.
    while (unit + 8 <= target && byte + 8 <= base.size() &&
           (std::memcpy(&word, base.data() + byte, 8), (word & 0x8080808080808080ull) == 0)) {
      byte += 8;
      unit += 8;
    }
    while (unit < target && byte < base.size()) {
      const auto lead = static_cast<unsigned char>(base[byte]);
      // The lead byte gives the UTF-8 length, and a four-byte character is a surrogate pair of two
      // units; for example "é" is two bytes but one unit.
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      byte += length;
      unit += length == 4 ? 2 : 1;
    }
    // A target inside a pair leaves unit one past target, so the walk fails; byte past the end
    // rejects a truncated last character.
    return unit == target && byte <= base.size();
  };
  std::uint64_t last_end = 0;
  for (const auto& change : changes) {
    // Changes may not overlap or go backward, because the walk over the base only moves forward.
    if (change.from < last_end || change.to < change.from) return std::nullopt;
    const std::size_t kept_from = byte;
    if (!walk_to(change.from)) return std::nullopt;
    // The untouched slice before this change; the span from..to is then skipped and replaced by
    // the insert.
    out.push_back(base.substr(kept_from, byte - kept_from));
    if (!walk_to(change.to)) return std::nullopt;
    out.push_back(change.insert);
    last_end = change.to;
  }
  out.push_back(base.substr(byte));
  return out;
}

std::string joined(std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (const auto piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const auto piece : pieces) out.append(piece);
  return out;
}

std::optional<std::string> apply_changes(std::string_view base, std::span<const TextChange> changes) {
  auto pieces = changed_pieces(base, changes);
  if (!pieces) return std::nullopt;
  return joined(*pieces);
}

}  // namespace qf::recovery
