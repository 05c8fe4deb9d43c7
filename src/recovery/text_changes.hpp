#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Changes to a text as the page counts them: positions in UTF-16 code units, applied to the UTF-8 text
// the native side keeps, so that a copy of a long script needs only what changed since the last one.
namespace qf::recovery {

// The text from..to of the base (UTF-16 units) replaced by `insert` (UTF-8).
struct TextChange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::string insert;
};

// The changes as the page sends them: [[from, to, "insert"], ...], none for any other form.
std::optional<std::vector<TextChange>> changes_of(const nlohmann::json& value);

// `base` with `changes` applied, in one pass over the base. The changes are in the base's positions,
// in order and apart (each starts at or after the end of the one before); none when one is not, runs
// past the end, or falls between the two halves of a character written as a surrogate pair.
std::optional<std::string> apply_changes(std::string_view base, std::span<const TextChange> changes);
// The same as the pieces of the new text in order (slices of `base` and the inserted texts), none made yet.
std::optional<std::vector<std::string_view>> changed_pieces(std::string_view base, std::span<const TextChange> changes);
// The pieces as one text.
std::string joined(std::span<const std::string_view> pieces);

}  // namespace qf::recovery
