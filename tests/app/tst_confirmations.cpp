// Every question asked before something is deleted, removed or filed for good, answered with Return as a person in a
// hurry would: the button that goes ahead is never the default, so Return cancels and nothing goes.

#include "app/MainView.h"
#include "board/CardDetailSheet.h"
#include "board/CardsTab.h"
#include "budget/PlanEditor.h"
#include "engine/Engine.h"
#include "investments/InvestmentsView.h"
#include "investments/Ticker.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "model/ProjectCard.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "statements/StatementsSheet.h"

#include "WriteFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A quote strip that never fetches.
class QuietTicker : public TickerModel
{
public:
    void start(int) override {}
    void refresh() override {}
    void stop() override {}
};

QByteArray cardsFile(const QString& id, const QString& name)
{
    ProjectCard card;
    card.id = id;
    card.name = name;
    return QJsonDocument(
               QJsonObject{{"cards", QJsonArray{card.toJson()}}, {"tags", QJsonObject()}, {"untags", QJsonObject()}})
        .toJson();
}

// What happened to the next question asked.
struct Answer
{
    bool asked = false;
    QString text;
    QStringList defaults;     // buttons that were the default as the question came up
    QString focused;          // the button that had the keyboard focus then
    bool destructive = false; // Return pressed the destructive button
};

// The words that start a button that goes ahead.
bool goesAhead(const QString& label)
{
    return label.startsWith("Delete") || label.startsWith("Remove") || label.startsWith("File");
}

// Waits for the next message box, notes its default and focused buttons, presses Return in it as a person would,
// and Escape after that if the box is still open (so a question that ignores Return does not hang the test).
void answerNextWithReturn(const std::shared_ptr<Answer>& answer)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        answer->asked = true;
        answer->text = box->text();
        for (QAbstractButton* b : box->buttons()) {
            auto* push = qobject_cast<QPushButton*>(b);
            if (push && push->isDefault())
                answer->defaults << b->text();
        }
        // Until the box has taken the focus, the button that asked the question may still hold it.
        QWidget* focus = QApplication::focusWidget();
        if (auto* b = qobject_cast<QAbstractButton*>(focus); b && box->isAncestorOf(b))
            answer->focused = b->text();
        QPointer<QMessageBox> open(box);
        QObject::connect(box, &QMessageBox::buttonClicked, box, [box, answer](QAbstractButton* b) {
            if (box->buttonRole(b) == QMessageBox::DestructiveRole)
                answer->destructive = true;
        });
        QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, Qt::Key_Return);
        if (open && open->isVisible())
            QTest::keyClick(open, Qt::Key_Escape);
    });
    poll->start();
}

} // namespace

class TstConfirmations : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Engine> m_engine;
    std::vector<std::unique_ptr<Engine>> m_earlier; // background runs of an earlier row may still use its engine
    int m_n = 0;

    Engine& freshEngine()
    {
        if (m_engine)
            m_earlier.push_back(std::move(m_engine));
        const QString base = m_dir.path() + "/" + QString::number(++m_n);
        m_engine = std::make_unique<Engine>(base + "/home", base + "/data", QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
        return *m_engine;
    }

private slots:
    void returnNeverDeletes_data();
    void returnNeverDeletes();
};

// Each row opens one question the way the application does and says whether the thing asked about is still there.
using Ask = std::function<void(TstConfirmations*, Engine&, std::function<bool()>& kept)>;
Q_DECLARE_METATYPE(Ask)

void TstConfirmations::returnNeverDeletes_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<QString>("question");

    QTest::newRow("a card, from its detail sheet") << Ask([](TstConfirmations*, Engine& engine, auto& kept) {
        writeFile(engine.dataDir() + "/cards.json", cardsFile("trip", "Trip"));
        auto store = std::make_shared<CardsStore>(engine.dataDir());
        auto sheet = std::make_shared<CardDetailSheet>(*store, nullptr, "trip", false);
        sheet->setRenderer([] {});
        sheet->show();
        sheet->deleteCard();
        kept = [store, sheet] { return store->card("trip").has_value(); };
    }) << QStringLiteral("Delete “Trip”?");

    QTest::newRow("a card, from the Cards tab") << Ask([](TstConfirmations*, Engine& engine, auto& kept) {
        writeFile(engine.dataDir() + "/cards.json", cardsFile("trip", "Trip"));
        auto store = std::make_shared<CardsStore>(engine.dataDir());
        auto tab = std::make_shared<CardsTab>(*store, [] {});
        tab->show();
        tab->requestDelete("trip");
        kept = [store, tab] { return store->card("trip").has_value(); };
    }) << QStringLiteral("Delete this card?");

    QTest::newRow("a plan") << Ask([](TstConfirmations*, Engine& engine, auto& kept) {
        writeFile(engine.dataDir() + "/tav.json", R"({"scenarios":{"A":{"label":"as is","events":[]}}})");
        auto store = std::make_shared<ConfigStore>(engine);
        auto editor = std::make_shared<PlanEditor>(engine, *store, false, true);
        editor->show();
        QAction* remove = nullptr;
        for (QMenu* menu : editor->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                if (a->text().startsWith("Delete plan"))
                    remove = a;
        QVERIFY(remove);
        remove->trigger();
        kept = [store, editor] { return store->tav().scenarios.contains("A"); };
    }) << QStringLiteral("Delete this plan?");

    QTest::newRow("an account's holdings") << Ask([](TstConfirmations*, Engine& engine, auto& kept) {
        const QString holdings = engine.dataDir() + "/holdings.json";
        writeFile(
            holdings,
            R"({"Typed":[{"date":"2026-01-02","source":"typed","positions":[{"symbol":"AAA","description":""}]}]})");
        auto sheet = std::make_shared<InvestmentsSheet>(engine);
        QSignalSpy settled(sheet.get(), &InvestmentsSheet::settled);
        sheet->show();
        QVERIFY(settled.wait(60000));
        QCOMPARE(sheet->account(), QString("Typed"));
        QTest::mouseClick(sheet->findChild<QPushButton*>("remove"), Qt::LeftButton);
        kept = [sheet, holdings] {
            // A removal runs the holdings tool in the background; give it the time it would take.
            QTest::qWait(300);
            waitForBackgroundWork(60000);
            QFile f(holdings);
            return f.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(f.readAll()).object().contains("Typed");
        };
    }) << QStringLiteral("Remove Typed's positions?");

    QTest::newRow("a statement") << Ask([](TstConfirmations*, Engine& engine, auto& kept) {
        auto sheet = std::make_shared<StatementsSheet>(engine);
        sheet->show();
        const StatementsSheet::Record record{{"id", "s1"}, {"account", "Everyday"}, {"file", "march.csv"}};
        sheet->askRemove(record);
        // Removing runs the statements tool, which says so in the sheet's message.
        kept = [sheet] {
            QTest::qWait(300);
            return !sheet->message().startsWith("Removed") && !sheet->confirming().has_value();
        };
    }) << QString();

    QTest::newRow("the feed's provisional rows, filed into the ledger")
        << Ask([](TstConfirmations*, Engine& engine, auto& kept) {
               writeFile(engine.dataDir() + "/ledger/inbox/20260301T000000000000Z-simplefin-transactions.csv",
                         "key,date,account_id,account,amount,payee,memo,pending,feed_txn\n"
                         "sf:ACT-1:t1,2026-03-01,ACT-1,Checking,-12.00,NETFLIX,,,t1\n");
               auto defaults = std::make_shared<UserDefaults>(engine.dataDir() + "/../settings.ini");
               defaults->setFirstRunDone(true);
               auto ticker = std::make_shared<QuietTicker>();
               auto store = std::make_shared<ConfigStore>(engine);
               auto cards = std::make_shared<CardsStore>(engine);
               MainView::Hooks hooks;
               hooks.defaults = defaults.get();
               hooks.ticker = ticker.get();
               hooks.environment = [] { return QProcessEnvironment(); };
               auto view = std::make_shared<MainView>(engine, *store, *cards, hooks);
               view->previewIngest();
               kept = [defaults, ticker, store, cards, view, &engine] {
                   // Filing runs the ingest tool in the background; give it the time it would take.
                   QTest::qWait(300);
                   waitForBackgroundWork(60000);
                   return !QFile::exists(engine.dataDir() + "/ledger/transactions.csv");
               };
           })
        << QString(); // the question is the ingest tool's own account of the rows
}

void TstConfirmations::returnNeverDeletes()
{
    QFETCH(Ask, ask);
    QFETCH(QString, question);
    Engine& engine = freshEngine();
    auto answer = std::make_shared<Answer>();
    answerNextWithReturn(answer);
    std::function<bool()> kept;
    ask(this, engine, kept);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(answer->asked, 10000);
    if (!question.isEmpty())
        QCOMPARE(answer->text, question);
    QVERIFY2(!answer->destructive, "Return pressed the destructive button");
    QVERIFY2(!goesAhead(answer->focused), qPrintable("the focus starts on " + answer->focused));
    for (const QString& d : std::as_const(answer->defaults))
        QVERIFY2(!goesAhead(d), qPrintable("the default button: " + d));
    QVERIFY(kept && kept());
}

QTEST_MAIN(TstConfirmations)
#include "tst_confirmations.moc"
