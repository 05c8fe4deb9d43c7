#include "config/window_icon.hpp"

#include <array>

namespace qf::config {
namespace {

struct Point {
  double x, y;
};
struct Colour {
  double r, g, b;
};

constexpr int size = window_icon_size;
constexpr int samples = 4;  // per axis, for smooth edges

constexpr Colour violet{109, 63, 200};
constexpr Colour gold{232, 181, 58};
constexpr Colour dark_gold{184, 134, 32};

constexpr bool in_rounded_square(Point p) {
  constexpr double radius = 7;
  const double cx = p.x < radius ? radius : (p.x > size - radius ? size - radius : p.x);
  const double cy = p.y < radius ? radius : (p.y > size - radius ? size - radius : p.y);
  const double dx = p.x - cx, dy = p.y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

// Even-odd rule over a closed polygon.
template <std::size_t N>
constexpr bool in_polygon(Point p, const std::array<Point, N>& corners) {
  bool inside = false;
  for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
    const Point a = corners[i], b = corners[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// An upright nib: a shoulder band on top, the body narrowing to the writing tip.
constexpr std::array<Point, 7> nib{{{10, 5}, {22, 5}, {22, 9}, {21, 15}, {16, 28}, {11, 15}, {10, 9}}};
constexpr std::array<Point, 4> shoulder{{{10, 5}, {22, 5}, {22, 8}, {10, 8}}};

constexpr bool in_slit(Point p) { return p.x >= 15.5 && p.x <= 16.5 && p.y >= 16 && p.y <= 28; }
constexpr bool in_hole(Point p) {
  const double dx = p.x - 16, dy = p.y - 15;
  return dx * dx + dy * dy <= 1.8 * 1.8;
}

// The colour under one sample point, or none outside the rounded square.
constexpr bool shade(Point p, Colour& out) {
  if (!in_rounded_square(p)) return false;
  out = violet;
  if (in_polygon(p, nib)) {
    out = in_polygon(p, shoulder) ? dark_gold : gold;
    if (in_slit(p) || in_hole(p)) out = violet;
  }
  return true;
}

constexpr std::array<std::uint8_t, size * size * 4> make_icon() {
  std::array<std::uint8_t, size * size * 4> pixels{};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const Point p{x + (sx + 0.5) / samples, y + (sy + 0.5) / samples};
          Colour c{};
          if (shade(p, c)) {
            r += c.r, g += c.g, b += c.b;
            ++covered;
          }
        }
      }
      const std::size_t at = static_cast<std::size_t>(y * size + x) * 4;
      if (covered == 0) continue;  // transparent black
      // Straight alpha: the colour is the average of the covered samples, not scaled by coverage.
      pixels[at] = static_cast<std::uint8_t>(r / covered + 0.5);
      pixels[at + 1] = static_cast<std::uint8_t>(g / covered + 0.5);
      pixels[at + 2] = static_cast<std::uint8_t>(b / covered + 0.5);
      pixels[at + 3] = static_cast<std::uint8_t>(covered * 255 / (samples * samples));
    }
  }
  return pixels;
}

constexpr auto pixels = make_icon();

}  // namespace

std::span<const std::uint8_t> window_icon_rgba() noexcept { return pixels; }

}  // namespace qf::config
