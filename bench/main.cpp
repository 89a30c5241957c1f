// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchRegistry.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2 || !benchSuites().count(argv[1])) {
        std::fprintf(stderr, "usage: orvane-bench SUITE [ARGS]\nsuites:");
        for (const auto &s : benchSuites())
            std::fprintf(stderr, " %s", s.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    return benchSuites()[argv[1]](argc - 1, argv + 1);
}
