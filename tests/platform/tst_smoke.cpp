/*
 * Confirms the test environment sets TZ to exactly UTC.
 */
#include <QtTest>

class TstSmoke : public QObject
{
    Q_OBJECT
private slots:
    void locale() { QCOMPARE(qgetenv("TZ"), QByteArray("UTC")); }
};

QTEST_GUILESS_MAIN(TstSmoke)
#include "tst_smoke.moc"
