#pragma once

// A ratio means something only when both of its times come from runs that
// ended well. A run that failed leaves no time: a negative one, zero (a
// number that could not be read), or the start value of a best-of that no
// round beat (1e9, 1e18). Each time is checked here before its ratio is
// printed; one that was not measured is named, and the program fails.

#include <QTextStream>

#include <cmath>
#include <initializer_list>
#include <utility>

// A time in seconds or milliseconds that a run gave.
inline bool wasMeasured(double time)
{
    return std::isfinite(time) && time > 0 && time < 1e9;
}

// True when every time was measured; otherwise each one that was not is
// named on out ("<name>: not measured, its run failed") and false.
inline bool allMeasured(QTextStream &out,
                        std::initializer_list<std::pair<const char *, double>> times)
{
    bool all = true;
    for (const auto &time : times) {
        if (!wasMeasured(time.second)) {
            out << time.first << ": not measured, its run failed\n";
            all = false;
        }
    }
    out.flush();
    return all;
}
