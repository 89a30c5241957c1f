// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <deque>
#include <random>

// Time and chance are handed to the logic that needs them, so a test can run
// an hour of show in milliseconds with a manual clock and a seeded source.

// Milliseconds since some fixed start; stands for the system tick count.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 tickCount() const = 0;
};

// Milliseconds of the monotonic clock (since boot on Linux), so two runs
// started at different times seed their random numbers differently.
class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    // Milliseconds on the monotonic clock (since boot), so each run seeds its
    // random numbers differently; only differences between readings matter.
    qint64 tickCount() const override { return m_timer.msecsSinceReference() + m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

class ManualClock final : public Clock
{
public:
    qint64 tickCount() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 0;
};

// A timer with an interval in milliseconds; interval 0 means stopped, as the
// show's timer is written.
class Ticker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;

Q_SIGNALS:
    void timeout();
};

class RealTicker final : public Ticker
{
public:
    explicit RealTicker(QObject *parent = nullptr)
        : Ticker(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &Ticker::timeout);
    }
    void setInterval(int ms) override
    {
        if (ms <= 0) {
            m_timer.stop();
        } else {
            m_timer.start(ms);
        }
    }
    int interval() const override { return m_timer.isActive() ? m_timer.interval() : 0; }

private:
    QTimer m_timer;
};

// Fires only when a test says so; fire() does nothing while stopped.
class ManualTicker final : public Ticker
{
public:
    using Ticker::Ticker;
    void setInterval(int ms) override { m_interval = ms > 0 ? ms : 0; }
    int interval() const override { return m_interval; }
    bool fire()
    {
        if (m_interval == 0)
            return false;
        Q_EMIT timeout();
        return true;
    }

private:
    int m_interval = 0;
};

// Uniform numbers in [0, 1), the program's one source of chance.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual double uniform() = 0;
    // Start-up seeds the source from the tick count; fixed sources ignore it.
    virtual void reseed(std::uint64_t) { }
};

class SeededRandomSource final : public RandomSource
{
public:
    explicit SeededRandomSource(std::uint64_t seed)
        : m_engine(seed)
    { }
    void reseed(std::uint64_t seed) override { m_engine.seed(seed); }
    double uniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }

private:
    std::mt19937_64 m_engine;
};

// Hands out a fixed list of values, then repeats the last one.
class ScriptedRandomSource final : public RandomSource
{
public:
    void push(double v) { m_values.push_back(v); }
    double uniform() override
    {
        if (m_values.size() > 1) {
            const double v = m_values.front();
            m_values.pop_front();
            return v;
        }
        return m_values.empty() ? 0.0 : m_values.front();
    }

private:
    std::deque<double> m_values;
};

// Rounds to the nearest whole number, halves to the even number, as every
// random draw of the show does (so the two end values are half as likely).
inline long roundHalfEven(double v)
{
    return static_cast<long>(std::nearbyint(v));
}
