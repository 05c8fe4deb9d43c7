/*
 * Checks fit_to_work_area: it caps the configured first window to the monitor's work area, never
 * goes below the minimum, and keeps the configured size when the area is {0, 0}.
 */
#include <gtest/gtest.h>

#include "platform/window_size.hpp"

using qf::platform::fit_to_work_area;
using qf::platform::WindowSize;

namespace {

struct Fit {
  const char* name;
  WindowSize area;
  WindowSize expected;
};

// The configured first window: 1280 x 860, at least 720 x 480.
constexpr WindowSize wanted{1280, 860};
constexpr WindowSize minimum{720, 480};

TEST(WindowSize, TheFirstWindowFitsTheWorkArea) {
  for (const Fit& fit : {
           Fit{"a full HD screen leaves it as configured", {1920, 1080}, {1280, 860}},
           Fit{"a 1280 x 800 screen takes the height of its work area", {1280, 800}, {1280, 800}},
           Fit{"a panel takes part of the height", {1280, 772}, {1280, 772}},
           Fit{"a narrow screen takes its width", {1024, 768}, {1024, 768}},
           Fit{"never below the minimum size", {640, 400}, {720, 480}},
           Fit{"no monitor known: as configured", {0, 0}, {1280, 860}},
       }) {
    // For {1024, 768}, both sides exceed the area, so 1280 becomes 1024 and 860 becomes 768. For
    // {640, 400}, the capped size would fall under 720 x 480, so the minimum wins.
    EXPECT_EQ(fit_to_work_area(wanted, minimum, fit.area), fit.expected) << fit.name;
  }
}

}  // namespace
