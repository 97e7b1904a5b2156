#pragma once

#include <cstdint>

// Legibility of text colours by the WCAG contrast ratio, so that a colour
// chosen for a light desktop can be moved until it reads on a dark one.

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

// Relative luminance, 0 for black to 1 for white.
double Luminance(Rgb colour);
// From 1 (the same luminance) to 21 (black and white).
double ContrastRatio(Rgb a, Rgb b);
// The text colour itself when it reads on the background with at least the
// given ratio; otherwise the nearest mix of it with black or white (whichever
// reads better there) that does.
Rgb Readable(Rgb text, Rgb background, double minimumRatio = 4.5);
