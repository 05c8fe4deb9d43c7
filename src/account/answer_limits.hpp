#pragma once
#include <cstddef>
#include <string_view>

// The longest answer body the program reads from each route of the web service. Each limit follows
// from the largest answer the route may legally carry, with room to spare; a longer body is not read
// on (the transfer ends there) and the answer counts as one this version cannot read. Without them a
// broken or hostile service could fill memory, and then the page, with one answer.
namespace qf::account {

// The most a JSON text may spend on one UTF-16 unit of a string: "\uXXXX" (a service may escape every
// character that is not ASCII, as some JSON writers do by default).
inline constexpr std::size_t escaped_unit_bytes = 6;

// Everything in a draft record but its text (id, title, logline, status, times), generously.
inline constexpr std::size_t draft_record_bytes = 64 * 1024;

// One draft with its text: the text is at most the sync size limit in UTF-16 units, all escaped. The
// conflict answer of a push carries one draft too.
std::size_t draft_answer_bytes() noexcept;

// The drafts list carries summaries without texts. A writer keeps tens or hundreds of drafts; the list
// is read whole up to this many, at the size of a summary with a long title and logline.
inline constexpr std::size_t listed_drafts = 10'000;
inline constexpr std::size_t listed_draft_bytes = 1024;
inline constexpr std::size_t draft_list_bytes = listed_drafts * listed_draft_bytes;

// An editing session's state: a lock and the other computers on the draft, each a few short texts.
inline constexpr std::size_t session_answer_bytes = 256 * 1024;

// Link codes, the linked key with its user, key confirmation, revocation, and any error body: a few
// short members.
inline constexpr std::size_t small_answer_bytes = 64 * 1024;

// The limit of the answer to `method` on `path` (the path under the API root, as sent).
std::size_t answer_limit(std::string_view method, std::string_view path) noexcept;

}  // namespace qf::account
