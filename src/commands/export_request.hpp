#pragma once
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The export request the page sends with its raw body: what kind of file, under which name.
namespace qf::commands {

enum class ExportKind { Pdf, Fountain, Fdx };

struct ExportKindInfo {
  std::string_view header;       // "pdf"
  std::string_view filter_name;  // "PDF"
  std::string_view extension;    // "pdf"
};
ExportKindInfo export_kind_info(ExportKind kind) noexcept;

struct ExportRequest {
  std::string name;  // decoded suggested name, possibly empty
  ExportKind kind = ExportKind::Pdf;

  // (the "x-export-kind" text or none, the "x-export-name" text or none)
  static std::expected<ExportRequest, std::string> parse(const std::optional<std::string>& kind,
                                                         const std::optional<std::string>& name);
};

inline constexpr std::string_view export_kind_message = "Export request did not say what kind of file to write.";
inline constexpr std::string_view export_raw_body_message = "Export bytes must be sent as a raw body.";

// A header's value, looked up by name without regard to case; it counts only when every byte is
// visible ASCII (32 to 126) or a tab, and is none otherwise, as a missing header is.
std::optional<std::string> header_text(const std::vector<std::pair<std::string, std::string>>& headers,
                                       std::string_view name);

// "%" and two hexadecimal digits become that byte; any other "%" stays; the bytes are then read
// as UTF-8 with invalid sequences replaced.
std::string percent_decode(std::string_view value);

// The proposed name as one plain file-name part: "/", NUL and control characters become "_", the
// bidirectional controls are dropped, and "." or ".." become empty.
std::string plain_file_name(std::string_view name);

// The chosen path with the kind's extension appended unless its file name already ends with it
// (ASCII case-insensitive); another extension is never replaced.
std::filesystem::path export_path(const std::filesystem::path& chosen, ExportKind kind);

}  // namespace qf::commands
