#pragma once

#include "model/CardSummary.h"
#include "model/CardsFile.h"
#include "model/ProjectCard.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class Engine;
class FileWatch;

using CardList = QList<ProjectCard>;
using CardSummaryList = QList<CardSummary>;

// The one card store: the board's cards, the hand tags and untags of ledger rows (cards.json), and the card figures
// the tools write (cards-summary.json). Main thread only, except the card redraw after a "tag" page message.
//
// cards.json has other writers (the command-line tool, hand edits), so a save merges three versions: the file as
// this store last read or wrote it, the file on disk now, and the store's values, down to the fields of one card; the
// previous file is kept as cards.json.bak (as the command-line tool keeps it too), and where both changed the same
// thing clashed() says so and names a copy of the file's version of its own, which no later save writes over. Keys the
// store does not model, and cards it cannot take as its own (without a name), stay in the file as they are. A cards.json that
// exists but cannot be read makes the board read-only: nothing is written over it until it reads again. The edits
// made meanwhile stay; once it reads (a save, refresh(), or the watch the store keeps on the file meanwhile), the next
// save merges them over it. A save that would write the file exactly as it stands leaves it (and its backup) untouched.
class CardsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CardList cards READ cards WRITE setCards NOTIFY cardsChanged)
    Q_PROPERTY(CardTags tags READ tags WRITE setTags NOTIFY tagsChanged)
    Q_PROPERTY(CardTags untags READ untags WRITE setUntags NOTIFY untagsChanged)
    Q_PROPERTY(CardSummaryList summaries READ summaries WRITE setSummaries NOTIFY summariesChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)

public:
    using File = CardsFile;
    // Redraws the card pages; runs on a background thread after a "tag" page message.
    using Redraw = std::function<void()>;
    // The current moment, for the stamps of new and touched cards.
    using Clock = std::function<QDateTime()>;

    // The store of the engine's data folder, redrawing the card pages through the engine.
    explicit CardsStore(Engine& engine, QObject* parent = nullptr);
    // The store of a data folder: loads cards.json, imports a legacy notes.json once, reads the summaries.
    explicit CardsStore(const QString& dataDir, Redraw redraw = {}, Clock clock = {}, QObject* parent = nullptr);

    // The engine the store was made with; null for a store made on a bare folder.
    Engine* engine() const { return m_engine; }

    const CardList& cards() const { return m_cards; }
    void setCards(const CardList& cards);
    const CardTags& tags() const { return m_tags; }
    void setTags(const CardTags& tags);
    const CardTags& untags() const { return m_untags; }
    void setUntags(const CardTags& untags);
    const CardSummaryList& summaries() const { return m_summaries; }
    void setSummaries(const CardSummaryList& summaries);
    // The last load or save failure; empty after a success.
    QString error() const { return m_error; }
    void setError(const QString& error);

    // The position of the first card with this id, or -1.
    qsizetype indexOf(const QString& id) const;
    // The first card with this id.
    std::optional<ProjectCard> card(const QString& id) const;
    // Replaces the card at `index` (as a view edits one card in place); nothing when the index is out of range.
    void setCard(qsizetype index, const ProjectCard& card);

    // cards.json existed but could not be read at the last load: saves are refused until a load reads it.
    bool readOnly() const { return m_readOnly; }
    // What the last read of cards.json found that the board cannot show, as cardsSetAside() says it; empty if nothing.
    QString setAsideNote() const { return m_setAsideNote; }
    // The content of cards.json as this store last read or wrote it: the base of the merge.
    const File& snapshot() const { return m_snapshot; }
    QString dataDir() const { return m_dataDir; }
    QString cardsPath() const;
    QString backupPath() const;
    QString summariesPath() const;

    // Rereads cards.json, replacing unsaved changes ("Revert"). A missing file is an empty board.
    void load();
    // Rereads cards.json without losing an edit: with nothing unsaved the board becomes the file's; with unsaved edits
    // they stay as they are, for the next save to merge over the file. Either way a file that reads again ends the
    // refusal to save.
    void refresh();
    // The cards or hand tags differ from cards.json as this store last read or wrote it.
    bool hasUnsavedEdits() const;
    // Merges with the file on disk and writes it, keeping the previous file as cards.json.bak.
    void save();
    // Appends a card with a free id, a colour when it has none and its stamps. Does not save.
    void add(ProjectCard card);
    // Removes every card with the id and takes the id out of every tag list, then saves.
    void remove(const QString& id);
    // Stamps the first card with the id as updated now. Does not save.
    void touch(const QString& id);
    // Carries out one page message: "card-option" and "tag"; anything else is ignored without a word.
    void handle(const QVariantMap& message);
    // Hand-tags (on) or untags (off) the ledger row `key` for the card `cardId`, then saves.
    void apply(const QString& key, const QString& cardId, bool on);
    // Rereads cards-summary.json (an empty list on any failure).
    void reloadSummaries();

    // Reads a cards file. A missing file is an empty file; one that exists but cannot be read or decoded is nothing,
    // with `error` saying why.
    static std::optional<File> readFile(const QString& path, QString* error = nullptr);

signals:
    void cardsChanged();
    void tagsChanged();
    void untagsChanged();
    void summariesChanged();
    void errorChanged();
    // cards.json, which could not be read, reads again.
    void fileReadsAgain();
    // A save found a card changed both here and in the file and kept this store's version: `note` says which, and
    // names the copy that holds the file's version.
    void clashed(const QString& note);
    // A read found cards in cards.json that the board cannot take as its own (a card without a name): `note` names
    // them and says they stay in the file as they are. Said at every read that finds them.
    void cardsSetAside(const QString& note);

private:
    bool reload(bool keepEdits);
    bool write();
    // The store's values as a file: what the file holds that the store does not show comes from the snapshot.
    File mine() const;
    void tellSetAside(const File& file);
    void migrateNotes();
    void redrawAfterTag();
    QString now() const;

    Engine* m_engine = nullptr;
    QString m_dataDir;
    Redraw m_redraw;
    Clock m_clock;
    CardList m_cards;
    CardTags m_tags;
    CardTags m_untags;
    CardSummaryList m_summaries;
    QString m_error;
    File m_snapshot;
    bool m_readOnly = false;
    QString m_setAsideNote;
    FileWatch* m_watch = nullptr;
};
