// Categorizing against the real categorize tool: a ledger page's "pick-category" message opens the sheet, whose
// rule reaches the tool; the rules tab adds, changes and removes rules.

#include "app/MainView.h"
#include "engine/Engine.h"
#include "investments/InvestmentsView.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "statements/CategoriesView.h"
#include "statements/ImportView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// What a button or menu item draws for its text: "&&" is one "&", a lone "&" marks the mnemonic and is not drawn.
QString drawnText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

class QuietTicker : public TickerModel
{
public:
    void start(int) override {}
    void refresh() override {}
    void stop() override {}
};

} // namespace

class TstCategories : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pickCategoryFromTheLedger();
    void failedSaveKeepsTheSheet();
    void rulesTab();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;
};

void TstCategories::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath("home"));
    m_defaults = std::make_unique<UserDefaults>(m_root->filePath("settings.ini"));
    m_defaults->setFirstRunDone(true);
    m_engine = std::make_unique<Engine>(m_root->filePath("home"), m_root->filePath("data"),
                                        QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    m_engine->setUserDefaults(m_defaults.get());
}

void TstCategories::cleanup()
{
    QVERIFY(waitForBackgroundWork(120000));
    m_engine.reset();
    m_defaults.reset();
    m_root.reset();
}

void TstCategories::pickCategoryFromTheLedger()
{
    ConfigStore store(*m_engine);
    CardsStore cards(*m_engine);
    QuietTicker ticker;
    MainView::Hooks hooks;
    hooks.defaults = m_defaults.get();
    hooks.ticker = &ticker;
    hooks.environment = [] { return QProcessEnvironment(); };
    MainView view(*m_engine, store, cards, hooks);

    view.ledgerMessage({{"type", "pick-category"}, {"payee", "DELTA AIR LINES 0062"}, {"current", "Shopping"}});
    QPointer<CategorizeSheet> sheet = qobject_cast<CategorizeSheet*>(view.currentSheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->payee(), QStringLiteral("DELTA AIR LINES 0062"));
    QCOMPARE(sheet->current(), QStringLiteral("Shopping"));

    // The tool proposes the words; its categories are offered without "CC Payment", "Transfer" once.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 30000);
    QVERIFY(!sheet->words().isEmpty());
    QCOMPARE(sheet->wordsField()->text(), sheet->words());
    QVERIFY(!sheet->choices().contains("CC Payment"));
    QCOMPARE(sheet->choices().count("Transfer"), 1);
    QVERIFY(!sheet->saveButton()->isEnabled()); // no category yet
    // Every button draws its category as written, "&" included ("Phone & Internet").
    const QStringList choices = sheet->choices();
    QVERIFY2(std::any_of(choices.cbegin(), choices.cend(), [](const QString& c) { return c.contains('&'); }),
             qPrintable(choices.join(QStringLiteral(" | "))));
    for (QPushButton* b : sheet->choiceButtons())
        QCOMPARE(drawnText(b->text()), CategorizeSheet::choiceLabel(b->property("category").toString()));

    // Typing filters the buttons; the exact name is tinted.
    QTest::keyClicks(sheet->categoryField(), "tra");
    QStringList shown;
    for (QPushButton* b : sheet->choiceButtons())
        shown << b->property("category").toString();
    QVERIFY(shown.contains("Transfer") && shown.contains("Travel"));
    QVERIFY(!shown.contains("Groceries"));
    for (QPushButton* b : sheet->choiceButtons()) {
        if (b->property("category") == "Travel")
            QTest::mouseClick(b, Qt::LeftButton);
    }
    QCOMPARE(sheet->category(), QStringLiteral("Travel"));
    QCOMPARE(sheet->choiceButtons().size(), 1);
    QVERIFY(sheet->choiceButtons().first()->property("chosen").toBool());

    sheet->wordsField()->clear();
    QTest::keyClicks(sheet->wordsField(), "  Delta Air  ");
    QVERIFY(sheet->saveButton()->isEnabled());

    // Return starts the save; a second Return while it runs starts nothing more.
    QSignalSpy rendered(&NotificationHub::instance(), &NotificationHub::posted);
    QTest::keyClick(sheet->categoryField(), Qt::Key_Return);
    QVERIFY(sheet->saving());
    QCOMPARE(sheet->saveButton()->text(), QStringLiteral("Saving…"));
    QVERIFY(!sheet->saveButton()->isEnabled());
    QTest::keyClick(sheet->categoryField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet, 30000);

    const QList<Engine::Rule> rules = m_engine->rules();
    QCOMPARE(rules.size(), 1);
    QCOMPARE(rules.first().match.toLower(), QStringLiteral("delta air"));
    QCOMPARE(rules.first().category, QStringLiteral("Travel"));
    // The engine redraws the category pages a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(!rendered.isEmpty(), 60000);
    QCOMPARE(rendered.first().first().toString(), Notice::Rendered);
}

void TstCategories::failedSaveKeepsTheSheet()
{
    // A folder where the rules file belongs makes the tool refuse the change.
    QVERIFY(QDir().mkpath(m_engine->dataDir() + "/rules.json"));
    CategorizeSheet sheet("COFFEE", QString(), *m_engine);
    sheet.show();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.loaded(), 30000);
    sheet.setWords("coffee");
    sheet.setCategory("Dining");
    sheet.save();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.saving(), 30000);
    QVERIFY(sheet.isVisible());
    QVERIFY2(sheet.message().startsWith("error: rules.json cannot be read"), qPrintable(sheet.message()));
    QVERIFY(!sheet.messageLabel()->isHidden());
    QVERIFY(sheet.saveButton()->isEnabled()); // another try is possible
}

void TstCategories::rulesTab()
{
    CategoriesTab tab(*m_engine);
    QSignalSpy reloaded(&tab, &CategoriesTab::reloaded);
    tab.show();
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.size(), 1, 30000);
    QVERIFY(tab.rules().isEmpty());
    QVERIFY(!tab.emptyLabel()->isHidden());
    QVERIFY(!tab.choices().contains("CC Payment"));
    QCOMPARE(tab.choices().count("Transfer"), 1);
    QCOMPARE(tab.pickButton()->menu()->actions().size(), tab.choices().size());
    QStringList drawn;
    for (QAction* action : tab.pickButton()->menu()->actions())
        drawn << drawnText(action->text());
    QCOMPARE(drawn, tab.choices()); // "&" in a category is text, not a mnemonic

    // Add: trimmed words and category reach the tool with their case; the row empties at once.
    QVERIFY(!tab.addButton()->isEnabled());
    QTest::keyClicks(tab.wordsField(), "  Delta Air  ");
    tab.pickButton()->menu()->actions().at(tab.choices().indexOf("Travel"))->trigger();
    QCOMPARE(tab.categoryField()->text(), QStringLiteral("Travel"));
    QVERIFY(tab.addButton()->isEnabled());
    QTest::mouseClick(tab.addButton(), Qt::LeftButton);
    QCOMPARE(tab.wordsField()->text(), QString());
    QCOMPARE(tab.newCategory(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(tab.rules().size(), 1, 30000);
    QCOMPARE(tab.message(), QStringLiteral("Added “delta air” → Travel."));
    const Engine::Rule rule = tab.rules().first();
    QCOMPARE(rule.category, QStringLiteral("Travel"));
    QVERIFY(tab.ruleRow(rule));
    QVERIFY(tab.emptyLabel()->isHidden());

    // Change through the rule's menu.
    auto* menuButton = tab.ruleRow(rule)->findChild<QToolButton*>("category");
    QCOMPARE(menuButton->text(), QStringLiteral("Travel"));
    menuButton->menu()->actions().at(tab.choices().indexOf("Dining"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(tab.message(), "“" + rule.match + "” → Dining.", 30000);
    QTRY_COMPARE_WITH_TIMEOUT(tab.rules().first().category, QStringLiteral("Dining"), 30000);

    // Remove, then remove again: the second run fails and shows the tool's last line.
    const Engine::Rule changed = tab.rules().first();
    QTRY_VERIFY(tab.ruleRow(changed));
    QTest::mouseClick(tab.ruleRow(changed)->findChild<QToolButton*>("remove"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tab.message(), "Removed “" + rule.match + "”.", 30000);
    QTRY_VERIFY_WITH_TIMEOUT(tab.rules().isEmpty(), 30000);
    tab.remove(changed);
    QTRY_COMPARE_WITH_TIMEOUT(tab.message(), QStringLiteral("error: no such rule"), 30000);
    QVERIFY(!tab.messageLabel()->isHidden());
}

QTEST_MAIN(TstCategories)
#include "tst_categories.moc"
