// The new-card wizard: the card tool's replies read strictly (also as the real tool prints them), the texts made of
// them, and the three steps driven to a card in cards.json, the notice and the Board tab.

#include "board/CardWizard.h"
#include "board/FlowChips.h"
#include "model/CardsStore.h"
#include "platform/Notifications.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/Blur.h"
#include "platform/gui/DateField.h"

#include "support/SheetFixture.h"
#include "AmountCases.h"
#include "AmountTyping.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "DefaultLocale.h"
#include "PaintedText.h"

using namespace Qt::StringLiterals;

namespace {

// Six ledger rows that the real tools read. Three UBER rows under different payee texts add up to
// 12.50 + 30.00 + 18.25 = 60.75 out: k1 on Jan 5, k2 and k6 in February and April. DELTA is the
// largest single outflow at 420. k4 is the only row with a category, Dining. k5 is the only
// inflow.
const QByteArray kLedger = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
                           "k1,2026-01-05,Checking,-12.50,UBER *TRIP 4411,,,statement,st-1,\n"
                           "k2,2026-02-10,Visa,-30.00,UBER *TRIP 7781,,,statement,st-2,\n"
                           "k3,2026-03-01,Checking,-420.00,DELTA AIR LINES,,,statement,st-1,\n"
                           "k4,2026-03-15,Visa,-8.00,Corner Cafe,,Dining,statement,st-2,\n"
                           "k5,2026-03-20,Checking,2500.00,ACME PAYROLL,,,statement,st-1,\n"
                           "k6,2026-04-20,Visa,-18.25,UBER *TRIP 9,,,statement,st-2,\n";

// A suggestions reply in the shape the decoder accepts. The decode tests change one field at a
// time from here using edited().
const QString kSuggest = uR"({"rows": 2, "first": "2026-01-01", "last": "2026-02-01",
  "payees": [{"name": "UBER", "rows": 2, "out": 42.5, "in": 0}],
  "categories": [{"name": "Transport", "rows": 2, "out": 42.5, "in": 0.0}],
  "accounts": [{"name": "Visa", "rows": 2, "out": 42.5, "in": 0}]})"_s;

// A preview reply with one sample row and a negative biggest amount. Every accepted row of
// decodePreview_data keeps rows at 2 and the sample at one row.
const QString kPreview = uR"({"rows": 2, "out": 42.5, "in": 0, "first": "2026-01-01", "last": "2026-02-01",
  "biggest": {"date": "2026-02-01", "payee": "UBER *TRIP", "amount": -30},
  "top_payees": [{"name": "UBER *TRIP", "out": 42.5}],
  "sample": [{"date": "2026-01-01", "payee": "UBER *TRIP", "account": "Visa", "category": "Transport",
              "amount": -12.5}]})"_s;

// Parses the reply, then drops the key when the value is Undefined, or sets it otherwise,
// including to Null. The result is written back in compact form, so an emptied list reads
// "accounts":[] with no space. decodeSuggestions relies on that exact spelling.
QString edited(const QString& json, const QString& key, const QJsonValue& value)
{
    // Text that is not a JSON object gives an empty object here; every caller passes one of the
    // constants above.
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    if (value.isUndefined())
        o.remove(key);
    else
        o[key] = value;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The parameters run in the order name, out, rows, in, while the braces fill the Suggestion in the
// order name, rows, out, in. Test calls read as payee(name, money out, row count).
CardWizard::Suggestion payee(const QString& name, double out, qint64 rows, double in = 0)
{
    return {name, rows, out, in};
}

} // namespace

// Each test builds its own data folder, card store and wizard. tabs records what the wizard asked
// the app to open.
class TestCardWizard : public QObject
{
    Q_OBJECT

    SheetFixture fx;
    // Built from the fixture's engine and rebuilt by each startWithLedger.
    std::unique_ptr<CardsStore> cards;
    // One entry per call of the wizard's tab callback, in order. A created card is expected to
    // leave exactly {"board"}.
    QStringList tabs;

    // QVERIFY inside this helper returns only from the helper, but it still marks the test failed.
    // An empty cardsJson writes no cards.json at all, which lets the refusal tests check that the
    // file never appears.
    void startWithLedger(const QByteArray& cardsJson = {}, const QByteArray& ledger = kLedger)
    {
        // Dropped before the fixture is replaced, so no store made from the old engine is left
        // over when the new one is built.
        cards.reset();
        fx = SheetFixture();
        QVERIFY(fx.prepareRoot());
        QVERIFY(SheetFixture::write(fx.dataPath("ledger/transactions.csv"), ledger));
        if (!cardsJson.isEmpty())
            QVERIFY(SheetFixture::write(fx.dataPath("cards.json"), cardsJson));
        QVERIFY(fx.makeWithRealTools());
        cards = std::make_unique<CardsStore>(*fx.engine);
        tabs.clear();
    }

    // The callback appends the requested tab name to tabs. The wizard is shown right away, so
    // visibility checks and focus work from the first line of a test.
    std::unique_ptr<CardWizard> wizard()
    {
        auto w = std::make_unique<CardWizard>([this](const QString& tab) { tabs << tab; }, *fx.engine, *cards);
        w->show();
        return w;
    }

    // Finds a widget by object name anywhere below root. On a miss it logs the name and returns
    // null, so the log says which name was not found.
    template <class T>
    static T* child(QWidget* root, const char* name)
    {
        // findChild searches recursively, so widgets on steps that are not shown are found too.
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qWarning("no child %s", name);
        return found;
    }

    // The chip whose label is `label` in the chip set `set`.
    static QAbstractButton* chip(QWidget* root, const char* set, const QString& label)
    {
        auto* chips = root->findChild<FlowChips*>(QString::fromLatin1(set));
        if (!chips)
            return nullptr;
        for (FlowChip* c : chips->chips())
            if (c->label() == label)
                return c;
        return nullptr;
    }

    // Visible relative to its own window, so hidden parents on other steps count but the window
    // itself does not. A null widget reads as not shown.
    static bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }

    // With PURSLET_SHOT_DIR set, keeps a picture of the sheet to look at.
    static void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("PURSLET_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private slots:
    // Every test that sets no locale of its own reads money as "$" and days as "Jan 1, 2026".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The decoder is strict. Only the JSON reply, optionally followed by one line end, is
    // accepted, and any line before or after rejects it. A missing key rejects, while an empty
    // list is accepted. Counts must be whole, "first" may not be null, and each payee needs all
    // four fields.
    void decodeSuggestions_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("present");
        QTest::newRow("the reply and a line end") << kSuggest + u"\n"_s << true;
        QTest::newRow("a warning line before") << u"warning: slow disk\n"_s + kSuggest << false;
        QTest::newRow("a line after") << kSuggest + u"\ndone\n"_s << false;
        QTest::newRow("no accounts") << edited(kSuggest, "accounts", QJsonArray{}) << true;
        QTest::newRow("accounts missing") << edited(kSuggest, "accounts", QJsonValue::Undefined) << false;
        QTest::newRow("rows not whole") << edited(kSuggest, "rows", 3.5) << false;
        QTest::newRow("first null") << edited(kSuggest, "first", QJsonValue::Null) << false;
        QTest::newRow("a payee without in")
            << edited(kSuggest, "payees", QJsonArray{QJsonObject{{"name", "X"}, {"rows", 1}, {"out", 2}}}) << false;
        QTest::newRow("a payee with fractional rows")
            << edited(kSuggest, "payees", QJsonArray{QJsonObject{{"name", "X"}, {"rows", 1.5}, {"out", 2}, {"in", 0}}})
            << false;
        QTest::newRow("a list, not an object") << u"[]"_s << false;
        QTest::newRow("nothing") << u""_s << false;
        QTest::newRow("a traceback") << u"Traceback (most recent call last):\n  ...\nKeyError: 'x'\n"_s << false;
    }

    // The names and figures are compared only for accepted rows. The emptied-accounts row is
    // matched through the compact "accounts":[] that edited() writes, and it is only checked for
    // being present.
    void decodeSuggestions()
    {
        QFETCH(QString, output);
        QFETCH(bool, present);
        const auto reply = CardWizard::Suggestions::decode(output);
        QCOMPARE(reply.has_value(), present);
        if (present && !output.contains(u"\"accounts\":[]"_s)) {
            QCOMPARE(reply->payees, (QList<CardWizard::Suggestion>{payee(u"UBER"_s, 42.5, 2)}));
            QCOMPARE(reply->rows, 2);
        }
    }

    // biggest may be null or absent and the reply still decodes without it, but a biggest object
    // missing its amount rejects the whole reply. top_payees and sample are required, and out must
    // be a number, not text.
    void decodePreview_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("biggest");
        QTest::newRow("whole") << kPreview + u"\n"_s << true << true;
        QTest::newRow("biggest null") << edited(kPreview, "biggest", QJsonValue::Null) << true << false;
        QTest::newRow("biggest missing") << edited(kPreview, "biggest", QJsonValue::Undefined) << true << false;
        QTest::newRow("biggest without amount")
            << edited(kPreview, "biggest", QJsonObject{{"date", "2026-01-01"}, {"payee", "X"}}) << false << false;
        QTest::newRow("no top payees") << edited(kPreview, "top_payees", QJsonValue::Undefined) << false << false;
        QTest::newRow("no sample") << edited(kPreview, "sample", QJsonValue::Undefined) << false << false;
        QTest::newRow("a sample row without account")
            << edited(kPreview, "sample",
                      QJsonArray{QJsonObject{{"date", "d"}, {"payee", "p"}, {"category", "c"}, {"amount", 1}}})
            << false << false;
        QTest::newRow("rows not whole") << edited(kPreview, "rows", 3.5) << false << false;
        QTest::newRow("out as text") << edited(kPreview, "out", "42.5") << false << false;
        QTest::newRow("warning before") << u"note: cache rebuilt\n"_s + kPreview << false << false;
    }

    void decodePreview()
    {
        QFETCH(QString, output);
        QFETCH(bool, present);
        QFETCH(bool, biggest);
        const auto reply = CardWizard::Preview::decode(output);
        QCOMPARE(reply.has_value(), present);
        if (present) {
            QCOMPARE(reply->biggest.has_value(), biggest);
            QCOMPARE(reply->rows, 2);
            QCOMPARE(reply->sample.size(), 1);
        }
    }

    // chipDetail puts the money first, then the row count after a middle dot. Inflow reads "+$",
    // outflow reads with a true minus sign, and amounts round to whole units: 250.4 → $250, 1234.5
    // → $1,235. A payee with nothing in or out still reads +$0. ruleText quotes each word and
    // names the categories after them.
    void texts()
    {
        QCOMPARE(CardWizard::chipDetail(payee(u"X"_s, 0, 3, 250.4)), u"+$250 \u00B7 3"_s);
        QCOMPARE(CardWizard::chipDetail(payee(u"X"_s, 1234.5, 12)), u"\u2212$1,235 \u00B7 12"_s);
        QCOMPARE(CardWizard::chipDetail(payee(u"X"_s, 0, 1)), u"+$0 \u00B7 1"_s);
        QCOMPARE(CardWizard::ruleText({"uber", "lyft"}, {"Travel"}),
                 u"\u201Cuber\u201D, \u201Clyft\u201D, category Travel"_s);
    }

    // The budget typed key by key in the person's locale: the card gets the amount meant (nothing typed is no
    // budget), or the field is red with its word under it and no card is made, by Return, by leaving the field or
    // by the Create button.
    void budgetsAsTyped_data() { addTypedAmountRows({u"en_US"_s, u"en_GB"_s, u"de_DE"_s, u"fr_FR"_s}); }

    // Walks to step 3 with a name and one word, then types the budget and presses Return. A row
    // whose table value is empty means the text is refused, and the test then checks all three
    // refusals and that nothing was written.
    void budgetsAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, stored);
        // Blank or whitespace-only text counts as a budget of 0 whatever the table says; "  "
        // gives 0.
        const std::optional<double> budget = text.trimmed().isEmpty() ? std::optional<double>(0) : stored;
        startWithLedger();
        // The locale is set only after the ledger is prepared and before the wizard exists, so the
        // wizard reads amounts in it.
        const LocaleScope scope(locale);
        auto w = wizard();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        child<QLineEdit>(w.get(), "name")->setText(u"Trip"_s);
        child<QPushButton>(w.get(), "next")->click();
        auto* words = child<QLineEdit>(w.get(), "wordText");
        words->setText(u"uber"_s);
        // Return in the word field adds the word rather than moving on, which the rule needs
        // before Next is usable.
        QTest::keyClick(words, Qt::Key_Return);
        child<QPushButton>(w.get(), "next")->click();
        QCOMPARE(w->step(), 3);
        auto* field = child<QLineEdit>(w.get(), "budget");
        typeThenReturn(field, text);
        if (budget) {
            // Return in a valid budget field creates the card and accepts the dialog.
            QCOMPARE(w->result(), int(QDialog::Accepted));
            // The new card is the last entry of the saved "cards" array.
            const QJsonObject card = QJsonDocument::fromJson(SheetFixture::read(fx.dataPath("cards.json")))
                                         .object()
                                         .value("cards")
                                         .toArray()
                                         .last()
                                         .toObject();
            QCOMPARE(card.value("budget").toDouble(), *budget);
            QTRY_COMPARE_WITH_TIMEOUT(tabs, QStringList{"board"}, 60000); // the redraw is over before the next row
            return;
        }
        QVERIFY(w->isVisible());
        // Checked three ways: after Return, after focus leaves, and after a click on the disabled
        // Create button. The dialog must stay open each time.
        QVERIFY(shownRed(field));
        tabAway(field);
        QVERIFY(shownRed(field));
        auto* create = child<QPushButton>(w.get(), "create");
        QVERIFY(!create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(w->isVisible());
        // Escape is what finally closes it, as Rejected.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QCOMPARE(w->result(), int(QDialog::Rejected));
        // A refused budget must leave no cards.json at all and no card in the store.
        QVERIFY(!QFile::exists(fx.dataPath("cards.json")));
        QVERIFY(cards->cards().isEmpty());
    }

    // Fifty payees with equal money out and 0, 1 or 2 rows (i % 3) are cut to 36 chips. They sort
    // by money out, then by rows, with ties in reply order, so P2 and P5, the first two with 2
    // rows, lead.
    void payeeChipOrder()
    {
        QList<CardWizard::Suggestion> many;
        for (int i = 0; i < 50; ++i)
            many << payee(u"P%1"_s.arg(i), 10, i % 3);
        const auto chips = CardWizard::payeeChips(many);
        QCOMPARE(chips.size(), 36);
        // Equal money out: more rows first; equal rows keep the reply's order.
        QCOMPARE(chips.at(0).first, u"P2"_s);
        QCOMPARE(chips.at(1).first, u"P5"_s);
        // b leads on money, 9 against 5. c beats a on rows, 4 against 1.
        const auto few = CardWizard::payeeChips({payee(u"a"_s, 5, 1), payee(u"b"_s, 9, 1), payee(u"c"_s, 5, 4)});
        QCOMPARE(few.at(0).first, u"b"_s);
        QCOMPARE(few.at(1).first, u"c"_s);
        QCOMPARE(few.at(2).first, u"a"_s);
    }

    // The three text lines under the dry run. out 42.5 rounds to $43, and the in part appears only
    // once in is not zero. The sample keeps the last four rows and cuts each payee to 22
    // characters. Zero rows replace the headline with a hint.
    void resultLines()
    {
        auto p = CardWizard::Preview::decode(kPreview);
        QVERIFY(p);
        QCOMPARE(CardWizard::previewHeadline(*p),
                 u"\u2713 2 rows \u00B7 out $43 \u00B7 Jan 1, 2026 \u2192 Feb 1, 2026"_s);
        p->in = 120;
        QCOMPARE(CardWizard::previewHeadline(*p),
                 u"\u2713 2 rows \u00B7 out $43 \u00B7 in $120 \u00B7 Jan 1, 2026 \u2192 Feb 1, 2026"_s);
        // The biggest row shows its day, its payee and its signed amount: -30 → −$30.
        QCOMPARE(CardWizard::previewBiggest(*p), u"biggest: Feb 1, 2026 UBER *TRIP \u2212$30"_s);
        p->sample.clear();
        // Six rows dated Jan 1 to Jan 6 with amounts −1 to −6. Only Jan 3 to Jan 6 appear, oldest
        // first.
        for (int i = 1; i <= 6; ++i)
            p->sample << CardWizard::Preview::Row{
                u"2026-01-0%1"_s.arg(i), u"A PAYEE NAME THIRTY CHARS LONG"_s, {}, {}, -double(i)};
        QCOMPARE(
            CardWizard::previewSample(*p),
            u"last rows: Jan 3, 2026 A PAYEE NAME THIRTY CH \u2212$3 \u00B7 Jan 4, 2026 A PAYEE NAME THIRTY CH "
            u"\u2212$4 \u00B7 Jan 5, 2026 A PAYEE NAME THIRTY CH \u2212$5 \u00B7 Jan 6, 2026 A PAYEE NAME THIRTY CH "
            u"\u2212$6"_s);
        // The payee cut counts each accented letter and each emoji as one character. "CAFÉ CRÈME
        // 😀😀 LISBOA P" is 22, so no emoji is split. A positive amount shows no sign: $4.
        p->sample = {CardWizard::Preview::Row{u"2026-02-01"_s, u"CAFÉ CRÈME 😀😀 LISBOA PORTO"_s, {}, {}, 4}};
        QCOMPARE(CardWizard::previewSample(*p), u"last rows: Feb 1, 2026 CAFÉ CRÈME 😀😀 LISBOA P $4"_s);
        // With no rows the headline changes to the ✗ hint, even though the other fields still hold
        // figures.
        p->rows = 0;
        QCOMPARE(CardWizard::previewHeadline(*p),
                 u"\u2717 Nothing matches \u2014 loosen the words or pick a category."_s);
    }

    // Runs the real card tool on kLedger and decodes exactly what it printed. The output is shown
    // on a failed decode.
    void realToolReplies()
    {
        startWithLedger();
        const Engine::Result s = fx.engine->runTool(ToolCommands::cardsSuggest());
        const auto suggestions = CardWizard::Suggestions::decode(s.output);
        QVERIFY2(suggestions, qPrintable(s.output));
        QCOMPARE(suggestions->rows, 6);
        // Payees come largest outflow first, so DELTA at 420 leads.
        QCOMPARE(suggestions->payees.first(), payee(u"DELTA AIR LINES"_s, 420, 1));
        // The three "UBER *TRIP n" payees are grouped under one name "UBER": 3 rows, 60.75 out.
        QVERIFY(suggestions->payees.contains(payee(u"UBER"_s, 60.75, 3)));

        // Feb 1 to Apr 30 leaves out k1 (Jan 5). Rows count if they match "uber" or are in Dining:
        // k2 30 + k4 8 + k6 18.25 = 56.25 over 3 rows.
        const auto window = std::make_pair(QDate(2026, 2, 1), QDate(2026, 4, 30));
        const Engine::Result p = fx.engine->runTool(ToolCommands::cardsPreview({"uber"}, {"Dining"}, window));
        const auto preview = CardWizard::Preview::decode(p.output);
        QVERIFY2(preview, qPrintable(p.output));
        QCOMPARE(preview->rows, 3);
        QCOMPARE(preview->out, 56.25);
        QCOMPARE(preview->first, u"2026-02-10"_s);
        QCOMPARE(preview->last, u"2026-04-20"_s);
        QCOMPARE(preview->sample.last().payee, u"UBER *TRIP 9"_s);

        // A rule that matches nothing is still a valid reply: zero rows and no biggest.
        const auto none = CardWizard::Preview::decode(
            fx.engine->runTool(ToolCommands::cardsPreview({"zebra"}, {}, std::nullopt)).output);
        QVERIFY(none);
        QCOMPARE(none->rows, 0);
        QVERIFY(!none->biggest);
    }

    // Any name made only of whitespace, including a tab or a no-break space, keeps Next disabled.
    // Padding around real text does not.
    void nameGatesNext_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ready");
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("three blanks") << u"   "_s << false;
        QTest::newRow("a tab") << u"\t"_s << false;
        QTest::newRow("a no-break space") << u"\u00A0"_s << false;
        QTest::newRow("padded") << u"  Car  "_s << true;
    }

    void nameGatesNext()
    {
        QFETCH(QString, name);
        QFETCH(bool, ready);
        // The fixture is made once and shared by all rows, because nothing here writes data.
        if (!fx.engine)
            startWithLedger();
        auto w = wizard();
        QCOMPARE(w->step(), 1);
        // Step 1 shows Next but not Back.
        QVERIFY(shown(child<QPushButton>(w.get(), "next")));
        QVERIFY(!shown(child<QPushButton>(w.get(), "back")));
        child<QLineEdit>(w.get(), "name")->setText(name);
        QCOMPARE(child<QPushButton>(w.get(), "next")->isEnabled(), ready);
    }

    // Typed as the wizard opens, from the menu or the shortcut, the words are the card's name.
    void typingAtOnceNamesTheCard()
    {
        if (!fx.engine)
            startWithLedger();
        auto w = wizard();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QWidget* typedInto = QApplication::focusWidget();
        QVERIFY(typedInto);
        QTest::keyClicks(typedInto, u"Lisbon trip"_s);
        QCOMPARE(child<QLineEdit>(w.get(), "name")->text(), u"Lisbon trip"_s);
        QCOMPARE(child<QLineEdit>(w.get(), "emoji")->text(), QString());
        QVERIFY(child<QPushButton>(w.get(), "next")->isEnabled());
    }

    // The window's boxes take a day typed whole, as a person writes it; what is no day stays in sight, refused, and
    // the box keeps its day.
    void windowDaysTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("day"); // invalid: refused
        QTest::newRow("short form") << u"12/01/2019"_s << QDate(2019, 12, 1);
        QTest::newRow("yyyy-mm-dd") << u"2019-12-01"_s << QDate(2019, 12, 1);
        // Eight digits read as month, day, year in the en_US default.
        QTest::newRow("digits alone") << u"12012019"_s << QDate(2019, 12, 1);
        QTest::newRow("as the box shows it") << u"Dec 1, 2019"_s << QDate(2019, 12, 1);
        QTest::newRow("no 41st") << u"12/41/2019"_s << QDate();
    }

    // The window is made active first so setFocus and the later focus move work. Moving focus to
    // "until" is what commits the typed text.
    void windowDaysTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, day);
        startWithLedger();
        auto w = wizard();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        child<QLineEdit>(w.get(), "name")->setText(u"Trip"_s);
        child<QPushButton>(w.get(), "next")->click();
        // Ticking the window enables the date boxes the test types into.
        child<QCheckBox>(w.get(), "useWindow")->setChecked(true);
        auto* since = child<DateField>(w.get(), "since");
        const QDate before = since->date();
        // DateField is a QLineEdit, so it can be typed into and read as text.
        QLineEdit* text = since;
        since->setFocus();
        // Selecting everything first makes the typed text replace the shown day rather than join
        // it.
        text->selectAll();
        QTest::keyClicks(text, typed);
        child<DateField>(w.get(), "until")->setFocus();
        if (day.isValid()) {
            QCOMPARE(since->date(), day);
            // An accepted day is rewritten in the box's own en_US form.
            QCOMPARE(text->text(), u"Dec 1, 2019"_s);
        } else {
            QCOMPARE(since->date(), before);
            QCOMPARE(text->text(), typed);
            // A refused text stays as typed in red, and the box's date keeps its earlier value.
            QCOMPARE(text->palette().color(QPalette::Text), Appearance::color(Appearance::Role::Red));
        }
    }

    // Drives all three steps against the real tools. Step 1 sets name, emoji and colour. Step 2
    // builds a rule from a payee chip and typed words and runs the dry run. Step 3 sets budget,
    // summary and stack and creates the card. It then checks the saved entry field by field, the
    // single notice, the Board tab, and the store's figures.
    void threeStepsToACard()
    {
        // A card "Trip" is on the board already, so the new one becomes trip-2.
        startWithLedger(R"({"cards": [{"id": "trip", "name": "Trip"}]})");
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        auto w = wizard();
        // The window's start is preset to three months back even while the window is off. The
        // default stack is by category.
        QCOMPARE(child<DateField>(w.get(), "since")->date(), QDate::currentDate().addMonths(-3));
        QCOMPARE(child<QComboBox>(w.get(), "stack")->currentData().toString(), u"category"_s);

        child<QLineEdit>(w.get(), "name")->setText(u"  Trip  "_s);
        child<QLineEdit>(w.get(), "emoji")->setText(u"\u2708\uFE0F"_s);
        // The swatch's object name carries its colour, and the saved card's color field takes it.
        child<QPushButton>(w.get(), "swatch#6b9bd2")->click();
        shot(w.get(), u"wizard-1"_s);
        child<QPushButton>(w.get(), "next")->click();
        QCOMPARE(w->step(), 2);
        QVERIFY(shown(child<QPushButton>(w.get(), "back")));

        // The suggestions arrive; the payee chip adds its lower-cased name.
        QTRY_VERIFY_WITH_TIMEOUT(chip(w.get(), "payeeChips", u"UBER"_s), 30000);
        // Check stays disabled until the rule has at least one word or category.
        QVERIFY(!child<QPushButton>(w.get(), "check")->isEnabled());
        chip(w.get(), "payeeChips", u"UBER"_s)->click();
        QVERIFY(child<QLabel>(w.get(), "rule")->text() == u"Rule: \u201Cuber\u201D"_s);

        // Typed words: split at commas, trimmed, lower-cased, each once; Return in the field adds them.
        auto* typed = child<QLineEdit>(w.get(), "wordText");
        // "uber" is already in the rule and the empty piece between the two commas is dropped, so
        // only "lyft" is added.
        typed->setText(u"Uber, LYFT ,, uber"_s);
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(w->step(), 2);
        QCOMPARE(child<QLabel>(w.get(), "rule")->text(), u"Rule: \u201Cuber\u201D, \u201Clyft\u201D"_s);
        QVERIFY(typed->text().isEmpty());

        child<QPushButton>(w.get(), "check")->click();
        auto* result = child<QLabel>(w.get(), "result");
        QTRY_VERIFY_WITH_TIMEOUT(shown(result), 30000);
        // Without a window all three UBER rows match: 60.75 → $61, from Jan 5 to Apr 20.
        QCOMPARE(result->text(), u"\u2713 3 rows \u00B7 out $61 \u00B7 Jan 5, 2026 \u2192 Apr 20, 2026"_s);
        QVERIFY(shown(child<QLabel>(w.get(), "biggest")));
        shot(w.get(), u"wizard-2"_s);

        // A change of the rule's dates clears the result; the name does not.
        child<QLineEdit>(w.get(), "name")->setText(u"Trip"_s);
        QVERIFY(shown(result));
        // Ticking the window clears the result. Unticking it does not bring the result back, so
        // Check runs again before Next.
        child<QCheckBox>(w.get(), "useWindow")->setChecked(true);
        QVERIFY(!shown(result));
        child<QCheckBox>(w.get(), "useWindow")->setChecked(false);
        child<QPushButton>(w.get(), "check")->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown(result), 30000);

        child<QPushButton>(w.get(), "next")->click();
        QCOMPARE(w->step(), 3);
        QCOMPARE(child<QPushButton>(w.get(), "create")->text(), u"Create card"_s);
        // The summary box repeats the dry run's figures on step 3.
        QCOMPARE(child<QLabel>(w.get(), "boxRows")->text(), u"3 rows \u00B7 out $61"_s);
        QCOMPARE(child<QLabel>(w.get(), "boxTitle")->text(), u"\u2708\uFE0F Trip"_s);
        // Read in the en_US default, "1,200.50" is saved as 1200.5.
        child<QLineEdit>(w.get(), "budget")->setText(u"1,200.50"_s);
        child<QPlainTextEdit>(w.get(), "summary")->setPlainText(u"Rides in Lisbon\n"_s);
        auto* stack = child<QComboBox>(w.get(), "stack");
        stack->setCurrentIndex(stack->findData(u"payee"_s));
        shot(w.get(), u"wizard-3"_s);
        child<QPushButton>(w.get(), "create")->click();
        QCOMPARE(w->result(), int(QDialog::Accepted));

        QTRY_COMPARE_WITH_TIMEOUT(tabs, QStringList{"board"}, 60000);
        // Exactly one Rendered notice was posted for the new card.
        QCOMPARE(countOf(posted, Notice::Rendered), 1);
        const QJsonArray saved =
            QJsonDocument::fromJson(SheetFixture::read(fx.dataPath("cards.json"))).object().value("cards").toArray();
        QCOMPARE(saved.size(), 2);
        const QJsonObject card = saved.at(1).toObject();
        QCOMPARE(card.value("id").toString(), u"trip-2"_s);
        QCOMPARE(card.value("name").toString(), u"Trip"_s);
        QCOMPARE(card.value("emoji").toString(), u"\u2708\uFE0F"_s);
        QCOMPARE(card.value("color").toString(), u"#6b9bd2"_s);
        QCOMPARE(card.value("match").toArray(), (QJsonArray{"uber", "lyft"}));
        // Words alone make the rule, so the categories list is saved empty rather than left out.
        QCOMPARE(card.value("categories").toArray(), QJsonArray{});
        // The window was turned off again before saving, so since and until are saved empty.
        QCOMPARE(card.value("since").toString(), QString());
        QCOMPARE(card.value("until").toString(), QString());
        QCOMPARE(card.value("budget").toDouble(), 1200.5);
        QCOMPARE(card.value("summary").toString(), u"Rides in Lisbon\n"_s);
        QCOMPARE(card.value("stack").toString(), u"payee"_s);
        // The test never sets a shape, so "running" is what the wizard writes when none is chosen.
        QCOMPARE(card.value("shape").toString(), u"running"_s);
        QVERIFY(!card.value("created").toString().isEmpty());

        // The board's figures for the new card are the ones the dry run showed.
        const auto summary = std::find_if(cards->summaries().cbegin(), cards->summaries().cend(),
                                          [](const CardSummary& s) { return s.id == u"trip-2"_s; });
        QVERIFY(summary != cards->summaries().cend());
        QCOMPARE(summary->rows, 3);
        QCOMPARE(summary->out, 60.75);
    }

    // The suggestions and the dry run in the person's currency and days, as the wizard shows them: in Germany no
    // dollar sign and no US order of a day.
    void previewInThePersonsLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("biggest");
        QTest::newRow("de_DE") << "de_DE" << u"\u221261\u00A0€ \u00B7 3"_s
                               << u"\u2713 3 rows \u00B7 out 61\u00A0€ \u00B7 5. Jan. 2026 \u2192 20. Apr. 2026"_s
                               << u"biggest: 10. Feb. 2026 UBER *TRIP 7781 \u221230\u00A0€"_s;
        QTest::newRow("en_US") << "en_US" << u"\u2212$61 \u00B7 3"_s
                               << u"\u2713 3 rows \u00B7 out $61 \u00B7 Jan 5, 2026 \u2192 Apr 20, 2026"_s
                               << u"biggest: Feb 10, 2026 UBER *TRIP 7781 \u2212$30"_s;
    }

    void previewInThePersonsLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, chip);
        QFETCH(QString, result);
        QFETCH(QString, biggest);
        // The locale is held for the whole test function and covers the wizard made below.
        const DefaultLocale here(locale);
        startWithLedger();
        auto w = wizard();
        child<QLineEdit>(w.get(), "name")->setText(u"Taxi"_s);
        child<QPushButton>(w.get(), "next")->click();
        // this-> is needed because the QString fetched as chip hides the member function of the
        // same name.
        QTRY_VERIFY_WITH_TIMEOUT(this->chip(w.get(), "payeeChips", u"UBER"_s), 30000);
        auto* uber = qobject_cast<FlowChip*>(this->chip(w.get(), "payeeChips", u"UBER"_s));
        QVERIFY(uber);
        QCOMPARE(uber->detail(), chip);
        uber->click();
        child<QPushButton>(w.get(), "check")->click();
        auto* shownResult = child<QLabel>(w.get(), "result");
        QTRY_VERIFY_WITH_TIMEOUT(shown(shownResult), 30000);
        QCOMPARE(shownResult->text(), result);
        QCOMPARE(child<QLabel>(w.get(), "biggest")->text(), biggest);
        // The test fails with the returned text whenever PaintedText::lacking gives anything back.
        const QString lacking = PaintedText::lacking(w.get(), {result, biggest}, locale == u"de_DE"_s);
        QVERIFY2(lacking.isEmpty(), qPrintable(lacking));
    }

    // With no words and no categories the card is a note. Check stays disabled, the rule line is
    // hidden, and Next still leads to step 3, where the budget is hidden and the button reads
    // "Create note".
    void aNoteHasNoRule()
    {
        startWithLedger();
        auto w = wizard();
        child<QLineEdit>(w.get(), "name")->setText(u"Ideas"_s);
        child<QPushButton>(w.get(), "next")->click();
        QVERIFY(!child<QPushButton>(w.get(), "check")->isEnabled());
        QVERIFY(!shown(child<QLabel>(w.get(), "rule")));
        child<QPushButton>(w.get(), "next")->click();
        QCOMPARE(child<QPushButton>(w.get(), "create")->text(), u"Create note"_s);
        QCOMPARE(child<QLabel>(w.get(), "boxRule")->text(), u"no rules \u2014 a note"_s);
        QVERIFY(!shown(child<QLineEdit>(w.get(), "budget")));
        child<QPushButton>(w.get(), "back")->click();
        QCOMPARE(w->step(), 2);
    }

    // Malformed cards.json makes the store read-only. Create then keeps the wizard open on step 3
    // and shows the store's own error text. Nothing is added, the file stays byte for byte as it
    // was, and no tab is requested even after a short wait.
    void aFailedSaveKeepsTheWizardOpen()
    {
        startWithLedger("{ not json");
        QVERIFY(cards->readOnly());
        auto w = wizard();
        child<QLineEdit>(w.get(), "name")->setText(u"Car"_s);
        child<QPushButton>(w.get(), "next")->click();
        child<QPushButton>(w.get(), "next")->click();
        child<QPushButton>(w.get(), "create")->click();
        // The dialog was never accepted, so result() still reads Rejected even though it is open.
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QVERIFY(w->isVisible());
        QCOMPARE(w->step(), 3);
        auto* error = child<QLabel>(w.get(), "saveError");
        QVERIFY(shown(error));
        QCOMPARE(error->text(), cards->error());
        shot(w.get(), u"wizard-save-failed"_s);
        QVERIFY(cards->cards().isEmpty()); // a second try does not add the card twice
        QCOMPARE(SheetFixture::read(fx.dataPath("cards.json")), QByteArray("{ not json"));
        QTest::qWait(100);
        QVERIFY(tabs.isEmpty());
    }

    // While numbers are hidden a chip's detail (its figures) is blurred and its label drawn as before.
    void hiddenChipBlursOnlyTheDetail_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("plain") << false;
        QTest::newRow("selected") << true;
    }
    // Hiding the detail must not change the chip's size, so the layout does not move, and showing
    // it again must give the same pixels as before. The label region must match pixel for pixel,
    // while the detail region must lose most of its sharpness.
    void hiddenChipBlursOnlyTheDetail()
    {
        QFETCH(bool, selected);
        FlowChip chip(u"DELTA AIR LINES"_s, u"−$6,600 · 4"_s, selected);
        chip.resize(chip.sizeHint());
        const QImage shownPicture = chip.grab().toImage();
        chip.setHideDetail(true);
        QCOMPARE(chip.sizeHint(), chip.size());
        const QImage hiddenPicture = chip.grab().toImage();
        chip.setHideDetail(false);
        QCOMPARE(chip.grab().toImage(), shownPicture);

        // The label ends where the detail's gap begins; the picture is in device pixels.
        const qreal ratio = shownPicture.devicePixelRatio();
        // The label area is taken as 9 logical pixels plus the label's text advance, scaled to
        // device pixels.
        const int labelEnd = int((9 + QFontMetrics(chip.font()).horizontalAdvance(chip.label())) * ratio);
        const QRect label(0, 0, labelEnd, shownPicture.height());
        // The detail's side short of the capsule's round end, whose edge is sharp either way.
        const int end = shownPicture.width() - shownPicture.height() / 2;
        // The detail area begins 5 logical pixels after the label ends.
        const QRect detail(labelEnd + int(5 * ratio), 0, end - labelEnd - int(5 * ratio), shownPicture.height());
        QCOMPARE(hiddenPicture.copy(label), shownPicture.copy(label));
        // Blurred: the detail's sharpest step between neighbouring pixels is a small part of the plain one's.
        const auto sharpest = [](const QImage& image, const QRect& area) {
            int most = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left() + 1; x <= area.right(); ++x)
                    most = std::max(most, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y))));
            return most;
        };
        const int plain = sharpest(shownPicture, detail);
        // The sharp detail must show steps above 60. Blurred, it must stay below a quarter of
        // that: with plain at 200, blurred must be under 50.
        QVERIFY2(plain > 60, qPrintable(QString::number(plain)));
        const int blurred = sharpest(hiddenPicture, detail);
        QVERIFY2(blurred * 4 < plain, qPrintable(u"%1 against %2"_s.arg(blurred).arg(plain)));
    }

    // A click on a chip makes the chips again; the list stays where it was scrolled, the chip in sight.
    void chipListKeepsItsScrollAtAClick()
    {
        QByteArray ledger = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n";
        for (int i = 1; i <= 40; ++i)
            ledger += QStringLiteral("k%1,2026-03-%2,Visa,-%1.00,SHOP NUMBER %1,,Group %3,statement,st-1,\n")
                          .arg(i)
                          .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                          .arg(i, 2, 10, QLatin1Char('0'))
                          .toUtf8();
        startWithLedger({}, ledger);
        auto w = wizard();
        child<QLineEdit>(w.get(), "name")->setText(u"Shops"_s);
        child<QPushButton>(w.get(), "next")->click();
        QTRY_VERIFY_WITH_TIMEOUT(chip(w.get(), "categoryChips", u"Group 11"_s), 30000);
        auto* scroll = child<QScrollArea>(w.get(), "chips");
        QScrollBar* bar = scroll->verticalScrollBar();
        // Waits until the chips have laid out tall enough to scroll.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();

        // True only when the whole chip lies inside the scroll area's viewport.
        const auto inView = [scroll](QWidget* c) {
            return scroll->viewport()->rect().contains(QRect(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size()));
        };
        const QString label = w->findChild<FlowChips*>(u"categoryChips"_s)->chips().constLast()->label();
        for (const bool selected : {true, false}) {
            QVERIFY(inView(chip(w.get(), "categoryChips", label)));
            // The chip is looked up again on every pass, because a click makes the chips anew.
            chip(w.get(), "categoryChips", label)->click();
            // Lets the chips be made again before the scroll position is read.
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), scrolled);
            auto* clicked = qobject_cast<FlowChip*>(chip(w.get(), "categoryChips", label));
            QCOMPARE(clicked->selected(), selected);
            QVERIFY(inView(clicked));
        }
    }

    // The wizard blurs every figure while numbers are hidden and follows a change while open.
    void hiddenNumbersBlurTheWizardsFigures()
    {
        startWithLedger();
        auto w = wizard();
        w->setHide(true);
        QVERIFY(w->hidesNumbers());
        child<QLineEdit>(w.get(), "name")->setText(u"Trip"_s);
        child<QPushButton>(w.get(), "next")->click();
        const auto payeeChips = [&w] {
            auto* set = w->findChild<FlowChips*>(u"payeeChips"_s);
            return set ? set->chips() : QList<FlowChip*>{};
        };
        QTRY_VERIFY_WITH_TIMEOUT(!payeeChips().isEmpty(), 30000);
        const auto chipSets = [&w] { return w->findChildren<FlowChips*>(); };
        // Returns -1 when the label has no Blur effect, so an expected 0.0 also proves that an
        // effect is present.
        const auto blurOf = [&w](const char* name) {
            auto* effect = qobject_cast<Blur::Effect*>(child<QLabel>(w.get(), name)->graphicsEffect());
            return effect ? effect->radius() : -1.0;
        };
        // Two chip sets exist on step 2, payees and categories.
        QCOMPARE(chipSets().size(), 2);
        for (FlowChips* set : chipSets()) {
            QVERIFY(!set->chips().isEmpty());
            for (FlowChip* c : set->chips())
                QVERIFY2(c->detailHidden(), qPrintable(c->label()));
        }

        // A rule that catches nothing says so readably; one that catches rows blurs its figures.
        auto* typed = child<QLineEdit>(w.get(), "wordText");
        typed->setText(u"nowhere"_s);
        QTest::keyClick(typed, Qt::Key_Return);
        child<QPushButton>(w.get(), "check")->click();
        auto* result = child<QLabel>(w.get(), "result");
        QTRY_VERIFY_WITH_TIMEOUT(shown(result), 30000);
        QVERIFY(result->text().startsWith(u"✗"_s));
        QCOMPARE(blurOf("result"), 0.0);
        // Adding the first payee's name to the rule makes the next dry run catch rows.
        payeeChips().constFirst()->click();
        child<QPushButton>(w.get(), "check")->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown(result) && result->text().startsWith(u"✓"_s), 30000);
        // The chips made again for the new rule are hidden too.
        for (FlowChip* c : payeeChips())
            QVERIFY(c->detailHidden());
        for (const char* name : {"result", "biggest", "sample", "boxRows"})
            QVERIFY2(blurOf(name) > 0, name);
        shot(w.get(), u"wizard-hidden"_s);

        w->setHide(false);
        for (FlowChips* set : chipSets())
            for (FlowChip* c : set->chips())
                QVERIFY(!c->detailHidden());
        for (const char* name : {"result", "biggest", "sample", "boxRows"})
            QCOMPARE(blurOf(name), 0.0);
    }

private:
    // Counts the posted signals whose first argument, read as a string, equals name.
    static int countOf(const QSignalSpy& spy, const QString& name)
    {
        int n = 0;
        for (const QList<QVariant>& args : spy)
            n += args.at(0).toString() == name ? 1 : 0;
        return n;
    }
};

// The test class is declared with Q_OBJECT in this .cpp, so its moc output is included below.
QTEST_MAIN(TestCardWizard)
#include "tst_cardwizard.moc"
