// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveWriter.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cmath>

QByteArray encodeWave(const std::vector<float> &samples, int sampleRate, float peak)
{
    float loudest = 0;
    for (float s : samples)
        loudest = std::max(loudest, std::fabs(s));
    // Silent or empty input gives gain 0 and so all-zero samples, instead of dividing by zero.
    const float gain = loudest > 0 ? peak / loudest : 0;
    const quint32 dataBytes = quint32(samples.size() * 2);

    QByteArray out("RIFF");
    putU32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    putU32(out, 16);
    putU16(out, 1); // PCM
    putU16(out, 1); // mono
    putU32(out, quint32(sampleRate));
    // Bytes per second for mono 16-bit: 44100 Hz gives 88200; the 2 that follows is the bytes per
    // sample frame.
    putU32(out, quint32(sampleRate * 2));
    putU16(out, 2);
    putU16(out, 16);
    out.append("data");
    putU32(out, dataBytes);
    out.reserve(out.size() + int(dataBytes));
    for (float s : samples)
        putU16(out, quint16(qint16(std::lround(std::clamp(s * gain, -1.0f, 1.0f) * 32767))));
    return out;
}
