/*
 * Builds the two notice rows that sit across the top of the main window: a warning with a dismiss
 * button, and the Python notice with an install button. Each row keeps the callable it was given
 * and runs it on a click only when it is set. Neither row hides itself, so the owner decides when
 * a row goes away. Their labels are plain text with word wrap, so any text is shown exactly as
 * written.
 */
#include "app/Banners.h"

#include "app/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

static QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text keeps an error that contains angle brackets or ampersands from being read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

static QLabel* iconLabel(const QIcon& icon, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Sixteen pixels is the size of each banner's leading symbol.
    Appearance::setSymbol(label, icon, 16);
    return label;
}

ErrorBanner::ErrorBanner(const QString& text, std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_action(std::move(action))
{
    setObjectName(QStringLiteral("ErrorBanner"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names only this object, so the tint does not pass down to the labels and button
    // inside it. WA_StyledBackground is what lets a plain QWidget paint a style-sheet background
    // at all.
    setStyleSheet(QStringLiteral("#ErrorBanner { background-color: rgba(255, 165, 0, 46); }"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(iconLabel(themedIcon(QStringLiteral("dialog-warning")), this), 0, Qt::AlignVCenter);
    m_text = plainLabel(text, this);
    // Selectable, so the person can copy an error's text out of the banner.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_dismiss = new QToolButton(this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setIcon(themedIcon(QStringLiteral("window-close")));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void ErrorBanner::setText(const QString& text)
{
    m_text->setText(text);
}

QString ErrorBanner::text() const
{
    return m_text->text();
}

void ErrorBanner::setAction(std::function<void()> action)
{
    m_action = std::move(action);
}

QString PythonBanner::headline()
{
    return QStringLiteral("One-time setup: this computer needs Python 3 (about 5 minutes).");
}

QString PythonBanner::detail()
{
    return QStringLiteral(
        "Click Install, approve the installer's dialog, then reopen Purslet. Nothing else changes on your computer.");
}

PythonBanner::PythonBanner(std::function<void()> install, QWidget* parent)
    : QWidget(parent), m_action(std::move(install))
{
    setObjectName(QStringLiteral("PythonBanner"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#PythonBanner { background-color: rgba(255, 255, 0, 51); }"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(iconLabel(themedIcon(QStringLiteral("preferences-system")), this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* head = plainLabel(headline(), this);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    column->addWidget(head);
    column->addWidget(plainLabel(detail(), this));
    row->addLayout(column, 1);

    m_install = new QPushButton(QStringLiteral("Install…"), this);
    row->addWidget(m_install, 0, Qt::AlignTop);
    // The same empty-action guard as the dismiss button. No setter exists for this action, so it
    // is fixed when the banner is built.
    connect(m_install, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}
