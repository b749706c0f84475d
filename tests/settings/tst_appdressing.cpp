// The whole application wears the chosen theme: a sheet, an alert or an open panel opened from a window takes the
// window's look, symbols and texts given a colour role draw in that role's colour of the current appearance and
// follow a change of theme, and every role reads on its own appearance's background.

#include "budget/BudgetEditor.h"
#include "engine/Engine.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "settings/ThemeInfo.h"
#include "settings/ThemedChrome.h"
#include "ThemeList.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using Role = Appearance::Role;
Q_DECLARE_METATYPE(Appearance::Role)

namespace {

// The same colour give or take the rounding of a half-transparent pixel.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
}

bool dark(const QPalette& p)
{
    return p.color(QPalette::Window).lightness() < 80 && p.color(QPalette::WindowText).lightness() > 180;
}

bool light(const QPalette& p)
{
    return p.color(QPalette::Window).lightness() > 200 && p.color(QPalette::WindowText).lightness() < 80;
}

// The most opaque colour a symbol is drawn in.
QColor inkOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > ink.alpha())
                ink = c;
        }
    return ink;
}

double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast of a colour, laid over the background, against the background.
double contrast(const QColor& color, const QColor& background)
{
    const double a = color.alphaF();
    const QColor over = QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                                         float(color.greenF() * a + background.greenF() * (1 - a)),
                                         float(color.blueF() * a + background.blueF() * (1 - a)));
    const double l1 = luminance(over), l2 = luminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

} // namespace

class TstAppDressing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    // The budget editor's background lists may still run when its test ends: the engine lives as long as the test
    // process, as the application's one engine does.
    std::unique_ptr<Engine> m_engine;

    void wear(const QString& theme)
    {
        m_defaults->setTheme(theme);
        QCoreApplication::processEvents(); // the palette reaches the windows through the event loop
    }

private slots:
    void initTestCase()
    {
        ThemeInfo::setThemesForTesting(ThemeInfo::decodeList(kThemes));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
        themedChrome(*m_defaults);
        m_engine = std::make_unique<Engine>(m_dir.filePath("home"), m_dir.filePath("data"),
                                            QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    }

    void cleanupTestCase() { QVERIFY(waitForBackgroundWork(120000)); }

    void sheetsTakeTheWindowsLook_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a sheet") << "sheet";
        QTest::newRow("an alert") << "alert";
        QTest::newRow("an open panel") << "panel";
        QTest::newRow("the budget editor") << "budget";
    }

    // Opened from a window dressed dark, the sheet is dark; it turns light with the window when the theme does.
    void sheetsTakeTheWindowsLook()
    {
        QFETCH(QString, kind);
        wear("midnight");
        QMainWindow window;
        window.show();
        QVERIFY(dark(window.palette()));
        QDialog* sheet = kind == "alert"    ? new QMessageBox(QMessageBox::Warning, "Remove?", "Remove it?",
                                                              QMessageBox::Cancel, &window)
                         : kind == "panel"  ? new QFileDialog(&window, "Open")
                         : kind == "budget" ? static_cast<QDialog*>(new BudgetEditor(std::nullopt, *m_engine, &window))
                                            : new QDialog(&window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
        QVERIFY(dark(sheet->palette()));
        for (QWidget* inside : sheet->findChildren<QWidget*>())
            QVERIFY2(!light(inside->palette()), qPrintable(inside->metaObject()->className()));
        wear("sage");
        QTRY_VERIFY(light(sheet->palette()));
        sheet->close();
        // Open panels are Qt's own, which wear the dressing; the desktop's would keep the desktop's look.
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    }

    void symbolsFollowTheTheme_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Role>("role");
        QTest::newRow("a toolbar's plus, in the text colour") << "list-add" << Role::Primary;
        QTest::newRow("a row's trash, in the secondary colour") << "user-trash" << Role::Secondary;
        QTest::newRow("a sent mark, in green") << "emblem-ok" << Role::Green;
    }

    // A symbol made once is drawn in its role's colour of whatever appearance is current, disabled in the
    // disabled text colour, and reads on the window in both appearances.
    void symbolsFollowTheTheme()
    {
        QFETCH(QString, name);
        QFETCH(Role, role);
        const QIcon icon = Appearance::bundledSymbol(name, role);
        QVERIFY(!icon.isNull());
        QList<QRgb> inks;
        for (const char* theme : {"sage", "midnight"}) {
            wear(theme);
            const QPalette palette = QGuiApplication::palette();
            const QColor ink = inkOf(icon.pixmap(24, 24));
            const QColor wanted = Appearance::color(role);
            QVERIFY2(near(ink, wanted), qPrintable(ink.name(QColor::HexArgb) + " " + wanted.name(QColor::HexArgb)));
            QVERIFY2(contrast(ink, palette.color(QPalette::Window)) >= 3.0, theme);
            QCOMPARE(inkOf(icon.pixmap(24, 24, QIcon::Disabled)).rgb(),
                     palette.color(QPalette::Disabled, QPalette::WindowText).rgb());
            inks << ink.rgb();
        }
        QVERIFY(inks[0] != inks[1]);
    }

    // A label's symbol picture is a still image: it is drawn again when the theme changes.
    void symbolPicturesAreDrawnAgain()
    {
        wear("sage");
        QLabel label;
        Appearance::setSymbol(&label, Appearance::bundledSymbol("dialog-information", Role::Primary), 14);
        const QRgb before = inkOf(label.pixmap()).rgb();
        wear("midnight");
        QCOMPARE(inkOf(label.pixmap()).rgb(), Appearance::color(Role::Primary).rgb());
        QVERIFY(inkOf(label.pixmap()).rgb() != before);
    }

    // A link is drawn in the link colour of the appearance now current (a theme's "gold" where it has one), also
    // when it was shown before the theme changed.
    void linksTakeTheCurrentLinkColour()
    {
        wear("sage");
        QLabel label("<a href=\"https://example.org/changelog\">What's new in 9.9.0</a>");
        label.resize(label.sizeHint());
        label.show();
        const auto drawsIn = [&label](const QColor& wanted) {
            const QImage image = label.grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (near(image.pixelColor(x, y), wanted))
                        return true;
            return false;
        };
        const QColor lightLink = QGuiApplication::palette().color(QPalette::Link);
        QVERIFY(drawsIn(lightLink));
        wear("midnight");
        QCOMPARE(QGuiApplication::palette().color(QPalette::Link), QColor("#7aa2f7"));
        QTRY_VERIFY(drawsIn(QColor("#7aa2f7")));
        QVERIFY(!drawsIn(lightLink));
    }

    // A panel whose style sheet names a palette colour takes that colour of the appearance now current.
    void panelsFollowTheTheme()
    {
        wear("sage");
        QFrame panel;
        panel.setObjectName("panel");
        panel.setAttribute(Qt::WA_StyledBackground, true);
        panel.setStyleSheet("#panel { background-color: palette(base); border-radius: 6px; }");
        panel.resize(60, 40);
        panel.show();
        const auto middle = [&panel] { return panel.grab().toImage().pixelColor(30, 20); };
        QCOMPARE(middle(), QGuiApplication::palette().color(QPalette::Base));
        wear("midnight");
        QTRY_COMPARE(middle(), QGuiApplication::palette().color(QPalette::Base));
    }

    void textRolesFollowTheTheme_data()
    {
        QTest::addColumn<Role>("role");
        QTest::newRow("secondary") << Role::Secondary;
        QTest::newRow("red") << Role::Red;
        QTest::newRow("orange") << Role::Orange;
        QTest::newRow("green") << Role::Green;
    }

    void textRolesFollowTheTheme()
    {
        QFETCH(Role, role);
        wear("sage");
        QLabel label("a message");
        Appearance::setTextRole(&label, role);
        QCOMPARE(label.palette().color(QPalette::WindowText), Appearance::color(role));
        const QColor onLight = label.palette().color(QPalette::WindowText);
        wear("midnight");
        QCOMPARE(label.palette().color(QPalette::WindowText), Appearance::color(role));
        QVERIFY(label.palette().color(QPalette::WindowText) != onLight);
    }

    void rolesReadOnTheirAppearance_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<Role>("role");
        for (const char* theme : {"sage", "midnight", "classic"}) {
            for (const auto& [name, role] : {std::pair{"primary", Role::Primary},
                                             {"secondary", Role::Secondary},
                                             {"green", Role::Green},
                                             {"red", Role::Red},
                                             {"orange", Role::Orange},
                                             {"accent", Role::Accent}})
                QTest::addRow("%s, %s", theme, name) << QString(theme) << role;
        }
    }

    // No text or symbol in one appearance's colours on the other's background.
    void rolesReadOnTheirAppearance()
    {
        QFETCH(QString, theme);
        QFETCH(Role, role);
        wear(theme);
        const QPalette palette = QGuiApplication::palette();
        const double ratio = contrast(Appearance::color(role), palette.color(QPalette::Window));
        QVERIFY2(ratio >= 3.0, qPrintable(QString::number(ratio)));
    }
};

QTEST_MAIN(TstAppDressing)
#include "tst_appdressing.moc"
