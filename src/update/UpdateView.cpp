/*
 * Turns the updater's state into a plain description of headline, detail lines, buttons and
 * footer, and rebuilds an update window's widgets from it. UpdatePresentation::of depends only on
 * its arguments (the updater, its state, the can't-install reason and whether the engine is busy),
 * so the wording can be checked without any widgets. UpdateView rebuilds whenever the updater's
 * state or the engine's busy flag changes, each time throwing away and recreating every detail and
 * button widget. Each button click goes through act with its Action, which calls the updater or
 * the replaceable hooks for opening a link and closing the window. Showing the view while the
 * updater is Idle starts a check.
 */
#include "update/UpdateView.h"

#include "engine/Engine.h"
#include "platform/Texts.h"
#include "platform/gui/Appearance.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using P = UpdatePresentation;

// The date is text in yyyy-MM-dd; a missing or unparsable one gives nullopt, and the callers then
// leave the date out of the sentence.
std::optional<QString> UpdatePresentation::day(const Updater::Release& release)
{
    if (!release.date)
        return std::nullopt;
    const QDate d = QDate::fromString(*release.date, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return Texts::longDate(d);
}

UpdatePresentation UpdatePresentation::of(const Updater& updater, const Updater::State& state,
                                          const std::optional<QString>& cantInstall, bool busy)
{
    using K = Updater::Kind;
    P p;
    // Every kind gets the same footer naming the running version.
    p.footer = QStringLiteral("You have ") + updater.version();
    const QString v = state.release ? state.release->version : QString();
    // link dereferences state.release, so it is used only in the UpToDate and Available cases,
    // which dereference the release themselves; v is empty when there is no release.
    const auto link = [&] {
        return Detail{Line::Link, QStringLiteral("What's new in ") + v, updater.changelog(*state.release), 0};
    };
    switch (state.kind) {
    case K::Idle:
    // Idle looks the same as Checking, a spinner with a Close button.
    case K::Checking:
        p.headline = QStringLiteral("Checking for updates…");
        p.details << Detail{Line::Spinner, {}, {}, 0};
        p.buttons << Button{QStringLiteral("Close"), Action::Close, false, true};
        break;
    case K::UpToDate: {
        p.headline = QStringLiteral("You have the newest Purslet.");
        // UpToDate is expected to carry a release; nothing here checks for one before
        // dereferencing it.
        const auto d = day(*state.release);
        p.details << Detail{Line::Text,
                            d ? QStringLiteral("Version ") + v + QStringLiteral(", from ") + *d
                                    + QStringLiteral(", is the latest.")
                              : QStringLiteral("Version ") + v + QStringLiteral(" is the latest."),
                            {},
                            0};
        p.details << link();
        p.buttons << Button{QStringLiteral("OK"), Action::Close, true, true};
        break;
    }
    case K::Available: {
        p.headline = QStringLiteral("Purslet ") + v + QStringLiteral(" is out.");
        const auto d = day(*state.release);
        // The size is in decimal megabytes with one decimal: 12,345,678 bytes reads "12.3 MB".
        const QString size = QString::asprintf("%.1f MB", double(state.release->zip.bytes) / 1000000.0);
        p.details << Detail{Line::Text,
                            QStringLiteral("Version ") + v + QStringLiteral(" came out")
                                + (d ? QStringLiteral(" on ") + *d : QString()) + QStringLiteral(" · ") + size
                                + QLatin1Char('.'),
                            {},
                            0};
        p.details << link();
        // When the app can't install, the reason is shown and Download both opens the page and
        // closes; otherwise Install and Relaunch is offered, gated on busy, with a warning line
        // while the engine is busy.
        if (cantInstall) {
            p.details << Detail{Line::Caption, *cantInstall, {}, 0};
            p.buttons << Button{QStringLiteral("Later"), Action::Close, false, true}
                      << Button{QStringLiteral("Download"), Action::OpenDownloadAndClose, true, true};
        } else {
            p.details << Detail{Line::Caption,
                                QStringLiteral("Install replaces only the app and reopens it. Your data folder stays "
                                               "exactly as it is."),
                                {},
                                0};
            if (busy)
                p.details << Detail{Line::Warning,
                                    QStringLiteral("Installing waits until the refresh that's running finishes."),
                                    {},
                                    0};
            p.buttons << Button{QStringLiteral("Later"), Action::Close, false, true}
                      << Button{QStringLiteral("Download"), Action::OpenDownload, false, true}
                      << Button{QStringLiteral("Install and Relaunch"), Action::Install, true, !busy};
        }
        break;
    }
    case K::NeedsNewerMac:
        p.headline = QStringLiteral("Purslet ") + v + QStringLiteral(" is out, but needs a newer Linux.");
        // value_or leaves the version out of the sentence when the release names no minimum.
        p.details << Detail{Line::Text,
                            QStringLiteral("Version ") + v + QStringLiteral(" needs Linux ")
                                + state.release->minMacos.value_or(QString())
                                + QStringLiteral(" or later. This one keeps working as it is."),
                            {},
                            0};
        p.buttons << Button{QStringLiteral("OK"), Action::Close, true, true};
        break;
    case K::Downloading:
        p.headline = QStringLiteral("Downloading Purslet ") + v + QStringLiteral("…");
        // The fraction travels in the detail's value; rebuild maps it onto a 0–1000 bar.
        p.details << Detail{Line::Progress, {}, {}, state.fraction};
        p.buttons << Button{QStringLiteral("Close"), Action::Close, false, true};
        break;
    case K::Installing:
        p.headline = QStringLiteral("Installing Purslet ") + v + QStringLiteral("…");
        p.details << Detail{Line::Text,
                            QStringLiteral("Checking the download and putting it in place. Purslet will reopen by "
                                           "itself."),
                            {},
                            0}
                  << Detail{Line::Spinner, {}, {}, 0};
        p.buttons << Button{QStringLiteral("Close"), Action::Close, false, false};
        break;
    case K::Failed:
        p.headline = QStringLiteral("The update didn't go through.");
        // The failure text is the updater's message, shown as it is.
        p.details << Detail{Line::Text, state.message, {}, 0};
        p.buttons << Button{QStringLiteral("Open the Download Page"), Action::OpenDownload, false, true}
                  << Button{QStringLiteral("Try Again"), Action::TryAgain, true, true};
        break;
    }
    return p;
}

UpdateView::UpdateView(Engine& engine, QWidget* parent) : UpdateView(engine, Updater::shared(), Hooks{}, parent)
{
}

UpdateView::UpdateView(Engine& engine, Updater& updater, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_updater(updater), m_hooks(std::move(hooks))
{
    // Missing hooks fall back to the desktop's URL opener and to closing the top-level window; a
    // caller can pass its own to catch these.
    if (!m_hooks.openUrl)
        m_hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!m_hooks.closeWindow)
        m_hooks.closeWindow = [this] { window()->close(); };

    setFixedWidth(470);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/purslet/purslet.svg")).pixmap(64, 64));
    icon->setFixedSize(64, 64);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    m_headline = new QLabel;
    m_headline->setObjectName(QStringLiteral("headline"));
    QFont bold = m_headline->font();
    bold.setBold(true);
    m_headline->setFont(bold);
    m_headline->setWordWrap(true);
    text->addWidget(m_headline);
    m_details = new QVBoxLayout;
    m_details->setSpacing(6);
    text->addLayout(m_details);
    top->addLayout(text, 1);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    m_footer = new QLabel;
    QFont small = m_footer->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_footer->setFont(small);
    // The footer is dimmed with the placeholder text role and set at 90% size.
    m_footer->setForegroundRole(QPalette::PlaceholderText);
    bottom->addWidget(m_footer);
    bottom->addStretch(1);
    m_buttons = new QHBoxLayout;
    bottom->addLayout(m_buttons);
    column->addLayout(bottom);

    // The window is no dialog, so Return reaches the default button through a shortcut of its own.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        // m_default is reset and set again on every rebuild, so the shortcut presses the current
        // default button and does nothing while that button is disabled.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_default && m_default->isEnabled())
                m_default->click();
        });
    }
    // Both signals rebuild, so the engine becoming busy or idle updates the Install button and the
    // warning line while the window is open.
    connect(&m_updater, &Updater::stateChanged, this, &UpdateView::rebuild);
    connect(&m_engine, &Engine::busyChanged, this, &UpdateView::rebuild);
    rebuild();
}

void UpdateView::check()
{
    m_updater.check();
}

void UpdateView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only Idle starts a check here; showing the view again during a check, download or result
    // leaves the state alone.
    if (m_updater.state().kind == Updater::Kind::Idle)
        m_updater.check();
}

static void clearLayout(QLayout* layout)
{
    // takeAt(0) until it returns null empties the layout; widgets go through deleteLater so that
    // one whose own signal led to this rebuild is not freed while its handler is still running.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

void UpdateView::rebuild()
{
    m_shown = UpdatePresentation::of(m_updater, m_updater.state(), m_updater.cantInstallReason(), m_engine.busy());
    m_headline->setText(m_shown.headline);
    m_footer->setText(m_shown.footer);
    clearLayout(m_details);
    for (const P::Detail& d : m_shown.details) {
        QWidget* w = nullptr;
        switch (d.kind) {
        case P::Line::Text:
        case P::Line::Caption:
        case P::Line::Warning: {
            auto* label = new QLabel(d.text);
            label->setWordWrap(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Warnings are orange and the other text lines use the placeholder colour; captions
            // and warnings are also set at 90% size.
            if (d.kind == P::Line::Warning) {
                Appearance::setTextRole(label, Appearance::Role::Orange);
            } else {
                label->setForegroundRole(QPalette::PlaceholderText);
            }
            if (d.kind != P::Line::Text) {
                QFont f = label->font();
                f.setPointSizeF(f.pointSizeF() * 0.9);
                label->setFont(f);
            }
            w = label;
            break;
        }
        case P::Line::Link: {
            // Both the URL and the text are HTML-escaped before going into the anchor, so
            // characters like & or < don't break the rich text.
            auto* label =
                new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(d.url.toString(QUrl::FullyEncoded).toHtmlEscaped(), d.text.toHtmlEscaped()));
            label->setTextFormat(Qt::RichText);
            // With external links off, a click reaches only the openUrl hook.
            label->setOpenExternalLinks(false);
            connect(label, &QLabel::linkActivated, this, [this, url = d.url] { m_hooks.openUrl(url); });
            w = label;
            break;
        }
        case P::Line::Spinner:
        case P::Line::Progress: {
            auto* bar = new QProgressBar;
            bar->setTextVisible(false);
            if (d.kind == P::Line::Spinner) {
                // A 0–0 range makes the bar show an endless busy indicator rather than a fill.
                bar->setRange(0, 0);
                bar->setFixedSize(60, 10);
            } else {
                bar->setRange(0, 1000);
                // A fraction of 0.42 becomes 420 of 1000.
                bar->setValue(int(d.value * 1000));
                bar->setFixedWidth(300);
            }
            w = bar;
            break;
        }
        }
        // Texts take the column's width so they wrap inside it; bars keep their own width.
        if (d.kind == P::Line::Spinner || d.kind == P::Line::Progress)
            m_details->addWidget(w, 0, Qt::AlignLeft);
        else
            m_details->addWidget(w);
    }
    clearLayout(m_buttons);
    // It is cleared before the loop, so a presentation with no default button leaves Return doing
    // nothing.
    m_default = nullptr;
    for (const P::Button& b : m_shown.buttons) {
        auto* button = new QPushButton(b.title);
        button->setEnabled(b.enabled);
        button->setDefault(b.isDefault);
        button->setAutoDefault(b.isDefault);
        connect(button, &QPushButton::clicked, this, [this, action = b.action] { act(action); });
        m_buttons->addWidget(button);
        if (b.isDefault)
            m_default = button;
    }
    // The enclosing window is resized too, so it grows or shrinks with the number of lines and
    // buttons.
    adjustSize();
    if (window() != this)
        window()->adjustSize();
}

void UpdateView::act(P::Action action)
{
    switch (action) {
    case P::Action::Close:
        m_hooks.closeWindow();
        break;
    case P::Action::OpenDownloadAndClose:
        m_hooks.openUrl(m_updater.downloadPage());
        m_hooks.closeWindow();
        break;
    case P::Action::OpenDownload:
        m_hooks.openUrl(m_updater.downloadPage());
        break;
    case P::Action::Install:
        // Install needs a release in the current state; without one the button does nothing.
        if (m_updater.state().release)
            m_updater.install(*m_updater.state().release);
        break;
    case P::Action::TryAgain:
        // Try Again starts a fresh check, the same call a first showing makes from Idle.
        m_updater.check();
        break;
    }
}
