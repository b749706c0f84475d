#pragma once

#include <QString>
#include <QWidget>
#include <QtTest>

// Types `text` into `widget` key by key, as a person does, characters beyond Latin-1 (a narrow no-break space, a
// typographic minus) included, which QTest::keyClicks cannot send.
inline void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
