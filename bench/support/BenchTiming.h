#pragma once

#include <algorithm>

// The best (smallest) of rounds runs of f, which returns the time of one run.
template <typename F>
double bestOf(int rounds, F f)
{
    double b = 1e18;
    for (int i = 0; i < rounds; ++i)
        b = std::min(b, f());
    return b;
}
