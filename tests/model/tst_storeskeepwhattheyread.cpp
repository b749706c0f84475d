// Both stores keep everything the person (or another writer) put in their files: keys and values their records do
// not model, rows they cannot show, a row renamed in the file while it is edited here, and the file's side of a clash
// until the person has seen it. Each case edits through the store's own API, then another writer changes the file,
// then the store saves.

#include "model/CardsStore.h"
#include "model/ClashBackup.h"
#include "model/ConfigStore.h"

#include "support/ModelTestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A fixed instant given to CardsStore and to clashbackup::keep in place of the clock, so the times
// they receive, and the clash copy names built from them, are the same on every run.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9), Qt::UTC);
}

// Both stores over one data folder, made after the files are laid out.
struct Stores
{
    // The store for tav.json; every table case for that file edits and saves through it.
    std::unique_ptr<ConfigStore> plan;
    // The store for cards.json, built with a default Redraw and the fixed clock.
    std::unique_ptr<CardsStore> cards;

    explicit Stores(const QString& dir)
        : plan(std::make_unique<ConfigStore>(dir)),
          cards(std::make_unique<CardsStore>(dir, CardsStore::Redraw(), fixedNow))
    {
    }
    // The store's TavConfig is copied, changed through the callback and handed back whole with
    // setTav; the file is untouched until a save.
    void edit(const std::function<void(TavConfig&)>& change)
    {
        TavConfig tav = plan->tav();
        change(tav);
        plan->setTav(tav);
    }
    // The card is found by id, so a case names the card it edits rather than its place; an id the
    // store does not show fails the test and nothing is set.
    void editCard(const QString& id, const std::function<void(ProjectCard&)>& change)
    {
        const qsizetype i = cards->indexOf(id);
        QVERIFY(i >= 0);
        // The card is copied out, changed, and put back at the same index with setCard.
        ProjectCard card = cards->cards().at(i);
        change(card);
        cards->setCard(i, card);
    }
};

// The value at a path of keys and list positions: "/monthly/0/3"; "length" is the number of rows of a list.
QJsonValue at(QJsonValue v, const QString& path)
{
    for (const QString& step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("length") && v.isArray()) {
            v = int(v.toArray().size());
            continue;
        }
        // A number step indexes a list; on an object, or when the step is not a number, it is used
        // as a key. A step that finds nothing yields an undefined value, which equals no expected
        // JSON.
        bool isIndex = false;
        const int i = step.toInt(&isIndex);
        v = isIndex && v.isArray() ? v.toArray().at(i) : v.toObject().value(step);
    }
    return v;
}

QJsonValue json(const char* text)
{
    // The text is parsed as the one element of a list, so a bare value such as 900, true or a
    // quoted string comes back as a QJsonValue just as an object does; text that does not parse
    // gives an empty list and so an undefined value.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.array().at(0);
}

using Outside = std::function<void(QJsonObject&)>;
using EditHere = std::function<void(Stores&)>;

// One case of the table.
struct Case
{
    // Also the QTest row name, so a failure is reported under this text.
    const char* name;
    const char* file;                                  // "tav.json" or "cards.json"
    const char* before;                                // the file as the stores read it
    EditHere edit;                                     // made in the application and not yet saved
    Outside outside;                                   // another writer's change, landing between the edit and the save
    bool plansOnly;                                    // saved by the plan editor's save of the plans alone
    QList<std::pair<const char*, const char*>> expect; // path in the saved file -> its JSON value
    const char* clash;                                 // what the clash note names; nullptr: no clash
};

// A list in the file with `change` made to it.
Outside inList(const char* key, std::function<void(QJsonArray&)> change)
{
    // key and change are captured by value because the returned function is kept in the static
    // table and called long after inList returns. A missing key reads as an empty list, so a
    // change can add to a list the file never had.
    return [=](QJsonObject& top) {
        QJsonArray list = top.value(QLatin1String(key)).toArray();
        change(list);
        // value() gives a copy, so the changed list has to be written back into the top object.
        top.insert(QLatin1String(key), list);
    };
}

// The row at `i` of a list with `change` made to it.
template <class Row>
void changeRow(QJsonArray& list, int i, const std::function<void(Row&)>& change)
{
    // Bills are lists while cards, steps, groups and links are objects, so the row type chosen at
    // compile time decides which conversion reads the row.
    Row row = [&] {
        if constexpr (std::is_same_v<Row, QJsonArray>)
            return list.at(i).toArray();
        else
            return list.at(i).toObject();
    }();
    change(row);
    // The row was changed as a copy and replaces the old one at the same place.
    list.replace(i, row);
}

// The card at `i` of cards.json with `change` made to it.
Outside inCard(int i, std::function<void(QJsonObject&)> change)
{
    return inList("cards", [=](QJsonArray& cards) { changeRow<QJsonObject>(cards, i, change); });
}

const QList<Case>& cases()
{
    // Built once on first use and shared by the _data slot and the test, so a row index fetched in
    // one finds the same case in the other.
    static const QList<Case> table = {
        {"a credit card's own key, its payment edited here, a bill added outside",
         "tav.json",
         R"({"cards": [{"name": "Visa", "autopay_day": 3, "min_payment": 30, "bank": "Chase"}]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.cards[0].min_payment = 40; }); },
         inList("monthly",
                [](QJsonArray& l) {
                    // tav.json had no monthly list; the bill appended outside is expected beside
                    // the payment edited here, and the card's own bank key is written back as
                    // read.
                    l.append(QJsonArray{15, 49, "Cloud"});
                }),
         false,
         {{"/cards/0", R"({"name": "Visa", "autopay_day": 3, "min_payment": 40, "bank": "Chase"})"},
          {"/monthly", R"([[15, 49, "Cloud"]])"}},
         nullptr},
        {"a key added to a credit card outside while its payment is edited here",
         "tav.json",
         R"({"cards": [{"name": "Visa", "autopay_day": 3, "min_payment": 30}]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.cards[0].min_payment = 40; }); },
         inList("cards",
                [](QJsonArray& l) { changeRow<QJsonObject>(l, 0, [](QJsonObject& c) { c["bank"] = "Chase"; }); }),
         false,
         {{"/cards/0", R"({"name": "Visa", "autopay_day": 3, "min_payment": 40, "bank": "Chase"})"}},
         nullptr},
        {"a plan's colour changed outside while a step of it is edited here",
         "tav.json",
         R"({"scenarios": {"A": {"label": "as things are", "color": "#8a7f6a", "events": [["2026-04-01", -300, "car"]]}}})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.scenarios["A"].events[0].amount = -350; }); },
         [](QJsonObject& top) {
             // Each level is a copy, so the colour is set on the innermost object and every level
             // is inserted back outward. After a save of the plans alone, the plan is expected to
             // hold the outside colour and this side's step amount.
             QJsonObject plans = top["scenarios"].toObject();
             QJsonObject a = plans["A"].toObject();
             a["color"] = "#1a7a6d";
             plans["A"] = a;
             top["scenarios"] = plans;
         },
         true,
         {{"/scenarios/A",
           R"({"label": "as things are", "color": "#1a7a6d", "events": [["2026-04-01", -350, "car"]]})"}},
         nullptr},
        {"a plan's own key kept through a whole save",
         "tav.json",
         R"({"scenarios": {"A": {"label": "as things are", "color": "#8a7f6a", "events": []}}})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.title = QStringLiteral("Ours"); }); },
         [](QJsonObject&) {},
         false,
         {{"/scenarios/A/color", R"("#8a7f6a")"}, {"/title", R"("Ours")"}},
         nullptr},
        {"a bill's note changed outside while its amount is edited here",
         "tav.json",
         R"({"monthly": [[5, 49, "Yoga", "studio on Main St"], [1, 1200, "Rent"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].amount = 55; }); },
         inList("monthly",
                [](QJsonArray& l) { changeRow<QJsonArray>(l, 0, [](QJsonArray& b) { b[3] = "studio on 5th"; }); }),
         false,
         {{"/monthly", R"([[5, 55, "Yoga", "studio on 5th"], [1, 1200, "Rent"]])"}},
         nullptr},
        {"a note added to a bill outside while its amount is edited here",
         "tav.json",
         R"({"monthly": [[5, 49, "Yoga"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].amount = 55; }); },
         inList("monthly",
                [](QJsonArray& l) { changeRow<QJsonArray>(l, 0, [](QJsonArray& b) { b.append("annual"); }); }),
         false,
         {{"/monthly", R"([[5, 55, "Yoga", "annual"]])"}},
         nullptr},
        {"an income's and a milestone's values beyond three kept",
         "tav.json",
         R"({"incomes": [["2026-05-25", 2500, "Pay", {"from": "Acme"}]],
             "milestones": [["2026-06-15", "x", "Holiday", "Lisbon", 2]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.incomes[0].amount = 2600; }); },
         [](QJsonObject&) {},
         false,
         {{"/incomes", R"([["2026-05-25", 2600, "Pay", {"from": "Acme"}]])"},
          {"/milestones", R"([["2026-06-15", "x", "Holiday", "Lisbon", 2]])"}},
         nullptr},
        {"a bill renamed outside while its amount is edited here: one bill, a clash",
         "tav.json",
         R"({"monthly": [[5, 49, "Yoga"], [1, 1200, "Rent"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].amount = 55; }); },
         inList("monthly", [](QJsonArray& l) { changeRow<QJsonArray>(l, 0, [](QJsonArray& b) { b[2] = "Pilates"; }); }),
         false,
         {{"/monthly", R"([[5, 55, "Yoga"], [1, 1200, "Rent"]])"}},
         "the bill “Yoga”"},
        {"a bill renamed here while its amount is changed outside: one bill, a clash",
         "tav.json",
         R"({"monthly": [[5, 49, "Yoga"], [1, 1200, "Rent"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].label = QStringLiteral("Pilates"); }); },
         inList("monthly", [](QJsonArray& l) { changeRow<QJsonArray>(l, 0, [](QJsonArray& b) { b[1] = 52; }); }),
         false,
         {{"/monthly", R"([[5, 49, "Pilates"], [1, 1200, "Rent"]])"}},
         "the bill “Yoga”"},
        {"a bill renamed outside, another edited here: the rename stands",
         "tav.json",
         R"({"monthly": [[5, 49, "Yoga"], [1, 1200, "Rent"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[1].amount = 1250; }); },
         inList("monthly", [](QJsonArray& l) { changeRow<QJsonArray>(l, 0, [](QJsonArray& b) { b[2] = "Pilates"; }); }),
         false,
         {{"/monthly", R"([[5, 49, "Pilates"], [1, 1250, "Rent"]])"}},
         nullptr},
        {"a credit card renamed outside while its payment is edited here: one card",
         "tav.json",
         R"({"cards": [{"name": "Visa", "autopay_day": 3, "min_payment": 30}]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.cards[0].min_payment = 40; }); },
         inList("cards",
                [](QJsonArray& l) { changeRow<QJsonObject>(l, 0, [](QJsonObject& c) { c["name"] = "Visa Gold"; }); }),
         false,
         {{"/cards", R"([{"name": "Visa", "autopay_day": 3, "min_payment": 40}])"}},
         "the credit card “Visa”"},
        {"a bill renamed and changed outside while its amount is edited here: one bill, a clash",
         "tav.json",
         R"({"monthly": [[5, 49, "Yoga"], [1, 1200, "Rent"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].amount = 55.5; }); },
         inList("monthly",
                [](QJsonArray& l) {
                    // The whole first row is replaced with the same day, a new amount and a new
                    // name. The file is expected to hold this side's row, [5, 55.5, "Yoga"], with
                    // the outside row kept only in the clash copy.
                    l[0] = QJsonArray{5, 52, "Pilates"};
                }),
         false,
         {{"/monthly", R"([[5, 55.5, "Yoga"], [1, 1200, "Rent"]])"}},
         "the bill “Yoga”"},
        {"a bill renamed and moved outside, another bill of the list changed here",
         "tav.json",
         R"({"monthly": [[5, 49, "Yoga"], [1, 1200, "Rent"], [9, 15, "Phone"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[1].amount = 1250; }); },
         inList("monthly",
                [](QJsonArray& l) {
                    // The file moves Rent and Phone up and puts the renamed bill, with a new
                    // amount, last. Only Rent was edited here, so the expected file keeps the new
                    // order and the outside row, with Rent's new amount at its new place and no
                    // clash.
                    l = QJsonArray{l[1], l[2], QJsonArray{5, 52, "Pilates"}};
                }),
         false,
         {{"/monthly", R"([[1, 1250, "Rent"], [9, 15, "Phone"], [5, 52, "Pilates"]])"}},
         nullptr},
        {"two bills of one name: the file removes one and changes the other, the first is changed here",
         "tav.json",
         R"({"monthly": [[1, 1980, "Loan"], [15, 1980, "Loan"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].amount = 1990; }); },
         inList("monthly",
                [](QJsonArray& l) {
                    // The file drops the day-1 loan and raises the day-15 one to 2000, while day 1
                    // was changed here. Both are expected: the file's row first, this side's row
                    // after it, and the clash note tells the two loans apart by day.
                    l = QJsonArray{QJsonArray{15, 2000, "Loan"}};
                }),
         false,
         {{"/monthly", R"([[15, 2000, "Loan"], [1, 1990, "Loan"]])"}},
         "the bill “Loan” (day 1)"},
        {"two bills of one name: each changed on one side",
         "tav.json",
         R"({"monthly": [[1, 1980, "Loan"], [15, 1980, "Loan"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].amount = 1990; }); },
         inList("monthly",
                [](QJsonArray& l) {
                    // Each side changed a different loan of the same name, so both changes are
                    // expected with no clash.
                    l[1] = QJsonArray{15, 2000, "Loan"};
                }),
         false,
         {{"/monthly", R"([[1, 1990, "Loan"], [15, 2000, "Loan"]])"}},
         nullptr},
        {"two bills of one name: the file removes the second, the first is changed here",
         "tav.json",
         R"({"monthly": [[1, 1980, "Loan"], [15, 1980, "Loan"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly[0].amount = 1990; }); },
         inList("monthly", [](QJsonArray& l) { l.removeAt(1); }),
         false,
         {{"/monthly", R"([[1, 1990, "Loan"]])"}},
         nullptr},
        {"two bills of one name: the first removed here, the second changed in the file",
         "tav.json",
         R"({"monthly": [[1, 1980, "Loan"], [15, 1980, "Loan"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly.removeFirst(); }); },
         inList("monthly",
                [](QJsonArray& l) {
                    // The row removed here stays removed and the row changed outside keeps its new
                    // amount, without a clash.
                    l[1] = QJsonArray{15, 2000, "Loan"};
                }),
         false,
         {{"/monthly", R"([[15, 2000, "Loan"]])"}},
         nullptr},
        {"two bills of one name: one removed on each side",
         "tav.json",
         R"({"monthly": [[1, 1980, "Loan"], [15, 1980, "Loan"], [3, 9, "Gym"]]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.monthly.removeAt(1); }); },
         inList("monthly", [](QJsonArray& l) { l.removeAt(0); }),
         false,
         {{"/monthly", R"([[3, 9, "Gym"]])"}},
         nullptr},
        {"a credit card renamed outside with its own key changed, its payment edited here: one card",
         "tav.json",
         R"({"cards": [{"name": "Visa", "autopay_day": 3, "min_payment": 30, "bank": "Chase"}]})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.cards[0].min_payment = 40; }); },
         inList("cards",
                [](QJsonArray& l) {
                    // The file renames the card and changes its bank key together; the expected
                    // file holds this side's card with the name and bank value as read and the new
                    // payment, while the clash copy keeps the file's version.
                    changeRow<QJsonObject>(l, 0, [](QJsonObject& c) {
                        c["name"] = "Visa Gold";
                        c["bank"] = "Chase Sapphire";
                    });
                }),
         false,
         {{"/cards", R"([{"name": "Visa", "autopay_day": 3, "min_payment": 40, "bank": "Chase"}])"}},
         "the credit card “Visa”"},
        {"a plan step renamed outside while its amount is edited here: one step",
         "tav.json",
         R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -300, "car"]]}}})",
         [](Stores& s) { s.edit([](TavConfig& t) { t.scenarios["A"].events[0].amount = -350; }); },
         [](QJsonObject& top) {
             // The whole scenarios object is replaced, renaming the step; with plansOnly set the
             // save is saveScenarios, the step keeps this side's name and amount, and the clash
             // note names the step and its plan.
             top["scenarios"] = json(R"({"A": {"label": "as things are", "events": [["2026-04-01", -300, "van"]]}})");
         },
         true,
         {{"/scenarios/A/events", R"([["2026-04-01", -350, "car"]])"}},
         "the step “car” of plan A"},

        {"a board card's own key, its note edited here, its budget changed outside",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "pinned": true, "note": ""}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.note = QStringLiteral("Lisbon"); }); },
         inCard(0, [](QJsonObject& c) { c["budget"] = 900; }),
         false,
         {{"/cards/0/pinned", "true"}, {"/cards/0/note", R"("Lisbon")"}, {"/cards/0/budget", "900"}},
         nullptr},
        {"a key added to a board card outside while it is edited here",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip"}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.note = QStringLiteral("Lisbon"); }); },
         inCard(0, [](QJsonObject& c) { c["pinned"] = true; }),
         false,
         {{"/cards/0/pinned", "true"}, {"/cards/0/note", R"("Lisbon")"}},
         nullptr},
        {"a step's own key, its text edited here, a step added outside",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": [{"id": "S1", "text": "Book", "due": "May"}]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.todo[0].text = QStringLiteral("Book flights"); }); },
         inCard(0,
                [](QJsonObject& c) {
                    QJsonArray todo = c["todo"].toArray();
                    todo.append(QJsonObject{{"id", "S2"}, {"text", "Pack"}});
                    c["todo"] = todo;
                }),
         false,
         {{"/cards/0/todo", R"([{"id": "S1", "text": "Book flights", "due": "May"}, {"id": "S2", "text": "Pack"}])"}},
         nullptr},
        {"steps written as a text, an object without an id and a number: the text ticked here",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", {"text": "Call bank", "due": "May"}, 42]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.done.prepend(c.todo.takeFirst()); }); },
         inCard(0, [](QJsonObject& c) { c["budget"] = 900; }),
         false,
         {{"/cards/0/todo", R"([{"text": "Call bank", "due": "May"}, 42])"},
          {"/cards/0/done", R"(["Book"])"},
          {"/cards/0/budget", "900"}},
         nullptr},
        {"steps written as a text, an object without an id and a number: the object ticked, nothing outside",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", {"text": "Call bank", "due": "May"}, 42]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.done.prepend(c.todo.takeAt(1)); }); },
         [](QJsonObject&) {},
         false,
         {{"/cards/0/todo", R"(["Book", 42])"}, {"/cards/0/done", R"([{"text": "Call bank", "due": "May"}])"}},
         nullptr},
        {"steps written as a text, an object without an id and a number: the text renamed here",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", {"text": "Call bank"}, 42]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.todo[0].text = QStringLiteral("Book flat"); }); },
         inCard(0, [](QJsonObject& c) { c["note"] = "Lisbon"; }),
         false,
         {{"/cards/0/todo/length", "3"},
          {"/cards/0/todo/0/text", R"("Book flat")"},
          {"/cards/0/todo/1", R"({"text": "Call bank"})"},
          {"/cards/0/todo/2", "42"},
          {"/cards/0/done", "[]"},
          {"/cards/0/note", R"("Lisbon")"}},
         nullptr},
        {"steps written as a text, an object without an id and a number: the text renamed, the list changed outside",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", {"text": "Call bank"}, 42]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.todo[0].text = QStringLiteral("Book flat"); }); },
         inCard(0, [](QJsonObject& c) { c["todo"] = json(R"(["Book", {"text": "Call bank"}, 42, "Pack"])"); }),
         false,
         {{"/cards/0/todo/length", "4"},
          {"/cards/0/todo/0/text", R"("Book flat")"},
          {"/cards/0/todo/1", R"({"text": "Call bank"})"},
          {"/cards/0/todo/2", "42"},
          {"/cards/0/todo/3", R"("Pack")"}},
         nullptr},
        {"steps written as a text, an object without an id and a number: two removed here",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", {"text": "Call bank"}, 42]}]})",
         [](Stores& s) {
             // Removing the first and last steps takes away the text "Book" and the number 42;
             // only the object step is expected to be left.
             s.editCard("trip", [](ProjectCard& c) {
                 c.todo.removeFirst();
                 c.todo.removeLast();
             });
         },
         inCard(0, [](QJsonObject& c) { c["note"] = "Lisbon"; }),
         false,
         {{"/cards/0/todo", R"([{"text": "Call bank"}])"}},
         nullptr},
        {"a step written as a text renamed outside and here: one step, a clash",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", {"text": "Call bank"}, 42]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.todo[0].text = QStringLiteral("Book hotel"); }); },
         inCard(0, [](QJsonObject& c) { c["todo"] = json(R"(["Book flat", {"text": "Call bank"}, 42])"); }),
         false,
         {{"/cards/0/todo/length", "3"},
          {"/cards/0/todo/0/text", R"("Book hotel")"},
          {"/cards/0/todo/1", R"({"text": "Call bank"})"},
          {"/cards/0/todo/2", "42"},
          {"/cards/0/done", "[]"}},
         "the card “Trip” (todo)"},
        {"a step written as a text renamed outside and ticked here: one step, a clash",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", "Pack"]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.done.prepend(c.todo.takeFirst()); }); },
         inCard(0, [](QJsonObject& c) { c["todo"] = json(R"(["Book flat", "Pack"])"); }),
         false,
         {{"/cards/0/todo", R"(["Pack"])"}, {"/cards/0/done", R"(["Book"])"}},
         "the card “Trip” (todo)"},
        {"a step written as an object without an id changed outside and here: one step, a clash",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": [{"text": "Call bank"}, "Book"]}]})",
         [](Stores& s) {
             s.editCard("trip", [](ProjectCard& c) { c.todo[0].text = QStringLiteral("Call the bank"); });
         },
         inCard(0, [](QJsonObject& c) { c["todo"] = json(R"([{"text": "Call my bank"}, "Book"])"); }),
         false,
         {{"/cards/0/todo/length", "2"},
          {"/cards/0/todo/0/text", R"("Call the bank")"},
          {"/cards/0/todo/1", R"("Book")"}},
         "the card “Trip” (todo)"},
        {"a step written as a text ticked and saved, then its card removed here: no clash",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", "Pack"]}, {"id": "home", "name": "Home"}]})",
         [](Stores& s) {
             // The tick is saved before the card goes, so the file already holds the ticked state
             // when the card is removed; the outside append of a new card then raises no clash.
             s.editCard("trip", [](ProjectCard& c) { c.done.prepend(c.todo.takeFirst()); });
             s.cards->save();
             // setCards replaces the whole list, here without the first card.
             CardList cards = s.cards->cards();
             cards.removeFirst();
             s.cards->setCards(cards);
         },
         inList("cards",
                [](QJsonArray& l) {
                    // The card appended outside is expected after the kept card, giving home then
                    // gym.
                    l.append(QJsonObject{{"id", "gym"}, {"name", "Gym"}});
                }),
         false,
         {{"/cards/length", "2"}, {"/cards/0/id", R"("home")"}, {"/cards/1/id", R"("gym")"}},
         nullptr},
        {"a group renamed outside while its words are edited here: one group, a clash",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "groups": [{"label": "Food", "match": ["cafe"], "why": "because"},
             {"label": "Hotels", "match": ["inn"]}]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.groups[0].match << QStringLiteral("bakery"); }); },
         inCard(0,
                [](QJsonObject& c) {
                    // The file renames Food to Meals while this side adds a word to Food: the
                    // expected file keeps Food with both words and its own why key, and the note
                    // names the card's groups.
                    c["groups"] = json(R"([{"label": "Meals", "match": ["cafe"], "why": "because"},
                                    {"label": "Hotels", "match": ["inn"]}])");
                }),
         false,
         {{"/cards/0/groups", R"([{"label": "Food", "match": ["cafe", "bakery"], "why": "because"},
                                  {"label": "Hotels", "match": ["inn"]}])"}},
         "the card “Trip” (groups)"},
        {"a group renamed outside, another group's words edited here: both stand",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "groups": [{"label": "Food", "match": ["cafe"], "colour": "red"},
             {"label": "Hotels", "match": ["inn"]}]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.groups[1].match << QStringLiteral("hostel"); }); },
         inCard(0,
                [](QJsonObject& c) {
                    // The rename outside touches only the first group and the edit here only the
                    // second, so both are expected to stand with no clash.
                    c["groups"] = json(R"([{"label": "Meals", "match": ["cafe"], "colour": "red"},
                                    {"label": "Hotels", "match": ["inn"]}])");
                }),
         false,
         {{"/cards/0/groups", R"([{"label": "Meals", "match": ["cafe"], "colour": "red"},
                                  {"label": "Hotels", "match": ["inn", "hostel"]}])"}},
         nullptr},
        {"a link retitled outside while its address is edited here: one link",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "links": [{"title": "Map", "url": "https://a.example", "n": 1}]}]})",
         [](Stores& s) {
             // The address changes here while the title changes outside; this side's title and
             // address are expected, the unmodelled n key kept, and the note names the card's
             // links.
             s.editCard("trip", [](ProjectCard& c) { c.links[0].url = QStringLiteral("https://b.example"); });
         },
         inCard(0,
                [](QJsonObject& c) {
                    c["links"] = json(R"([{"title": "Old town map", "url": "https://a.example", "n": 1}])");
                }),
         false,
         {{"/cards/0/links", R"([{"title": "Map", "url": "https://b.example", "n": 1}])"}},
         "the card “Trip” (links)"},
        {"a group without a label and a link without an address, typed by hand",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip", "groups": [{"label": "", "match": ["taxi"]},
             {"label": "Hotels", "match": ["inn"], "icon": "bed"}], "links": [{"title": "Map", "url": ""}]}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.note = QStringLiteral("Lisbon"); }); },
         [](QJsonObject&) {},
         false,
         {{"/cards/0/groups",
           R"([{"label": "Hotels", "match": ["inn"], "icon": "bed"}, {"label": "", "match": ["taxi"]}])"},
          {"/cards/0/links", R"([{"title": "Map", "url": ""}])"}},
         nullptr},
        {"the cards file's own top-level key kept, another added outside",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip"}], "layout": {"columns": 3}})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.note = QStringLiteral("Lisbon"); }); },
         [](QJsonObject& top) { top["version"] = 2; },
         false,
         {{"/layout", R"({"columns": 3})"}, {"/version", "2"}, {"/cards/0/note", R"("Lisbon")"}},
         nullptr},
        {"a board card without an id renamed outside while its note is edited here: one card",
         "cards.json",
         R"({"cards": [{"name": "Trip", "budget": 900}, {"id": "home", "name": "Home"}]})",
         [](Stores& s) { s.editCard("trip", [](ProjectCard& c) { c.note = QStringLiteral("Lisbon"); }); },
         inCard(0, [](QJsonObject& c) { c["name"] = "Trip 2026"; }),
         false,
         {{"/cards/length", "2"},
          {"/cards/0/id", R"("trip")"},
          {"/cards/0/name", R"("Trip 2026")"},
          {"/cards/0/note", R"("Lisbon")"},
          {"/cards/0/budget", "900"},
          {"/cards/1/id", R"("home")"}},
         nullptr},
        {"a board card without an id renamed outside, another card edited here: one card",
         "cards.json",
         R"({"cards": [{"name": "Trip", "budget": 900, "emoji": "✈"}, {"id": "home", "name": "Home"}]})",
         [](Stores& s) { s.editCard("home", [](ProjectCard& c) { c.note = QStringLiteral("roof"); }); },
         inCard(0, [](QJsonObject& c) { c["name"] = "Lisbon"; }),
         false,
         {{"/cards/length", "2"},
          {"/cards/0/id", R"("trip")"},
          {"/cards/0/name", R"("Lisbon")"},
          {"/cards/1/note", R"("roof")"}},
         nullptr},
        {"a card without a name typed by hand stays in its place",
         "cards.json",
         R"({"cards": [{"id": "trip", "name": "Trip"}, {"id": "car", "note": "name it later", "budget": 300},
             {"id": "home", "name": "Home"}]})",
         [](Stores& s) { s.editCard("home", [](ProjectCard& c) { c.note = QStringLiteral("roof"); }); },
         inList("cards",
                [](QJsonArray& l) {
                    // The nameless card "car" is not on the board, yet the expected file keeps it
                    // unchanged at index 1, with the edited home card and the appended gym card
                    // after it.
                    l.append(QJsonObject{{"id", "gym"}, {"name", "Gym"}});
                }),
         false,
         {{"/cards/0/id", R"("trip")"},
          {"/cards/1", R"({"id": "car", "note": "name it later", "budget": 300})"},
          {"/cards/2/note", R"("roof")"},
          {"/cards/3/id", R"("gym")"}},
         nullptr},
    };
    return table;
}

} // namespace

class TstStoresKeepWhatTheyRead : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before each test function and each data row, so every case starts in a
    // fresh empty folder.
    void init();
    void outsideEditBetweenEditAndSave_data();
    void outsideEditBetweenEditAndSave();
    void cardWithoutANameIsNamedNotShown();
    void savingNothingChangedWritesNothing();
    void clashCopyOutlivesTheNextSave_data();
    void clashCopyOutlivesTheNextSave();
    void onlyTheLastClashCopiesStay();

private:
    // Replacing it in init destroys the previous folder, which QTemporaryDir removes by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }
};

void TstStoresKeepWhatTheyRead::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstStoresKeepWhatTheyRead::outsideEditBetweenEditAndSave_data()
{
    QTest::addColumn<int>("row");
    // Each row carries only its index into cases(); the test looks the Case up in the same table.
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << i;
}

void TstStoresKeepWhatTheyRead::outsideEditBetweenEditAndSave()
{
    QFETCH(int, row);
    const Case& c = cases()[row];
    const QString file = path(QString::fromLatin1(c.file));
    // The file name decides which store is saved and whose clash signal is checked.
    const bool plan = QLatin1String(c.file) == QLatin1String("tav.json");
    writeBytes(file, c.before);
    // Built after the file is in place; only one of the two files exists, and neither store may
    // report an error.
    Stores stores(m_dir->path());
    QVERIFY2(stores.plan->error().isEmpty(), qPrintable(stores.plan->error()));
    QVERIFY2(stores.cards->error().isEmpty(), qPrintable(stores.cards->error()));
    // The edit stays in the store; the file on disk still holds before.
    c.edit(stores);

    // The outside writer starts from the file as on disk, changes it and writes it back;
    // outsideBytes is kept to compare the clash copy byte for byte.
    QJsonObject top = QJsonDocument::fromJson(readBytes(file)).object();
    c.outside(top);
    const QByteArray outsideBytes = QJsonDocument(top).toJson();
    writeBytes(file, outsideBytes);

    // The spies are made after the edit, so they count only what the saves report.
    QSignalSpy planClash(stores.plan.get(), &ConfigStore::clashed);
    QSignalSpy cardsClash(stores.cards.get(), &CardsStore::clashed);
    // Cards go through the cards store's save; plan cases use saveScenarios, which must succeed,
    // or the whole save, as plansOnly chooses.
    const auto save = [&] {
        if (!plan)
            stores.cards->save();
        else if (c.plansOnly)
            QVERIFY(stores.plan->saveScenarios());
        else
            stores.plan->save();
    };
    save();
    QVERIFY2(stores.plan->error().isEmpty(), qPrintable(stores.plan->error()));
    QVERIFY2(stores.cards->error().isEmpty(), qPrintable(stores.cards->error()));

    // Kept as a QJsonValue so at() can walk it from the top.
    const QJsonValue written = QJsonDocument::fromJson(readBytes(file)).object();
    for (const auto& [where, value] : c.expect) {
        const QJsonValue found = at(written, QString::fromLatin1(where));
        QVERIFY2(
            found == json(value),
            qPrintable(QStringLiteral("%1 is %2")
                           .arg(QString::fromLatin1(where),
                                QString::fromUtf8(QJsonDocument(QJsonArray{found}).toJson(QJsonDocument::Compact)))));
    }

    QSignalSpy& clashes = plan ? planClash : cardsClash;
    const QStringList copies = clashbackup::copies(m_dir->path(), QString::fromLatin1(c.file));
    // No clash means no signal and no copy. A clash means exactly one of each, a note naming both
    // the row and the copy, a copy holding the very bytes the outside writer left, and mode 0600,
    // read and write for the owner only.
    if (!c.clash) {
        QCOMPARE(clashes.count(), 0);
        QVERIFY(copies.isEmpty());
    } else {
        QCOMPARE(clashes.count(), 1);
        const QString note = clashes.at(0).at(0).toString();
        QVERIFY2(note.contains(QString::fromUtf8(c.clash)), qPrintable(note));
        QCOMPARE(copies.size(), 1);
        QVERIFY2(note.contains(copies.first()), qPrintable(note));
        QCOMPARE(readBytes(path(copies.first())), outsideBytes);
        QCOMPARE(fileMode(path(copies.first())), 0600);
    }

    // Saved again with nothing changed on either side: the file stays as it is, and no clash is seen twice.
    const QByteArray saved = readBytes(file);
    // Both spies are cleared so only the second save can add to them; a clash already reported
    // must not be reported again.
    planClash.clear();
    cardsClash.clear();
    save();
    QCOMPARE(planClash.count() + cardsClash.count(), 0);
    // Compared as parsed JSON, so a change of layout alone still passes here.
    QCOMPARE(QJsonDocument::fromJson(readBytes(file)), QJsonDocument::fromJson(saved));
}

// Files as this application writes them, but laid out in another way (compact): a save with nothing changed, or
// with an edit taken back, leaves each byte for byte as it is, and no backup of cards.json is made.
void TstStoresKeepWhatTheyRead::savingNothingChangedWritesNothing()
{
    {
        // A first pair of stores writes all three files itself, with an edit to each store, so the
        // files hold what this application writes; the block ends those stores before the files
        // are rewritten.
        writeBytes(path("tav.json"), R"({"monthly": [[5, 49, "Yoga", "studio"]],
            "scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -0.0, "car"]]}}})");
        writeBytes(path("accounts.json"), R"({"ACT-1": "Checking"})");
        writeBytes(path("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip", "todo": ["Book", 42],
            "updated": "2026-02-27T10:00:00Z"}]})");
        Stores first(m_dir->path());
        first.edit([](TavConfig& t) { t.title = QStringLiteral("Ours"); });
        first.plan->save();
        first.editCard("trip", [](ProjectCard& c) { c.note = QStringLiteral("Lisbon"); });
        first.cards->save();
    }
    QMap<QString, QByteArray> before;
    for (const char* name : {"tav.json", "accounts.json", "cards.json"}) {
        // Each file is parsed and written back compact, changing only its layout; those bytes are
        // what every later save must leave alone.
        const QByteArray compact = QJsonDocument::fromJson(readBytes(path(name))).toJson(QJsonDocument::Compact);
        writeBytes(path(name), compact);
        before.insert(QString::fromLatin1(name), compact);
    }
    // Removes any backup the setup saves left, so the last check sees only what the saves below
    // make.
    QFile::remove(path("cards.json.bak"));

    Stores stores(m_dir->path());
    // Saves with nothing changed, one of each kind.
    stores.plan->save();
    QVERIFY(stores.plan->saveScenarios());
    stores.cards->save();
    // A rename followed by the rename back leaves the data as read before the save.
    stores.edit([](TavConfig& t) { t.monthly[0].label = QStringLiteral("YogaX"); });
    stores.edit([](TavConfig& t) { t.monthly[0].label = QStringLiteral("Yoga"); });
    stores.plan->save();
    stores.editCard("trip", [](ProjectCard& c) { c.done.prepend(c.todo.takeFirst()); });
    stores.editCard("trip", [](ProjectCard& c) { c.todo.prepend(c.done.takeFirst()); });
    stores.cards->save();
    QVERIFY2(stores.plan->error().isEmpty(), qPrintable(stores.plan->error()));
    QVERIFY2(stores.cards->error().isEmpty(), qPrintable(stores.cards->error()));
    // Every file must match its compact bytes exactly, so any rewrite, even with the same content
    // in another layout, fails.
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(readBytes(path(it.key())) == it.value(), qPrintable(it.key()));
    QVERIFY(!QFile::exists(path("cards.json.bak")));
}

// The card without a name is neither on the board nor lost: the store names it at every read that finds it.
void TstStoresKeepWhatTheyRead::cardWithoutANameIsNamedNotShown()
{
    writeBytes(path("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip"}, {"id": "car", "name": ""}]})");
    CardsStore store(m_dir->path(), {}, fixedNow);
    // Only the named card is on the board, and setting the other aside does not count as an
    // unsaved edit.
    QCOMPARE(store.cards().size(), 1);
    QVERIFY(!store.hasUnsavedEdits());
    // The note names the set-aside card by its place counting from 1, index 1 being place 2, and
    // by its id.
    QVERIFY2(store.setAsideNote().contains(QStringLiteral("the card at place 2 (id “car”)")),
             qPrintable(store.setAsideNote()));
    // The spy starts after construction, so only refresh's report is counted: the same note again,
    // sent once.
    QSignalSpy said(&store, &CardsStore::cardsSetAside);
    store.refresh();
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.at(0).at(0).toString(), store.setAsideNote());

    // Named by hand, it is a card of the board like any other, and nothing is said any more.
    writeBytes(path("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip"}, {"id": "car", "name": "Car"}]})");
    // Once the file names the card, it joins the board, the note empties and no further signal is
    // sent.
    store.refresh();
    QCOMPARE(store.cards().size(), 2);
    QVERIFY(store.setAsideNote().isEmpty());
    QCOMPARE(said.count(), 1);
}

void TstStoresKeepWhatTheyRead::clashCopyOutlivesTheNextSave_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("tav.json") << QStringLiteral("tav.json");
    QTest::newRow("cards.json") << QStringLiteral("cards.json");
}

// A clash keeps the file's side in a copy named in the note; the next save (another edit, no clash) leaves the copy
// as it is, where the one backup of old was written over by it.
void TstStoresKeepWhatTheyRead::clashCopyOutlivesTheNextSave()
{
    QFETCH(QString, file);
    // The row picks which file the clash is made in; the other file is read but never saved.
    const bool plan = file == QLatin1String("tav.json");
    writeBytes(path("tav.json"), R"({"title": "Ours"})");
    writeBytes(path("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip", "note": "a"}]})");
    Stores stores(m_dir->path());
    // Changes the title in tav.json or the card's note in cards.json, whichever file the row
    // tests.
    const auto editHere = [&](const QString& text) {
        if (plan)
            stores.edit([&](TavConfig& t) { t.title = text; });
        else
            stores.editCard("trip", [&](ProjectCard& c) { c.note = text; });
    };
    const auto save = [&] { plan ? stores.plan->save() : stores.cards->save(); };
    QSignalSpy planClashes(stores.plan.get(), &ConfigStore::clashed);
    QSignalSpy cardsClashes(stores.cards.get(), &CardsStore::clashed);
    QSignalSpy& clashes = plan ? planClashes : cardsClashes;

    editHere(QStringLiteral("mine"));
    // The outside version lands between the edit and the save, so the save clashes.
    const QByteArray theirs = plan ? QByteArray(R"({"title": "Theirs"})")
                                   : QByteArray(R"({"cards": [{"id": "trip", "name": "Trip", "note": "theirs"}]})");
    writeBytes(path(file), theirs);
    save();
    QCOMPARE(clashes.count(), 1);
    const QStringList copies = clashbackup::copies(m_dir->path(), file);
    QCOMPARE(copies.size(), 1);
    // Copy names begin with the file name and ".clash-", and the note says which copy holds the
    // file's version.
    QVERIFY(copies.first().startsWith(file + QStringLiteral(".clash-")));
    QVERIFY2(
        clashes.at(0).at(0).toString().contains(QStringLiteral("The file's version is in %1.").arg(copies.first())),
        qPrintable(clashes.at(0).at(0).toString()));

    // A second edit saved with no outside change raises no new clash, and the copy list and the
    // copy's bytes stay as they were.
    editHere(QStringLiteral("mine again"));
    save();
    QCOMPARE(clashes.count(), 1);
    QCOMPARE(clashbackup::copies(m_dir->path(), file), copies);
    QCOMPARE(readBytes(path(copies.first())), theirs);
}

// Each clash has its copy; the ten most recent stay. Files of other forms, a link named as a copy included, are never
// touched.
void TstStoresKeepWhatTheyRead::onlyTheLastClashCopiesStay()
{
    // Names close to a clash copy that do not fit its form: a middle that is not a time, a plain
    // backup, an extra ending, and a copy of the other file. Each must keep its content.
    const QStringList notOurs = {QStringLiteral("tav.json.clash-mine.bak"), QStringLiteral("tav.json.bak"),
                                 QStringLiteral("tav.json.clash-2026-01-01T000000Z.bak.old"),
                                 QStringLiteral("cards.json.clash-2020-01-01T000000Z.bak")};
    for (const QString& name : notOurs)
        writeBytes(path(name), "kept");
    // A symlink named as an older copy of tav.json, pointing at the plain backup; it must still be
    // a link after the trimming.
    QVERIFY(QFile::link(path("tav.json.bak"), path("tav.json.clash-2000-01-01T000000Z.bak")));

    QStringList made;
    // Twelve copies, two more than are kept.
    for (int i = 0; i < 12; ++i) {
        // Each copy holds its number as text, so the last holds "11".
        const auto kept = clashbackup::keep(m_dir->path(), QStringLiteral("tav.json"), QByteArray::number(i),
                                            fixedNow().addSecs(i / 5));
        QVERIFY2(kept.ok, qPrintable(kept.problem));
        made << kept.name;
    }
    QCOMPARE(made.at(0), QStringLiteral("tav.json.clash-2026-03-01T140509Z.bak"));
    QCOMPARE(made.at(1), QStringLiteral("tav.json.clash-2026-03-01T140509Z-2.bak"));
    // Only the ten newest remain, listed oldest first: the first two made are gone.
    QCOMPARE(clashbackup::copies(m_dir->path(), QStringLiteral("tav.json")), made.mid(2));
    QCOMPARE(readBytes(path(made.last())), QByteArray("11"));
    for (const QString& name : notOurs)
        QCOMPARE(readBytes(path(name)), QByteArray("kept"));
    QVERIFY(QFileInfo(path("tav.json.clash-2000-01-01T000000Z.bak")).isSymLink());
}

QTEST_GUILESS_MAIN(TstStoresKeepWhatTheyRead)
#include "tst_storeskeepwhattheyread.moc"
