/*
 * Builds Qt's own, non-native open dialog for statement files or a budget file, adds an
 * explanatory note below its controls, runs it modally and returns the chosen file URLs.
 */
#include "statements/ImportPanels.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <memory>

namespace ImportPanels {

QStringList statementFilters()
{
    // Each extension is listed in lower and upper case, so either spelling of a file's extension
    // matches the filter.
    return {QStringLiteral("Statements (*.csv *.tsv *.txt *.ofx *.qfx *.qbo *.pdf *.CSV *.TSV *.TXT *.OFX *.QFX "
                           "*.QBO *.PDF)")};
}

QStringList budgetFilters()
{
    return {QStringLiteral("Budgets (*.xlsx *.csv *.tsv *.txt *.XLSX *.CSV *.TSV *.TXT)")};
}

// The panel's title goes in the window title and its message above the file list; a chosen folder is never a
// result, since the file mode admits existing files only.
static QFileDialog* panel(QWidget* parent, const QString& title, const QString& message, const QString& prompt,
                          const QStringList& filters, bool several)
{
    auto* dialog = new QFileDialog(parent, title);
    // With the non-native dialog, dialog->layout() is a Qt layout a note can be added to. The
    // qobject_cast check skips the note whenever the layout is not a QGridLayout.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilters(filters);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    if (auto* layout = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* note = new QLabel(message, dialog);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        // The note goes in a new bottom row spanning all columns.
        layout->addWidget(note, layout->rowCount(), 0, 1, layout->columnCount());
    }
    return dialog;
}

QList<QUrl> pickStatements(QWidget* parent)
{
    // The dialog has a parent, but the unique_ptr deletes it on every return path as soon as the
    // pick is done.
    std::unique_ptr<QFileDialog> dialog(panel(
        parent, QStringLiteral("Import statements"),
        QStringLiteral("Choose statements you downloaded from your bank: CSV, QFX / OFX / QBO, or PDF. Several at "
                       "once is fine."),
        QStringLiteral("Read"), statementFilters(), true));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedUrls();
}

std::optional<QUrl> pickBudget(QWidget* parent)
{
    std::unique_ptr<QFileDialog> dialog(panel(
        parent, QStringLiteral("Import a budget"),
        QStringLiteral("Choose your budget: an Excel file (.xlsx), a CSV, or a text list of lines and amounts. From "
                       "Numbers or Google Sheets, export to Excel or CSV first."),
        QStringLiteral("Import"), budgetFilters(), false));
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog->selectedUrls();
    // Even in single-file mode the list is checked for emptiness, and only its first URL is
    // returned.
    if (urls.isEmpty())
        return std::nullopt;
    return urls.first();
}

} // namespace ImportPanels
