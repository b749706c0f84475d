// The investments sheet driven offscreen against the real holdings tool, and the quote ticker against a quote server
// of the test's own on 127.0.0.1. The holdings records: tests/core/tst_holdings.cpp.

#include "engine/Engine.h"
#include "core/Holdings.h"
#include "investments/InvestmentsView.h"
#include "platform/Notifications.h"
#include "platform/Texts.h"
#include "platform/UserDefaults.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"
#include "platform/gui/PendingEdits.h"
#include "statements/ImportView.h"

#include "AmountCases.h"
#include "AmountTyping.h"
#include "FloodServer.h"
#include "HostileReply.h"
#include "HoldingsCases.h"
#include "WriteFile.h"

#include <list>
#include <QPointer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixture files come from the source tree, and the path is joined to PURSLET_SOURCE_DIR at compile
// time. importTwoAccountsFromACsv hands one of these fixtures to the sheet through its replaced
// file picker.
const QString Fixtures = QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures");

// The field of one position's cell, opened as a click on the cell opens it.
QLineEdit* positionField(InvestmentsSheet& sheet, int row, const char* name)
{
    // The loop looks for the column whose field name equals `name` and opens that cell's editor.
    // It stops before PositionsModel::Delete, so the delete column is never opened.
    for (int column = 0; column < PositionsModel::Delete; ++column)
        if (PositionsModel::fieldName(column) == QLatin1String(name))
            return qobject_cast<QLineEdit*>(sheet.positionsView()->openField(row, column));
    // No column has that field name. Some callers check for null with QVERIFY, but others use the
    // result directly.
    return nullptr;
}

// The result is an empty object when the file cannot be opened, and also when its text is not a
// JSON object. A test reading a missing holdings file therefore sees no keys rather than a
// failure.
QJsonObject readObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A quote feed on 127.0.0.1: answers /v8/finance/chart/<symbol> from a table, counts and records every request.
class QuoteServer : public QObject
{
public:
    // This is one canned reply for a symbol. A status of 0 means the server reads the request and
    // never answers, which is how aFetchEndsAtItsDeadline makes a symbol hang.
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as "Location" when not empty
        // AtOnce writes headers and body with an exact Content-Length and closes. Endless and
        // HugeLength pass the socket to HostileReply instead, so the reply never completes
        // normally.
        enum Delivery
        {
            AtOnce,
            Endless,
            HugeLength
        } delivery = AtOnce; // HugeLength: claims 5 GB, sends it slowly
    };
    // The keys are symbols as they appear in the request path, so a symbol with a dot is keyed by
    // its dashed form, as "BRK-B" shows. A symbol that is not in the table gets a 404 with an
    // empty body.
    QMap<QString, Answer> answers;
    // Each request target is recorded in arrival order. The tests count these entries to tell how
    // many requests the ticker sent, or to prove that a second server received none.
    QStringList paths;
    // listen() is called without a port, so the system picks a free one on loopback. base() reads
    // that port back for the feed URL.
    QTcpServer server;

    // Every connection is handled inside the newConnection handler. The while loop drains all
    // pending sockets, so several connections queued in one turn of the event loop are all served.
    QuoteServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // Whatever one readyRead delivers is taken as the request. Only its first line is
                // used, and the other headers are ignored.
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    const QByteArray request = s->readAll();
                    // The request line runs up to the first CRLF. Its second space-separated word
                    // is the target, e.g. "/v8/finance/chart/VTI?range=1d&interval=1d". value(1)
                    // gives an empty target when the line has no space.
                    const QByteArray line = request.left(request.indexOf("\r\n"));
                    const QString target = QString::fromLatin1(line.split(' ').value(1));
                    paths << target;
                    // Split on '/', the target "/v8/finance/chart/VTI?range=1d&interval=1d" gives
                    // "", "v8", "finance", "chart" and then "VTI?range=1d&interval=1d" at index 4.
                    // Cutting that at '?' leaves "VTI".
                    const QString symbol = target.section(QLatin1Char('/'), 4, 4).section(QLatin1Char('?'), 0, 0);
                    const Answer a = answers.value(symbol, Answer{404, QByteArray()});
                    // Nothing is written and the socket stays open, so the client waits until its
                    // own deadline ends the fetch.
                    if (a.status == 0)
                        return; // a feed that never answers
                    // This is the status line with a placeholder reason phrase, the JSON content
                    // type and, when one is set, the Location header. It ends after the last
                    // header without the blank line, because each delivery below adds its own
                    // closing headers and the empty line.
                    const QByteArray head =
                        "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: application/json\r\n"
                        + (a.location.isEmpty() ? QByteArray() : "Location: " + a.location + "\r\n");
                    // The reply says Connection: close and starts the body, then
                    // HostileReply::endless gets a 64 KiB block of spaces as the filler to send
                    // after it.
                    if (a.delivery == Answer::Endless)
                        return HostileReply::endless(s, head + "Connection: close\r\n\r\n" + a.body,
                                                     QByteArray(65536, ' '));
                    // The headers claim a five-billion-byte body, and HostileReply::trickle then
                    // sends the real body in small amounts. A client that trusted the length would
                    // wait on a body that never arrives.
                    if (a.delivery == Answer::HugeLength)
                        return HostileReply::trickle(s, head + "Content-Length: 5000000000\r\n\r\n", a.body, 200);
                    // The normal reply has a Content-Length equal to the body's size.
                    // disconnectFromHost() lets the written bytes go out before the connection
                    // closes, so the client receives the whole body.
                    s->write(head + "Content-Length: " + QByteArray::number(a.body.size())
                             + "\r\nConnection: close\r\n\r\n" + a.body);
                    s->disconnectFromHost();
                });
                // Each socket is deleted once its peer disconnects. Sockets from
                // nextPendingConnection are children of the server, so any that are still open go
                // with the QuoteServer.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // This is the feed URL on loopback with the chosen port. Tests pass it to TickerModel::setFeed
    // and substitute it for "{here}" in redirect targets.
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())); }
    // The result is the smallest chart reply the ticker reads. For example, chart(102.25, 100)
    // gives
    // {"chart":{"result":[{"meta":{"regularMarketPrice":102.25,"chartPreviousClose":100}}]}}.
    // Without prev, the previous close is left out entirely.
    static QByteArray chart(double price, std::optional<double> prev)
    {
        QJsonObject meta{{"regularMarketPrice", price}};
        if (prev)
            meta.insert("chartPreviousClose", *prev);
        return QJsonDocument(QJsonObject{{"chart", QJsonObject{{"result", QJsonArray{QJsonObject{{"meta", meta}}}}}}})
            .toJson(QJsonDocument::Compact);
    }
};

} // namespace

// This declaration lets Answer be a QTest data column and be read with QFETCH in
// hostileQuoteReplies.
Q_DECLARE_METATYPE(QuoteServer::Answer)

class TstInvestments : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // This is the engine of the test now running. freshEngine replaces it before each test, apart
    // from the later numbersAsTyped rows.
    std::unique_ptr<Engine> m_engine;
    std::vector<std::unique_ptr<Engine>> m_earlier; // background runs of an earlier test may still use its engine
    // The settings store is given to the engine as a raw pointer, and the test keeps ownership.
    // liveTickerSwitchWritesTheSetting reads the ticker switch back from it.
    std::unique_ptr<UserDefaults> m_defaults;
    // The counter numbers each engine's directory and each fake tool directory, so no two tests or
    // data rows share files.
    int m_n = 0;
    std::unique_ptr<InvestmentsSheet> m_typing; // the sheet the numbers are typed into, for the rows of one locale
    // This is the locale m_typing was made for. When a numbersAsTyped row has a different locale,
    // a new sheet is built before it is typed into.
    QString m_typingLocale;

    // The engine's data directory is where the sheet and the holdings tool read and write
    // holdings.json.
    QString data() const { return m_engine->dataDir(); }

    // By default the engine uses the real tool directory from the source tree. importFailures
    // passes a directory holding a fake holdings_cli.py instead.
    Engine& freshEngine(const QString& tav = QStringLiteral(PURSLET_SOURCE_DIR "/tav"))
    {
        if (m_engine)
            m_earlier.push_back(std::move(m_engine));
        // The third call, for example, gives "<tmp>/3/home", "<tmp>/3/data" and
        // "<tmp>/3/defaults.ini". The directories of earlier engines are never reused.
        const QString base = m_dir.path() + "/" + QString::number(++m_n);
        m_engine = std::make_unique<Engine>(base + "/home", base + "/data", tav);
        m_defaults = std::make_unique<UserDefaults>(base + "/defaults.ini");
        m_engine->setUserDefaults(m_defaults.get());
        return *m_engine;
    }

    // This writes the file directly, bypassing the sheet and the tool. Tests call it before
    // building the sheet, so that the sheet's first listing sees the content.
    void saveHoldings(const QByteArray& json) { writeFile(data() + "/holdings.json", json); }

    // Every message the sheet shows from now on: a save's or an import's message may give way to the reload's
    // within one turn of the event loop, so a test looks for it here rather than in what is shown last.
    std::list<QStringList> m_shown;
    // The messages are kept in a std::list because adding an element leaves references to earlier
    // ones valid. Each list stays in m_shown for the test object's lifetime.
    const QStringList& messagesOf(InvestmentsSheet& sheet)
    {
        QStringList& shown = m_shown.emplace_back();
        // The sheet is the connection's context, so the lambda is disconnected when the sheet is
        // destroyed. It appends to the list element the returned reference names.
        connect(&sheet, &InvestmentsSheet::messageChanged, &sheet, [&shown](const QString& m) { shown << m; });
        return shown;
    }

    // A number cell typed as a person types it: opened, emptied, the keys, Return, then Tab away.
    static void typeIntoCell(InvestmentsSheet& sheet, int row, const char* name, const QString& text)
    {
        // A QPointer is used because Return can close and delete the editor. The check after
        // typing then sees null rather than a deleted object.
        QPointer<QLineEdit> field = positionField(sheet, row, name);
        // On failure, QVERIFY returns from this void helper, so nothing is typed into a missing
        // field.
        QVERIFY(field);
        typeThenReturn(field, text);
        // Tab is sent only if the editor is still shown and focused, because Return may already
        // have committed it and closed it.
        if (field && field->isVisible() && field->hasFocus())
            QTest::keyClick(field, Qt::Key_Tab);
    }

    // RefusedRole is true when the model refused the text typed into that cell. The numbersAsTyped
    // test and the save tests use it as the cell's red state.
    static bool cellRed(InvestmentsSheet& sheet, int row, int column)
    {
        return sheet.positionsView()->model()->index(row, column).data(PositionsModel::RefusedRole).toBool();
    }

private slots:
    // init runs before every test function and before each of its data rows.
    void init()
    {
        // The rows of the typing table after the first type into the sheet (and the engine) it was made with.
        if (qstrcmp(QTest::currentTestFunction(), "numbersAsTyped") == 0 && m_typing)
            return;
        // The typing sheet is dropped here, so no other test sees it, and then a new engine gets
        // fresh directories with no holdings file.
        m_typing.reset();
        freshEngine();
    }

    void sheetTypingSavingAndReloading()
    {
        NotificationHub& hub = NotificationHub::instance();
        QSignalSpy posted(&hub, &NotificationHub::posted);
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        sheet.show();
        // The first settled signal marks the end of the initial listing. With no holdings file,
        // the sheet has no accounts and shows one blank row.
        QVERIFY(settled.wait(60000));
        QVERIFY(sheet.accounts().isEmpty());
        QCOMPARE(sheet.rows().size(), 1);
        // With nothing typed, Save is off. The account picker stays hidden because there are no
        // accounts to pick from.
        QVERIFY(!sheet.findChild<QPushButton*>("save")->isEnabled());
        QVERIFY(!sheet.findChild<QWidget*>("pick")->isVisible());

        // The spaces around the typed name are gone by the time it is saved, which is checked
        // through sheet.account().
        QTest::keyClicks(sheet.findChild<QLineEdit*>("account"), "  Fidelity IRA ");
        auto rowField = [&](int row, const char* name) { return positionField(sheet, row, name); };
        QTest::keyClicks(rowField(0, "symbol"), "vti");
        // Symbols are upper-cased as they are typed.
        QCOMPARE(rowField(0, "symbol")->text(), QString("VTI"));
        QTest::keyClicks(rowField(0, "shares"), "2");
        // A value is typed first, and then a price. Once shares and a price are both known, the
        // typed value is emptied, and the placeholder shows 2 × 250 = 500.00.
        QTest::keyClicks(rowField(0, "value"), "999");
        QTest::keyClicks(rowField(0, "price"), "250");
        QVERIFY(rowField(0, "value")->text().isEmpty()); // shares and a price replace a typed value
        QCOMPARE(rowField(0, "value")->placeholderText(), QString("500.00"));
        // addPosition appends row 1, and the later click appends row 2.
        QTest::mouseClick(sheet.findChild<QPushButton*>("addPosition"), Qt::LeftButton);
        QTest::keyClicks(rowField(1, "name"), "Old fund");
        QTest::keyClicks(rowField(1, "value"), "100.5");
        QTest::mouseClick(sheet.findChild<QPushButton*>("addPosition"), Qt::LeftButton);
        QTest::keyClicks(rowField(2, "shares"), "7"); // neither symbol nor name: counted, not saved
        // The total is 2 × 250 + 100.5 = 600.5. Row 2 has shares but no price or value, so it adds
        // nothing.
        QCOMPARE(sheet.editorTotal(), 600.5);
        QVERIFY(sheet.canSave());

        settled.clear();
        // Messages are collected before the click, so a save message replaced by the reload's in
        // the same turn is still seen.
        const QStringList& shown = messagesOf(sheet);
        QTest::mouseClick(sheet.findChild<QPushButton*>("save"), Qt::LeftButton);
        // The button's label changes at once on the click, while the save runs in the background.
        // Importing is held off until the save ends.
        QCOMPARE(sheet.findChild<QPushButton*>("save")->text(), QString("Saving…"));
        QVERIFY(!sheet.findChild<QPushButton*>("importFile")->isEnabled());
        // The lambda searches every message shown since the click, not only the current one, for
        // the save's summary line.
        auto savedLine = [&shown] {
            for (const QString& m : shown)
                if (m.startsWith("Saved Fidelity IRA: 2 positions, "))
                    return m;
            return QString();
        };
        // The long timeout allows for the real holdings tool being started and run.
        QTRY_VERIFY_WITH_TIMEOUT(!savedLine().isEmpty(), 120000);
        // The summary counts the two saved positions, and their total is 600.50. The row with
        // neither symbol nor name is not part of it.
        QVERIFY(savedLine().endsWith("600.50."));
        // The spy has seen a Rendered notice with an empty map posted once the save finished.
        QVERIFY(posted.contains(QVariantList{Notice::Rendered, QVariantMap{}}));
        // The reload that follows the save replaces the save's message with the "Last saved" line.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.message().startsWith("Last saved as of "), 60000);
        QCOMPARE(sheet.account(), QString("Fidelity IRA"));
        QCOMPARE(sheet.rows().size(), 2);
        // Row 0 has no stored value in the sheet because it is shown as shares × price. Row 1
        // keeps the value typed for it.
        QVERIFY(!sheet.rows()[0].value); // shares × price shown, not the stored value
        QCOMPARE(sheet.rows()[1].value, std::optional<double>(100.5));
        // This reads the account's newest snapshot from the file. The first position there carries
        // the value 500 that was worked out from 2 × 250.
        const QJsonArray stored = readObject(data() + "/holdings.json").value("Fidelity IRA").toArray();
        QCOMPARE(stored.last()["positions"].toArray().first()["value"].toDouble(), 500.0);
        // Remove appears only once the sheet shows a saved account.
        QVERIFY(sheet.findChild<QPushButton*>("remove")->isVisible());
    }

    // Shares, price and value, each typed key by key as people in the US and in Germany type them, then Return and
    // Tab away: the row holds the number meant (an emptied cell none), or the cell shows the text in red with the
    // word under the table, the row keeps the number it had before the typing (never a reading of a part of the
    // text: 1650 of "1.6500", 1.234 of "1.234,56", 12 of "12 dollars") and Save is held.
    void numbersAsTyped_data() { addTypedAmountRows({"en_US", "de_DE"}); }
    // A numbersAsTyped data row carries a locale, the text typed, and the number the text should
    // be stored as, if any.
    void numbersAsTyped()
    {
        const TypedAmountRow typed;
        // Whitespace-only text counts as an emptied cell, which leaves no number rather than a
        // refusal.
        const bool blank = typed.text.trimmed().isEmpty();
        // Non-blank text with nothing stored is refused. For example, "12 dollars" has no stored
        // reading, so its cells turn red.
        const bool red = !blank && !typed.stored;
        // One sheet for the rows of a locale, on an account whose one position has no symbol and no name, so that
        // Return in a cell cannot save.
        if (!m_typing || m_typingLocale != typed.locale) {
            // The file is written before the sheet is made, so the listing finds account "A". All
            // rows of the locale then share this engine and sheet, because init leaves them in
            // place.
            saveHoldings(R"({"A":[{"date":"2026-01-02","source":"typed","positions":[
                            {"symbol":"","description":"","shares":7,"price":3}]}]})");
            // A new sheet replaces the previous locale's sheet, and the wait for activation makes
            // sure the sheet has focus for the key clicks.
            m_typing = std::make_unique<InvestmentsSheet>(*m_engine);
            m_typingLocale = typed.locale;
            QSignalSpy settled(m_typing.get(), &InvestmentsSheet::settled);
            m_typing->show();
            QVERIFY(settled.wait(60000));
            QVERIFY(QTest::qWaitForWindowActive(m_typing.get()));
        }
        InvestmentsSheet& sheet = *m_typing;
        // Each row reloads "A", so every row starts from 7 shares, a price of 3 and no value,
        // whatever the previous row typed.
        sheet.load("A");
        QCOMPARE(sheet.rows().size(), 1);
        QCOMPARE(sheet.rows().first().shares, std::optional<double>(7));
        // The same text goes into the shares, price and value cells in turn.
        for (const char* name : {"shares", "price", "value"})
            typeIntoCell(sheet, 0, name, typed.text);
        const Holdings::Position held = sheet.rows().first();
        // A blank text gives no number, and a stored reading gives that reading. Otherwise the
        // cell keeps what it had: shares stay 7, the price stays 3, and the value stays empty.
        const auto expected = [&](std::optional<double> before) {
            return blank ? std::nullopt : typed.stored ? typed.stored : before;
        };
        QCOMPARE(held.shares, expected(7));
        QCOMPARE(held.price, expected(3));
        QCOMPARE(held.value, expected(std::nullopt));
        for (int column : {PositionsModel::Shares, PositionsModel::Price, PositionsModel::Value}) {
            QCOMPARE(cellRed(sheet, 0, column), red);
            // A red cell shows the refused text exactly as it was typed, not the number the row
            // keeps.
            if (red)
                QCOMPARE(sheet.positionsView()->model()->index(0, column).data().toString(), typed.text);
        }
        // The refusal note under the table is the one for the locale now in force, and it is
        // present only when a cell is red.
        QCOMPARE(shownNotes(&sheet).contains(AmountField::refusal(QLocale())), red);
        // With a symbol the row could be saved: not while a cell is red.
        QTest::keyClicks(positionField(sheet, 0, "symbol"), "vti");
        QCOMPARE(sheet.canSave(), !red);
        QCOMPARE(sheet.findChild<QPushButton*>("save")->isEnabled(), !red);
        // No save or load has been started by any of the typing.
        QVERIFY(!sheet.working());
    }

    // A saved position shown in the person's forms: shares as held, a price with its cents and up to four decimals,
    // a value with its cents.
    void savedNumbersShown_data()
    {
        // Each row gives a locale, the JSON fields of one position, and the texts expected in the
        // shares, price and value cells.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QStringList>("shown");
        // A price of 63.4 is shown with its cents as 63.40, and a value of 3804 is shown with
        // grouping and cents.
        QTest::newRow("en_US whole price")
            << "en_US"
            << R"("shares":60,"price":63.4,"value":3804)" << QStringList{"60", "63.40", "3,804.00"};
        QTest::newRow("de_DE whole price")
            << "de_DE"
            << R"("shares":1.5,"price":63,"value":94.5)" << QStringList{"1,5", "63,00", "94,50"};
        // Shares keep all six decimals and the price keeps four, while the value is cut to cents.
        QTest::newRow("de_DE fine price")
            << "de_DE"
            << R"("shares":0.123456,"price":296.8512,"value":36.65)" << QStringList{"0,123456", "296,8512", "36,65"};
        // With no stored value, the value cell shows 7 × 10.5 = 73.5 in the locale's form.
        QTest::newRow("pt_BR no value") << "pt_BR"
                                        << R"("shares":7,"price":10.5)" << QStringList{"7", "10,50", "73,50"};
    }
    void savedNumbersShown()
    {
        QFETCH(QString, locale);
        QFETCH(QString, position);
        QFETCH(QStringList, shown);
        // The row's locale is in force, through LocaleScope, for the rest of this test.
        const LocaleScope scope(locale);
        // The position's fields are spliced into a snapshot for account "A" with the symbol VTI.
        saveHoldings(R"({"A":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"VTI",)" + position.toUtf8()
                     + "}]}]}");
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        sheet.show();
        QVERIFY(settled.wait(60000));
        sheet.load("A");
        QCOMPARE(sheet.rows().size(), 1);
        const QAbstractItemModel* model = sheet.positionsView()->model();
        QStringList cells;
        // The display text of the three number columns is compared with the expected forms.
        for (int column : {PositionsModel::Shares, PositionsModel::Price, PositionsModel::Value})
            cells << model->index(0, column).data().toString();
        QCOMPARE(cells, shown);
    }

    // A red number holds every save: the button, a save asked for, Return in a cell, and Close; the holdings file
    // stays as the last save wrote it. The numbers a person in Germany typed before it reach the file as meant.
    void aRedNumberHoldsEverySave()
    {
        const LocaleScope scope("de_DE");
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        sheet.show();
        QVERIFY(settled.wait(60000));
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QTest::keyClicks(sheet.findChild<QLineEdit*>("account"), "Depot");
        QTest::keyClicks(positionField(sheet, 0, "symbol"), "vti");
        // The check of the holdings file below shows that these texts reach the file as 1.5 and
        // 296.85.
        typeIntoCell(sheet, 0, "shares", "1.5");
        typeIntoCell(sheet, 0, "price", "296.85");
        // The value's prompt: shares × price, as Germany writes it.
        QCOMPARE(sheet.positionsView()->model()->index(0, PositionsModel::Value).data().toString(),
                 QLocale().toString(1.5 * 296.85, 'f', 2));
        // Messages are collected before Save is clicked, because the save's line may give way to
        // the reload's.
        const QStringList& shown = messagesOf(sheet);
        QTest::mouseClick(sheet.findChild<QPushButton*>("save"), Qt::LeftButton);
        const auto saidSaved = [&shown] {
            return std::any_of(shown.begin(), shown.end(),
                               [](const QString& m) { return m.startsWith("Saved Depot: 1 position, "); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(saidSaved(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.message().startsWith("Last saved as of"), 60000);
        // This is the first position of Depot's newest snapshot, as the tool wrote it.
        const QJsonObject first = readObject(data() + "/holdings.json")
                                      .value("Depot")
                                      .toArray()
                                      .last()["positions"]
                                      .toArray()
                                      .first()
                                      .toObject();
        QCOMPARE(first["shares"].toDouble(), 1.5);
        QCOMPARE(first["price"].toDouble(), 296.85);
        // The lambda returns the file's raw bytes, or an empty array if it cannot be opened. The
        // copy taken now is compared at the end to prove nothing was written.
        const auto holdingsFile = [this] {
            QFile f(data() + "/holdings.json");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = holdingsFile();

        // The text " Euro" after the number makes the price red. The row keeps the earlier price,
        // which is checked next.
        typeIntoCell(sheet, 0, "price", "296.85 Euro");
        QVERIFY(cellRed(sheet, 0, PositionsModel::Price));
        QCOMPARE(sheet.rows().first().price, std::optional<double>(296.85));
        QVERIFY(shownNotes(&sheet).contains(AmountField::refusal(QLocale())));
        auto* save = sheet.findChild<QPushButton*>("save");
        QVERIFY(!save->isEnabled());
        // Clicking the disabled button, calling save() directly, and pressing Return in the symbol
        // cell are three ways to ask for a save, and none of them may start one.
        QTest::mouseClick(save, Qt::LeftButton);
        sheet.save();
        QLineEdit* symbol = positionField(sheet, 0, "symbol");
        QTest::keyClick(symbol, Qt::Key_Return);
        QVERIFY(!sheet.working());
        // Opened again, the cell shows the text as it was left, red.
        QLineEdit* price = positionField(sheet, 0, "price");
        QCOMPARE(price->text(), QString("296.85 Euro"));
        QVERIFY(shownRed(price));
        // Tabbing away from the still-refused text leaves the cell red.
        QTest::keyClick(price, Qt::Key_Tab);
        QVERIFY(cellRed(sheet, 0, PositionsModel::Price));
        // Escape takes back what was typed into a cell: it shows its number again, not red.
        QLineEdit* shares = positionField(sheet, 0, "shares");
        // A lone "-" is a number still being typed, so it is not shown red while typing goes on.
        typeKeys(shares, "-");
        QVERIFY(!shownRed(shares));
        QTest::keyClick(shares, Qt::Key_Escape);
        QVERIFY(!cellRed(sheet, 0, PositionsModel::Shares));
        QCOMPARE(sheet.positionsView()->model()->index(0, PositionsModel::Shares).data().toString(),
                 QLocale().toString(1.5));
        QCOMPARE(sheet.rows().first().shares, std::optional<double>(1.5));
        // Save stays off because the price is still red, even though Escape cleared the shares.
        QVERIFY(!save->isEnabled());
        QVERIFY(sheet.isVisible());
        // Closing with the red price asks first, naming what it drops; dropped, the file stays as it was.
        QStringList asked;
        // The lambda stands in for the close-with-edits question. It records the list of what
        // would be lost and answers true, which drops the edits.
        PendingEdits::setAnswer([&asked](const QString&, const QStringList& what) {
            asked = what;
            return true;
        });
        // The guard puts back the normal question when the test leaves, including when a failed
        // check returns early.
        const auto answered = qScopeGuard([] { PendingEdits::setAnswer({}); });
        QTest::mouseClick(sheet.findChild<QPushButton*>("close"), Qt::LeftButton);
        QCOMPARE(asked, QStringList{QStringLiteral("Investments: the positions typed for “Depot”, not saved")});
        QVERIFY(!sheet.isVisible());
        // The 200 ms wait gives any save started by the close time to reach the file before the
        // bytes are compared.
        QTest::qWait(200);
        QVERIFY(!sheet.working());
        QCOMPARE(holdingsFile(), before);
    }

    // Escape in a cell of the positions table puts back what the cell showed before the typing, and the total with
    // it; the row keeps its number or text, and nothing turns red.
    void escapeTakesTheTypingBack_data()
    {
        // Each row names the cell to open and the text typed into it.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("shares 7, typed 55") << "shares"
                                            << "55";
        // The "0" goes after the 7 already there, so the cell reads 70.
        QTest::newRow("shares 7, typed more digits") << "shares"
                                                     << "0";
        QTest::newRow("shares 7, a text that names no number") << "shares"
                                                               << "5x";
        // An empty text means the cell is emptied with Backspace.
        QTest::newRow("shares 7, emptied") << "shares"
                                           << "";
        QTest::newRow("price") << "price"
                               << "99.5";
        QTest::newRow("value typed over shares × price") << "value"
                                                         << "1000";
        QTest::newRow("name") << "name"
                              << "Other fund";
        QTest::newRow("symbol") << "symbol"
                                << "xyz";
    }
    void escapeTakesTheTypingBack()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        // This test waits for the first listing before showing the sheet.
        QVERIFY(settled.wait(60000));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The row gets VTI, a name, 7 shares and a price of 10, so the total is 70.
        typeIntoCell(sheet, 0, "symbol", "VTI");
        typeIntoCell(sheet, 0, "name", "Total market");
        typeIntoCell(sheet, 0, "shares", "7");
        typeIntoCell(sheet, 0, "price", "10");
        QAbstractItemModel* model = sheet.positionsView()->model();
        // The list holds the display text of the Symbol through Value columns. A column's position
        // in it is its number minus Symbol's, which the check of before.at(PositionsModel::Shares)
        // relies on.
        const auto shown = [model] {
            QStringList out;
            for (int column = PositionsModel::Symbol; column <= PositionsModel::Value; ++column)
                out << model->index(0, column).data().toString();
            return out;
        };
        const QStringList before = shown();
        QCOMPARE(before.at(PositionsModel::Shares), QStringLiteral("7"));
        auto* total = sheet.findChild<QLabel*>("total");
        const QString totalBefore = total->text();
        QCOMPARE(sheet.editorTotal(), 70.0);

        QLineEdit* cell = positionField(sheet, 0, qPrintable(field));
        QVERIFY(cell);
        // The End key places the cursor after "7" so the typed "0" is appended. Every other row
        // selects the whole text, so the typing replaces it.
        if (typed == "0")
            QTest::keyClick(cell, Qt::Key_End); // 70
        else
            cell->selectAll();
        // With the text selected, Backspace empties the cell.
        if (typed.isEmpty())
            QTest::keyClick(cell, Qt::Key_Backspace);
        typeKeys(cell, typed);
        // While typing, a shares number reaches the row and the total: "55" makes 550, "70" makes
        // 700, and emptying makes 0. "5x" names no number, so it is left out.
        if (field == "shares" && typed != "5x")
            QVERIFY(sheet.editorTotal() != 70.0); // the typing reached the row and the total
        QTest::keyClick(cell, Qt::Key_Escape);

        // After Escape, every column, the total and its label are as they were before the typing.
        QCOMPARE(shown(), before);
        QCOMPARE(sheet.editorTotal(), 70.0);
        QCOMPARE(total->text(), totalBefore);
        QCOMPARE(sheet.rows().first().shares, std::optional<double>(7));
        QCOMPARE(sheet.rows().first().description, QStringLiteral("Total market"));
        for (int column = PositionsModel::Symbol; column <= PositionsModel::Value; ++column)
            QVERIFY(!cellRed(sheet, 0, column));
        // Opened again, the cell starts from what it showed.
        const int column = int(PositionsModel::fieldName(PositionsModel::Symbol) == field   ? PositionsModel::Symbol
                               : PositionsModel::fieldName(PositionsModel::Name) == field   ? PositionsModel::Name
                               : PositionsModel::fieldName(PositionsModel::Shares) == field ? PositionsModel::Shares
                               : PositionsModel::fieldName(PositionsModel::Price) == field  ? PositionsModel::Price
                                                                                            : PositionsModel::Value);
        QLineEdit* again = positionField(sheet, 0, qPrintable(field));
        // The reopened editor starts from the model's edit text, not from the text typed before
        // Escape.
        QCOMPARE(again->text(), model->index(0, column).data(Qt::EditRole).toString());
        PendingEdits::setAnswer([](const QString&, const QStringList&) { return true; });
        const auto answered = qScopeGuard([] { PendingEdits::setAnswer({}); });
        sheet.close();
    }

    // A file whose account key holds "=" imports into the name the person gave it: the key and the name reach the
    // tool as they are.
    void anAccountKeyWithAnEqualsSign()
    {
        // The CSV holds one row for account key "X=1" with 2 shares at 250.
        writeFile(m_dir.path() + "/keys.csv",
                  "Account Number,Account Name,Symbol,Description,Quantity,Last Price,Last Price Change,"
                  "Current Value,Today's Gain/Loss Dollar,Cost Basis Total,Type\n"
                  "X=1,Brokerage,VTI,Total market,2,$250.00,,$500.00,,,Cash,\n");
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        QVERIFY(settled.wait(60000));
        settled.clear();
        // preview() is called directly, without the file picker. The next settled signal marks the
        // preview's end.
        sheet.preview(QUrl::fromLocalFile(m_dir.path() + "/keys.csv"));
        QVERIFY(settled.wait(60000));
        QVERIFY(sheet.importing());
        // Import names are keyed by the file's account key, which arrives unchanged.
        QCOMPARE(sheet.importNames().keys(), QStringList{"X=1"});
        QLineEdit* name = sheet.findChild<QLineEdit*>("importName");
        // The suggested name is selected and replaced, so the account is stored under exactly
        // "Roth=IRA".
        name->selectAll();
        QTest::keyClicks(name, "Roth=IRA");
        QVERIFY(sheet.canImport());
        sheet.doImport();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.importing(), 120000);
        const QJsonObject stored = readObject(data() + "/holdings.json");
        // The file holds only the new account, and its snapshot's import_key is the key from the
        // file.
        QCOMPARE(stored.keys(), QStringList{"Roth=IRA"});
        QCOMPARE(stored.value("Roth=IRA").toArray().first()["import_key"].toString(), QString("X=1"));
    }

    // Each column heading stands over its cells, and each cell's field is the one its heading names.
    void headingsSitOverTheirFields()
    {
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        sheet.show();
        QVERIFY(settled.wait(60000));
        QTableView* table = sheet.positionsView();
        // These are the expected heading texts and field names, in column order.
        const QList<std::pair<QString, const char*>> columns{{"Symbol", "symbol"},
                                                             {"Name (optional)", "name"},
                                                             {"Shares", "shares"},
                                                             {"Price", "price"},
                                                             {"Value", "value"}};
        for (int c = 0; c < columns.size(); ++c) {
            QCOMPARE(table->model()->headerData(c, Qt::Horizontal).toString(), columns[c].first);
            QLineEdit* field = positionField(sheet, 0, columns[c].second);
            QVERIFY2(field, columns[c].second);
            const QRect cell = table->visualRect(table->model()->index(0, c));
            // QTRY_VERIFY is used because the opened editor may reach its place in the cell only
            // after layout. Its centre must then lie inside its column's cell.
            QTRY_VERIFY(cell.contains(field->geometry().center()));
            // The header section must start at or to the left of the cell below it.
            QVERIFY(table->horizontalHeader()->sectionViewportPosition(c) <= cell.left());
        }
    }

    void firstListingKeepsRowsTypedBeforeIt()
    {
        // Two accounts are written. Alpha's position has 10 shares at 5, with a stored value of 60
        // that the sheet does not show.
        saveHoldings(
            R"({"Zeta":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"AAA","description":""}]}],
                        "Alpha":[{"date":"2026-01-03","source":"typed","positions":[{"symbol":"BBB","description":"","shares":10,"price":5,"value":60}]}]})");
        {
            InvestmentsSheet sheet(*m_engine);
            QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
            QVERIFY(settled.wait(60000));
            // The sheet opens Alpha, not Zeta, even though Zeta comes first in the file.
            QCOMPARE(sheet.account(), QString("Alpha")); // the first name, nothing typed
            QVERIFY(sheet.message().startsWith("Last saved as of " + Texts::mediumDay("2026-01-03") + "."));
            QCOMPARE(sheet.rows().size(), 1);
            // The shown row has no value of its own, and the total is 10 × 5 = 50 rather than the
            // stored 60.
            QVERIFY(!sheet.rows()[0].value);
            QCOMPARE(sheet.editorTotal(), 50.0);
        }
        // In the second sheet, a symbol is typed before the first listing arrives.
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        sheet.show();
        QTest::keyClicks(positionField(sheet, 0, "symbol"), "msft");
        QVERIFY(settled.wait(60000));
        // When the listing arrives, the typed row is kept and no account is loaded over it,
        // although both accounts are listed.
        QCOMPARE(sheet.account(), QString());
        QCOMPARE(sheet.rows().size(), 1);
        QCOMPARE(sheet.rows()[0].symbol, QString("MSFT"));
        QCOMPARE(sheet.accounts().size(), 2);
    }

    void importTwoAccountsFromACsv()
    {
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        QVERIFY(settled.wait(60000));
        // The picker is replaced with one that returns the fixture at once, so clicking Import
        // opens no dialog.
        sheet.setFilePicker([](QWidget*) {
            return std::optional<QUrl>(QUrl::fromLocalFile(Fixtures + "/positions_two_accounts.csv"));
        });
        settled.clear();
        QTest::mouseClick(sheet.findChild<QPushButton*>("importFile"), Qt::LeftButton);
        QVERIFY(settled.wait(60000));
        QVERIFY(sheet.importing());
        // The preview panel is open, but the holdings file has not been created.
        QVERIFY(!QFile::exists(data() + "/holdings.json")); // the preview writes nothing
        // Each account key in the fixture maps to the name suggested for it.
        QCOMPARE(sheet.importNames(), (QMap<QString, QString>{{"X12345678", "Individual"}, {"Z98765432", "ROTH IRA"}}));
        auto names = sheet.findChildren<QLineEdit*>("importName");
        QCOMPARE(names.size(), 2);
        names[1]->selectAll();
        // A name of only spaces counts as blank, and a blank name disables Import.
        QTest::keyClicks(names[1], "   ");
        QVERIFY(!sheet.findChild<QPushButton*>("doImport")->isEnabled()); // a blank name
        names[1]->selectAll();
        QTest::keyClicks(names[1], "Roth");
        QVERIFY(sheet.findChild<QPushButton*>("doImport")->isEnabled());
        // The date field starts at the date the preview found in the file.
        QCOMPARE(sheet.findChild<DateField*>("importDate")->date(), QDate(2026, 12, 10));
        settled.clear();
        // The import's message is followed by the reload's, perhaps within one turn of the event loop: keep them all.
        const QStringList& shown = messagesOf(sheet);
        QTest::mouseClick(sheet.findChild<QPushButton*>("doImport"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.importing(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.contains("Imported 2 accounts as of " + Texts::mediumDay("2026-12-10") + "."),
                                 60000);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.message().startsWith("Last saved as of"), 60000);
        // After the import, the sheet shows the first imported account.
        QCOMPARE(sheet.account(), QString("Individual"));
        QCOMPARE(sheet.accounts().keys(), (QStringList{"Individual", "Roth"}));
        const QJsonObject stored = readObject(data() + "/holdings.json");
        // Roth's snapshot carries the date that was in the import date field.
        QCOMPARE(stored.value("Roth").toArray().first()["date"].toString(), QString("2026-12-10"));
    }

    void importFailures_data()
    {
        // Each script is the tail of a fake holdings_cli.py. With --dry-run it prints one account
        // and exits with 0, which opens the panel, and without it the import fails as the row
        // describes.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        // The first reply opens the panel; the second is the real import's.
        const QByteArray preview =
            R"(print('{"file":"p.csv","as_of":"2026-01-02","found_date":true,"accounts":[{"key":"k","suggested":"Acct","account":"","positions":1,"total":5}]}'))";
        // The import prints a reply with no error key, then a plain line, and exits with 3. The
        // sheet shows that plain line.
        QTest::newRow("non-zero status without an error key") << QByteArray(
            "import sys\nif '--dry-run' in sys.argv:\n    " + preview
            + "\n    sys.exit(0)\n"
              "print('{\"file\":\"p.csv\",\"as_of\":\"2026-01-02\",\"found_date\":true,\"accounts\":[]}')\n"
              "print('disk full while writing')\nsys.exit(3)\n")
                                                              << "disk full while writing";
        // The reply's error key is shown as the message.
        QTest::newRow("reply with an error")
            << QByteArray("import sys\nif '--dry-run' in sys.argv:\n    " + preview
                          + "\n    sys.exit(0)\n"
                            "print('{\"file\":\"p.csv\",\"as_of\":\"2026-01-02\",\"found_date\":true,\"accounts\":[],"
                            "\"error\":\"the ledger is busy\"}')\nsys.exit(1)\n")
            << "the ledger is busy";
        // The fake tool exits with 1 and prints nothing, so the sheet falls back to its own text.
        QTest::newRow("no reply") << QByteArray("import sys\nif '--dry-run' in sys.argv:\n    " + preview
                                                + "\n    sys.exit(0)\nsys.exit(1)\n")
                                  << "Import failed.";
    }

    void importFailures()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        // Each row gets its own fake tool directory, numbered by m_n.
        const QString tav = m_dir.path() + "/faketav" + QString::number(++m_n);
        // The fake tool answers the listing command with an empty object, so the sheet starts with
        // no accounts. Every other command falls through to the row's script.
        writeFile(tav + "/bin/holdings_cli.py",
                  "import sys\nif sys.argv[1] == 'list':\n    print('{}')\n    sys.exit(0)\n" + script);
        freshEngine(tav);
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        QVERIFY(settled.wait(60000));
        // The fake tool never reads the file, so the path only needs to be well formed.
        sheet.preview(QUrl::fromLocalFile(m_dir.path() + "/p.csv"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.importing(), 60000);
        settled.clear();
        sheet.doImport();
        QVERIFY(settled.wait(60000));
        QCOMPARE(sheet.message(), message);
        // The import panel stays open after the failure, and no Rendered notice is posted.
        QVERIFY(sheet.importing()); // the panel stays for another try
        QVERIFY(!posted.contains(QVariantList{Notice::Rendered, QVariantMap{}}));
    }

    void theToolsReasonShowsInThePanel_data()
    {
        QTest::addColumn<QByteArray>("holdings");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("importable");
        // The CSV has one VTI row with 1 share and no price, and each data row appends its value.
        const QByteArray positions = "Symbol,Description,Quantity,Price,Value\nVTI,Total,1,,";
        // A value of 10^20 is refused at the preview, so Import stays disabled and the test ends
        // after checking the panel.
        QTest::newRow("a value past the amount limits")
            << QByteArray() << positions + "100000000000000000000\n"
            << "line 2 of p.csv: the value of VTI is too large (100000000000000000000)" << false;
        // The holdings file is 100000 brackets deep. The preview still opens with the tool's
        // reason, and Import stays enabled so the import can be tried.
        QTest::newRow("a holdings file nested too deeply")
            << "{\"A\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}" << positions + "5\n"
            << "holdings.json could not be read (nested too deeply); fix it in a text editor first" << true;
    }

    void theToolsReasonShowsInThePanel()
    {
        QFETCH(QByteArray, holdings);
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QFETCH(bool, importable);
        // An empty holdings column means no holdings file is written for that row.
        if (!holdings.isEmpty())
            saveHoldings(holdings);
        writeFile(m_dir.path() + "/p.csv", file);
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        QVERIFY(settled.wait(60000));
        settled.clear();
        sheet.preview(QUrl::fromLocalFile(m_dir.path() + "/p.csv"));
        QVERIFY(settled.wait(60000));
        QVERIFY(sheet.importing());
        auto* error = sheet.findChild<QLabel*>("importError");
        QVERIFY(error);
        QCOMPARE(error->text(), reason);
        QCOMPARE(sheet.findChild<QPushButton*>("doImport")->isEnabled(), importable);
        if (!importable)
            return;
        // The import meets the same reason, shows it, and leaves the file as it was.
        settled.clear();
        sheet.doImport();
        QVERIFY(settled.wait(60000));
        QCOMPARE(sheet.message(), reason);
        QVERIFY(sheet.importing());
        QFile stored(data() + "/holdings.json");
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The holdings file still holds exactly the bytes written before the import.
        QCOMPARE(stored.readAll(), holdings);
    }

    // A holdings.json the tool does not read as its own, or a link to a file that is not there, is not "no accounts":
    // the sheet says why the investments are not known, a save is refused with the reason, and the file (or the
    // link) stays as it was.
    void aHoldingsFileNotAsWrittenIsNotKnown_data() { addHoldingsNotAsWrittenRows(); }

    void aHoldingsFileNotAsWrittenIsNotKnown()
    {
        // Empty holdings stands for the link case, where holdings.json is a link to a file in a
        // folder that does not exist.
        QFETCH(QByteArray, holdings);
        QFETCH(QString, reason);
        const QString path = data() + "/holdings.json";
        if (holdings.isEmpty())
            QVERIFY(QFile::link(m_dir.path() + "/unplugged/holdings.json", path));
        else
            saveHoldings(holdings);
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        sheet.show();
        QVERIFY(settled.wait(60000));
        QVERIFY(sheet.accounts().isEmpty());
        // The sheet shows no accounts, and its message starts with the reason the investments are
        // not known.
        QVERIFY2(sheet.message().startsWith("Your investments are not known: " + reason), qPrintable(sheet.message()));

        QTest::keyClicks(sheet.findChild<QLineEdit*>("account"), "Brokerage");
        QTest::keyClicks(positionField(sheet, 0, "symbol"), "vti");
        QTest::keyClicks(positionField(sheet, 0, "value"), "500");
        // A complete row can still be saved from the sheet's side. The refusal comes from the save
        // itself.
        QVERIFY(sheet.canSave());
        const QStringList& shown = messagesOf(sheet);
        QTest::mouseClick(sheet.findChild<QPushButton*>("save"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.working(), 60000);
        // One of the messages shown during the save contains the same reason.
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [&](const QString& m) { return m.contains(reason); }),
                 qPrintable(shown.join(" | ")));
        if (holdings.isEmpty()) {
            // The link still points at the same target, and QFileInfo::exists follows it and finds
            // nothing.
            QCOMPARE(QFileInfo(path).symLinkTarget(), m_dir.path() + "/unplugged/holdings.json");
            QVERIFY(!QFileInfo::exists(path));
        } else {
            QFile stored(path);
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(stored.readAll(), holdings);
        }
    }

    void removalSaysWhatHappened()
    {
        // One account has a snapshot with source "typed" and the other has a snapshot from a bank
        // link.
        saveHoldings(
            R"({"Typed":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"AAA","description":""}]}],
                        "Linked":[{"date":"2026-01-03","source":"simplefin","positions":[{"symbol":"BBB","description":""}]}]})");
        InvestmentsSheet sheet(*m_engine);
        QSignalSpy settled(&sheet, &InvestmentsSheet::settled);
        sheet.show();
        QVERIFY(settled.wait(60000));
        // The sheet opens on Linked.
        QCOMPARE(sheet.account(), QString("Linked"));
        // The bank link's snapshot does not come out: the tool's reason shows and the account stays.
        settled.clear();
        // remove() is called directly on Linked. The tool's refusal becomes the sheet's message,
        // and the account is still shown.
        sheet.remove();
        QVERIFY(settled.wait(60000));
        QCOMPARE(sheet.message(), QString("error: Linked has no typed or imported positions; the bank link's stay"));
        QCOMPARE(sheet.account(), QString("Linked"));

        sheet.load("Typed");
        const QStringList& shown = messagesOf(sheet);
        // The Remove button opens the confirmation box, which is found by its object name.
        QTest::mouseClick(sheet.findChild<QPushButton*>("remove"), Qt::LeftButton);
        auto* alert = sheet.findChild<QMessageBox*>("removeAlert");
        QVERIFY(alert);
        QCOMPARE(alert->text(), QString("Remove Typed's positions?"));
        // Whichever of the first two buttons reads "Remove" is clicked, because the order of a
        // message box's buttons depends on the platform's style.
        QTest::mouseClick(alert->findChildren<QPushButton*>().at(0)->text() == "Remove"
                              ? alert->findChildren<QPushButton*>().at(0)
                              : alert->findChildren<QPushButton*>().at(1),
                          Qt::LeftButton);
        // The removal's message is looked for among everything shown, because the reload's message
        // may follow at once.
        QTRY_VERIFY_WITH_TIMEOUT(shown.contains(QString("Removed Typed.")), 120000);
        // With Typed gone, the sheet moves to the account that remains.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.account(), QString("Linked"), 60000);
        QVERIFY(!readObject(data() + "/holdings.json").contains("Typed"));
    }

    void liveTickerSwitchWritesTheSetting()
    {
        InvestmentsSheet sheet(*m_engine);
        auto* box = sheet.findChild<QCheckBox*>("liveTicker");
        // The switch starts off, and one click stores the setting in the user defaults at once.
        QVERIFY(!box->isChecked());
        box->click();
        QVERIFY(m_defaults->tickerOn());
    }

    void tickerAgainstALocalFeed()
    {
        // Account A has BRK.B in lower case, VTI, a cash line, a symbol with a slash, a symbol the
        // feed does not know, and a position of zero shares. Account B holds BRK.B again with
        // spaces around it.
        saveHoldings(R"({"A":[{"date":"2026-01-02","source":"typed","positions":[
              {"symbol":"brk.b","description":"","shares":10},{"symbol":"VTI","description":"","shares":2},
              {"symbol":"CASH","description":"","value":5},{"symbol":"BAD/X","description":"","shares":1},
              {"symbol":"NOQ","description":"","shares":1},{"symbol":"ZERO","description":"","shares":0}]}],
            "B":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":" BRK.B ","description":"","shares":5}]}]})");
        QuoteServer feed;
        // The feed is keyed by BRK-B because a dot in a symbol is sent as a dash, as the recorded
        // path shows.
        feed.answers["BRK-B"] = {200, QuoteServer::chart(102.25, 100)};
        // The reply has an error status but still carries a price, and the ticker uses that price.
        feed.answers["VTI"] = {500, QuoteServer::chart(98.5, 100)}; // an error status that still carries a price
        TickerModel model;
        model.setEngine(m_engine.get());
        // A plain-http feed on a host other than this computer is refused. The loopback feed is
        // accepted.
        QVERIFY(!model.setFeed(QUrl("http://quotes.example.com"))); // plain http only on this computer
        QVERIFY(model.setFeed(feed.base()));
        QSignalSpy changed(&model, &TickerModel::changed);
        model.start(0);
        // Starting with 0 minutes gives an interval of 1.
        QCOMPARE(model.minutes(), 1);
        QVERIFY(changed.wait(60000));
        // Only three symbols are asked for: BRK.B, NOQ and VTI. CASH, BAD/X and ZERO send no
        // request.
        QCOMPARE(feed.paths.size(), 3);
        QVERIFY(feed.paths.contains("/v8/finance/chart/BRK-B?range=1d&interval=1d"));
        // Items are in symbol order: BRK.B, NOQ, VTI. BRK.B's shares are merged across both
        // accounts after trimming and upper-casing, giving 10 + 5 = 15.
        QCOMPARE(model.items().size(), 3);
        QCOMPARE(model.items()[0].symbol, QString("BRK.B"));
        QCOMPARE(model.items()[0].shares, 15.0);
        QCOMPARE(model.items()[0].quote->symbol, QString("BRK.B"));
        QVERIFY(!model.items()[1].quote); // NOQ: the feed knows nothing
        QCOMPARE(model.items()[2].quote->price, 98.5);
        QVERIFY(!model.failed());
        QVERIFY(model.updated());
        // The day's change is 15 × (102.25 − 100) + 2 × (98.5 − 100) = 33.75 − 3 = 30.75. NOQ has
        // no quote and adds nothing.
        QCOMPARE(model.dayChange(), 15 * 2.25 + 2 * -1.5);

        TickerStrip strip(model, false);
        // The tape shows the day's change, then each item with its price and percentage change.
        // After BRK.B comes its holding, 15 × 102.25 = 1533.75, and after VTI comes 2 × 98.5 =
        // 197. NOQ shows only "—".
        QCOMPARE(strip.tapeText(),
                 QString("Today ▲ %1 BRK.B 102.25 ▲2.25% · %2 NOQ — VTI 98.50 ▼1.50% · %3")
                     .arg(ImportSheet::money(30.75), ImportSheet::money(1533.75), ImportSheet::money(197)));
        // Hiding replaces the day's figure with bullets and drops each item's money, along with
        // the " · " before it.
        strip.setHide(true);
        QCOMPARE(strip.tapeText(), QString("Today ▲ ••• BRK.B 102.25 ▲2.25% NOQ — VTI 98.50 ▼1.50%"));
        {
            // Prices and changes in the person's marks, as the money beside them.
            const QLocale before;
            // The German default is restored before the comparison, so a failed check cannot leave
            // it in force for later tests.
            QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
            const QString german = strip.tapeText();
            QLocale::setDefault(before);
            QCOMPARE(german, QString("Today ▲ ••• BRK.B 102,25 ▲2,25% NOQ — VTI 98,50 ▼1,50%"));
        }
        QCOMPARE(strip.loopLength(), 61.0);

        // No request goes out for a fetch the stop overtook, and none while off.
        const int before = feed.paths.size();
        // stop() follows refresh() in the same turn, and 3 seconds later the feed has still
        // received no further request.
        model.refresh();
        model.stop();
        QVERIFY(!model.running());
        QTest::qWait(3000);
        QCOMPARE(feed.paths.size(), before);
        // Stopping clears the items and the updated flag, and the tape goes back to its fetching
        // text.
        QVERIFY(model.items().isEmpty());
        QVERIFY(!model.updated());
        QCOMPARE(strip.tapeText(), QString("Fetching prices…"));
    }

    void everyQuoteFailing()
    {
        saveHoldings(
            R"({"A":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"VTI","description":"","shares":2}]}]})");
        QuoteServer feed;
        // The chart has a meta object but no price, so VTI gets no quote.
        feed.answers["VTI"] = {200, QByteArray(R"({"chart":{"result":[{"meta":{}}]}})")};
        TickerModel model;
        model.setEngine(m_engine.get());
        QVERIFY(model.setFeed(feed.base()));
        QSignalSpy changed(&model, &TickerModel::changed);
        model.refresh();
        QVERIFY(changed.wait(60000));
        // failed() is true because every symbol went without a quote, and updated() stays false.
        QVERIFY(model.failed());
        QVERIFY(!model.updated());
        TickerStrip strip(model, false);
        QCOMPARE(strip.tapeText(), QString("Today ▲ %1 VTI —").arg(ImportSheet::money(0)));
        model.stop();
        // After stop(), with every quote having failed, the tape shows the could-not-reach text
        // instead of the fetching text that tickerAgainstALocalFeed saw.
        QVERIFY(changed.wait(5000));
        QCOMPARE(strip.tapeText(), QString("Couldn't reach the quote feed — will try again."));
    }

    void aFetchEndsAtItsDeadline()
    {
        saveHoldings(
            R"({"A":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"VTI","description":"","shares":2},{"symbol":"SLOW","description":"","shares":1}]}]})");
        QuoteServer feed;
        feed.answers["VTI"] = {200, QuoteServer::chart(10, 9)};
        // SLOW's request is read but never answered.
        feed.answers["SLOW"] = {0, {}};
        TickerModel model;
        model.setEngine(m_engine.get());
        QVERIFY(model.setFeed(feed.base()));
        // The deadline of 1500 is far below the 60000 the test waits, so it is the deadline that
        // ends the fetch.
        model.setDeadline(1500);
        QSignalSpy changed(&model, &TickerModel::changed);
        model.refresh();
        QVERIFY(changed.wait(60000));
        // Items are in symbol order, so SLOW comes first. Since VTI got its quote, the fetch as a
        // whole is not counted as failed.
        QCOMPARE(model.items().size(), 2);
        QVERIFY(!model.items()[0].quote); // SLOW gave up at the deadline
        QCOMPARE(model.items()[1].quote->price, 10.0);
        QVERIFY(!model.failed());
    }

    // However busy the computer, a quote reply without end is cut at its cap as it arrives: the network layer takes
    // in no more than what is left below the cap, whether or not the application has had time to look at it.
    void capHoldsUnderLoad()
    {
        saveHoldings(
            R"({"A":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"VTI","description":"","shares":2}]}]})");
        // The flood server has 256 MiB to send.
        FloodServer flood(qint64(256) << 20);
        TickerModel model;
        model.setEngine(m_engine.get());
        QVERIFY(model.setFeed(flood.url(QString())));
        // The long deadline makes sure the size cap ends the fetch, not the deadline.
        model.setDeadline(60000);
        BusyProcessor busy;
        QSignalSpy changed(&model, &TickerModel::changed);
        model.refresh();
        // The server must first receive the ticker's request, and letGo() is called only after
        // that.
        QTRY_COMPARE_WITH_TIMEOUT(flood.requests(), 1, 60000);
        flood.letGo();
        QVERIFY(changed.wait(30000));
        QCOMPARE(model.items().size(), 1);
        QVERIFY(!model.items()[0].quote);
        // What the computer's own buffers hold between the two ends comes on top of the cap; a network layer reading
        // on regardless takes everything the server has.
        qInfo("the server sent %lld KiB", flood.sent() / 1024);
        // Less than 16 MiB left the server, out of the 256 MiB it could have sent.
        QVERIFY2(flood.sent() < (qint64(16) << 20), qPrintable(QString::number(flood.sent())));
    }

    // A reply that is too big, a price no market has, or a redirect to another host gives no quote, and promptly:
    // the strip shows the symbol with "—", the day's change stays a real figure, and nothing reaches the other host.
    void hostileQuoteReplies_data()
    {
        QTest::addColumn<QuoteServer::Answer>(
            "answer");                     // the reply to VTI; "{here}" and "{elsewhere}" name the servers
        QTest::addColumn<double>("price"); // 0: no quote
        QTest::addColumn<double>("prev");
        // This is the start of a chart reply up to the price. Rows append raw text that a
        // QJsonObject cannot produce, such as NaN or a 401-digit number.
        const QByteArray withPrice = R"({"chart":{"result":[{"meta":{"regularMarketPrice":)";
        QTest::newRow("negative price") << QuoteServer::Answer{200, QuoteServer::chart(-5, 4)} << 0.0 << 0.0;
        QTest::newRow("zero price") << QuoteServer::Answer{200, QuoteServer::chart(0, 4)} << 0.0 << 0.0;
        // A price of 10^13 is already past the limit and gives no quote. symbolsAndReplies drops a
        // total of that size for the same reason.
        QTest::newRow("price at the amount limit")
            << QuoteServer::Answer{200, QuoteServer::chart(1e13, 4)} << 0.0 << 0.0;
        QTest::newRow("price of 1e308") << QuoteServer::Answer{200, QuoteServer::chart(1e308, 4)} << 0.0 << 0.0;
        QTest::newRow("price NaN") << QuoteServer::Answer{200, withPrice + "NaN}}]}}"} << 0.0 << 0.0;
        QTest::newRow("price of 400 digits")
            << QuoteServer::Answer{200, withPrice + "1" + QByteArray(400, '0') + "}}]}}"} << 0.0 << 0.0;
        // A previous close that is not usable is taken as the price, so the day's change is 0 and
        // the percentage is 0.00%.
        QTest::newRow("previous close of 1e308 counts as none")
            << QuoteServer::Answer{200, QuoteServer::chart(10, 1e308)} << 10.0 << 10.0;
        // a feed without a close for the day says 0: not a gain of the whole position
        QTest::newRow("previous close of 0 counts as none")
            << QuoteServer::Answer{200, QuoteServer::chart(10, 0)} << 10.0 << 10.0;
        QTest::newRow("negative previous close counts as none")
            << QuoteServer::Answer{200, QuoteServer::chart(10, -3)} << 10.0 << 10.0;
        // The chart's close of 0 is passed over for previousClose, so the quote is 10 against 9.
        QTest::newRow("chart's close of 0 gives way to the previous close")
            << QuoteServer::Answer{200, withPrice + R"(10,"chartPreviousClose":0,"previousClose":9}}]}})"} << 10.0
            << 9.0;
        // The body opens a JSON string that never ends, followed by endless filler.
        QTest::newRow("reply without end")
            << QuoteServer::Answer{200, withPrice + "10,\"x\":\"", {}, QuoteServer::Answer::Endless} << 0.0 << 0.0;
        QTest::newRow("reply claiming 5 GB")
            << QuoteServer::Answer{200, QuoteServer::chart(10, 9), {}, QuoteServer::Answer::HugeLength} << 0.0 << 0.0;
        // The redirect points at a second server under another host name. No quote comes from it,
        // and that server records no request.
        QTest::newRow("302 to another host")
            << QuoteServer::Answer{302, {}, "{elsewhere}/v8/finance/chart/VTI?range=1d&interval=1d"} << 0.0 << 0.0;
        // A redirect on the feed's own host is followed to MOVED, whose chart gives 10 against 9.
        QTest::newRow("302 on the feed's host")
            << QuoteServer::Answer{302, {}, "{here}/v8/finance/chart/MOVED?range=1d&interval=1d"} << 10.0 << 9.0;
    }

    void hostileQuoteReplies()
    {
        QFETCH(QuoteServer::Answer, answer);
        QFETCH(double, price);
        QFETCH(double, prev);
        saveHoldings(
            R"({"A":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"VTI","description":"","shares":2}]}]})");
        // There are two servers: the feed itself and one that stands for another host.
        QuoteServer feed, elsewhere;
        elsewhere.answers["VTI"] = {200, QuoteServer::chart(10, 9)};
        answer.location.replace("{here}", feed.base().toEncoded());
        // The same server under another name: a different host to the client.
        answer.location.replace("{elsewhere}", "http://localhost:" + QByteArray::number(elsewhere.server.serverPort()));
        feed.answers["VTI"] = answer;
        // MOVED is served only for the same-host redirect row.
        feed.answers["MOVED"] = {200, QuoteServer::chart(10, 9)};
        TickerModel model;
        model.setEngine(m_engine.get());
        QVERIFY(model.setFeed(feed.base()));
        model.setDeadline(60000); // each of these must end well before it
        QSignalSpy changed(&model, &TickerModel::changed);
        model.refresh();
        // The 15-second wait is far below the 60000 deadline, so a pass shows each reply was ended
        // by the ticker's own limits.
        QVERIFY(changed.wait(15000));
        QCOMPARE(model.items().size(), 1);
        QVERIFY(elsewhere.paths.isEmpty());
        TickerStrip strip(model, false);
        if (price == 0) {
            QVERIFY(!model.items()[0].quote);
            // With no quote, the day's change is zero money and VTI shows only "—".
            QCOMPARE(strip.tapeText(), QString("Today ▲ %1 VTI —").arg(ImportSheet::money(0)));
            return;
        }
        QVERIFY(model.items()[0].quote);
        QCOMPARE(model.items()[0].quote->price, price);
        QCOMPARE(model.items()[0].quote->prev, prev);
        // For the MOVED row, the day's change is 2 × (10 − 9) = 2. For the rows whose previous
        // close is unusable, it is 0.
        QCOMPARE(model.dayChange(), 2 * (price - prev));
        // the item's change and the day's total say the same
        const QString pct = QString::asprintf("%.2f%%", std::abs((price - prev) / prev * 100));
        // The arrow is ▲ when the price is at or above the previous close. The same arrow and the
        // item's percentage follow "VTI 10.00", and the day's money figure is 2 × the change per
        // share.
        QVERIFY2(strip.tapeText().startsWith(
                     QString("Today %1 %2 VTI 10.00 %1%3")
                         .arg(price >= prev ? "▲" : "▼", ImportSheet::money(std::abs(2 * (price - prev))), pct)),
                 qPrintable(strip.tapeText()));
    }

    void symbolsAndReplies()
    {
        // Only the ten-letter symbol survives, upper-cased. Eleven letters, a space, cash, an
        // empty symbol, missing or negative shares, and a total of 10^13 are all dropped.
        const auto totals = TickerModel::symbolTotals({{"abcdefghij", 1.0},
                                                       {"ABCDEFGHIJK", 1.0},
                                                       {"A B", 1.0},
                                                       {"cash", 3.0},
                                                       {"", 1.0},
                                                       {"X", std::nullopt},
                                                       {"Y", -1.0},
                                                       {"HUGE", 1e13}});
        QCOMPARE(totals.keys(), QStringList{"ABCDEFGHIJ"});
        // With only a price, the previous close is taken to be the price, and the symbol is
        // upper-cased.
        const auto onlyPrice =
            TickerModel::readQuote("vti", R"({"chart":{"result":[{"meta":{"regularMarketPrice":5}}]}})");
        QVERIFY(onlyPrice);
        QCOMPARE(onlyPrice->prev, 5.0);
        QCOMPARE(onlyPrice->symbol, QString("VTI"));
        // Without chartPreviousClose, previousClose is used.
        QCOMPARE(
            TickerModel::readQuote("X", R"({"chart":{"result":[{"meta":{"regularMarketPrice":5,"previousClose":4}}]}})")
                ->prev,
            4.0);
        // An empty result list gives no quote, and so does text that is not JSON.
        QVERIFY(!TickerModel::readQuote("X", R"({"chart":{"result":[]}})"));
        QVERIFY(!TickerModel::readQuote("X", "not json"));
    }
};

// QTEST_MAIN makes the application object the widgets need and runs each private slot in order.
// Data-driven tests run once per row, and init runs before each.
QTEST_MAIN(TstInvestments)
#include "tst_investments.moc"
