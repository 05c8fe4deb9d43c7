/*
 * Interprets what the page sends with an export. parse maps the kind text to an ExportKind and
 * percent-decodes the suggested name. header_text fetches header values, accepting only visible
 * ASCII or tabs. plain_file_name reduces a name to one safe file-name part, and export_path adds
 * the kind's extension to the path the user chose.
 */
#include "commands/export_request.hpp"

#include "commands/file_helpers.hpp"
#include "text/ascii.hpp"
#include "text/percent.hpp"
#include "text/utf8.hpp"

namespace qf::commands {

using text::equal_ignoring_ascii_case;

ExportKindInfo export_kind_info(ExportKind kind) noexcept {
  switch (kind) {
    case ExportKind::Pdf: return {"pdf", "PDF", "pdf"};
    case ExportKind::Fountain: return {"fountain", "Fountain screenplay", "fountain"};
    case ExportKind::Fdx: return {"fdx", "Final Draft screenplay", "fdx"};
  }
  // Reached only for a value outside the three enumerators, which is answered as PDF.
  return {"pdf", "PDF", "pdf"};
}

std::expected<ExportRequest, std::string> ExportRequest::parse(const std::optional<std::string>& kind,
                                                               const std::optional<std::string>& name) {
  ExportRequest request;
  // A missing header compares unequal to every string, so it fails the same way as an unknown
  // kind; the match is exact and case-sensitive.
  if (kind == "pdf") {
    request.kind = ExportKind::Pdf;
  } else if (kind == "fountain") {
    request.kind = ExportKind::Fountain;
  } else if (kind == "fdx") {
    request.kind = ExportKind::Fdx;
  } else {
    return std::unexpected(std::string(export_kind_message));
  }
  // Without a name header, name stays empty.
  if (name) request.name = percent_decode(*name);
  return request;
}

std::optional<std::string> header_text(const std::vector<std::pair<std::string, std::string>>& headers,
                                       std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (!equal_ignoring_ascii_case(key, name)) continue;
    for (const char c : value) {
      const auto b = static_cast<unsigned char>(c);
      // One bad byte makes the header count as missing; only the first header with a matching name
      // is looked at.
      if (!(b == '\t' || (b >= 32 && b <= 126))) return std::nullopt;
    }
    return value;
  }
  return std::nullopt;
}

std::string percent_decode(std::string_view value) { return text::lossy_utf8(text::percent_decode(value)); }

std::string plain_file_name(std::string_view name) {
  // Only the whole name is tested here, so "..." or "a.." pass through unchanged.
  if (name == "." || name == "..") return {};
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b == '/' || b < 0x20 || b == 0x7F) {
      out += '_';
    } else if (b == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      out += '_';  // C1 control character U+0080..U+009F
      ++i;
    } else if (const std::size_t length = text::utf8_sequence_length(name.substr(i));
               length > 1 && text::is_bidi_control(text::decode_sequence(name.substr(i, length)))) {
      i += length - 1;  // dropped: it would show the name reordered ("\u202Efdp.exe" as "exe.pdf")
    } else {
      out += name[i];
    }
  }
  return out;
}

std::filesystem::path export_path(const std::filesystem::path& chosen, ExportKind kind) {
  const std::string_view extension = export_kind_info(kind).extension;
  if (const auto current = extension_of(chosen); current && equal_ignoring_ascii_case(*current, extension))
    return chosen;
  // The extension is appended to the native string, so "draft.txt" exported as PDF becomes
  // "draft.txt.pdf", while "Script.PDF" is kept as it is.
  return std::filesystem::path(chosen.native() + "." + std::string(extension));
}

}  // namespace qf::commands
