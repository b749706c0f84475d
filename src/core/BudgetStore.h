#pragma once

#include "core/BudgetModel.h"

#include <QList>
#include <QString>

#include <optional>

// budget.json's one writer in the application. The budget tool changes the file too, always under the data folder's
// lock (DataLock); the store saves under the same lock, over the file as it is then: a line added or removed
// elsewhere since the editor read the file stays so, and the keys the editor does not model are taken from the file
// as it is now. A file that cannot be read is never written over, and nothing is written when nothing changed.
class BudgetStore
{
public:
    explicit BudgetStore(QString dataDir);

    // <data>/budget.json.
    QString path() const;

    // The budget as the file holds it now (no file: no lines).
    budget::FileRead load() const;

    // Saves `lines`, edited from `base` (the lines load gave); nothing on success, else why, for the person.
    std::optional<QString> save(const QList<budget::Line>& base, const QList<budget::Line>& lines) const;

    // The lines to write: `mine` (edited from `base`), with the lines `theirs` (the file now) added since `base`,
    // and without the lines of `base` removed from `theirs` that `mine` left as they were. Lines are matched by
    // what they hold, not by their in-memory identity.
    static QList<budget::Line> merged(const QList<budget::Line>& base, const QList<budget::Line>& mine,
                                      const QList<budget::Line>& theirs);

private:
    QString m_dataDir;
};
