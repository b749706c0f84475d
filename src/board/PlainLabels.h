#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

// The plain-text labels of the card's sheets: a text shown as it stands, and a smaller, greyed one that wraps.
namespace CardSheets {

inline QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

inline QLabel* secondaryLabel(const QString& text, int pixels, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixels);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace CardSheets
