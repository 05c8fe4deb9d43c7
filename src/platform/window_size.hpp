#pragma once
#include <algorithm>

// The first size of a window: the configured size, made to fit the work area of the monitor it opens
// on (the screen less panels and docks), so that no part of the page starts off-screen on a small
// screen. Never below the window's minimum size, which the toolkit keeps anyway.
namespace qf::platform {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

constexpr WindowSize fit_to_work_area(WindowSize wanted, WindowSize minimum, WindowSize area) {
  auto fit = [](int want, int least, int room) { return room > 0 ? std::max(least, std::min(want, room)) : want; };
  return {fit(wanted.width, minimum.width, area.width), fit(wanted.height, minimum.height, area.height)};
}

}  // namespace qf::platform
