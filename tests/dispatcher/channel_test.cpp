/*
 * Tests the pieces around the page-to-native command channel. These cover who may send a call, how
 * command names and body types are read, the JSON shape of replies and events, and page log
 * records. They also cover the menu and its shortcuts, the set-up hook that registers shared
 * state, leaving sync sessions on exit, the device name, and the ArrivalOrder queue that hands
 * calls on in request order. Most tests feed fixed inputs to free functions and compare the
 * results; the set-up hook tests work in a temporary folder that is removed afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "account/account.hpp"
#include "lib/menu.hpp"
#include "files/path_probe.hpp"
#include "lib/setup_hook.hpp"
#include "platform/arrival_order.hpp"
#include "platform/command_channel.hpp"
#include "text/percent.hpp"
#include "platform/events.hpp"
#include "platform/plugin_commands.hpp"
#include "sync/copy_fallback.hpp"
#include "sync/account_link.hpp"
#include "sync/leave_all.hpp"
#include "sync/link_store.hpp"

namespace {

namespace fs = std::filesystem;
using qf::platform::refuse_sender;

TEST(Sender, OnlyTheMainViewOnOurOrigin) {
  struct Case {
    const char* request_uri;
    bool main_window;
    const char* page;
    const char* origin;  // nullptr: no Origin header
    bool allowed;
  };
  // A call is allowed only when all of these hold: the request goes to localhost on the app
  // scheme, it comes from the main window, that window's page is on the same origin, and any
  // Origin header equals that origin exactly. A "null" Origin from a sandboxed frame is refused.
  const Case cases[] = {
      {"quillframe://localhost/__ipc/quit", true, "quillframe://localhost/index.html", nullptr, true},
      {"quillframe://localhost/__ipc/quit", true, "quillframe://localhost/index.html", "quillframe://localhost", true},
      {"quillframe://localhost/__ipc/quit", false, "quillframe://localhost/index.html", nullptr, false},  // another view
      {"quillframe://localhost/__ipc/quit", false, "quillframe://localhost/index.html", nullptr, false},
      {"quillframe://localhost/__ipc/quit", true, "https://evil.test/", nullptr, false},
      {"quillframe://localhost/__ipc/quit", true, "quillframe://localhost.evil/x", nullptr, false},
      {"quillframe://localhost/__ipc/quit", true, "about:blank", nullptr, false},
      {"quillframe://localhost/__ipc/quit", true, "quillframe://localhost/index.html", "null", false},  // sandboxed frame
      {"quillframe://localhost/__ipc/quit", true, "quillframe://localhost/index.html", "https://evil.test", false},
      {"quillframe://other/__ipc/quit", true, "quillframe://localhost/index.html", nullptr, false},
  };
  for (const auto& c : cases) {
    // A null pointer in the table means no Origin header, passed as nullopt rather than as an
    // empty view.
    auto origin = c.origin ? std::optional<std::string_view>(c.origin) : std::nullopt;
    // refuse_sender returns a value only when it refuses, so allowed means no value was returned.
    EXPECT_EQ(!refuse_sender(c.request_uri, c.main_window, c.page, origin).has_value(), c.allowed)
        << c.request_uri << " " << c.main_window << " " << c.page << " " << (c.origin ? c.origin : "-");
  }
}

TEST(Channel, CommandNamesArePercentDecoded) {
  // Strict decoding: a truncated or non-hex escape yields no value rather than the raw text, and
  // %00 decodes to one zero byte.
  EXPECT_EQ(qf::text::percent_decode_strict("plugin%3Awindow%7Cset_title"), "plugin:window|set_title");
  EXPECT_EQ(qf::text::percent_decode_strict("save_file"), "save_file");
  EXPECT_EQ(qf::text::percent_decode_strict("a%2"), std::nullopt);
  EXPECT_EQ(qf::text::percent_decode_strict("a%zz"), std::nullopt);
  EXPECT_EQ(qf::text::percent_decode_strict("%00"), std::string(1, '\0'));
}

TEST(Channel, TheRawBodyIsNamedByItsWholeMediaTypeInAnyCase) {
  using qf::platform::is_raw_content_type;
  // The media type is compared case-insensitively after trimming whitespace, and parameters after
  // ';' are ignored. A longer type that only shares the prefix is not raw.
  for (const char* raw : {"application/octet-stream", "APPLICATION/Octet-Stream", " application/octet-stream ",
                          "application/octet-stream; charset=binary", "application/octet-stream;x=y"})
    EXPECT_TRUE(is_raw_content_type(raw)) << raw;
  for (const char* json : {"application/octet-streamX", "application/octet-stream2; x", "application/octet",
                           "xapplication/octet-stream", "application/json", "text/plain;charset=UTF-8", ""})
    EXPECT_FALSE(is_raw_content_type(json)) << json;
}

TEST(Channel, AnswersHaveOneShape) {
  using qf::platform::Reply;
  // Every reply is status 200 JSON; success and failure differ only in the "ok" or "err" key.
  auto body = [](const Reply& r) {
    auto response = qf::platform::reply_response(r);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, "application/json");
    return nlohmann::json::parse(std::string(response.body.begin(), response.body.end()));
  };
  EXPECT_EQ(body(Reply::value_of(nullptr)), nlohmann::json::parse(R"({"ok":null})"));
  EXPECT_EQ(body(Reply::value_of("x")), nlohmann::json::parse(R"({"ok":"x"})"));
  EXPECT_EQ(body(Reply::error_of("bad")), nlohmann::json::parse(R"({"err":"bad"})"));
  EXPECT_EQ(body(Reply::error_of({{"kind", "offline"}, {"message", "m"}})),
            nlohmann::json::parse(R"({"err":{"kind":"offline","message":"m"}})"));
  // text that is not UTF-8 is replaced, never a failed answer
  EXPECT_EQ(body(Reply::value_of(std::string("a\xff"))), nlohmann::json::parse("{\"ok\":\"a\xef\xbf\xbd\"}"));
}

TEST(Events, DataTravelsAsJsonNeverAsScript) {
  std::string script = qf::platform::event_script("quit-requested\"); alert(1); (\"", {{"t", "</script>\u2028"}});
  // the quote inside the name stays escaped inside one JSON string argument
  EXPECT_NE(script.find(R"((r("quit-requested\"); alert(1); (\"",{"t":"</script>\u2028"})"), std::string::npos) << script;
  EXPECT_NE(script.find("\\u2028"), std::string::npos);
  // The script calls the page's handler only if it is a function and returns whether it did; a
  // null payload is written as null.
  EXPECT_EQ(qf::platform::event_script("quit-requested", nullptr),
            "(function(r){return typeof r==='function'?(r(\"quit-requested\",null),true):false})"
            "(window.__quillframeEvent)");
}

TEST(PageLog, LevelsTargetsAndSize) {
  using qf::platform::page_log_record;
  // Page levels 4 and 5 map to log levels 2 and 1. The target gains "::" and the location when one
  // is given.
  auto warn = page_log_record({{"level", 4}, {"message", "m"}});
  ASSERT_TRUE(warn);
  EXPECT_EQ(warn->level, 2);  // Warn
  EXPECT_EQ(warn->target, "webview");
  auto error = page_log_record({{"level", 5}, {"message", "m"}, {"location", "App.tsx:10"}});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->level, 1);  // Error
  EXPECT_EQ(error->target, "webview::App.tsx:10");
  // The range is checked before the level is narrowed: 4294967301 is not 5.
  for (auto level : {nlohmann::json(9), nlohmann::json(0), nlohmann::json(-1), nlohmann::json(4294967301u),
                     nlohmann::json::parse("4294967301"), nlohmann::json::parse("-4294967291"), nlohmann::json(2.0)})
    EXPECT_FALSE(page_log_record({{"level", level}, {"message", "m"}})) << level;
  // A record without a message, or with its level given as a string, is rejected.
  EXPECT_FALSE(page_log_record({{"level", 4}}));
  EXPECT_FALSE(page_log_record({{"level", "4"}, {"message", "m"}}));
  // A 1 MiB message is shortened rather than rejected; the check allows up to 16 bytes beyond
  // max_log_message.
  auto huge = page_log_record({{"level", 4}, {"message", std::string(1 << 20, 'x')}});
  ASSERT_TRUE(huge);
  EXPECT_LE(huge->message.size(), qf::platform::max_log_message + 16);
}

TEST(Menu, FileEditWindowHelpAndOnlyQuitHasAnAccelerator) {
  auto menu = qf::menu::build();
  // There are exactly four submenus in this order, and the Quit item is the second entry under
  // File.
  ASSERT_EQ(menu.submenus.size(), 4u);
  EXPECT_EQ(menu.submenus[0].text, "File");
  EXPECT_EQ(menu.submenus[1].text, "Edit");
  EXPECT_EQ(menu.submenus[2].text, "Window");
  EXPECT_EQ(menu.submenus[3].text, "Help");
  using R = qf::platform::MenuRole;
  std::vector<R> edit;
  int accelerators = 0, close_windows = 0;
  for (const auto& sub : menu.submenus)
    for (const auto& item : sub.items) {
      accelerators += item.accelerator.has_value();
      close_windows += item.role == R::close_window;
      if (sub.text == "Edit") edit.push_back(item.role);
    }
  EXPECT_EQ(edit, (std::vector<R>{R::undo, R::redo, R::separator, R::cut, R::copy, R::paste, R::select_all}));
  EXPECT_EQ(accelerators, 1);
  // Two items carry the close_window role, and Quit's accelerator is the only explicit one across
  // all menus.
  EXPECT_EQ(close_windows, 2);
  const auto& quit = menu.submenus[0].items[1];
  EXPECT_EQ(quit.id, "quillframe-quit");
  EXPECT_EQ(quit.text, "Quit");
  EXPECT_EQ(quit.accelerator, "CmdOrCtrl+Q");
  EXPECT_EQ(menu.about.name, "QuillFrame Writer");
  EXPECT_EQ(menu.about.version, "0.2.6");
  EXPECT_TRUE(menu.about.authors.empty());
  EXPECT_FALSE(menu.about.legal_notice);
}

TEST(Menu, StandardItemsShowTheirShortcutsAndMinimizeBindsCtrlM) {
  using R = qf::platform::MenuRole;
  using qf::platform::standard_shortcut;
  // standard_shortcut gives the accelerator text and whether the program binds it; of the roles
  // checked, only Minimize is bound.
  EXPECT_EQ(standard_shortcut(R::minimize)->accelerator, "Ctrl+M");
  EXPECT_TRUE(standard_shortcut(R::minimize)->bound);
  // The editor handles the edit keys, the window manager Alt+F4: those are shown, never bound.
  for (auto [role, text] : std::vector<std::pair<R, std::string_view>>{
           {R::undo, "Ctrl+Z"}, {R::redo, "Ctrl+Y"}, {R::cut, "Ctrl+X"}, {R::copy, "Ctrl+C"},
           {R::paste, "Ctrl+V"}, {R::select_all, "Ctrl+A"}, {R::close_window, "Alt+F4"}}) {
    ASSERT_TRUE(standard_shortcut(role)) << text;
    EXPECT_EQ(standard_shortcut(role)->accelerator, text);
    EXPECT_FALSE(standard_shortcut(role)->bound) << text;
  }
  // Maximize and About have no standard shortcut at all.
  EXPECT_FALSE(standard_shortcut(R::maximize));
  EXPECT_FALSE(standard_shortcut(R::about));
}

TEST(Menu, OnlyTheQuitItemEmitsQuitRequested) {
  std::vector<std::pair<std::string, nlohmann::json>> emitted;
  // The stub records the name and payload and ignores the third argument.
  auto emit = [&](std::string_view name, const nlohmann::json& payload, std::function<void(std::string)>) {
    emitted.emplace_back(std::string(name), payload);
  };
  qf::menu::on_menu_event("quillframe-quit", emit);
  // Ids match exactly, so the trailing space and "close" emit nothing; two of the four calls emit.
  qf::menu::on_menu_event("quillframe-quit ", emit);
  qf::menu::on_menu_event("close", emit);
  qf::menu::on_menu_event("quillframe-quit", emit);
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].first, "quit-requested");
  EXPECT_TRUE(emitted[0].second.is_null());

  // With the page's process gone Quit ends the program instead of asking nobody.
  int exits = 0;
  // With page_gone set, the exit callback runs for the quit id only and nothing more is emitted.
  qf::menu::on_menu_event("quillframe-quit", emit, /*page_gone=*/true, [&] { ++exits; });
  qf::menu::on_menu_event("close", emit, /*page_gone=*/true, [&] { ++exits; });
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(emitted.size(), 2u);
}

struct TempDir {
  fs::path path;
  TempDir() {
    char pattern[] = "/tmp/qf-setup-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place and creates the folder, so the pattern must be a
    // writable char array.
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    // Owner permissions are restored first so that remove_all is not blocked by the folder's mode;
    // errors go into ec and are ignored.
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
};

TEST(SetupHook, MakesTheFolderRegistersStateAndOpensTheWindowLast) {
  // The hook starts settling owed revocations, which asks the keychain: on a bus that does not exist, so
  // that no session bus is started on demand for this test and left behind.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qf-test-bus", 1);
  TempDir temp;
  // The data folder is two levels below the temporary one, so the hook must also create its
  // parents.
  fs::path data = temp.path / "share" / "com.quillframe.writer";
  qf::StateRegistry states;
  bool opened = false;
  // The window callback checks that the three states are already registered, which is what opening
  // the window last means here.
  auto result = qf::run_setup_hook(states, data, [&]() -> std::expected<void, std::string> {
    opened = true;
    EXPECT_NE(states.try_state<qf::account::Account>(), nullptr);
    EXPECT_NE(states.try_state<qf::sync::SessionRegistry>(), nullptr);
    EXPECT_NE(states.try_state<qf::files::PathProbe>(), nullptr);
    return {};
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_TRUE(fs::is_empty(data)) << "no data file is created";
  // The link store and copy fallback only record paths inside the data folder; neither writes a
  // file during set-up.
  EXPECT_EQ(states.state<qf::sync::LinkStore>("links").path, data / "sync-links.json");
  EXPECT_EQ(states.state<qf::sync::CopyFallback>("fallback").folder, data / "sync-copies");
  EXPECT_TRUE(states.state<qf::sync::SessionRegistry>("sessions").take_all().empty());
  EXPECT_EQ(states.state<qf::account::Account>("account").base_url(), qf::account::api_base());

  // Again over the existing folder: used unchanged. A failing window ends set-up with its error.
  qf::StateRegistry again;
  // On the second run the folder already exists, and the window callback's error is returned
  // unchanged.
  auto failed = qf::run_setup_hook(again, data, [] { return std::expected<void, std::string>(std::unexpected("window not found")); });
  EXPECT_EQ(failed.error(), "window not found");
}

TEST(SetupHook, FailsWithTheSystemTextWhenTheFolderCannotBeMade) {
  TempDir temp;
  // A regular file named "a" makes creating "a/b" fail with not_a_directory.
  std::ofstream(temp.path / "a") << "a file where a folder should be";
  qf::StateRegistry states;
  bool opened = false;
  auto result = qf::run_setup_hook(states, temp.path / "a" / "b", [&]() -> std::expected<void, std::string> {
    opened = true;
    return {};
  });
  ASSERT_FALSE(result);
  // rfind(..., 0) checks that the error starts with the system message, allowing more text after
  // it; the window never opens.
  EXPECT_EQ(result.error().rfind(std::make_error_code(std::errc::not_a_directory).message(), 0), 0u) << result.error();
  EXPECT_FALSE(opened);
}

TEST(SetupHook, UnknownDataFolder) {
  qf::StateRegistry states;
  // An empty path is refused with the text "unknown path".
  auto result = qf::run_setup_hook(states, {}, [] { return std::expected<void, std::string>(); });
  EXPECT_EQ(result.error(), "unknown path");
}

TEST(Exit, LeavingNoSessionReturnsAtOnce) {
  qf::account::Account account(*qf::account::HttpTransport::create("https://api.quillframe.example"),
                               "https://api.quillframe.example");
  qf::sync::SessionRegistry sessions;
  auto start = std::chrono::steady_clock::now();
  // With no sessions registered, leave_all returns without waiting: elapsed time must stay under
  // 100 ms even though 1500 ms is allowed.
  qf::sync::leave_all(account, sessions, qf::sync::app_version(), std::chrono::milliseconds(1500));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(qf::sync::app_version(), "0.2.6");
}

TEST(Account, DeviceNameFromTheHostnameFile) {
  using qf::account::device_name_from;
  // Surrounding whitespace is trimmed, and a blank name gives no value.
  EXPECT_EQ(device_name_from("  writer-laptop \n"), "writer-laptop");
  EXPECT_EQ(device_name_from(" \n"), std::nullopt);
  // Names are cut at 100 characters: 150 ASCII bytes give 100 bytes, while 120 two-byte characters
  // give 200 bytes.
  EXPECT_EQ(device_name_from(std::string(150, 'h'))->size(), 100u);
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(device_name_from(accents)->size(), 200u);  // 100 characters, not 100 bytes
}

}  // namespace

namespace {

// Calls are handed on in the order their requests arrived, whatever order their bodies finish in; one
// that ended without a call (its body could not be read) holds up nothing.
TEST(ArrivalOrder, CallsAreRoutedInArrivalOrderWhateverOrderTheirBodiesFinish) {
  struct Case {
    // Refused tickets are readied with nullopt instead of a call.
    std::vector<int> finish;   // tickets in the order their bodies were read
    std::vector<int> refused;  // tickets that end without a call
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, {}},
      {{3, 2, 1, 0}, {}},
      {{1, 0, 3, 2}, {}},
      {{2, 0, 3, 1}, {1}},
      {{3, 1, 2, 0}, {0, 2}},
      {{4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> routed;
    qf::platform::ArrivalOrder order([&](qf::platform::Call call) { routed.push_back(call.command); });
    // take hands out tickets 0, 1, 2 and so on in order, one per arriving request.
    for (std::size_t i = 0; i < c.finish.size(); ++i) EXPECT_EQ(order.take(), i);
    for (int ticket : c.finish) {
      const bool refused = std::ranges::find(c.refused, ticket) != c.refused.end();
      if (refused) {
        order.ready(ticket, std::nullopt);
      } else {
        order.ready(ticket, qf::platform::Call{"c" + std::to_string(ticket), qf::platform::JsonText{}, {}});
      }
    }
    // The expected order is ticket order with refused tickets left out. For finish {2,0,3,1} with
    // 1 refused, c0 goes when 0 is ready; when 1 is refused, the held c2 and c3 follow.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.finish.size(); ++i)
      if (std::ranges::find(c.refused, static_cast<int>(i)) == c.refused.end()) expected.push_back("c" + std::to_string(i));
    EXPECT_EQ(routed, expected) << ::testing::PrintToString(c.finish);
    // held counts readied calls still waiting; once every ticket is ready, none remain.
    EXPECT_EQ(order.held(), 0u);
  }
}

// A call whose body is read before an earlier one's waits for it, and goes as soon as it is due.
TEST(ArrivalOrder, ALaterSmallCallWaitsForTheEarlierLargeOne) {
  std::vector<std::string> routed;
  qf::platform::ArrivalOrder order([&](qf::platform::Call call) { routed.push_back(call.command); });
  const auto large = order.take();
  const auto small = order.take();
  // small is ticket 1 and is ready before ticket 0, so it is held; readying ticket 0 releases both
  // in ticket order.
  order.ready(small, qf::platform::Call{"clear_recovery", qf::platform::JsonText{}, {}});
  EXPECT_TRUE(routed.empty());
  EXPECT_EQ(order.held(), 1u);
  order.ready(large, qf::platform::Call{"write_recovery", qf::platform::JsonText{}, {}});
  EXPECT_EQ(routed, (std::vector<std::string>{"write_recovery", "clear_recovery"}));
}

}  // namespace
