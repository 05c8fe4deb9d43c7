/*
 * Turns a failed open, save or export into one sentence for the writer, after logging a single
 * warning line with the technical details. classify sorts the IoError into a few classes by
 * checking its kind, then its not-a-script reason, then its errno. describe then picks the wording
 * by class and by action. quote_for_log escapes the display name for the log line, walking it one
 * UTF-8 character at a time with next_char so that multi-byte characters are copied whole.
 */
#include "files/describe.hpp"

#include <cerrno>
#include <cstdio>

#include "log/log.hpp"

namespace qf::files {
namespace {

enum class ErrorClass { Missing, Denied, TooLarge, NotText, Locked, Full, ReadOnly, Other };

// The order matters: a program error with kind NotFound or PermissionDenied is classed by its kind
// even though it carries no errno.
ErrorClass classify(const IoError& error) {
  if (error.kind() == ErrorKind::NotFound) return ErrorClass::Missing;
  if (error.kind() == ErrorKind::PermissionDenied) return ErrorClass::Denied;
  // A not-a-script error has no errno, so it must be caught before the errno switch or it would
  // end as Other.
  if (auto why = error.not_a_script_reason())
    return *why == NotAScript::TooLarge ? ErrorClass::TooLarge : ErrorClass::NotText;
  // Only system errors carry an errno; a program error of any other kind falls through to Other.
  if (auto os = error.os_error()) {
    switch (*os) {
      case EBUSY:
      case ETXTBSY: return ErrorClass::Locked;
      case ENOSPC:
      case EDQUOT: return ErrorClass::Full;
      case EROFS: return ErrorClass::ReadOnly;
      default: break;
    }
  }
  return ErrorClass::Other;
}

// Decodes one UTF-8 character at i (the display name is valid UTF-8); answers its code point
// and advances i. An unexpected byte is taken as itself.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The length comes from the lead byte, e.g. 0xE2 gives 3.
  std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // A continuation byte where a character should start is taken alone, as one byte.
  if (b >= 0x80 && b < 0xC0) len = 1;
  // A sequence cut short by the end of the string is also taken as a single byte.
  if (i + len > s.size()) len = 1;
  // Example: E2 80 9C starts with 0x2, then (0x2<<6)|0x00 = 0x80, then (0x80<<6)|0x1C = 0x201C.
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return c;
}

}  // namespace

std::string_view action_name(FileAction action) noexcept {
  switch (action) {
    case FileAction::Open: return "Open";
    case FileAction::Save: return "Save";
    case FileAction::Export: return "Export";
  }
  // Reached only for a value outside the enum.
  return "Open";
}

std::string quote_for_log(std::string_view name) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < name.size()) {
    const std::size_t start = i;
    const char32_t c = next_char(name, i);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          // Copies the character's own bytes from start to i, so a byte taken as itself goes out
          // unchanged.
          out.append(name.substr(start, i - start));
        }
    }
  }
  out += '"';
  return out;
}

std::string describe(FileAction action, std::string_view name, const IoError& error) {
  // Computed once: it serves both the log line and the fallback sentence.
  const std::string text = error.text();
  // The line is built only when warnings are enabled; "os" shows Some(N) for a system error and
  // None for a program error.
  if (log::enabled(log::Level::Warn)) {
    const auto os = error.os_error();
    log::warn(log::files_target, std::string(action_name(action)) + " failed for " + quote_for_log(name) + ": " +
                                     text + " (kind " + std::string(kind_name(error.kind())) + ", os " +
                                     (os ? "Some(" + std::to_string(*os) + ")" : std::string("None")) + ")");
  }

  // The writer sees the name between curly quotes, unescaped; only the log gets the escaped form.
  const std::string qname = "\u201C" + std::string(name) + "\u201D";
  const bool open = action == FileAction::Open;
  const bool exporting = action == FileAction::Export;
  // Export has no Save As, so its hints leave that out.
  const std::string hint = exporting ? "Choose another folder" : "Choose another folder with Save As";
  const std::string hint2 = exporting ? "choose another drive" : "save to another drive with Save As";

  switch (classify(error)) {
    // When saving, a missing path means its folder is gone.
    case ErrorClass::Missing:
      return open ? qname + " isn't there any more. It may have been moved, renamed or deleted."
                  : "The folder for " + qname + " isn't there any more. " + hint + ".";
    case ErrorClass::Denied:
      return open ? "QuillFrame Writer isn't allowed to open " + qname +
                        ". Check the file's permissions, or copy it to a folder you own."
                  : "QuillFrame Writer can't save here. " + hint + ".";
    case ErrorClass::Full:
      // The same sentence for every action, open included.
      return "The disk is full, so " + qname + " wasn't saved. Free up some space, or " + hint2 + ".";
    case ErrorClass::ReadOnly:
      return open ? qname + " is on a read-only drive." : "This drive is read-only, so " + qname + " wasn't saved. " + hint + ".";
    case ErrorClass::Locked:
      return open ? "Another program has " + qname + " locked. Close it there, then try again."
                  : "Another program has " + qname + " locked. Close it there, then save again.";
    case ErrorClass::TooLarge:
      // A save that would pass the limit is refused, so that every file saved opens again.
      return open ? qname + " is too large to be a script (over 16 MB), so QuillFrame Writer won't open it."
                  : qname + " would be too large to be a script (over 16 MB), so it wasn't saved. Cut some text, "
                            "then save again.";
    case ErrorClass::NotText:
      // The same sentence whichever action failed.
      return qname +
             " isn't plain text, so QuillFrame Writer can't open it without risking the words in it. Scripts from "
             "Final Draft or Word come in through Import.";
    case ErrorClass::Other:
      break;
  }
  // Other ends the switch: the sentence falls back to the raw error text.
  if (open) return "Could not open " + qname + ": " + text;
  if (exporting) return "Could not export " + qname + ": " + text;
  return "Could not save " + qname + ": " + text;
}

}  // namespace qf::files
