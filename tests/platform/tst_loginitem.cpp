// The login item: an XDG autostart entry that appears and vanishes under the configuration folder.

#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstLoginItem : public QObject
{
    Q_OBJECT
private slots:
    void entryAppearsAndVanishes();
    void honoursXdgConfigHome();
    void switchedOffEntryCountsAsOff();
    void commandQuoting_data();
    void commandQuoting();
    void unwritableFolderIsReported();
};

void TstLoginItem::entryAppearsAndVanishes()
{
    // Each test passes a fresh temporary folder as the configuration home, so no real autostart
    // folder is touched.
    QTemporaryDir config;
    AutostartLoginItem item(config.path(), QStringLiteral("/opt/purslet/bin/purslet"));
    const QString path = config.filePath(QStringLiteral("autostart/purslet.desktop"));
    QCOMPARE(item.entryPath(), path);
    QVERIFY(!item.enabled());
    // setEnabled returns std::nullopt on success; on failure it returns a message, as the last
    // test shows.
    QCOMPARE(item.setEnabled(true), std::nullopt);
    QVERIFY(item.enabled());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The expected lines are matched with their surrounding line breaks, so each must be a whole
    // line of the entry.
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(text.contains(QStringLiteral("\nExec=/opt/purslet/bin/purslet\n")));
    file.close();
    QCOMPARE(item.setEnabled(true), std::nullopt); // again: still one entry, still on
    QVERIFY(item.enabled());
    QCOMPARE(item.setEnabled(false), std::nullopt);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!item.enabled());
    QCOMPARE(item.setEnabled(false), std::nullopt); // removing what is not there is no failure
}

void TstLoginItem::honoursXdgConfigHome()
{
    QTemporaryDir config;
    // The variable's old value is saved; isNull tells "unset" apart from "set but empty", so the
    // restore below can choose between unsetting and resetting it.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The default-constructed item reads XDG_CONFIG_HOME each time entryPath is called, because
    // the same object gives a different path after the variable changes below.
    AutostartLoginItem item;
    QCOMPARE(item.entryPath(), config.filePath(QStringLiteral("autostart/purslet.desktop")));
    QCOMPARE(item.setEnabled(true), std::nullopt);
    QVERIFY(QFile::exists(config.filePath(QStringLiteral("autostart/purslet.desktop"))));
    qputenv("XDG_CONFIG_HOME", "relative/path"); // not absolute: ignored, as the XDG folder rules say
    QCOMPARE(item.entryPath(), QDir::homePath() + QStringLiteral("/.config/autostart/purslet.desktop"));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

void TstLoginItem::switchedOffEntryCountsAsOff()
{
    QTemporaryDir config;
    AutostartLoginItem item(config.path(), QStringLiteral("/usr/bin/purslet"));
    // An entry with Hidden=true, written by hand, must read as off, and setEnabled(true) must turn
    // it on again.
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("autostart")));
    QFile file(item.entryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/purslet\nHidden=true\n");
    file.close();
    QVERIFY(!item.enabled());
    QCOMPARE(item.setEnabled(true), std::nullopt);
    QVERIFY(item.enabled());
}

// An empty expected Exec line means entryText must refuse the executable and write no entry.
void TstLoginItem::commandQuoting_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain path") << "/usr/bin/purslet"
                                << "Exec=/usr/bin/purslet";
    QTest::newRow("blank in a folder") << "/home/me/My Apps/purslet"
                                       << "Exec=\"/home/me/My Apps/purslet\"";
    // Each $, backtick and double quote gets a backslash inside the quotes, so the shell cannot
    // act on it.
    QTest::newRow("shell characters stay inert") << "/tmp/a$(rm)`x`\"q/purslet"
                                                 << "Exec=\"/tmp/a\\$(rm)\\`x\\`\\\"q/purslet\"";
    QTest::newRow("percent is not a field code") << "/tmp/100%/purslet"
                                                 << "Exec=\"/tmp/100%%/purslet\"";
    // One backslash in the path becomes four in the file: the Exec line holds
    // Exec="/tmp/a\\\\b/purslet".
    QTest::newRow("backslash") << "/tmp/a\\b/purslet"
                               << "Exec=\"/tmp/a\\\\\\\\b/purslet\"";
    QTest::newRow("line break cannot be written") << "/tmp/a\nExec=evil/purslet"
                                                  << "";
    QTest::newRow("relative path") << "purslet"
                                   << "";
}

void TstLoginItem::commandQuoting()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    // entryText is static and takes only the executable path; it returns no text when no entry can
    // be written.
    const std::optional<QString> text = AutostartLoginItem::entryText(executable);
    if (exec.isEmpty()) {
        QVERIFY(!text);
        return;
    }
    QVERIFY(text);
    // The text is split into lines so the Exec line must match whole; on failure the whole entry
    // is printed.
    QVERIFY2(text->split(QLatin1Char('\n')).contains(exec), qPrintable(*text));
}

void TstLoginItem::unwritableFolderIsReported()
{
    QTemporaryDir config;
    // A plain file named "autostart" stands where the folder must be created.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    AutostartLoginItem item(config.path(), QStringLiteral("/usr/bin/purslet"));
    // The refusal carries a non-empty message, and no entry counts as enabled afterwards.
    const std::optional<QString> refusal = item.setEnabled(true);
    QVERIFY(refusal);
    QVERIFY(!refusal->isEmpty());
    QVERIFY(!item.enabled());
}

QTEST_GUILESS_MAIN(TstLoginItem)
#include "tst_loginitem.moc"
