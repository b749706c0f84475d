// The render sequences, the theme pass, the morning refresh, the filing of the
// feed's provisional rows and the debounced redraw.

#include "engine/Engine.h"

#include "engine/MoneyForms.h"
#include "engine/ToolCommands.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"

#include <QLocale>
#include <QPointer>
#include <QUuid>

using namespace ToolCommands;

namespace {

const QStringList kRenderAll{GenToday, GenSpendCalendar, GenLedger, GenCards, GenHoldings, GenAccounts, GenBudget};
const QStringList kRenderCards{GenLedger, GenCards};
const QStringList kRenderBudget{GenBudget, GenToday};
const QStringList kRenderToday{GenToday};
const QStringList kRenderCategories{GenLedger, GenSpendCalendar, GenCards, GenBudget};

const QString kPullHeading = QStringLiteral("\u25B6 pull\n");
const QString kIngestHeading = QStringLiteral("\u25B6 ingest\n");
const QString kRenderHeading = QStringLiteral("\n\u25B6 render\n");

// Back on the main thread after a refresh or a filing: the transcript goes to the log pane, the engine is free again,
// the link status is checked anew where the job may have changed it, and every page reloads.
void finishOnMain(QPointer<Engine> self, const QString& transcript, bool recheckLink)
{
    onMain([self, transcript, recheckLink] {
        if (!self)
            return;
        self->setLog(transcript);
        self->setBusy(false);
        if (recheckLink)
            self->refreshStatus();
        NotificationHub::instance().post(Notice::Rendered);
    });
}

// On the main thread before a refresh, a filing or a redraw: the engine is busy and the last error goes.
void startOnMain(QPointer<Engine> self)
{
    onMain([self] {
        if (!self)
            return;
        self->setBusy(true);
        self->clearLastError();
    });
}

} // namespace

Engine::Result Engine::renderSequence(const QStringList& scripts, RenderSteps steps)
{
    Result outcome{0, QString()};
    const QString theme = runnerTheme();
    std::optional<QString> firstFailure;
    // Each generator still runs and replies; with the sequence and this run of it named, the first one may draw the
    // pages of the ones after it from one reading of the ledger, and they find theirs fresh.
    const QMap<QString, QString> sequence{
        {QStringLiteral("PURSLET_RENDER_SEQUENCE"), scripts.join(QLatin1Char(' '))},
        {QStringLiteral("PURSLET_RENDER_RUN"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    for (const QString& script : scripts) {
        const ToolCommand command = renderPage(script);
        const Result r = run(ToolCommands::Python, pyArguments(command.script, command.args), command.timeout, sequence,
                             command.input);
        outcome.output += r.output;
        if (r.status != 0 && !firstFailure) {
            outcome.status = r.status;
            firstFailure = r.output;
        }
    }
    // The generators draw in the theme: after all of them drew their pages in one theme, every page is in it
    // already. After a part of them, a failure or a theme chosen meanwhile, a page drawn in another theme may be
    // left, and the pass gives it this one.
    if (scripts != kRenderAll || firstFailure || runnerTheme() != theme)
        themePass();
    if (steps.reloadSummary)
        reloadSummary();
    if (steps.refreshStatements)
        refreshStatements();
    if (steps.recordFailure && firstFailure)
        setLastError(friendly(*firstFailure));
    return outcome;
}

Engine::Result Engine::render()
{
    return renderSequence(kRenderAll, {true, true, true});
}

Engine::Result Engine::renderCards()
{
    return renderSequence(kRenderCards, {false, false, true});
}

Engine::Result Engine::renderBudget()
{
    return renderSequence(kRenderBudget, {true, false, false});
}

Engine::Result Engine::renderToday()
{
    return renderSequence(kRenderToday, {true, false, true});
}

Engine::Result Engine::renderCategories()
{
    return renderSequence(kRenderCategories, {false, false, true});
}

void Engine::themePass()
{
    // theme() reads "classic" when the setting is unset.
    if (runnerTheme() == QLatin1String("classic"))
        return;
    runTool(themeApply());
}

void Engine::morning(bool fresh)
{
    // What the job needs of the engine's state is taken here, on the main thread, before the job leaves it.
    const bool demo = demoMode();
    const bool linkedNow = m_linked;

    QPointer<Engine> self(this);
    startOnMain(self);
    inBackground([this, self, fresh, demo, linkedNow] {
        QString transcript = kPullHeading;
        if (demo) {
            transcript += QStringLiteral("(demo: no pull)\n");
        } else if (linkedNow) {
            const Result pulled = pull(fresh);
            transcript += pulled.output;
            if (pulled.status != 0)
                setLastError(friendly(pulled.output));
        } else {
            transcript += QStringLiteral("(no bank link: redrawing from your statements)\n");
        }
        transcript += kRenderHeading;
        transcript += render().output;

        finishOnMain(self, transcript, true);
    });
}

void Engine::fileProvisional()
{
    QPointer<Engine> self(this);
    startOnMain(self);
    inBackground([this, self] {
        QString transcript = kIngestHeading;
        const Result filed = runTool(ingest());
        transcript += filed.output;
        if (filed.status != 0)
            setLastError(friendly(filed.output));
        transcript += kRenderHeading;
        transcript += render().output;

        finishOnMain(self, transcript, false);
    });
}

void Engine::redraw()
{
    QPointer<Engine> self(this);
    startOnMain(self);
    inBackground([this, self] {
        const QString transcript = kRenderHeading.mid(1) + render().output;
        finishOnMain(self, transcript, false);
    });
}

bool Engine::pagesInOtherForms() const
{
    return engine::pagesDrawnInOtherForms(dataDir(), QLocale());
}

void Engine::redrawSoon(double after)
{
    if (!m_pendingRedraw)
        m_pendingRedraw = new Debouncer(this);
    QPointer<Engine> self(this);
    m_pendingRedraw->schedule(after, [self] {
        if (!self)
            return;
        Engine* engine = self.data();
        inBackground([engine, self] {
            engine->renderCategories();
            onMain([self] {
                if (self)
                    NotificationHub::instance().post(Notice::Rendered);
            });
        });
    });
}
