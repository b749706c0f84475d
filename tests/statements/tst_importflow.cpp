// Statements through the import sheet and the statements list, against the real engine tools: dry run, account
// and kind, import, a refused then accepted balance, the checking account, the redraw and the Budget tab; then one
// statement removed and imported again. Each flow runs on the project's own small fixtures, and again on the
// real-world samples beside the checkout where they are present (a clone without them skips those rows, naming the
// folder it looked for).

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"
#include "statements/ImportRowView.h"
#include "statements/ImportView.h"
#include "statements/StatementsSheet.h"

#include "AmountTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kFixtures = QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures");
const QString kSamples = QStringLiteral(PURSLET_SAMPLES_DIR "/statements");

QUrl fileIn(const QString& folder, const QString& rel)
{
    return QUrl::fromLocalFile(folder + QLatin1Char('/') + rel);
}

// Why a row that reads the real-world samples is skipped: the folder it looked for is not there.
QString missingSamples(const QString& folder)
{
    return QStringLiteral("real-world samples not found: ") + folder;
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstImportFlow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importRemoveImportAgain_data();
    void importRemoveImportAgain();
    void reviewChoices_data();
    void reviewChoices();
    void staleDryRunsAreDropped_data();
    void staleDryRunsAreDropped();
    void listGrowsWithItsFiles_data();
    void listGrowsWithItsFiles();
    void startsFromWhatTheFileSays();
    void aNumberNamedOnceNamesItsOtherFiles();

private:
    ImportSheet* openSheet(const QList<QUrl>& files);
    ImportSheet::Item itemFor(ImportSheet* sheet, const QString& fileName);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ConfigStore> m_store;
    QStringList m_tabs;
};

void TstImportFlow::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath("home"));
    m_defaults = std::make_unique<UserDefaults>(m_root->filePath("settings.ini"));
    m_engine = std::make_unique<Engine>(m_root->filePath("home"), m_root->filePath("data"),
                                        QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    m_engine->setUserDefaults(m_defaults.get());
    m_store = std::make_unique<ConfigStore>(*m_engine);
    m_tabs.clear();
}

void TstImportFlow::cleanup()
{
    QVERIFY(waitForBackgroundWork(120000));
    m_store.reset();
    m_engine.reset();
    m_defaults.reset();
    m_root.reset();
}

ImportSheet* TstImportFlow::openSheet(const QList<QUrl>& files)
{
    auto* sheet = new ImportSheet(
        files, [this](const QString& tab) { m_tabs << tab; }, *m_engine, *m_store);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    return sheet;
}

ImportSheet::Item TstImportFlow::itemFor(ImportSheet* sheet, const QString& fileName)
{
    for (const ImportSheet::Item& item : sheet->items()) {
        if (item.url.fileName() == fileName)
            return item;
    }
    return {};
}

// A bank CSV without balances and a card download that carries its closing balance.
void TstImportFlow::importRemoveImportAgain_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("bankFile");
    QTest::addColumn<QString>("cardFile");
    QTest::addColumn<int>("bankRows");
    QTest::addColumn<int>("cardRows");
    QTest::addColumn<QString>("bankNote"); // what the bank file's row says under its figures
    QTest::newRow("own fixtures") << kFixtures << "comma_signed.csv"
                                  << "card_xml.qfx" << 4 << 2 << QString();
    QTest::newRow("real-world samples")
        << kSamples << "csv/csv2ofx-mint.csv"
        << "ofx/rubyofx-creditcard-closedtags.ofx" << 4 << 3
        << QStringLiteral("the file holds 2 accounts; their rows are all filed under one account and no ending "
                          "balance is taken");
}

void TstImportFlow::importRemoveImportAgain()
{
    QFETCH(QString, folder);
    if (!QFileInfo(folder).isDir())
        QSKIP(qPrintable(missingSamples(folder)));
    QFETCH(QString, bankFile);
    QFETCH(QString, cardFile);
    QFETCH(int, bankRows);
    QFETCH(int, cardRows);
    QFETCH(QString, bankNote);
    const QUrl csv = fileIn(folder, bankFile);
    const QUrl ofx = fileIn(folder, cardFile);
    QPointer<ImportSheet> sheet = openSheet({csv, ofx, csv});

    // Each file once, each read in its own dry run; nothing is ready before the accounts are named.
    QCOMPARE(sheet->items().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    QCOMPARE(sheet->importButton()->text(), QStringLiteral("Import 0 files"));
    QVERIFY(!sheet->importButton()->isEnabled());

    const ImportSheet::Item bank = itemFor(sheet, csv.fileName());
    const ImportSheet::Item card = itemFor(sheet, ofx.fileName());
    QVERIFY(bank.preview && card.preview);
    QCOMPARE(bank.preview->rows, bankRows);
    QCOMPARE(bank.preview->check, QStringLiteral("unchecked"));
    QCOMPARE(card.preview->check, QStringLiteral("exact"));
    QCOMPARE(card.kind, QStringLiteral("card")); // the tool's guess is taken on the first read
    QCOMPARE(bank.kind, QStringLiteral("bank"));

    // The rows show what the dry run found: the signs choice only for the file without balances.
    ImportRowView* bankRow = sheet->rowView(bank.id);
    ImportRowView* cardRow = sheet->rowView(card.id);
    QCOMPARE(bankRow->iconSymbol(), QStringLiteral("circle.dashed"));
    QCOMPARE(cardRow->iconSymbol(), QStringLiteral("checkmark.seal.fill"));
    QVERIFY(!bankRow->flipBox()->isHidden());
    QVERIFY(cardRow->flipBox()->isHidden() && cardRow->forceBox()->isHidden());
    QVERIFY(bankRow->statusLabels().first()->text().startsWith("CSV · "));
    QStringList shown;
    for (QLabel* label : bankRow->statusLabels()) {
        if (!label->isHidden())
            shown << label->text();
    }
    QCOMPARE(shown.mid(1), bankNote.isEmpty() ? QStringList() : QStringList{bankNote});

    // An account of blanks is not ready; blanks around a name are, and reach the tool trimmed.
    sheet->setAccount(bank.id, "   ");
    QCOMPARE(sheet->ready().size(), 0);
    QTest::keyClicks(bankRow->accountField(), "  Everyday ");
    sheet->setAccount(card.id, "Visa");
    QCOMPARE(sheet->importButton()->text(), QStringLiteral("Import 2 files"));
    QVERIFY(sheet->importButton()->isEnabled());

    QScrollBar* scroll = sheet->list()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    QCOMPARE(sheet->phase(), ImportSheet::Phase::Importing);
    QCOMPARE(sheet->importButton()->text(), QStringLiteral("Importing…"));
    QVERIFY(!sheet->cancelButton()->isEnabled());
    // Without Cancel, neither Escape nor closing the window stops the import or leaves its result unseen.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    QVERIFY(sheet && sheet->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), ImportSheet::Phase::After, 60000);
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    QVERIFY(sheet && sheet->isVisible());
    QTRY_COMPARE(scroll->value(), 0); // the after view opens at its top

    QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Imported"));
    QStringList lines;
    for (QLabel* l : sheet->afterView()->findChildren<QLabel*>("resultLine"))
        lines << l->text();
    QCOMPARE(lines, (QStringList{QStringLiteral("%1 rows added to Everyday").arg(bankRows),
                                 QStringLiteral("%1 rows added to Visa").arg(cardRows)}));

    // The card statement carried its balance; the bank file did not. No known name says "check", and one bank
    // account was imported, so that one is offered as the checking account.
    QCOMPARE(sheet->missingBalance(), QStringList{"Everyday"});
    QVERIFY(sheet->needsChecking());
    QCOMPARE(sheet->checking(), QStringLiteral("Everyday"));
    QCOMPARE(sheet->checkingChoice()->currentText(), QStringLiteral("Everyday"));

    // The balances' day: while it holds no day, or a day still to come, Done is held back and neither it nor
    // Return writes anything; a short form with a two-digit year is taken.
    DateField* asOf = sheet->balanceDateField();
    QVERIFY(asOf);
    asOf->setToday(QDate(2026, 12, 15));
    asOf->setLocale(QLocale(QStringLiteral("en_US")));
    QTest::keyClicks(sheet->balanceField("Everyday"), "99");
    const QString balances = m_engine->dataDir() + "/ledger/balances.csv";
    const QString balancesBefore = readAll(balances);
    for (const QString& typed : {QStringLiteral("hello"), QStringLiteral("12/14"), QStringLiteral("1/2/2027")}) {
        asOf->setFocus();
        asOf->selectAll();
        QTest::keyClicks(asOf, typed);
        QTest::keyClick(asOf, Qt::Key_Return);
        QVERIFY2(asOf->refused(), qPrintable(typed));
        QVERIFY(!sheet->doneButton()->isEnabled());
        QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        QCOMPARE(sheet->phase(), ImportSheet::Phase::After);
        QCOMPARE(asOf->text(), typed);
    }
    QVERIFY(asOf->toolTip().contains("still to come"));
    QCOMPARE(readAll(balances), balancesBefore);
    // Put right with a short form; Done takes it as it stands.
    asOf->setFocus();
    asOf->selectAll();
    QTest::keyClicks(asOf, "3/1/24");
    QVERIFY(!asOf->refused());
    QVERIFY(sheet->doneButton()->isEnabled());
    sheet->balanceField("Everyday")->clear();

    // A balance that names no amount is red beside its field, with its word under it: no tool runs, nothing of the
    // after view is saved, nothing is redrawn.
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    const QString planBefore = readAll(m_engine->dataDir() + "/tav.json");
    QTest::keyClicks(sheet->balanceField("Everyday"), "lots");
    QTest::keyClick(sheet->balanceField("Everyday"), Qt::Key_Return);
    QVERIFY(sheet->balanceField("Everyday")->refused());
    QVERIFY(!sheet->doneButton()->isEnabled());
    sheet->finish();
    QCOMPARE(sheet->phase(), ImportSheet::Phase::After);
    QVERIFY(sheet->message().isEmpty());
    QCOMPARE(readAll(balances), balancesBefore);
    QCOMPARE(posted.size(), 0);
    QCOMPARE(readAll(m_engine->dataDir() + "/tav.json"), planBefore);

    sheet->balanceField("Everyday")->clear();
    QTest::keyClicks(sheet->balanceField("Everyday"), " 1234.50 ");
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    QVERIFY(sheet->drawing());
    QVERIFY(m_engine->busy());
    QVERIFY(!sheet->doneButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet, 120000);

    QCOMPARE(m_tabs, QStringList{"budget"});
    QVERIFY(!m_engine->busy());
    QVERIFY(m_engine->log().startsWith(QStringLiteral("▶ import + render\n")));
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().first().toString(), Notice::Rendered);
    QVERIFY(readAll(m_engine->dataDir() + "/ledger/balances.csv").contains("Everyday,2024-03-01,1234.5"));
    QVERIFY(QFile::exists(m_engine->dataDir() + "/budget.html"));
    QVERIFY(m_engine->hasStatements());

    // The statements list shows both, by account; removing the bank statement takes it out.
    QPointer<StatementsSheet> list = new StatementsSheet(*m_engine);
    list->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy read(list.data(), &StatementsSheet::listRead);
    list->show();
    QTRY_COMPARE_WITH_TIMEOUT(list->records().size(), 2, 30000);
    QVERIFY(list->accountCard("Everyday") && list->accountCard("Visa"));
    QVERIFY(list->emptyLabel()->isHidden());

    StatementsSheet::Record mint;
    for (const StatementsSheet::Record& r : list->records()) {
        if (r.value("account") == "Everyday")
            mint = r;
    }
    auto* removeButton = list->accountCard("Everyday")->findChild<QPushButton*>("remove");
    QTest::mouseClick(removeButton, Qt::LeftButton);
    // The warning waits for the tool's count of the rows that leave (and of those another statement keeps).
    QTRY_VERIFY_WITH_TIMEOUT(list->confirmBox(), 30000);
    const engine::StatementRemoval leaving{mint.value("added").toLongLong(), 0, true};
    QCOMPARE(list->confirmBox()->text(), StatementsSheet::confirmText(mint, leaving));
    for (QAbstractButton* b : list->confirmBox()->buttons()) {
        if (b->text() == "Remove")
            b->click();
    }
    QVERIFY(!list->confirming());
    QTRY_COMPARE_WITH_TIMEOUT(list->records().size(), 1, 30000);
    QCOMPARE(list->message(),
             QStringLiteral("Removed %1. %2 rows left the ledger.").arg(csv.fileName(), mint.value("added")));
    QVERIFY(list->changed());
    QVERIFY(!list->accountCard("Everyday"));

    // Return in the amount saves that balance only; one that names no amount stays red in the editor.
    list->openBalance("Visa");
    list->amountField()->setFocus();
    QTest::keyClicks(list->amountField(), "abc");
    QTest::keyClick(list->amountField(), Qt::Key_Return);
    QVERIFY(list && list->isVisible());
    QVERIFY(list->amountField()->refused());
    QVERIFY(!list->saveButton()->isEnabled());
    QCOMPARE(list->balanceFor(), std::optional<QString>("Visa"));

    // A balance typed for the card goes in as owed.
    list->openBalance("Visa");
    QVERIFY(!list->saveButton()->isEnabled());
    QTest::keyClicks(list->amountField(), "250");
    QVERIFY(list->saveButton()->isEnabled());
    QTest::mouseClick(list->saveButton(), Qt::LeftButton);
    QCOMPARE(list->message(), QStringLiteral("Saved Visa's balance."));
    QVERIFY(!list->balanceFor());

    posted.clear();
    QTest::mouseClick(list->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(!list);
    QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, 120000);
    QVERIFY(m_engine->log().startsWith(QStringLiteral("▶ statements changed\n")));

    // The removed file can be imported again.
    sheet = openSheet({csv});
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    const QUuid again = sheet->items().first().id;
    sheet->setAccount(again, "Everyday");
    sheet->doImport();
    QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), ImportSheet::Phase::After, 60000);
    QCOMPARE(sheet->items().first().result->added, bankRows);
    QVERIFY(!sheet->needsChecking()); // the plan names Everyday now
    QVERIFY(sheet->checkingChoice() == nullptr);
    sheet->close();
    delete sheet;
}

// A failing check asks for force (no dry run on toggle); a kind change re-reads; a removed row loses its reply;
// an unreadable file is never ready.
void TstImportFlow::reviewChoices_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("bankFile"); // a checking account's download
    QTest::newRow("own fixtures") << kFixtures << "bank_sgml.ofx";
    QTest::newRow("real-world samples") << kSamples << "ofx/ofxparse-checking.ofx";
}

void TstImportFlow::reviewChoices()
{
    QFETCH(QString, folder);
    if (!QFileInfo(folder).isDir())
        QSKIP(qPrintable(missingSamples(folder)));
    QFETCH(QString, bankFile);
    QTemporaryDir files;
    const QString broken = files.filePath("broken.pdf");
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a pdf at all");
    }
    const QUrl ofx = fileIn(folder, bankFile);
    QPointer<ImportSheet> sheet = openSheet({QUrl::fromLocalFile(broken), ofx});
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);

    const ImportSheet::Item pdf = itemFor(sheet, "broken.pdf");
    QVERIFY(!pdf.preview);
    QCOMPARE(sheet->rowView(pdf.id)->statusLabels().first()->text(),
             QStringLiteral("Could not open broken.pdf as a PDF."));
    QVERIFY(sheet->rowView(pdf.id)->editors()->isHidden());

    const ImportSheet::Item checking = itemFor(sheet, ofx.fileName());
    sheet->setAccount(checking.id, "Checking");
    QCOMPARE(sheet->ready().size(), 1);

    // Changing the kind reads the file again; the account typed is kept.
    sheet->setKind(checking.id, "card");
    QVERIFY(sheet->item(checking.id)->reading);
    QVERIFY(!sheet->importButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    QCOMPARE(sheet->item(checking.id)->account, QStringLiteral("Checking"));
    QCOMPARE(sheet->item(checking.id)->kind, QStringLiteral("card"));

    // Leaving a file out while it is being read drops its reply.
    sheet->setKind(checking.id, "bank");
    sheet->removeItem(checking.id);
    QCOMPARE(sheet->items().size(), 1);
    QTest::qWait(3000);
    QCOMPARE(sheet->items().size(), 1);
    QCOMPARE(sheet->importButton()->text(), QStringLiteral("Import 0 files"));

    // Adding files through the panel skips one already listed.
    sheet->setPicker([&](QWidget*) { return QList<QUrl>{QUrl::fromLocalFile(broken), ofx}; });
    QTest::mouseClick(sheet->addFilesButton(), Qt::LeftButton);
    QCOMPARE(sheet->items().size(), 2);

    // Cancel closes without importing.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet);
    QVERIFY(!QFile::exists(m_engine->dataDir() + "/ledger/statements.csv"));
}

// The signs choice flipped on and straight off again: two dry runs race, and only the reply to the latest
// settings may become the preview.
void TstImportFlow::staleDryRunsAreDropped_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("bankFile"); // without balances, so the signs choice is offered
    QTest::newRow("own fixtures") << kFixtures << "comma_signed.csv";
    QTest::newRow("real-world samples") << kSamples << "csv/csv2ofx-mint.csv";
}

void TstImportFlow::staleDryRunsAreDropped()
{
    QFETCH(QString, folder);
    if (!QFileInfo(folder).isDir())
        QSKIP(qPrintable(missingSamples(folder)));
    QFETCH(QString, bankFile);
    QPointer<ImportSheet> sheet = openSheet({fileIn(folder, bankFile)});
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    const QUuid id = sheet->items().first().id;
    for (int round = 0; round < 3; ++round) {
        sheet->setFlip(id, true);
        sheet->setFlip(id, false);
        QVERIFY(sheet->item(id)->reading);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
        QTest::qWait(1500); // the older run's reply, if late, lands now and must change nothing
        QVERIFY(sheet->item(id)->preview);
        QVERIFY(!sheet->item(id)->preview->flipped.value_or(false));
    }
    sheet->setFlip(id, true);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    QCOMPARE(sheet->item(id)->preview->flipped, true);
    QVERIFY(sheet->rowView(id)->statusLabels().first()->text().endsWith("signs flipped"));
    delete sheet;
}

void TstImportFlow::listGrowsWithItsFiles_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("one file: the least height") << 1 << false;
    QTest::newRow("seven files: the most height, then it scrolls") << 7 << true;
}

// The list of files grows with its rows up to its most height, and the sheet with it.
void TstImportFlow::listGrowsWithItsFiles()
{
    QFETCH(int, files);
    QFETCH(bool, scrolls);
    QList<QUrl> urls;
    for (int i = 0; i < files; ++i) {
        const QString path = m_root->filePath(QString("notes-%1.csv").arg(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Nothing here is a statement.\n");
        urls << QUrl::fromLocalFile(path);
    }
    QPointer<ImportSheet> sheet = openSheet(urls);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    QScrollArea* list = sheet->list();
    const int content = list->widget()->sizeHint().height();
    const int wanted = qBound(260, content + 2 * list->frameWidth(), 460);
    QTRY_COMPARE(list->height(), wanted);
    QCOMPARE(list->height() == 460, scrolls);
    QCOMPARE(list->verticalScrollBar()->maximum() > 0, scrolls);
    QVERIFY(sheet->rect().contains(QRect(list->mapTo(sheet, QPoint(0, 0)), list->size())));
    sheet->close();
}

// A German card export as the bank writes it (Windows-1252, CRLF, a heading of "Kreditkarte", the card's number, its
// name and a "Saldo:" of a day): the sheet offers a card, the account the file names, and the closing balance in the
// person's own form, and asks, as the ledger knows no such account. Once it is imported under the person's own name,
// the bank's other download of it (UTF-8 with a BOM) starts from that name and asks nothing.
void TstImportFlow::startsFromWhatTheFileSays()
{
    const LocaleScope german(QStringLiteral("de_DE"));
    const QString cp1252 = kFixtures + QStringLiteral("/de_card_preamble.csv");
    QFile source(cp1252);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QVERIFY(bytes.contains("\r\n") && bytes.contains("M\xdcLLER")); // Windows-1252 as the bank wrote it
    const QString utf8 = m_root->filePath(QStringLiteral("umsaetze-utf8.csv"));
    {
        QFile f(utf8);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xef\xbb\xbf" + QString::fromLatin1(bytes).replace("\r\n", "\n").toUtf8());
    }

    QPointer<ImportSheet> sheet = openSheet({QUrl::fromLocalFile(cp1252)});
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    ImportSheet::Item item = sheet->items().first();
    ImportRowView* row = sheet->rowView(item.id);
    QVERIFY(item.preview);
    QVERIFY(row->cardButton()->isChecked() && !row->bankButton()->isChecked());
    QCOMPARE(row->accountField()->text(), QStringLiteral("Visa Gold"));
    const QString closing = ImportSheet::money(-1234.56, QLocale(QStringLiteral("de_DE")));
    QVERIFY2(closing.contains(QStringLiteral("1.234,56")), qPrintable(closing));
    const QString summary = row->statusLabels().at(0)->text();
    QVERIFY2(summary.startsWith(QStringLiteral("CSV · ")) && summary.contains(QStringLiteral(" · 4 rows · "))
                 && summary.endsWith(QStringLiteral(" · ending balance ") + closing),
             qPrintable(summary));
    QVERIFY2(row->statusLabels().at(1)->text().startsWith(
                 QStringLiteral("a new account? the file names it Visa Gold (card ending 1234)")),
             qPrintable(row->statusLabels().at(1)->text()));
    QVERIFY(row->statusLabels().at(1)->isVisible());

    // The person gives the card a name of their own; the statement goes in with its balance of its day.
    row->accountField()->selectAll();
    QTest::keyClicks(row->accountField(), QStringLiteral("Reisekarte"));
    QCOMPARE(sheet->importButton()->text(), QStringLiteral("Import 1 file"));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), ImportSheet::Phase::After, 60000);
    QCOMPARE(sheet->items().first().result->account, QStringLiteral("Reisekarte"));
    QVERIFY(!sheet->missingBalance().contains(QStringLiteral("Reisekarte")));
    QVERIFY(readAll(m_engine->dataDir() + "/ledger/balances.csv").contains("Reisekarte,2026-01-31,-1234.56,credit"));
    sheet->close();
    delete sheet;

    sheet = openSheet({QUrl::fromLocalFile(utf8)});
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    item = sheet->items().first();
    row = sheet->rowView(item.id);
    QCOMPARE(row->accountField()->text(), QStringLiteral("Reisekarte"));
    QVERIFY(row->cardButton()->isChecked());
    QVERIFY(!item.preview->needs_account.value_or(false));
    QVERIFY(row->statusLabels().at(0)->text().endsWith(
        QStringLiteral("ending balance %1 · 4 already in the ledger").arg(closing)));
    QVERIFY(row->statusLabels().at(1)->isHidden());
    delete sheet;
}

QTEST_MAIN(TstImportFlow)

// Two statements of the account ending 6789 and one of a card ending 4321, none of them in the ledger yet: the
// account named for one file of 6789 is the other's too, while the card is still asked for; both go in under it, and
// a later file of 6789 is not asked again.
void TstImportFlow::aNumberNamedOnceNamesItsOtherFiles()
{
    QFile source(kFixtures + QStringLiteral("/bank_sgml.ofx"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray ofx = source.readAll();
    QStringList copies;
    for (const char* name : {"march.ofx", "march-again.ofx", "march-third.ofx"}) {
        copies << m_root->filePath(QString::fromLatin1(name));
        QFile f(copies.last());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ofx + QByteArray(copies.size(), '\n')); // another file each time, of the same account
    }
    QPointer<ImportSheet> sheet = openSheet({QUrl::fromLocalFile(copies[0]), QUrl::fromLocalFile(copies[1]),
                                             fileIn(kFixtures, QStringLiteral("card_xml.qfx"))});
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    const ImportSheet::Item first = itemFor(sheet, QStringLiteral("march.ofx"));
    QCOMPARE(first.preview->account_number, QStringLiteral("6789"));
    QVERIFY(first.account.isEmpty());
    QLineEdit* field = sheet->rowView(first.id)->accountField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Checking"));
    QCOMPARE(itemFor(sheet, QStringLiteral("march-again.ofx")).account, QStringLiteral("Checking"));
    QCOMPARE(sheet->rowView(itemFor(sheet, QStringLiteral("march-again.ofx")).id)->accountField()->text(),
             QStringLiteral("Checking"));
    QVERIFY(itemFor(sheet, QStringLiteral("card_xml.qfx")).account.isEmpty());
    QTest::keyClicks(sheet->rowView(itemFor(sheet, QStringLiteral("card_xml.qfx")).id)->accountField(),
                     QStringLiteral("Visa"));
    QCOMPARE(itemFor(sheet, QStringLiteral("march.ofx")).account, QStringLiteral("Checking"));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), ImportSheet::Phase::After, 60000);
    QCOMPARE(itemFor(sheet, QStringLiteral("march.ofx")).result->account, QStringLiteral("Checking"));
    QCOMPARE(itemFor(sheet, QStringLiteral("march-again.ofx")).result->account, QStringLiteral("Checking"));
    QCOMPARE(itemFor(sheet, QStringLiteral("card_xml.qfx")).result->account, QStringLiteral("Visa"));
    sheet->close();
    delete sheet;

    sheet = openSheet({QUrl::fromLocalFile(copies[2])});
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->anyReading(), 60000);
    QCOMPARE(sheet->items().first().account, QStringLiteral("Checking"));
    sheet->close();
    delete sheet;
}

#include "tst_importflow.moc"
