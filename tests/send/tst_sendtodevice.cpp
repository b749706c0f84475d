// Packing the data for a device and the sheet that sends or saves it.

#include "engine/Engine.h"
#include "platform/DeviceShare.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "core/Packing.h"
#include "send/SendToDevice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstSendToDevice : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;

    QString path(const QString& rel) const { return m_root->filePath(rel); }

    // An engine over a tav folder holding the real transfer tool, or a stand-in script when `fakeTool` is given.
    void makeEngine(const QByteArray& fakeTool = {})
    {
        const QString bin = path("tav/bin");
        QDir().mkpath(bin);
        if (fakeTool.isEmpty()) {
            const QString source = QStringLiteral(PURSLET_SOURCE_DIR "/tav/bin/");
            QVERIFY(QFile::copy(source + "data_transfer.py", bin + "/data_transfer.py"));
            // the shared helpers are a package: the transfer tool's import needs the whole folder
            QDir().mkpath(bin + "/tavlib");
            const QStringList modules = QDir(source + "tavlib").entryList({"*.py"}, QDir::Files);
            QVERIFY(!modules.isEmpty());
            for (const QString& name : modules)
                QVERIFY(QFile::copy(source + "tavlib/" + name, bin + "/tavlib/" + name));
        } else {
            QVERIFY(writeText(bin + "/data_transfer.py", fakeTool));
        }
        m_defaults = std::make_unique<UserDefaults>(path("settings.ini"));
        m_engine = std::make_unique<Engine>(path("home"), path("data"), path("tav"));
        m_engine->setUserDefaults(m_defaults.get());
    }

    QStringList sendFolders() const
    {
        return QDir(path("tmp")).entryList({"purslet-send-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QDir().mkpath(path("home"));
        QDir().mkpath(path("tmp"));
    }

    void cleanup()
    {
        m_engine.reset();
        m_defaults.reset();
        m_root.reset();
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("name");
        QTest::newRow("slash in the machine's name") << "Den/Office"
                                                     << "Purslet data from Den-Office 2025-03-14.purslet";
        QTest::newRow("no name") << ""
                                 << "Purslet data from Computer 2025-03-14.purslet";
    }

    void fileName()
    {
        QFETCH(QString, host);
        QFETCH(QString, name);
        QCOMPARE(deviceFileName(host, QDate(2025, 3, 14)), name);
    }

    void summaryLine_data()
    {
        QTest::addColumn<qint64>("statements");
        QTest::addColumn<bool>("budget");
        QTest::addColumn<QString>("line");
        QTest::newRow("one statement, no budget")
            << qint64(1) << false << "12 transactions, 1 imported statement, plans, cards and category rules — 2.5 kB";
        QTest::newRow("none") << qint64(0) << false
                              << "12 transactions, 0 imported statements, plans, cards and category rules — 2.5 kB";
        QTest::newRow("two with a budget")
            << qint64(2) << true
            << "12 transactions, 2 imported statements, your budget, plans, cards and category rules — 2.5 kB";
    }

    void summaryLine()
    {
        QFETCH(qint64, statements);
        QFETCH(bool, budget);
        QFETCH(QString, line);
        Packed p;
        p.transactions = 12;
        p.statements = statements;
        p.hasBudget = budget;
        p.bytes = 2500;
        QCOMPARE(packedSummaryLine(p), line);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("all six keys") << QByteArray(
            R"({"files":9,"transactions":3,"statements":2,"bytes":10,"has_budget":true,"has_feed":false})")
                                      << true;
        QTest::newRow("has_feed missing")
            << QByteArray(R"({"files":9,"transactions":3,"statements":2,"bytes":10,"has_budget":true})") << false;
        QTest::newRow("count as text") << QByteArray(
            R"({"files":9,"transactions":"3","statements":2,"bytes":10,"has_budget":true,"has_feed":false})")
                                       << false;
        QTest::newRow("fractional bytes") << QByteArray(
            R"({"files":9,"transactions":3,"statements":2,"bytes":1.5,"has_budget":true,"has_feed":false})")
                                          << false;
    }

    void decode()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QCOMPARE(Packed::fromJson(json).has_value(), ok);
    }

    // The real tool over a small data folder: the summary read, the file named and present, the bank link absent.
    void packsTheDataFolder()
    {
        makeEngine();
        QVERIFY(writeText(path("data/ledger/transactions.csv"),
                          "key,date,account,amount,payee,memo,category,source,statement,feed_id\n"
                          "k1,2025-03-01,Checking,-12.50,SAFEWAY,,,statement,s1,\n"));
        QVERIFY(writeText(path("data/ledger/statements.csv"),
                          "id,file,account,kind,start,end,rows,added,check,format,opening,closing,sha256,imported\n"
                          "s1,a.csv,Checking,checking,2025-03-01,2025-03-01,1,1,ok,csv,,,x,2025-03-04\n"));
        QVERIFY(writeText(path("data/budget.json"), "{\"lines\": []}\n"));
        QVERIFY(writeText(path("home/.config/purslet/access_url"), "https://user:secret@bridge.example/\n"));

        const PackOutcome out = packForDevice(*m_engine, "Den/Office", QDate(2025, 3, 14), path("tmp"));
        QVERIFY2(out.message.isEmpty(), qPrintable(out.message));
        QVERIFY(out.packed.has_value());
        QCOMPARE(QFileInfo(out.file).fileName(), QStringLiteral("Purslet data from Den-Office 2025-03-14.purslet"));
        QVERIFY(QFileInfo(out.file).absolutePath().startsWith(path("tmp/purslet-send-")));
        QCOMPARE(out.packed->transactions, 1);
        QCOMPARE(out.packed->statements, 1);
        QVERIFY(out.packed->hasBudget);
        QCOMPARE(out.packed->bytes, QFileInfo(out.file).size());
        QVERIFY(!readAll(out.file).contains("secret"));
        QCOMPARE(QFileInfo(QFileInfo(out.file).absolutePath()).permissions() & QFileDevice::ReadOther,
                 QFileDevice::Permissions());

        const PackOutcome again = packForDevice(*m_engine, "Den", QDate(2025, 3, 14), path("tmp"));
        QVERIFY(again.packed.has_value());
        QVERIFY(QFileInfo(again.file).absolutePath() != QFileInfo(out.file).absolutePath());
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("tool");
        QTest::addColumn<QString>("message");
        QTest::newRow("summary without has_feed")
            << QByteArray("print('{\"files\": 1, \"transactions\": 0, \"statements\": 0, \"bytes\": 5, "
                          "\"has_budget\": False}'.replace('False', 'false'))\n")
            << R"({"files": 1, "transactions": 0, "statements": 0, "bytes": 5, "has_budget": false})";
        QTest::newRow("reason then blank lines")
            << QByteArray("import sys\nprint('working')\nprint('error: disk full')\nprint()\nprint()\nsys.exit(1)\n")
            << "error: disk full";
        QTest::newRow("silent failure") << QByteArray("import sys\nsys.exit(3)\n") << "could not pack the data";
        QTest::newRow("valid summary, bad status")
            << QByteArray("import sys\nprint('{\"files\": 1, \"transactions\": 0, \"statements\": 0, \"bytes\": 5, "
                          "\"has_budget\": false, \"has_feed\": false}')\nsys.exit(1)\n")
            << R"({"files": 1, "transactions": 0, "statements": 0, "bytes": 5, "has_budget": false, "has_feed": false})";
    }

    void failures()
    {
        QFETCH(QByteArray, tool);
        QFETCH(QString, message);
        makeEngine(tool);
        const PackOutcome out = packForDevice(*m_engine, "Den", QDate(2025, 3, 14), path("tmp"));
        QCOMPARE(out.message, message);
        QVERIFY(out.file.isEmpty());
        QVERIFY(!out.packed);
        QCOMPARE(sendFolders(), QStringList());
    }

    // Saving goes beside the target and renames over it: a failure keeps the old file, a folder is never touched.
    void savingACopy()
    {
        QVERIFY(writeText(path("packed.purslet"), "new bytes"));
        QVERIFY(writeText(path("out/existing.purslet"), "old bytes"));
        QString error;
        QVERIFY(saveCopy(path("packed.purslet"), path("out/existing.purslet"), &error));
        QCOMPARE(readAll(path("out/existing.purslet")), QByteArray("new bytes"));

        QVERIFY(writeText(path("out/folder/keep.txt"), "keep"));
        QVERIFY(!saveCopy(path("packed.purslet"), path("out/folder"), &error));
        QVERIFY(error.contains("folder"));
        QCOMPARE(readAll(path("out/folder/keep.txt")), QByteArray("keep"));

        if (geteuid() != 0) {
            QVERIFY(writeText(path("locked/existing.purslet"), "old bytes"));
            QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QVERIFY(!saveCopy(path("packed.purslet"), path("locked/existing.purslet"), &error));
            QCOMPARE(readAll(path("locked/existing.purslet")), QByteArray("old bytes"));
            QFile::setPermissions(path("locked"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QVERIFY(!saveCopy(path("missing.purslet"), path("out/other.purslet"), &error));
        QVERIFY(!QFile::exists(path("out/other.purslet")));
    }

    // What a packing killed with the application left behind goes at the next packing; a packing still held, a
    // person's file, a folder named not quite as ours and a link stay.
    void killedPackingsAreSweptAndNothingElse()
    {
        makeEngine("import sys\nsys.exit(1)\n");
        const QString packedName = QStringLiteral("Purslet data from Den 2025-03-14.purslet");
        const QString left = "tmp/purslet-send-0A1B2C3D-0000-4000-8000-00000000000A";
        const QString held = "tmp/purslet-send-0A1B2C3D-0000-4000-8000-00000000000B";
        const QString persons = "tmp/purslet-send-0A1B2C3D-0000-4000-8000-00000000000C";
        const QString lower = "tmp/purslet-send-0a1b2c3d-0000-4000-8000-00000000000d";
        const QString linked = "tmp/purslet-send-0A1B2C3D-0000-4000-8000-00000000000E";
        for (const QString& folder : {left, held, persons, lower, QString("elsewhere")})
            QVERIFY(writeText(path(folder + "/" + packedName), "packed"));
        QVERIFY(writeText(path(left + "/." + packedName + ".purslet-5-0123456789abcdef.tmp"), "half"));
        QVERIFY(writeText(path(persons + "/notes.txt"), "the person's"));
        QVERIFY(QFile::link(path("elsewhere"), path(linked)));
        auto lock = FolderLock::take(path(held));
        QVERIFY(lock);

        const PackOutcome out = packForDevice(*m_engine, "Den", QDate(2025, 3, 14), path("tmp"));
        QVERIFY(out.file.isEmpty());
        QVERIFY(!QFileInfo::exists(path(left)));
        QVERIFY(QFileInfo::exists(path(held + "/" + packedName)));
        QCOMPARE(QDir(path(persons)).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
        QVERIFY(QFileInfo::exists(path(lower + "/" + packedName)));
        QVERIFY(QFileInfo(path(linked)).isSymLink());
        QVERIFY(QFileInfo::exists(path("elsewhere/" + packedName)));

        // once its holder lets go, the held one goes too
        QCOMPARE(sweepSendFolders(path("tmp")), QStringList());
        lock.reset();
        QCOMPARE(sweepSendFolders(path("tmp")), QStringList{QFileInfo(path(held)).fileName()});
    }

    // The sheet over a packing that succeeds at once: sending through the fake service, and closing cleans up.
    void sheetSendsAndCleansUp()
    {
        makeEngine("import sys\nsys.exit(1)\n");
        const QString folder = path("tmp/purslet-send-TEST");
        QVERIFY(writeText(folder + "/Purslet data.purslet", "zip"));
        auto share = std::make_shared<FakeDeviceShare>();
        QString savedTo;
        SendToDeviceSheet::Hooks hooks;
        hooks.pack = [folder] {
            Packed p;
            p.transactions = 3;
            p.statements = 1;
            return PackOutcome{folder + "/Purslet data.purslet", p, QString()};
        };
        hooks.share = share;
        hooks.chooseSaveLocation = [this](const QString& name, const QString&) { return path("saved/" + name); };
        QDir().mkpath(path("saved"));
        SendToDeviceSheet sheet(*m_engine, hooks);
        QSignalSpy finished(&sheet, &SendToDeviceSheet::packingFinished);
        sheet.show();
        QVERIFY(sheet.working());
        QVERIFY(finished.wait(5000));
        QVERIFY(!sheet.working());
        auto* send = sheet.findChildren<QPushButton*>().at(2);
        QCOMPARE(send->text(), QStringLiteral("Send with KDE Connect"));
        QVERIFY(send->isEnabled());
        QVERIFY(sheet.findChild<QLabel*>("summary")->text().startsWith("3 transactions, 1 imported statement,"));

        share->canSendNow = false;
        sheet.send();
        QCOMPARE(sheet.message(), QStringLiteral("KDE Connect can't send this right now — try Save the file…"));
        share->canSendNow = true;
        sheet.send();
        QVERIFY(sheet.sending());
        sheet.reject(); // refused while sending, by Escape and by the window's close as well
        QTest::keyClick(&sheet, Qt::Key_Escape);
        sheet.close();
        QVERIFY(sheet.isVisible());
        share->finish({false, true, QString()}); // cancelled: the earlier message stays
        QTRY_VERIFY(!sheet.sending());
        QCOMPARE(sheet.message(), QStringLiteral("KDE Connect can't send this right now — try Save the file…"));
        sheet.send();
        share->finish({false, false, QStringLiteral("device went away")});
        QTRY_COMPARE(sheet.message(), QStringLiteral("device went away"));
        sheet.send();
        share->finish({true, false, QString()});
        QTRY_VERIFY(sheet.sent());
        QVERIFY(sheet.message().isEmpty());
        QCOMPARE(sheet.findChildren<QPushButton*>().at(1)->text(), QStringLiteral("Done"));

        sheet.save();
        QCOMPARE(readAll(path("saved/Purslet data.purslet")), QByteArray("zip"));
        QVERIFY(QFile::exists(folder + "/Purslet data.purslet")); // still there for another save

        sheet.reject();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(sheet.file().isEmpty());
    }

    void sheetWithoutService()
    {
        makeEngine("import sys\nsys.exit(1)\n");
        const QString folder = path("tmp/purslet-send-X");
        QVERIFY(writeText(folder + "/f.purslet", "zip"));
        auto share = std::make_shared<FakeDeviceShare>();
        share->isAvailable = false;
        SendToDeviceSheet::Hooks hooks;
        hooks.pack = [folder] { return PackOutcome{folder + "/f.purslet", Packed{}, QString()}; };
        hooks.share = share;
        SendToDeviceSheet sheet(*m_engine, hooks);
        QSignalSpy finished(&sheet, &SendToDeviceSheet::packingFinished);
        sheet.show();
        QVERIFY(finished.wait(5000));
        sheet.send();
        QCOMPARE(sheet.message(), QStringLiteral("KDE Connect isn't available on this computer."));
        QVERIFY(share->sent.isEmpty());
    }

    void failedPackingShowsOnlyTheReason()
    {
        makeEngine("import sys\nsys.exit(1)\n");
        SendToDeviceSheet::Hooks hooks;
        hooks.pack = [] { return PackOutcome{QString(), std::nullopt, QStringLiteral("error: disk full")}; };
        hooks.share = std::make_shared<FakeDeviceShare>();
        SendToDeviceSheet sheet(*m_engine, hooks);
        QSignalSpy finished(&sheet, &SendToDeviceSheet::packingFinished);
        sheet.show();
        QVERIFY(finished.wait(5000));
        QCOMPARE(sheet.findChild<QLabel*>("message")->text(), QStringLiteral("error: disk full"));
        QVERIFY(!sheet.findChild<QLabel*>("summary")->isVisibleTo(&sheet));
        for (QPushButton* b : sheet.findChildren<QPushButton*>())
            QCOMPARE(b->isEnabled(), b->text() == QStringLiteral("Close"));
    }

    // A packing that ends after the sheet closed leaves no copy of the person's data behind.
    void latePackingRemovesItsFolder()
    {
        makeEngine("import sys\nsys.exit(1)\n");
        const QString folder = path("tmp/purslet-send-LATE");
        QSemaphore release;
        std::atomic<int> packed{0};
        SendToDeviceSheet::Hooks hooks;
        hooks.pack = [folder, &release, &packed] {
            release.acquire();
            writeText(folder + "/f.purslet", "zip");
            ++packed;
            return PackOutcome{folder + "/f.purslet", Packed{}, QString()};
        };
        hooks.share = std::make_shared<FakeDeviceShare>();
        {
            auto* sheet = new SendToDeviceSheet(*m_engine, hooks);
            sheet->show();
            sheet->reject();
            delete sheet;
        }
        release.release();
        QTRY_COMPARE(packed.load(), 1);
        QTRY_VERIFY(!QFileInfo::exists(folder));
        // Closed but not yet deleted: the same.
        const QString folder2 = path("tmp/purslet-send-LATE2");
        hooks.pack = [folder2, &release, &packed] {
            release.acquire();
            writeText(folder2 + "/f.purslet", "zip");
            ++packed;
            return PackOutcome{folder2 + "/f.purslet", Packed{}, QString()};
        };
        SendToDeviceSheet sheet(*m_engine, hooks);
        QSignalSpy finished(&sheet, &SendToDeviceSheet::packingFinished);
        sheet.show();
        sheet.reject();
        release.release();
        QTRY_COMPARE(packed.load(), 2);
        QTRY_VERIFY(!QFileInfo::exists(folder2));
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_MAIN(TstSendToDevice)
#include "tst_sendtodevice.moc"
