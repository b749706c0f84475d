// The budget model: reading and writing budget.json, totals, periods, parts, the one-owner rule and the refusals.

#include "core/BudgetModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace budget;

namespace {
// Parses the bytes from writeBudget back into an object, so tests can check individual keys.
QJsonObject written(const QList<Line>& lines, const QJsonObject& extra = {})
{
    return QJsonDocument::fromJson(writeBudget(lines, extra)).object();
}
Line line(const QString& name, double monthly, QStringList cats, Kind kind = Kind::Spend)
{
    Line l;
    l.name = name;
    l.monthly = monthly;
    l.categories = cats;
    l.kind = kind;
    return l;
}
// Reports 3 months with 2 complete; the fill message quotes the 2.
engine::Spending spent(QList<std::pair<QString, double>> cats, QList<std::pair<QString, double>> income = {})
{
    engine::Spending s;
    s.months = 3;
    s.complete = 2;
    for (auto& [c, m] : cats)
        s.categories << engine::Spending::Cat{c, m};
    QList<engine::Spending::Cat> inc;
    for (auto& [c, m] : income)
        inc << engine::Spending::Cat{c, m};
    s.income_categories = inc;
    return s;
}
} // namespace

class TstBudgetModel : public QObject
{
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Each expected line is name:kind:categories, followed by "|part=categories" for each
        // part.
        QTest::addColumn<QString>("names"); // name:kind:categories, lines joined by ";"
        QTest::addColumn<bool>("refused");
        // "kind" beats the "saving" flag (A). The flag alone makes B a saving line, and the
        // unknown kind "odd" reads as spend.
        QTest::newRow("kind wins over the flag") << QByteArray(
            R"({"lines":[{"name":"A","kind":"saving","saving":false},{"name":"B","saving":true},{"name":"C","kind":"odd"}]})")
                                                 << "A:saving:;B:saving:;C:spend:" << false;
        // A line category that no part covers becomes a part of its own: Toll becomes the part
        // Toll=Toll, and the line keeps no categories.
        QTest::newRow("own categories join the parts") << QByteArray(
            R"({"lines":[{"name":"Auto","categories":["Gas","Toll"],"parts":[{"name":"Gas","categories":["Gas"]}]}]})")
                                                       << "Auto:spend:|Gas=Gas|Toll=Toll" << false;
        // A top-level income becomes an Income line with the category Income, placed before the
        // file's lines.
        QTest::newRow("legacy income") << QByteArray(R"({"income":2500,"lines":[{"name":"Rent","monthly":1000}]})")
                                       << "Income:income:Income;Rent:spend:" << false;
        QTest::newRow("legacy income ignored beside an income line")
            << QByteArray(R"({"income":2500,"lines":[{"name":"Pay","kind":"income"}]})") << "Pay:income:" << false;
        // A non-object entry leaves no lines at all. The rows after it keep whatever still reads
        // (Rent, a part-less Auto, Rent without categories) and still report a refusal.
        QTest::newRow("a line that is not an object") << QByteArray(R"({"lines":[{"name":"Rent"},3]})") << "" << true;
        QTest::newRow("a nameless line") << QByteArray(R"({"lines":[{"name":"Rent"},{"monthly":3}]})")
                                         << "Rent:spend:" << true;
        QTest::newRow("a broken part") << QByteArray(R"({"lines":[{"name":"Auto","parts":[{"name":"Gas"},"x"]}]})")
                                       << "Auto:spend:" << true;
        QTest::newRow("categories not all texts")
            << QByteArray(R"({"lines":[{"name":"Rent","categories":["Rent",4]}]})") << "Rent:spend:" << true;
        QTest::newRow("not JSON") << QByteArray("{lines") << "" << true;
        QTest::newRow("not an object") << QByteArray("[]") << "" << true;
    }
    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, names);
        QFETCH(bool, refused);
        const FileRead read = readBudget(file);
        QStringList got;
        for (const Line& l : read.lines) {
            QString s = l.name + ":" + kindRaw(l.kind) + ":" + l.categories.join(",");
            for (const Part& p : l.parts)
                s += "|" + p.name + "=" + p.categories.join(",");
            got << s;
        }
        QCOMPARE(got.join(";"), names);
        // Any non-empty refusal text counts as refused.
        QCOMPARE(!read.refusal.isEmpty(), refused);
    }

    void missingFileIsEmptyAndSaveable()
    {
        // nullopt stands for a missing file: no lines and no refusal, so saving is allowed.
        const FileRead read = readBudget(std::nullopt);
        QVERIFY(read.lines.isEmpty());
        QVERIFY(read.refusal.isEmpty());
    }

    // Names are trimmed, including the no-break space, and amounts are rounded to cents: 1000.005
    // becomes 1000.01. The unnamed line is dropped, so 5 lines are written as 4. The blank part is
    // dropped. Auto's monthly becomes its parts' sum, 10.00 + 5 = 15, and its categories are the
    // parts' categories joined.
    void writing()
    {
        Line rent = line(" Rent\u00a0", 1000.005, {});
        Line saving = line("Rainy day", 200, {"Savings"}, Kind::Saving);
        Line autoLine = line("Auto", 999, {});
        Part gas;
        gas.name = "Gas";
        gas.monthly = 10.004;
        gas.categories = {"Gas"};
        Part toll;
        toll.name = "Toll";
        toll.monthly = 5;
        Part blank;
        blank.name = " ";
        blank.monthly = 40;
        autoLine.parts = {gas, toll, blank};
        Line unnamed = line("  ", 50, {"X"});
        Line pay = line("Pay", 3000.555, {}, Kind::Income);
        const QJsonObject top = written({rent, saving, autoLine, unnamed, pay}, {{"theme", "kept"}});
        QCOMPARE(top.value("theme").toString(), QString("kept"));
        // With no "source" in the extras, the writer supplies its own; extra keys such as "theme"
        // are kept.
        QCOMPARE(top.value("source").toString(), QString("typed in the app"));
        // The income line's 3000.555 is rounded to 3000.56 and written as the top-level income.
        QCOMPARE(top.value("income").toDouble(), 3000.56);
        const QJsonArray lines = top.value("lines").toArray();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].toObject().value("name").toString(), QString("Rent"));
        // A spend line with no categories is written with its trimmed name as its category.
        QCOMPARE(lines[0].toObject().value("categories").toArray(), QJsonArray({"Rent"}));
        QCOMPARE(lines[0].toObject().value("monthly").toDouble(), 1000.01);
        // The saving line's "Savings" is not written, and the line carries saving: true instead.
        QCOMPARE(lines[1].toObject().value("categories").toArray(), QJsonArray());
        QCOMPARE(lines[1].toObject().value("saving").toBool(), true);
        const QJsonObject a = lines[2].toObject();
        QCOMPARE(a.value("monthly").toDouble(), 15.0);
        QCOMPARE(a.value("categories").toArray(), QJsonArray({"Gas", "Toll"}));
        QCOMPARE(a.value("parts").toArray().size(), 2);
        // A "source" passed in the extras replaces the writer's own.
        QCOMPARE(writeBudget({}, {{"source", "mine"}}).contains("\"source\": \"mine\""), true);
        // what the editor writes, it reads back the same
        const FileRead again = readBudget(writeBudget({rent, autoLine, pay}, {}));
        QCOMPARE(again.lines.size(), 3);
        QCOMPARE(again.lines[1].total(), 15.0);
        QVERIFY(again.refusal.isEmpty());
    }

    void problems_data()
    {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<QString>("problem");
        // Names are compared trimmed and without regard to case, so "rent\t" clashes with "Rent".
        Line dup = line("rent\t", 1, {});
        QTest::newRow("same name") << QList<Line>{line("Rent", 1, {}), dup} << "Two lines have the same name.";
        // Blank names do not count as duplicates of each other.
        QTest::newRow("blank names") << QList<Line>{line(" ", 0, {}), line("", 0, {})} << "";
        QTest::newRow("negative") << QList<Line>{line("Rent", -1, {})} << "An amount is negative.";
        Line split = line("Auto", 0, {});
        Part p1;
        p1.name = "Gas";
        Part p2;
        p2.name = " gas";
        Part p3;
        p3.name = "Oil";
        p3.monthly = -2;
        // A negative part is caught just as a negative line is.
        split.parts = {p1, p3};
        QTest::newRow("negative part") << QList<Line>{split} << "An amount is negative.";
        // " gas" and "Gas" clash within one line's parts.
        split.parts = {p1, p2};
        QTest::newRow("same part") << QList<Line>{split} << "Two parts of Auto have the same name.";
        QTest::newRow("unnamed income") << QList<Line>{line(" ", 100, {}, Kind::Income)}
                                        << "An income line has an amount but no name.";
        // An unnamed income line is only a problem when it has an amount.
        QTest::newRow("unnamed income at 0") << QList<Line>{line("", 0, {}, Kind::Income)} << "";
    }
    void problems()
    {
        QFETCH(QList<Line>, lines);
        QFETCH(QString, problem);
        // No problem comes back as nullopt, which the comparison maps to an empty string.
        QCOMPARE(budget::problem(lines).value_or(QString()), problem);
    }

    void periods()
    {
        // 1200 a year is 100 a month. Shown weekly that is 23.08 (100 × 12 / 52 = 23.077,
        // rounded), and 100 typed per week reads back as 100.
        const double monthly = monthlyFromTyped(1200, Period::Year);
        QCOMPARE(monthly, 100.0);
        QCOMPARE(shownAmount(monthly, Period::Week), 23.08);
        QCOMPARE(shownAmount(monthly, Period::Month), 100.0);
        QCOMPARE(shownAmount(monthlyFromTyped(100, Period::Week), Period::Week), 100.0);
    }

    void fill()
    {
        // Car (Gas 120.40 + Auto 35 = 155.40) is expected to become 160, and Quiet, with no
        // matching spending, keeps 7. The saving line Fund stays at 0, while its category Books
        // gets its own line at 15. Ten (10) and Over (10.01) get lines, but Tiny (9.99) and
        // Transfer do not. The two income lines come first, with Salary 4321.5 shown as 4320.
        QList<Line> lines = {line("Car", 1, {"Gas", "Auto"}), line("Quiet", 7, {"Nothing"}),
                             line("Fund", 0, {"Books"}, Kind::Saving)};
        const auto msg = fillFromSpending(lines, spent({{"Gas", 120.40},
                                                        {"Auto", 35},
                                                        {"Books", 12},
                                                        {"Tiny", 9.99},
                                                        {"Ten", 10},
                                                        {"Transfer", 500},
                                                        {"Over", 10.01}},
                                                       {{"Salary", 4321.5}, {"Side job", 250}}));
        QStringList got;
        for (const Line& l : lines)
            got << l.name + "=" + QString::number(l.monthly);
        QCOMPARE(got, (QStringList{"Side job=250", "Salary=4320", "Car=160", "Quiet=7", "Fund=0", "Books=15", "Ten=10",
                                   "Over=15"}));
        QCOMPARE(*msg, QString("Filled from what you spent over 2 complete months. Now set each line to what you'd "
                               "like it to be."));
        // Without spending data nothing is filled and no message is returned.
        QVERIFY(!fillFromSpending(lines, std::nullopt));
    }

    void typical()
    {
        // Twelve typical lines are added, but Housing is skipped because "HOUSING" already exists.
        // A second call adds nothing and returns the hint text.
        QList<Line> lines = {line("HOUSING", 0, {}), line("Car", 0, {"Gas"})};
        QStringList choices;
        addTypical(lines, choices);
        QCOMPARE(lines.size(), 2 + 12);
        QVERIFY(std::none_of(lines.begin() + 2, lines.end(), [](const Line& l) { return l.name == "Housing"; }));
        const Line around =
            *std::find_if(lines.begin(), lines.end(), [](const Line& l) { return l.name == "Getting around"; });
        QCOMPARE(around.categories, (QStringList{"Auto", "Transit"}));
        QVERIFY(choices.contains("Phone & Internet"));
        QCOMPARE(addTypical(lines, choices), QString("Put an amount on each line you use; remove the ones you don't."));
        QCOMPARE(lines.size(), 14);
    }

    void splitting_data()
    {
        QTest::addColumn<double>("monthly");
        QTest::addColumn<QStringList>("cats");
        QTest::addColumn<QList<double>>("spending");
        QTest::addColumn<QList<double>>("parts");
        // Parts are weighted by spending. Each part gets the whole units of its share, and the
        // leftover goes to the first of the largest shares. For 10:30:30 that is 14.29, 42.86,
        // 42.86, floored to 14, 42, 42, with the remaining 2 going to B: 14, 44, 42. With no data
        // or no positive weight the split is equal: 100 over three is 34, 33, 33. For 99.99 split
        // evenly, the leftover 1.99 lands on the first part, giving 50.99 and 49.
        QTest::newRow("weighted") << 100.0 << QStringList{"A", "B"} << QList<double>{300, 100} << QList<double>{75, 25};
        QTest::newRow("no data") << 100.0 << QStringList{"A", "B", "C"} << QList<double>{} << QList<double>{34, 33, 33};
        QTest::newRow("cents") << 99.99 << QStringList{"A", "B"} << QList<double>{5, 5} << QList<double>{50.99, 49};
        QTest::newRow("first of the largest")
            << 100.0 << QStringList{"A", "B", "C"} << QList<double>{10, 30, 30} << QList<double>{14, 44, 42};
        QTest::newRow("negative weighs nothing")
            << 100.0 << QStringList{"A", "B"} << QList<double>{-50, 0} << QList<double>{50, 50};
    }
    void splitting()
    {
        QFETCH(double, monthly);
        QFETCH(QStringList, cats);
        QFETCH(QList<double>, spending);
        QFETCH(QList<double>, parts);
        QList<Line> lines = {line("Line", monthly, cats)};
        QList<std::pair<QString, double>> s;
        for (int i = 0; i < spending.size(); ++i)
            s << std::pair{cats[i], spending[i]};
        // No spending rows are passed as nullopt, which gives the equal split.
        split(lines, lines[0].id, spending.isEmpty() ? std::nullopt : std::optional(spent(s)));
        QList<double> got;
        for (const Part& p : lines[0].parts)
            got << p.monthly;
        QCOMPARE(got, parts);
        // split moves the categories into the parts; join puts them back and restores the total to
        // the cent.
        QVERIFY(lines[0].categories.isEmpty());
        join(lines, lines[0].id);
        QCOMPARE(lines[0].categories, cats);
        QCOMPARE(round2(lines[0].monthly), monthly);
    }

    void splitByName()
    {
        // A line with no categories splits into one part that takes the trimmed name as its
        // category. A blank-named line gets an unnamed part with no categories.
        QList<Line> lines = {line(" Car ", 250.5, {}), line(" ", 40, {})};
        QVERIFY(split(lines, lines[0].id, std::nullopt)->startsWith("Car is split"));
        QCOMPARE(lines[0].parts.size(), 1);
        QCOMPARE(lines[0].parts[0].categories, QStringList{"Car"});
        QCOMPARE(lines[0].parts[0].monthly, 250.5);
        QVERIFY(split(lines, lines[1].id, std::nullopt)->startsWith("The line is split"));
        QCOMPARE(lines[1].parts[0].name, QString());
        QVERIFY(lines[1].parts[0].categories.isEmpty());
        // Removing the only part leaves the line unsplit at 0.
        removePart(lines, lines[1].parts[0].id);
        QCOMPARE(lines[1].monthly, 0.0);
        QVERIFY(!lines[1].isSplit());
        // Turning a split line into a saving line keeps its amount and drops the parts. Setting
        // the kind it already has returns false.
        QVERIFY(setKind(lines, lines[0].id, Kind::Saving));
        QCOMPARE(lines[0].monthly, 250.5);
        QVERIFY(lines[0].parts.isEmpty());
        QVERIFY(!setKind(lines, lines[0].id, Kind::Saving));
    }

    // Each category has a single owner. menuEntry labels a category held elsewhere with "on Line ›
    // Part", or "on Name" for an unsplit line, and an unnamed line shows "(on )".
    void oneOwner()
    {
        Line food = line("Food", 0, {});
        Part market;
        market.name = "Supermarket";
        market.categories = {"Groceries"};
        Part gas;
        gas.name = "Gas";
        gas.categories = {"Gas"};
        Part toll;
        toll.name = "Toll";
        food.parts = {market};
        Line autoLine = line("Auto", 0, {});
        autoLine.parts = {gas, toll};
        Line home = line("Home", 0, {"Rent", "Groceries"});
        Line other = line("", 0, {"Misc"});
        QList<Line> lines = {food, autoLine, home, other};
        bool checked = false;
        QCOMPARE(menuEntry(lines, "Gas", toll.id, &checked), QString("Gas  (on Auto \u203a Gas)"));
        QCOMPARE(menuEntry(lines, "Groceries", toll.id, &checked), QString("Groceries  (on Food \u203a Supermarket)"));
        QCOMPARE(menuEntry(lines, "Misc", toll.id, &checked), QString("Misc  (on )"));
        QCOMPARE(menuEntry(lines, "Rent", home.id, &checked), QString("Rent"));
        // Rent sits on the line being asked about (home), so it is shown plainly and marked as
        // checked.
        QVERIFY(checked);
        // Toggling Groceries onto Toll takes it away from both the Supermarket part and Home.
        // Toggling it again leaves the category with no owner.
        toggle(lines, "Groceries", toll.id);
        QCOMPARE(lines[1].parts[1].categories, QStringList{"Groceries"});
        QVERIFY(lines[0].parts[0].categories.isEmpty());
        QCOMPARE(lines[2].categories, QStringList{"Rent"});
        toggle(lines, "Groceries", toll.id);
        QVERIFY(lines[1].parts[1].categories.isEmpty());
        QVERIFY(!whereIs(lines, "Groceries", toll.id));
        // An empty selection shows "choose…"; otherwise the names are joined with commas.
        QCOMPARE(menuTitle({}), QString("choose…"));
        QCOMPARE(menuTitle({"A", "B", "C"}), QString("A, B, C"));
    }

    void guesses()
    {
        Line car = line("Car", 0, {});
        Part ins;
        ins.name = " insurance ";
        Part tires;
        tires.name = "Tires";
        car.parts = {ins, tires};
        // " insurance " is expected to read as "Car insurance", while "Tires" stays as it is.
        QCOMPARE(*partQuery(car, ins), QString("Car insurance"));
        QCOMPARE(*partQuery(car, tires), QString("Tires"));
        Line pay = line("Pay", 0, {}, Kind::Income);
        Line other = line("Wages", 0, {"Income"}, Kind::Income);
        QList<Line> lines = {car, pay, other};
        // Only categories that other lines hold count as taken for the pay line: Income from
        // Wages.
        QCOMPARE(takenForLine(lines, pay.id), QStringList{"Income"});
        QStringList choices;
        engine::BudgetGuess reply{{"Salary"}, false, std::nullopt};
        // In a forced guess the line gets {"Pay"} as its categories, and the reply's Salary is
        // offered as a choice.
        QVERIFY(applyLineGuess(lines, choices, pay.id, "Pay", true, {"Income"}, reply));
        QCOMPARE(lines[1].categories, QStringList{"Pay"});
        QCOMPARE(choices, QStringList{"Salary"});
        // a reply for a name the line no longer has is dropped
        Line gro = line("Groceries", 0, {});
        lines << gro;
        // "Gro" no longer matches the line's name "Groceries", so the reply is dropped and false
        // is returned.
        QVERIFY(!applyLineGuess(lines, choices, gro.id, "Gro", false, {}, engine::BudgetGuess{{"X"}, false, "spend"}));
        // unforced: the reply's kind wins; saving takes no categories but still adds choices
        QVERIFY(
            applyLineGuess(lines, choices, gro.id, "Groceries", false, {}, engine::BudgetGuess{{"Y"}, true, "Spend"}));
        QCOMPARE(lines.last().kind, Kind::Saving);
        QVERIFY(lines.last().categories.isEmpty());
        QVERIFY(choices.contains("Y"));
        // a part without a spending reply counts its own name
        QVERIFY(applyPartGuess(lines, choices, tires.id, "Tires", engine::BudgetGuess{{"Auto"}, false, "saving"}));
        QCOMPARE(lines[0].parts[1].categories, QStringList{"Tires"});
        // Taken for the insurance part: the sibling part's Tires, then Pay and Income from the
        // income lines.
        QCOMPARE(takenForPart(lines, ins.id), (QStringList{"Tires", "Pay", "Income"}));
    }
};

// Runs the tests on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstBudgetModel)
#include "tst_budgetmodel.moc"
