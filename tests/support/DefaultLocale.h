#pragma once

#include <QLocale>
#include <QString>

// The default locale set for as long as this lives, as the person's locale is for the whole application; the one
// before comes back afterwards, also when a check fails on the way.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~DefaultLocale() { QLocale::setDefault(m_before); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale m_before;
};
