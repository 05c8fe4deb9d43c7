#include "lib/run.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "commands/app_handle.hpp"
#include "commands/state.hpp"
#include "config/app_context.hpp"
#include "config/app_identity.hpp"
#include "config/updater_policy.hpp"
#include "lib/exit.hpp"
#include "lib/fallback_font_files.hpp"
#include "lib/page_host.hpp"
#include "lib/paths.hpp"
#include "lib/setup.hpp"
#include "lib/start_failure_text.hpp"
#include "log/log_sink.hpp"
#include "platform/application.hpp"
#include "platform/gio_opener.hpp"
#include "platform/gtk_dialogs.hpp"
#include "platform/page_timing_script.hpp"

namespace qf::lib {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// A start that cannot go on: the technical line on standard error and, when there is a display, the
// writer's words in a dialog, since a program started from the desktop has no terminal to show it.
[[noreturn]] void fail(const std::string& technical, const std::string& for_writer) {
  const std::string line = technical + "\n";
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
  platform::show_start_failure(std::string(config::product_name) + " could not start", for_writer);
  std::_Exit(101);
}

// A failure the writer can do nothing particular about: the dialog gives the reason beside a plain sentence.
[[noreturn]] void fail(const std::string& technical) {
  fail(technical, other_start_failure_text(config::product_name, technical));
}

// The program's folders are found from the home folder; the only way to miss them is to have none.
[[noreturn]] void fail_without_home(const std::string& technical) {
  fail(technical, no_home_folder_text(config::product_name));
}

[[noreturn]] void fail_without_log(const std::string& building, const log::sink::InstallError& error) {
  fail(building + error.message,
       error.code != 0 ? folder_not_made_text(config::product_name, "its log folder", error.folder, error.code)
                       : log_file_not_opened_text(config::product_name, error.folder));
}

struct ContextJob {
  config::EmbeddedAssetSet page;
  std::optional<std::expected<config::AppContext, std::string>> result;
};

// Assembles the application context on a thread of its own with an 8 MiB stack.
std::expected<config::AppContext, std::string> build_context(config::EmbeddedAssetSet page) {
  ContextJob job{page, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, context_stack_size);
  pthread_t thread{};
  if (status == 0) {
    status = pthread_create(
        &thread, &attributes,
        +[](void* data) -> void* {
          auto* job = static_cast<ContextJob*>(data);
          try {
            job->result = config::inner(job->page);
          } catch (const std::exception& error) {
            job->result = std::unexpected(std::string(error.what()));
          } catch (...) {
            job->result = std::unexpected(std::string("unknown failure"));
          }
          return nullptr;
        },
        &job);
  }
  pthread_attr_destroy(&attributes);
  if (status != 0) fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(status));
  pthread_setname_np(thread, "qf-context");
  pthread_join(thread, nullptr);
  if (!job.result) return std::unexpected(std::string("no result"));
  return std::move(*job.result);
}

void print_start_up(platform::Application& app, const std::string& first_script_at,
                    const std::shared_ptr<platform::StartupMarks>& marks) {
  if (!marks) {
    std::printf("first-script-at %s\n", first_script_at.c_str());
    std::fflush(stdout);
    return;
  }
  platform::Window* window = app.find_window("main");
  auto print = [first_script_at, marks](std::expected<std::string, std::string> timing) {
    std::printf("%s", marks->report().c_str());
    // The result is a JSON string holding the JSON text; printed as it comes, one line.
    if (timing) std::printf("startup-page %s\n", timing->c_str());
    std::printf("first-script-at %s\n", first_script_at.c_str());
    std::fflush(stdout);
  };
  if (!window) return print(std::unexpected("the window is closed"));
  window->evaluate_javascript(platform::page_timing_script, std::move(print));
}

// Test builds: polls the page until its first script has run and prints the moment (ms since
// the epoch) on standard output, for the start-up benchmark, after the start-up's moments when kept.
void report_first_script(platform::Application& app, std::shared_ptr<platform::StartupMarks> marks) {
  platform::Window* window = app.find_window("main");
  if (!window) {
    app.post_delayed(std::chrono::milliseconds(20), [&app, marks] { report_first_script(app, marks); });
    return;
  }
  window->evaluate_javascript("window.__qfFirstScriptAt ?? null",
                              [&app, marks](std::expected<std::string, std::string> at) {
                                if (at && *at != "null") return print_start_up(app, *at, marks);
                                app.post_delayed(std::chrono::milliseconds(20),
                                                 [&app, marks] { report_first_script(app, marks); });
                              });
}

}  // namespace

void run(config::EmbeddedAssetSet page, const StartOptions& options) {
  auto context = build_context(page);
  if (options.marks) options.marks->mark("context built");
  if (!context) fail("the application context failed while it was being built: " + context.error());

  const std::string building = "error while building " + context->config.product_name + ": ";
  auto log_dir = paths::log_dir();
  if (!log_dir) fail_without_home(building + log_dir.error());
  auto website_data = paths::website_data_dir();
  if (!website_data) fail_without_home(building + website_data.error());

  platform::ApplicationOptions app_options{
      .website_data_dir = *website_data,
      .automation = options.automation,
      .automation_name = std::string(config::package_name),
      .version_major = static_cast<int>(context->package.version.major),
      .version_minor = static_cast<int>(context->package.version.minor),
      .version_micro = static_cast<int>(context->package.version.patch),
      .marks = options.marks,
  };
  auto app = platform::Application::create(app_options);
  if (!app) fail(building + app.error());
  if (auto installed = log::sink::install(*log_dir, paths::log_file_name); !installed) {
    fail_without_log(building, installed.error());
  }
  (*app)->set_default_icon({context->default_icon_size, context->default_icon_size, context->default_icon_rgba});
  (*app)->set_asset_provider(context->assets);

  platform::Application& application = **app;
  if (options.report_first_script) {
    application.post([&application, marks = options.marks] { report_first_script(application, marks); });
  }
  // The page's commands: dialogs and opener for the commands, the command host behind "/__ipc/".
  auto dialogs = platform::make_dialogs([&application] { return application.find_window("main"); });
  auto opener = platform::make_opener();
  AppHandle handle{*dialogs, *opener, paths::data_dir().value_or(std::filesystem::path()), *log_dir,
                   [&application](int exit_status) { application.request_exit(exit_status); }};
  // The state objects the set-up hook registers and the commands receive, and the threads the commands
  // run on (never destroyed: workers may still wait on a dialog when the process ends).
  StateRegistry states;
  auto& runtime = *new platform::WorkerRuntime();
  PageHost host(handle, states, runtime, config::updater_settings(context->config));
  application.set_request_hook(std::string(platform::channel_path),
                               [&host](platform::SchemeRequest request, platform::Responder responder) {
                                 host.handle_command(std::move(request), std::move(responder));
                               });
  application.set_request_hook(std::string(fallback_font_path),
                               [&states](platform::SchemeRequest request, platform::Responder responder) {
                                 serve_fallback_font(states, std::move(request), std::move(responder));
                               });
  application.set_exit_handler([&states, &host] {
    on_run_exit(states);
    host.on_exit();
    host.restart_if_requested();
  });
  application.set_window_created_handler([&host](platform::Window& window) {
    if (window.label() == platform::main_window_label) host.attach_main_window(window);
  });
  auto status = application.run([&] {
    if (options.marks) options.marks->mark("setup started");
    return setup(application, *context, states, handle.data_dir, host);
  });
  if (!status) fail("Failed to setup app: error encountered during setup hook: " + status.error());
  const int exit_status = *status;
  app->reset();
  std::exit(exit_status);
}

}  // namespace qf::lib
