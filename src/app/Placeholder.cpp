/*
 * Fills an empty dialog or widget with plain-text labels saying a feature is not available yet.
 * The sheet gets a bold title, a wrapped detail line and a Close button; the view gets one centred
 * label in the secondary text role.
 */
#include "app/Placeholder.h"

#include "platform/gui/Appearance.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

void fillPlaceholderSheet(QDialog* sheet, const QString& title, const QString& detail)
{
    sheet->setWindowTitle(title);
    sheet->setModal(true);
    // Installs the dialog's layout, so the dialog passed in must have none yet.
    auto* column = new QVBoxLayout(sheet);
    auto* head = new QLabel(title, sheet);
    head->setTextFormat(Qt::PlainText);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    column->addWidget(head);
    // An empty detail falls back to a fixed sentence.
    auto* text = new QLabel(detail.isEmpty() ? QStringLiteral("Not available yet.") : detail, sheet);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
    // Close has the reject role, so the sheet ends with a Rejected result.
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    column->addWidget(buttons);
    sheet->resize(440, 180);
}

void fillPlaceholderView(QWidget* view, const QString& title)
{
    auto* column = new QVBoxLayout(view);
    auto* label = new QLabel(title + QStringLiteral(" — not available yet."), view);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 15px;"));
    Appearance::setTextRole(label, Appearance::Role::Secondary);
    column->addWidget(label);
}
