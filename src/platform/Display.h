// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>

#include <functional>
#include <memory>

class QObject;

// Display facts in device pixels. Not named "Display": Qt's X11 header
// declares a global type of that name next to QGuiApplication.
class DisplayInfo
{
public:
    virtual ~DisplayInfo() = default;
    virtual QRect primaryGeometry() const = 0;
    virtual QList<QRect> screenGeometries() const = 0;
    virtual int bitsPerPixel() const = 0;
    // Called when a screen comes, goes or changes its size; one handler.
    virtual void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

protected:
    void changed() const
    {
        if (m_changed)
            m_changed();
    }

private:
    std::function<void()> m_changed;
};

class QtDisplayInfo final : public DisplayInfo
{
public:
    QRect primaryGeometry() const override;
    QList<QRect> screenGeometries() const override;
    QtDisplayInfo();
    ~QtDisplayInfo() override;
    int bitsPerPixel() const override;
    void setChangedHandler(std::function<void()> handler) override;

private:
    // The context of the connections to the application's screens.
    std::unique_ptr<QObject> m_watch;
};

class FakeDisplayInfo final : public DisplayInfo
{
public:
    explicit FakeDisplayInfo(QRect primary = QRect(0, 0, 1920, 1080), int bitsPerPixel = 24)
        : m_screens{primary}
        , m_bits(bitsPerPixel)
    { }
    QRect primaryGeometry() const override { return m_screens.value(0); }
    QList<QRect> screenGeometries() const override { return m_screens; }
    int bitsPerPixel() const override { return m_bits; }

    void setScreens(const QList<QRect> &screens)
    {
        m_screens = screens;
        changed();
    }
    void setBitsPerPixel(int bits) { m_bits = bits; }

private:
    QList<QRect> m_screens;
    int m_bits;
};
