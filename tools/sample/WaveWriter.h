// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <vector>

// A RIFF wave file, 16-bit PCM, mono. The samples are scaled so the loudest
// one peaks at `peak` of full scale.
QByteArray encodeWave(const std::vector<float> &samples, int sampleRate, float peak = 0.7f);
