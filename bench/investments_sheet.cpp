// The investments sheet opened on an account of N positions (not a test: it prints figures).
//
//   cmake --build build --target bench_investments_sheet
//   QT_QPA_PLATFORM=offscreen build/bench/bench_investments_sheet                # 5,000 positions, 3 runs
//   QT_QPA_PLATFORM=offscreen build/bench/bench_investments_sheet 20000 5        # 20,000 positions, 5 runs
//
// Each run makes a data folder whose holdings.json holds one account of N positions, and opens the sheet on it as the
// main window does: the real sheet, the real engine and the engine tools of this source tree. Beside it, its peer:
// the holdings tool's listing alone (`holdings_cli.py list --json` through the same runner), which the sheet waits
// for before it can show anything, so the sheet's own part is the difference.
//
//   listing   the tool's listing by itself
//   shown     from making the sheet to the account's rows in it, painted: what the person waits for
//   frozen    the longest the main thread went without turning its event loop, from making the sheet to a second
//             after it showed (a window that does not answer)
//
// Figures are medians of the runs. A machine shared with other work makes them larger; say so beside them.

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "investments/InvestmentsView.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray holdingsOf(int positions)
{
    QJsonArray rows;
    for (int i = 0; i < positions; ++i)
        rows.append(QJsonObject{{"symbol", QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'))},
                                {"description", QStringLiteral("Fund number %1").arg(i)},
                                {"shares", 1.5 + i % 97},
                                {"price", 10.25 + i % 31}});
    const QJsonObject snapshot{{"date", "2026-01-02"}, {"source", "typed"}, {"positions", rows}};
    return QJsonDocument(QJsonObject{{"Brokerage", QJsonArray{snapshot}}}).toJson(QJsonDocument::Compact);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int positions = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    std::vector<double> listing, shown, frozen;
    std::printf("investments sheet, %d positions, %d runs\n", positions, runs);
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("data"));
        QFile file(dir.filePath("data/holdings.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(holdingsOf(positions)) < 0)
            return 1;
        file.close();
        auto defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
        auto engine = std::make_unique<Engine>(dir.filePath("home"), dir.filePath("data"), PURSLET_TAV_DIR);
        engine->setUserDefaults(defaults.get());

        QElapsedTimer clock;
        clock.start();
        const Engine::Result listed = engine->runTool(ToolCommands::holdingsList());
        listing.push_back(clock.elapsed() / 1000.0);
        if (listed.status != 0) {
            std::fprintf(stderr, "the listing failed: %s\n", qPrintable(listed.output));
            return 1;
        }

        // The event loop's turns, 10 ms apart when it is free.
        qint64 last = 0, longest = 0;
        QElapsedTimer turns;
        QTimer beat;
        beat.setInterval(10);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = turns.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.restart();
        turns.start();
        beat.start();
        auto sheet = std::make_unique<InvestmentsSheet>(*engine);
        QSignalSpy settled(sheet.get(), &InvestmentsSheet::settled);
        sheet->show();
        if (!settled.wait(120000) || sheet->rows().size() != positions) {
            std::fprintf(stderr, "the sheet did not load the account\n");
            return 1;
        }
        sheet->grab(); // painted
        shown.push_back(clock.elapsed() / 1000.0);
        // A second more, as the person would start to scroll and type.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        beat.stop();
        frozen.push_back(longest / 1000.0);
        std::printf("  run %d: listing %.2f s, shown %.2f s, frozen at most %.2f s\n", run + 1, listing.back(),
                    shown.back(), frozen.back());
        std::fflush(stdout);
        sheet.reset();
        engine.reset();
    }
    std::printf("median: listing %.2f s, shown %.2f s (the sheet's part %.2f s), frozen at most %.2f s\n",
                median(listing), median(shown), median(shown) - median(listing), median(frozen));
    return 0;
}
