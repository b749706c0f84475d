// The amounts of the plan tabs of the settings window typed key by key as people in four locales type them, from
// the shared table: a bill's amount and a savings floor save the amount meant, or stay red and save nothing.

#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsView.h"

#include "AmountCases.h"
#include "TypeKeys.h"
#include "WriteFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstAmountFields : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_data;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<ConfigStore> m_store;

private slots:
    void init()
    {
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).toUtf8().toHex());
        m_data = root + "/data";
        writeFile(m_data + "/tav.json", R"({"title": "Our money", "monthly": [[1, 1200, "Rent"]],
          "watch": [{"account": "Savings", "floor": 500, "label": "cushion"}], "daily_subs": 2.5, "daily_variable": 30})");
        m_defaults = std::make_unique<UserDefaults>(root + "/settings.ini");
        m_store = std::make_unique<ConfigStore>(m_data);
        QVERIFY(m_store->error().isEmpty());
    }

    void cleanupTestCase() { QVERIFY(waitForBackgroundWork(120000)); }

    // Each row of the shared table typed key by key into a bill's amount and a savings floor, then Return (which
    // saves) and Tab away: the file holds the amount a person in that locale meant, or the field is red and the
    // file is as it was.
    void amountsAsTyped_data() { addTypedAmountRows(kTypingLocales); }
    void amountsAsTyped()
    {
        const TypedAmountRow row;
        const QString& text = row.text;
        const std::optional<double>& stored = row.stored;
        const QString noTools = m_dir.filePath(QStringLiteral("no-tools"));
        QDir().mkpath(noTools);
        Engine engine(m_dir.filePath("typed/home"), m_data, noTools);
        engine.setUserDefaults(m_defaults.get());
        CardsStore cards(engine);
        SettingsView view(engine, *m_store, cards);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        for (const QString& tab : {u"Bills && income"_s, u"Accounts"_s}) {
            int index = 0;
            while (index < view.tabs()->count() && view.tabs()->tabText(index) != tab)
                ++index;
            view.tabs()->setCurrentIndex(index);
            QWidget* page = view.tabs()->currentWidget();
            const QString shown = SettingsForm::plainNumber(tab == u"Accounts"_s ? 500 : 1200);
            QLineEdit* field = nullptr;
            for (QLineEdit* edit : page->findChildren<QLineEdit*>())
                if (edit->text() == shown && !field)
                    field = edit;
            QVERIFY2(field, qPrintable(tab));
            const QByteArray onDisk = readFile(m_data + "/tav.json");
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            typeKeys(field, text);
            QCOMPARE(field->text(), text);
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Tab);
            const TavConfig written = TavConfig::fromJson(readFile(m_data + "/tav.json")).value_or(TavConfig());
            const double amount = tab == u"Accounts"_s ? written.watch.first().floor : written.monthly.first().amount;
            if (stored) {
                QVERIFY(!field->property("refused").toBool());
                QCOMPARE(amount, *stored);
            } else {
                QVERIFY(field->property("refused").toBool());
                QCOMPARE(readFile(m_data + "/tav.json"), onDisk);
                // put back, so the next tab's save writes nothing of this one's
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, shown);
                QTest::keyClick(field, Qt::Key_Tab);
            }
            QVERIFY(waitForBackgroundWork(60000));
        }
    }
};

QTEST_MAIN(TstAmountFields)
#include "tst_amountfields.moc"
