#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What the sync commands check before anything is sent: the form of a draft id, the size of a script,
// and the title the web service is given.
namespace qf::sync {

// The most a script may hold to sync, in UTF-16 code units (the length the page gives the text).
inline constexpr std::size_t sync_size_limit = 900'000;

// A draft id in canonical UUID form: 36 bytes, "-" at 8, 13, 18 and 23, hexadecimal digits elsewhere.
// Only such an id is ever put into a request path.
bool well_formed_id(std::string_view id) noexcept;

// True when the text is at most the sync size limit.
bool within_sync_limit(std::string_view text) noexcept;

// Trimmed, cut to at most 200 UTF-16 units (never inside a character), trimmed again; "Untitled" when
// nothing is left.
std::string title_for_server(std::string_view title);

}  // namespace qf::sync
