#pragma once

#include <functional>

// Long work on the window thread calls KeepAnswering now and then, so that
// whoever waits on that work (a progress window) can let the windows answer
// meanwhile. Without an answerer it does nothing.
void KeepAnswering();

// Installs what KeepAnswering calls; answers the one it replaces.
std::function<void()> SetAnsweringHook(std::function<void()> hook);
