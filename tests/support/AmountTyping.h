#pragma once

#include "TypeKeys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QtTest>

// The person's locale for the windows made while it lives, as the application takes it at start; the one before
// comes back at the end.
class LocaleScope
{
public:
    explicit LocaleScope(const QString& name) : m_before(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~LocaleScope() { QLocale::setDefault(m_before); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_before;
};

// Whether a day or amount field shows its text red: it names nothing the field takes.
inline bool shownRed(const QLineEdit* field)
{
    return field->property("refused").toBool();
}

// The words under the red fields of a window, as shown now.
inline QStringList shownNotes(const QWidget* root)
{
    QStringList shown;
    for (QLabel* note : root->findChildren<QLabel*>(QStringLiteral("fieldNote")))
        if (note->isVisible())
            shown << note->text();
    return shown;
}

// A field emptied and typed into as a person does: focus, every key of `text`, then Return. Return may well close
// the window the field is in; what it does is for the caller to look at.
inline void typeThenReturn(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeKeys(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Leaves the field as Tab does, to whatever comes next in the window.
inline void tabAway(QLineEdit* field)
{
    if (field->isVisible() && field->hasFocus())
        QTest::keyClick(field, Qt::Key_Tab);
}
