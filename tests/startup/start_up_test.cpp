#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/curl_library.hpp"
#include "platform/startup_marks.hpp"

namespace qf::platform {
namespace {

using std::chrono::milliseconds;

TEST(StartupMarks, KeepsEachNamesFirstMomentInOrderAsOneLineEach) {
  StartupMarks marks;
  const StartupMarks::Clock::time_point origin{milliseconds(1'797'000'000'123)};
  marks.mark("main entered", origin + std::chrono::microseconds(4));
  marks.mark("toolkit ready", origin + milliseconds(50) + std::chrono::microseconds(250));
  marks.mark("main entered", origin + milliseconds(99));  // a later moment of a name already kept
  marks.mark_request("/index.html");
  marks.mark_request("/index.html");
  const std::string report = marks.report();
  EXPECT_TRUE(report.starts_with("startup-mark 1797000000123.004 main entered\n"
                                 "startup-mark 1797000000173.250 toolkit ready\n"
                                 "startup-mark "))
      << report;
  EXPECT_TRUE(report.ends_with(" request /index.html\n")) << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3) << report;

  // Once reported, the start-up is over: what comes later is not kept.
  marks.mark_request("/__ipc/recent_files");
  EXPECT_EQ(marks.report(), report);
}

TEST(StartupMarks, MarksFromManyThreadsAreAllKept) {
  StartupMarks marks;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&marks, t] {
      for (int i = 0; i < 50; ++i) marks.mark_request("/" + std::to_string(t) + "/" + std::to_string(i));
    });
  }
  threads.clear();
  const std::string report = marks.report();
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 200);
}

// libcurl is loaded at the first HTTPS request; the first call sets it up, later ones share it.
TEST(CurlLibrary, LoadsOnceWithEveryFunction) {
  auto first = curl_library();
  ASSERT_TRUE(first) << first.error();
  auto again = curl_library();
  ASSERT_TRUE(again);
  EXPECT_EQ(*first, *again);
  const CurlLibrary& curl = **first;
  CURL* handle = curl.easy_init();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_URL, "https://127.0.0.1:9/"), CURLE_OK);
  curl.easy_cleanup(handle);
  EXPECT_STRNE(curl.easy_strerror(CURLE_OPERATION_TIMEDOUT), "");
}

// Linked in, libcurl and the libraries under it would be loaded and set up before main at every start.
TEST(CurlLibrary, TheProgramDoesNotLinkIt) {
  const std::string command = std::string("readelf -d '") + QF_PROGRAM + "' 2>&1";
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  ASSERT_TRUE(pipe);
  std::string needed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    if (std::string_view(line).find("(NEEDED)") != std::string_view::npos) needed += line;
  }
  ASSERT_NE(needed.find("libgtk-3"), std::string::npos) << "no libraries read from " << QF_PROGRAM;
  EXPECT_EQ(needed.find("libcurl"), std::string::npos) << needed;
}

}  // namespace
}  // namespace qf::platform
