// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// A benchmark part prints one "name: value" line per figure and returns an
// exit status. Parts register under a suite name with a static BenchSuite
// object; `orvane-bench SUITE` runs every part of that suite in turn.
using BenchFn = std::function<int(int argc, char **argv)>;

inline std::map<std::string, std::vector<BenchFn>> &benchSuites()
{
    static std::map<std::string, std::vector<BenchFn>> suites;
    return suites;
}

struct BenchSuite
{
    BenchSuite(const char *name, BenchFn fn) { benchSuites()[name].push_back(std::move(fn)); }
};
