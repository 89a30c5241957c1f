// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

// A window's control, found by its object name as a person finds it by its
// place; fails the test when the window has no such control.
template<class T>
T *control(const QObject *window, const QString &name)
{
    T *found = window ? window->findChild<T *>(name) : nullptr;
    if (!found)
        ADD_FAILURE() << "no control " << name.toStdString();
    return found;
}

template<class T>
T *control(const QObject &window, const QString &name)
{
    return control<T>(&window, name);
}
