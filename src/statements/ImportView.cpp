#include "statements/ImportView.h"

#include "app/Placeholder.h"

#include <QFileDialog>

namespace ImportPanels {

QList<QUrl> pickStatements(QWidget* parent)
{
    return QFileDialog::getOpenFileUrls(
        parent, QStringLiteral("Import statements"), QUrl(),
        QStringLiteral("Statements (*.csv *.tsv *.txt *.ofx *.qfx *.qbo *.pdf *.CSV *.TSV *.TXT *.OFX "
                       "*.QFX *.QBO *.PDF)"));
}

std::optional<QUrl> pickBudget(QWidget* parent)
{
    const QUrl url = QFileDialog::getOpenFileUrl(
        parent, QStringLiteral("Import a budget"), QUrl(),
        QStringLiteral("Budgets (*.xlsx *.csv *.tsv *.txt *.XLSX *.CSV *.TSV *.TXT)"));
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace ImportPanels

ImportSheet::ImportSheet(const QList<QUrl>& files, std::function<void(const QString&)> goTo, Engine&,
                         ConfigStore&, QWidget* parent)
    : QDialog(parent), m_files(files), m_goTo(std::move(goTo))
{
    QStringList names;
    for (const QUrl& url : files)
        names << url.toLocalFile();
    fillPlaceholderSheet(this, QStringLiteral("Import statements"), names.join(QLatin1Char('\n')));
}

CategorizeSheet::CategorizeSheet(const QString& payee, const QString& current, Engine&, QWidget* parent)
    : QDialog(parent), m_payee(payee), m_current(current)
{
    fillPlaceholderSheet(this, QStringLiteral("Categorize"), payee);
}

StatementsSheet::StatementsSheet(Engine&, QWidget* parent) : QDialog(parent)
{
    fillPlaceholderSheet(this, QStringLiteral("Manage statements"));
}
