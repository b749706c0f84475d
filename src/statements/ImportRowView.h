#pragma once

#include "statements/ImportView.h"

#include <QFrame>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// One file's row while files are reviewed: its check icon, name and status lines, and the account, kind and
// flip or force choices once a dry run has answered. Edits go straight to the sheet; the sheet calls show()
// after every change.
class ImportRowView : public QFrame
{
    Q_OBJECT
public:
    ImportRowView(ImportSheet* sheet, const QUuid& id, QWidget* parent = nullptr);

    void showItem(const ImportSheet::Item& item, const QStringList& known);

    QLabel* iconLabel() const { return m_icon; }
    QString iconSymbol() const { return m_symbol; }
    QLabel* nameLabel() const { return m_name; }
    QList<QLabel*> statusLabels() const { return m_status; }
    QToolButton* removeButton() const { return m_remove; }
    QWidget* editors() const { return m_editors; }
    QLineEdit* accountField() const { return m_account; }
    QToolButton* pickButton() const { return m_pick; }
    QPushButton* bankButton() const { return m_bank; }
    QPushButton* cardButton() const { return m_card; }
    QCheckBox* flipBox() const { return m_flip; }
    QCheckBox* forceBox() const { return m_force; }

private:
    ImportSheet* m_sheet;
    QUuid m_id;
    QString m_symbol;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QList<QLabel*> m_status;
    QToolButton* m_remove = nullptr;
    QWidget* m_editors = nullptr;
    QLineEdit* m_account = nullptr;
    QToolButton* m_pick = nullptr;
    QPushButton* m_bank = nullptr;
    QPushButton* m_card = nullptr;
    QCheckBox* m_flip = nullptr;
    QCheckBox* m_force = nullptr;
    QStringList m_knownShown;
};
