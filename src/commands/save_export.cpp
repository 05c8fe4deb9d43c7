/*
 * Writes exported bytes from the page into a file picked through a save dialog. The first overload
 * needs a raw body and takes the kind and name from request headers. The second parses them and
 * offers a dialog filtered to the kind's extension. It then maps the choice to a local path,
 * applies the export extension and refuses any approved script. It asks before replacing a file
 * and writes atomically. A cancelled dialog or a declined replacement answers null, and success
 * answers the file's display name.
 */
#include "commands/export_request.hpp"
#include "commands/file_commands.hpp"
#include "commands/file_helpers.hpp"
#include "files/describe.hpp"
#include "files/write_atomic.hpp"

namespace qf::commands {

CommandResult save_export(const AppHandle& app, const ExportCall& call, recent::FileAccess& access) {
  // A call without a raw body is refused before its headers are read.
  if (!call.raw_body) return std::unexpected(std::string(export_raw_body_message));
  return save_export(app, call.body, header_text(call.headers, "x-export-kind"),
                     header_text(call.headers, "x-export-name"), access);
}

CommandResult save_export(const AppHandle& app, ExportBytes body, const std::optional<std::string>& kind_header,
                          const std::optional<std::string>& name_header, recent::FileAccess& access) {
  auto request = ExportRequest::parse(kind_header, name_header);
  if (!request) return std::unexpected(request.error());
  const ExportKindInfo info = export_kind_info(request->kind);

  platform::SaveDialogRequest dialog;
  dialog.filters = {{std::string(info.filter_name), {std::string(info.extension)}}};
  dialog.suggested_name = plain_file_name(request->name);
  dialog.folder = save_dialog_folder(access);
  const auto location = app.dialogs.save_file(dialog);
  // A cancelled dialog is not an error: the page gets null.
  if (!location) return CommandValue(nullptr);
  auto chosen = local_path(*location);
  if (!chosen) return std::unexpected(chosen.error());

  // The written path can differ from the chosen one once the kind's extension rule is applied, so
  // both paths reach the replace check below.
  const std::filesystem::path final_path = export_path(*chosen, request->kind);
  const std::string name = display_name(final_path);
  // Checked after the dialog and the extension rule: a script reached only through the
  // appended extension is refused too.
  // The same file reached through another spelling (a linked folder, "..") is refused as well:
  // an export must never replace a script.
  if (access.is_approved(final_path) || access.is_approved_file(final_path))
    return std::unexpected("\u201C" + name +
                           "\u201D is one of your scripts. Use Save or Save As to write it, or export under "
                           "another name.");
  if (needs_replace_confirmation(*chosen, final_path) && !confirm_replace(app, final_path))
    return CommandValue(nullptr);

  // ExportBytes is a variant, and each alternative is handed to write_atomic as it is.
  if (auto written = std::visit([&](const auto& bytes) { return files::write_atomic(final_path, bytes); }, body);
      !written)
    return std::unexpected(files::describe(files::FileAction::Export, name, written.error()));
  return CommandValue(name);
}

}  // namespace qf::commands
