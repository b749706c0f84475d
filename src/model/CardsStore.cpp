#include "model/CardsStore.h"

#include "engine/DataLock.h"
#include "engine/Engine.h"
#include "model/ClashBackup.h"
#include "model/FileWatch.h"
#include "model/JsonFields.h"
#include "model/JsonMerge.h"
#include "platform/Files.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QHash>

#include <algorithm>

namespace {

const QString cardsFileName = QStringLiteral("cards.json");

// The raw bytes of cards.json and what they decode to. `present` is false for a missing file (an empty board).
struct DiskRead
{
    bool present = false;
    QByteArray bytes;
    std::optional<CardsFile> file;
    QString problem;
};

DiskRead readDisk(const QString& path)
{
    DiskRead r;
    FileBytes read = readRegularFile(path, kDataFileCap);
    if (read.missing()) {
        r.file = CardsFile{};
        return r;
    }
    r.present = true;
    if (!read.ok()) {
        r.problem = read.problem;
        return r;
    }
    r.bytes = std::move(read.bytes);
    r.file = CardsFile::fromJson(r.bytes, &r.problem);
    return r;
}

QString readOnlyMessage(const QString& problem)
{
    return QStringLiteral("cards.json could not be read: %1 — fix it in a text editor. Nothing is saved to it "
                          "until it reads again.")
        .arg(problem);
}

QString noteColour(const QJsonValue& name)
{
    static const QHash<QString, QString> colours = {
        {QStringLiteral("red"), QStringLiteral("#dd6a52")},    {QStringLiteral("amber"), QStringLiteral("#d6a24e")},
        {QStringLiteral("green"), QStringLiteral("#5cae83")},  {QStringLiteral("blue"), QStringLiteral("#6b9bd2")},
        {QStringLiteral("violet"), QStringLiteral("#b57ad8")}, {QStringLiteral("teal"), QStringLiteral("#7fc4c9")},
        {QStringLiteral("pink"), QStringLiteral("#e08bb0")},
    };
    return colours.value(name.toString(), QStringLiteral("#c7a866"));
}

QList<ProjectCard::PlanItem> noteSteps(const QJsonValue& value)
{
    QList<ProjectCard::PlanItem> steps;
    if (!value.isArray())
        return steps;
    const QJsonArray array = value.toArray();
    // A list holding anything but objects gives no steps at all.
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return steps;
    for (const QJsonValue& v : array) {
        const QJsonValue text = v.toObject().value(u"text");
        if (text.isString())
            steps.append({ProjectCard::newStepId(), text.toString(), {}});
    }
    return steps;
}

QList<ProjectCard::PlanLink> noteLinks(const QJsonValue& value)
{
    QList<ProjectCard::PlanLink> links;
    if (!value.isArray())
        return links;
    const QJsonArray array = value.toArray();
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return links;
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        const QJsonValue url = o.value(u"url");
        if (url.isString() && !url.toString().isEmpty())
            links.append({o.value(u"title").toString(), url.toString(), {}});
    }
    return links;
}

// A text of at most `limit` user-perceived characters under `key`, or nothing.
std::optional<QString> textField(const QVariantMap& message, const QString& key, qsizetype limit = -1)
{
    const QVariant v = message.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString s = v.toString();
    if (limit >= 0 && Texts::userCharacterCount(s) > limit)
        return std::nullopt;
    return s;
}

// The card redraw after a tag from a page: the ledger and card pages, then the theme pass; its result is not used
// (a failing tool leaves its message in the engine's last error).
CardsStore::Redraw redrawThrough(Engine& engine)
{
    return [&engine] { engine.renderCards(); };
}

} // namespace

CardsStore::CardsStore(Engine& engine, QObject* parent)
    : CardsStore(engine.dataDir(), redrawThrough(engine), {}, parent)
{
    m_engine = &engine;
}

CardsStore::CardsStore(const QString& dataDir, Redraw redraw, Clock clock, QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_redraw(std::move(redraw)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_watch = new FileWatch(
        cardsPath(),
        [this] {
            if (m_readOnly)
                refresh();
        },
        this);
    load();
    migrateNotes();
    reloadSummaries();
}

QString CardsStore::cardsPath() const
{
    return QDir(m_dataDir).filePath(cardsFileName);
}

QString CardsStore::backupPath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("cards.json.bak"));
}

QString CardsStore::summariesPath() const
{
    return QDir(m_dataDir).filePath(CardSummary::fileName());
}

void CardsStore::setCards(const CardList& cards)
{
    if (m_cards == cards)
        return;
    m_cards = cards;
    emit cardsChanged();
}

void CardsStore::setTags(const CardTags& tags)
{
    if (m_tags == tags)
        return;
    m_tags = tags;
    emit tagsChanged();
}

void CardsStore::setUntags(const CardTags& untags)
{
    if (m_untags == untags)
        return;
    m_untags = untags;
    emit untagsChanged();
}

void CardsStore::setSummaries(const CardSummaryList& summaries)
{
    if (m_summaries == summaries)
        return;
    m_summaries = summaries;
    emit summariesChanged();
}

void CardsStore::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

qsizetype CardsStore::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i].id == id)
            return i;
    }
    return -1;
}

std::optional<ProjectCard> CardsStore::card(const QString& id) const
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    return m_cards[i];
}

void CardsStore::setCard(qsizetype index, const ProjectCard& card)
{
    if (index < 0 || index >= m_cards.size() || m_cards[index] == card)
        return;
    m_cards[index] = card;
    emit cardsChanged();
}

std::optional<CardsStore::File> CardsStore::readFile(const QString& path, QString* error)
{
    DiskRead r = readDisk(path);
    if (!r.file && error)
        *error = r.problem;
    return r.file;
}

QString CardsStore::now() const
{
    return m_clock().toUTC().toString(Qt::ISODate);
}

void CardsStore::load()
{
    reload(false);
}

void CardsStore::refresh()
{
    reload(true);
}

CardsStore::File CardsStore::mine() const
{
    return File{m_cards, m_tags, m_untags, m_snapshot.extra, m_snapshot.unread, m_snapshot.idsFromNames};
}

bool CardsStore::hasUnsavedEdits() const
{
    File current = mine();
    current.tags = withoutEmptyLists(current.tags);
    current.untags = withoutEmptyLists(current.untags);
    return current != m_snapshot;
}

void CardsStore::tellSetAside(const File& file)
{
    const QStringList cards = file.unreadDescribed();
    m_setAsideNote.clear();
    if (cards.isEmpty())
        return;
    m_setAsideNote =
        (cards.size() == 1 ? QStringLiteral("cards.json holds a card without a name (%1)")
                           : QStringLiteral("cards.json holds %2 cards without a name (%1)").arg(cards.size()))
            .arg(cards.join(QStringLiteral("; ")))
        + QStringLiteral(": it stays in the file as it is, but the board cannot show it. Give it a name in a text "
                         "editor to see it again.");
    emit cardsSetAside(m_setAsideNote);
}

bool CardsStore::reload(bool keepEdits)
{
    QString problem;
    const auto file = readFile(cardsPath(), &problem);
    if (!file) {
        // The values in memory and the snapshot stay; nothing is written over the file until it reads again.
        m_readOnly = true;
        m_watch->setOn(true);
        setError(readOnlyMessage(problem));
        return false;
    }
    const bool wasReadOnly = m_readOnly;
    m_readOnly = false;
    m_watch->setOn(false);
    if (!keepEdits || !hasUnsavedEdits()) {
        m_snapshot = *file;
        setCards(file->cards);
        setTags(file->tags);
        setUntags(file->untags);
    }
    if (!keepEdits || wasReadOnly)
        setError({});
    if (wasReadOnly)
        emit fileReadsAgain();
    tellSetAside(*file);
    return true;
}

void CardsStore::save()
{
    write();
}

bool CardsStore::write()
{
    if (m_readOnly && !reload(true)) {
        setError(QStringLiteral("cards.json could not be read, so nothing was saved (it would have replaced your "
                                "board). Fix the file in a text editor, then save again: the changes made here are "
                                "kept until then."));
        return false;
    }
    // The command-line tool writes cards.json under the data folder's lock; the read, the merge and the write happen
    // while holding it, so neither can write between the other's read and write.
    const DataLock lock(m_dataDir, DataLock::kSaveWait);
    if (!lock.held()) {
        setError(QStringLiteral("could not save cards.json: ") + lock.why());
        return false;
    }
    const DiskRead disk = readDisk(cardsPath());
    if (!disk.file) {
        // Another writer broke the file since it was read here: keep it as it is rather than write over it.
        m_readOnly = true;
        m_watch->setOn(true);
        setError(readOnlyMessage(disk.problem));
        return false;
    }

    QStringList conflicts;
    File merged = mergeCards(m_snapshot, *disk.file, mine(), &conflicts);
    merged.tags = withoutEmptyLists(merged.tags);
    merged.untags = withoutEmptyLists(merged.untags);

    // A save that changes nothing in the file leaves it (and its backup) as they are.
    const bool unchanged = disk.present && jsonfields::parseObject(disk.bytes, nullptr) == merged.toJson();

    // The backup is the file this save replaces; a failure to keep it does not stop the save. Where this save
    // overrides the other writer, their version also gets a copy of its own, which the next save leaves alone.
    if (disk.present && !unchanged)
        writeFileAtomically(backupPath(), disk.bytes);
    clashbackup::Result clashCopy{false, cardsFileName, QStringLiteral("the file had been removed")};
    if (!conflicts.isEmpty() && disk.present)
        clashCopy = clashbackup::keep(m_dataDir, cardsFileName, disk.bytes, m_clock());

    QString problem;
    if (!unchanged && !writeFileAtomically(cardsPath(), jsonfields::pretty(merged.toJson()), &problem)) {
        setError(QStringLiteral("could not save cards.json: ") + problem);
        return false;
    }
    m_snapshot = merged;
    setCards(merged.cards);
    setTags(merged.tags);
    setUntags(merged.untags);
    setError({});
    if (!conflicts.isEmpty())
        emit clashed(clashNote(cardsFileName, conflicts, clashCopy.name, clashCopy.ok, clashCopy.problem));
    tellSetAside(merged);
    return true;
}

void CardsStore::add(ProjectCard card)
{
    // Another writer may have saved a card under the same id since the file was read.
    QSet<QString> taken;
    for (const ProjectCard& c : std::as_const(m_cards))
        taken.insert(c.id);
    if (const DiskRead disk = readDisk(cardsPath()); disk.file) {
        for (const ProjectCard& c : disk.file->cards)
            taken.insert(c.id);
    }
    card.id = freeCardId(ProjectCard::slug(card.name), taken);
    if (card.color.isEmpty())
        card.color = ProjectCard::palette()[size_t(m_cards.size() % 8)];
    if (card.created.isEmpty())
        card.created = now();
    if (card.updated.isEmpty())
        card.updated = card.created;
    m_cards.append(card);
    emit cardsChanged();
}

void CardsStore::remove(const QString& id)
{
    if (m_readOnly && !reload(true)) {
        // Taking the card off the board would only pretend: the file cannot be written.
        write();
        return;
    }
    CardList cards = m_cards;
    cards.removeIf([&](const ProjectCard& c) { return c.id == id; });
    auto strip = [&](CardTags tags) {
        for (QStringList& ids : tags)
            ids.removeAll(id);
        return withoutEmptyLists(tags);
    };
    setCards(cards);
    setTags(strip(m_tags));
    setUntags(strip(m_untags));
    write();
}

void CardsStore::touch(const QString& id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    m_cards[i].updated = now();
    emit cardsChanged();
}

void CardsStore::apply(const QString& key, const QString& cardId, bool on)
{
    // The file as it is now, without dropping what is being edited elsewhere in the application.
    if (!reload(true))
        return;
    if (indexOf(cardId) < 0)
        return;
    CardTags into = m_tags;
    CardTags outOf = m_untags;
    CardTags& add = on ? into : outOf;
    CardTags& takeFrom = on ? outOf : into;

    QStringList ids = add.value(key);
    if (!ids.contains(cardId))
        ids.append(cardId);
    ids = QSet<QString>(ids.begin(), ids.end()).values();
    std::sort(ids.begin(), ids.end());
    add.insert(key, ids);
    // The key stays with whatever is left, possibly nothing; the save drops empty lists.
    if (takeFrom.contains(key))
        takeFrom[key].removeAll(cardId);

    setTags(into);
    setUntags(outOf);
    write();
}

void CardsStore::handle(const QVariantMap& message)
{
    const auto type = textField(message, QStringLiteral("type"));
    if (!type)
        return;

    if (*type == QLatin1String("card-option")) {
        const auto cardId = textField(message, QStringLiteral("card"));
        const auto key = textField(message, QStringLiteral("key"));
        const auto value = textField(message, QStringLiteral("value"), 39);
        if (!cardId || !key || !value)
            return;
        if (!reload(true))
            return;
        const qsizetype i = indexOf(*cardId);
        if (i < 0)
            return;
        static const QStringList shapes = {QStringLiteral("running"), QStringLiteral("rows"), QStringLiteral("month")};
        static const QStringList stacks = {QStringLiteral("category"), QStringLiteral("account"),
                                           QStringLiteral("payee"), QStringLiteral("group")};
        ProjectCard card = m_cards[i];
        if (*key == QLatin1String("shape") && shapes.contains(*value))
            card.shape = *value;
        else if (*key == QLatin1String("stack") && stacks.contains(*value))
            card.stack = *value;
        else
            return;
        setCard(i, card);
        write();
        return;
    }

    if (*type == QLatin1String("tag")) {
        const auto key = textField(message, QStringLiteral("key"), 499);
        const auto cardId = textField(message, QStringLiteral("card"), 99);
        const QVariant on = message.value(QStringLiteral("on"));
        if (!key || !cardId || on.typeId() != QMetaType::Bool)
            return;
        apply(*key, *cardId, on.toBool());
        // Redrawn also when no card had the id: the page asked for fresh figures either way.
        redrawAfterTag();
    }
}

void CardsStore::redrawAfterTag()
{
    QPointer<CardsStore> self(this);
    const Redraw redraw = m_redraw;
    inBackground([self, redraw] {
        if (redraw)
            redraw();
        onMain([self] {
            if (!self)
                return;
            self->reloadSummaries();
            NotificationHub::instance().post(Notice::CardsRendered);
        });
    });
}

void CardsStore::reloadSummaries()
{
    setSummaries(CardSummary::readFile(summariesPath()));
}

void CardsStore::migrateNotes()
{
    // A board that cannot be read gets nothing added: the import waits until cards.json reads again.
    if (m_readOnly)
        return;
    const QString notesPath = QDir(m_dataDir).filePath(QStringLiteral("notes.json"));
    const FileBytes read = readRegularFile(notesPath, kDataFileCap);
    if (!read.ok())
        return;
    const auto doc = jsonfields::parse(read.bytes, nullptr);
    if (!doc || !doc->isObject())
        return;
    const QJsonValue notesValue = doc->object().value(u"notes");
    if (!notesValue.isArray())
        return;
    const QJsonArray notes = notesValue.toArray();
    if (!std::all_of(notes.begin(), notes.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return;

    int added = 0;
    for (const QJsonValue& v : notes) {
        const QJsonObject note = v.toObject();
        const QString title = Texts::trimHorizontalSpace(note.value(u"title").toString());
        if (title.isEmpty())
            continue;
        ProjectCard card(title, QString(), noteColour(note.value(u"color")));
        if (const QJsonValue t = note.value(u"tag"); t.isString())
            card.tag = t.toString();
        if (const QJsonValue s = note.value(u"summary"); s.isString())
            card.summary = s.toString();
        card.todo = noteSteps(note.value(u"todo"));
        card.done = noteSteps(note.value(u"done"));
        card.links = noteLinks(note.value(u"links"));
        if (const QJsonValue c = note.value(u"created"); c.isString())
            card.created = c.toString();
        if (const QJsonValue u = note.value(u"updated"); u.isString())
            card.updated = u.toString();

        const bool known =
            std::any_of(m_cards.begin(), m_cards.end(), [&](const ProjectCard& c) { return c.name == title; });
        if (known)
            continue;
        add(card);
        ++added;
    }
    // The notes file is moved aside only once its cards are safely in cards.json; otherwise the next start tries
    // again (and skips the notes already there by name).
    if (added > 0 && !write())
        return;
    QFile::rename(notesPath, QDir(m_dataDir).filePath(QStringLiteral("notes.migrated.json")));
}
