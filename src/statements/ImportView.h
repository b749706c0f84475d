#pragma once

#include <QDialog>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class Engine;
class ConfigStore;

// The open panels that pick statement files and a budget spreadsheet.
namespace ImportPanels {
// Statement files (CSV, TSV, text, OFX, QFX, QBO, PDF), several at once; empty when cancelled.
QList<QUrl> pickStatements(QWidget* parent = nullptr);
// One budget file (Excel, CSV, TSV, text); nothing when cancelled.
std::optional<QUrl> pickBudget(QWidget* parent = nullptr);
} // namespace ImportPanels

// The statement import sheet for the given files.
class ImportSheet : public QDialog
{
    Q_OBJECT
public:
    ImportSheet(const QList<QUrl>& files, std::function<void(const QString& tab)> goTo, Engine& engine,
                ConfigStore& store, QWidget* parent = nullptr);

    QList<QUrl> files() const { return m_files; }

private:
    QList<QUrl> m_files;
    std::function<void(const QString&)> m_goTo;
};

// The sheet that sets a categorization rule for one payee.
class CategorizeSheet : public QDialog
{
    Q_OBJECT
public:
    CategorizeSheet(const QString& payee, const QString& current, Engine& engine, QWidget* parent = nullptr);

    QString payee() const { return m_payee; }
    QString current() const { return m_current; }

private:
    QString m_payee;
    QString m_current;
};

// The manage-statements sheet.
class StatementsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit StatementsSheet(Engine& engine, QWidget* parent = nullptr);
};
