/*
 * Keeps one replaceable hook that KeepAnswering calls; SetAnsweringHook swaps it and returns the
 * old one for restoring.
 */
#include "Pulse.h"

#include <utility>

namespace {

std::function<void()>& TheAnswerer()
{
    static std::function<void()> answerer;
    return answerer;
}

} // namespace

void KeepAnswering()
{
    if (TheAnswerer())
        TheAnswerer()();
}

std::function<void()> SetAnsweringHook(std::function<void()> hook)
{
    return std::exchange(TheAnswerer(), std::move(hook));
}
