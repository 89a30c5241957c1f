// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <optional>

class QWidget;
class QWindow;

// A window of another program that we draw into: XScreenSaver's saver
// window of one monitor, or the preview pane of its settings. The widget
// becomes a child window of it at its full size; the host's resizes are
// followed, and its destruction is reported so the program can end.
class ForeignHost final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit ForeignHost(quint64 windowId, QObject *parent = nullptr);
    ~ForeignHost() override;

    // "0x1a00007" (as XScreenSaver writes it) or a decimal number; no value
    // for anything else, and for 0.
    static std::optional<quint64> parseWindowId(const QString &text);
    // The root window of the default screen; 0 without an X display.
    static quint64 rootWindow();

    // False when there is no X display or no such window.
    bool exists() const;
    quint64 windowId() const { return m_id; }
    // In device pixels.
    QSize size() const;
    // The host's place on the screen, in device pixels.
    QPoint screenPosition() const;

    // Makes `widget` a child of the host, sized to it. False when the host
    // is gone.
    bool embed(QWidget *widget);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // The host window was destroyed (its owner ended or took it away).
    void hostDestroyed();

private:
    void followSize(QSize devicePixels);

    quint64 m_id;
    QWindow *m_foreign = nullptr;
    QWidget *m_widget = nullptr;
    bool m_gone = false;
};
