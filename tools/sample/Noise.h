// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

// Seeded lattice value noise: the same seed always paints the same texture,
// so the sample content comes out identical on every machine.
class ValueNoise
{
public:
    explicit ValueNoise(uint32_t seed)
        : m_seed(seed)
    { }

    // Smoothly interpolated noise in [0, 1).
    float at(float x, float y) const
    {
        const float fx = std::floor(x), fy = std::floor(y);
        const int ix = int(fx), iy = int(fy);
        const float tx = smooth(x - fx), ty = smooth(y - fy);
        const float a = lattice(ix, iy), b = lattice(ix + 1, iy);
        const float c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        return lerp(lerp(a, b, tx), lerp(c, d, tx), ty);
    }

    // Fractal sum of octaves, normalised to [0, 1).
    float fbm(float x, float y, int octaves, float gain = 0.5f) const
    {
        float sum = 0, amp = 1, norm = 0;
        for (int o = 0; o < octaves; ++o) {
            sum += amp * at(x, y);
            norm += amp;
            amp *= gain;
            x = x * 2.03f + 17.1f;
            y = y * 2.03f + 5.7f;
        }
        return sum / norm;
    }

    float lattice(int x, int y) const
    {
        uint32_t h = m_seed ^ (uint32_t(x) * 0x27d4eb2dU) ^ (uint32_t(y) * 0x165667b1U);
        h ^= h >> 15;
        h *= 0x2c1b3c6dU;
        h ^= h >> 12;
        h *= 0x297a2d39U;
        h ^= h >> 15;
        return float(h & 0xffffff) / float(0x1000000);
    }

private:
    static float smooth(float t) { return t * t * (3 - 2 * t); }
    static float lerp(float a, float b, float t) { return a + (b - a) * t; }

    uint32_t m_seed;
};
