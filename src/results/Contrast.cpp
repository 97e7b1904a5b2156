/*
 * Computes WCAG relative luminance and contrast ratio from 8-bit sRGB channels. Readable blends a
 * text colour that fails the ratio towards black or white in 64 equal steps, stopping at the first
 * step that passes.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(std::uint8_t channel)
{
    const double c = channel / 255.0;
    // Undoes the sRGB curve: it is linear below 0.04045 and a 2.4 power above.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double t)
{
    // With t between 0 and 1 the mix lies between the two channels, so it fits in a byte.
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

} // namespace

double Luminance(Rgb colour)
{
    return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Black against white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb Readable(Rgb text, Rgb background, double minimumRatio)
{
    if (ContrastRatio(text, background) >= minimumRatio)
        return text;
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    // One of the two always reads at 4.58:1 or better.
    const Rgb towards = ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
    // The fraction is t = i / 64, so the first try moves 1/64 of the way. If none of the 63 tries
    // pass, the pure target colour is used.
    constexpr int kSteps = 64;
    for (int i = 1; i < kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        const Rgb mixed{Mix(text.r, towards.r, t), Mix(text.g, towards.g, t), Mix(text.b, towards.b, t)};
        // Passing the background's own luminance first makes the ratio dip: go on until it is high again.
        if (ContrastRatio(mixed, background) >= minimumRatio &&
            (Luminance(mixed) < Luminance(background)) == (towards == black))
            return mixed;
    }
    return towards;
}
