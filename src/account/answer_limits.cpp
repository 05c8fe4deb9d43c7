/*
 * Chooses a body limit from the method and path. "/drafts" takes the list size on GET and the
 * one-draft size otherwise. "/drafts/<id>" and its "/source" take the draft size, "/session" takes
 * the session size, and any other path takes the small limit.
 */
#include "account/answer_limits.hpp"

#include "sync/draft_rules.hpp"

namespace qf::account {

std::size_t draft_answer_bytes() noexcept { return sync::sync_size_limit * escaped_unit_bytes + draft_record_bytes; }

std::size_t answer_limit(std::string_view method, std::string_view path) noexcept {
  constexpr std::string_view drafts = "/drafts";
  if (path == drafts) return method == "GET" ? draft_list_bytes : draft_answer_bytes();
  if (!path.starts_with("/drafts/")) return small_answer_bytes;
  // rest is everything after "/drafts/". For "/drafts/abc/session", rest is "abc/session" and what
  // is "/session". A deeper path such as "/session/x" falls through to the small limit.
  const std::string_view rest = path.substr(drafts.size() + 1);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return draft_answer_bytes();  // one draft
  const std::string_view what = rest.substr(slash);
  if (what == "/source") return draft_answer_bytes();
  if (what == "/session") return session_answer_bytes;
  return small_answer_bytes;
}

}  // namespace qf::account
