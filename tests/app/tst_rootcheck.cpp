/*
 * The root check, held to its rules case by case: whether a user id, an environment and an
 * argument list are refused, what the message tells a person to do, and how the built application
 * behaves when started as root. Each row of the table gives a user (0 is root), the engine's
 * variables and the command line, and the answer expected. The last test runs the application
 * itself and needs the test to run as root; elsewhere it is skipped.
 */
#include "app/RootCheck.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using Variables = QMap<QString, QString>;

class TstRootCheck : public QObject
{
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void messageSaysWhatToDo();
    void startedAsRootItSaysSoAndEnds();
};

void TstRootCheck::refused_data()
{
    QTest::addColumn<uint>("user");
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("refused");

    // Only the program's name, with no flags of its own.
    const QStringList plain{"purslet"};
    QTest::newRow("a person's own user") << 1000u << Variables{} << plain << false;
    QTest::newRow("root with the sandbox on") << 0u << Variables{} << plain << true;
    QTest::newRow("root, sandbox turned off")
        << 0u << Variables{{"QTWEBENGINE_DISABLE_SANDBOX", "1"}} << plain << false;
    // Set even to an empty value, the variable alone lets root start.
    QTest::newRow("root, sandbox variable set to anything")
        << 0u << Variables{{"QTWEBENGINE_DISABLE_SANDBOX", ""}} << plain << false;
    // The flag is found as a whole word among the flags however they are spaced, while
    // --no-sandboxing in the next row is not it.
    QTest::newRow("root, --no-sandbox among the flags")
        << 0u << Variables{{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu  --no-sandbox"}} << plain << false;
    QTest::newRow("root, other flags only")
        << 0u << Variables{{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandboxing"}} << plain << true;
    QTest::newRow("root, --no-sandbox after the engine's marker")
        << 0u << Variables{} << QStringList{"purslet", "--webEngineArgs", "--no-sandbox"} << false;
    QTest::newRow("root, --no-sandbox without the marker is not the engine's")
        << 0u << Variables{} << QStringList{"purslet", "--no-sandbox"} << true;
    // Once the flags variable is set, a --no-sandbox among the arguments no longer counts, so this
    // start is refused.
    QTest::newRow("root, the flags variable wins over the arguments")
        << 0u << Variables{{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}}
        << QStringList{"purslet", "--webEngineArgs", "--no-sandbox"} << true;
}

void TstRootCheck::refused()
{
    QFETCH(uint, user);
    QFETCH(Variables, variables);
    QFETCH(QStringList, arguments);
    QFETCH(bool, refused);
    // An empty environment rather than the system's, so only PATH and the row's own variables
    // reach the check.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    for (auto it = variables.begin(); it != variables.end(); ++it)
        environment.insert(it.key(), it.value());
    QCOMPARE(RootCheck::refused(user, environment, arguments), refused);
}

void TstRootCheck::messageSaysWhatToDo()
{
    const QString message = RootCheck::message();
    QVERIFY(message.startsWith(QStringLiteral("Purslet cannot start as root")));
    QVERIFY(message.contains(QStringLiteral("Start Purslet as your own user.")));
    QVERIFY(message.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")));
    QVERIFY(!message.contains(QStringLiteral("not supported")));
}

// The application itself, started as root with the sandbox on: its own words, before anything else starts.
void TstRootCheck::startedAsRootItSaysSoAndEnds()
{
    if (geteuid() != 0)
        QSKIP("not run as root");
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both ways of turning the sandbox off are removed, so the start is refused whatever the
    // test's own environment holds.
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    // A fresh home folder, so the last check can see that nothing was made in it.
    environment.insert(QStringLiteral("HOME"), home.path());
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(PURSLET_APP_BINARY), QStringList());
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitCode(), 1);
    // Standard error holds the message and nothing else.
    QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()), RootCheck::message());
    QVERIFY(QDir(home.path()).isEmpty()); // nothing made in the home folder
}

QTEST_GUILESS_MAIN(TstRootCheck)
#include "tst_rootcheck.moc"
