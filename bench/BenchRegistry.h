// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <string>

// A benchmark suite prints one "name: value" line per figure and returns an
// exit status. Suites register themselves with a static BenchSuite object.
using BenchFn = std::function<int(int argc, char **argv)>;

inline std::map<std::string, BenchFn> &benchSuites()
{
    static std::map<std::string, BenchFn> suites;
    return suites;
}

struct BenchSuite {
    BenchSuite(const char *name, BenchFn fn) { benchSuites()[name] = std::move(fn); }
};
