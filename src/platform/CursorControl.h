// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

// The mouse cursor as the show sees it: its position in device pixels, and a
// display counter with the Win32 meaning: showCursor(true) raises it,
// showCursor(false) lowers it, each returns the new count, and the cursor is
// hidden while the count is below 0.
class CursorControl
{
public:
    virtual ~CursorControl() = default;
    virtual QPoint pos() const = 0;
    virtual int showCursor(bool show) = 0;
};

// Hides the cursor through one override cursor (Qt::BlankCursor) that is set
// when the count drops below 0 and removed when it comes back to 0, so any
// number of hide/show calls leaves Qt's override stack balanced.
class QtCursorControl final : public CursorControl
{
public:
    QtCursorControl() = default;
    ~QtCursorControl() override;
    QtCursorControl(const QtCursorControl &) = delete;
    QtCursorControl &operator=(const QtCursorControl &) = delete;

    QPoint pos() const override;
    int showCursor(bool show) override;

private:
    int m_count = 0;
    bool m_overridden = false;
};

class FakeCursorControl final : public CursorControl
{
public:
    QPoint pos() const override { return m_pos; }
    int showCursor(bool show) override { return m_count += show ? 1 : -1; }

    void setPos(QPoint p) { m_pos = p; }
    int count() const { return m_count; }
    bool hidden() const { return m_count < 0; }

private:
    QPoint m_pos;
    int m_count = 0;
};
