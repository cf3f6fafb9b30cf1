#pragma once

#include <chrono>
#include <thread>

// Generous limits: the tests must hold on a loaded, shared machine.
inline constexpr std::chrono::milliseconds kPatience{45000};

// Polls until the condition holds or the time limit runs out; returns
// whether it held.
template <typename Condition> bool waitUntil(Condition condition, std::chrono::milliseconds timeout = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
