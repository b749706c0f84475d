/*
 * Keeps the plans in a config store: each plan sits under a key (new ones take A, B or C, the
 * first free) and holds a label and a list of one-time dated steps with signed amounts. Every edit
 * copies the store's config, changes the copy and hands it back with setTav. The store's
 * tavChanged signal reaches scenariosMaybeChanged, which schedules a debounced save and, unless
 * the edit came from typing (m_quiet), calls rebuild. rebuild throws away the whole body and draws
 * cards, steps and status anew, moving the focus and any half-typed text to the matching field,
 * found by its "step" and "field" properties. After a save, commit renders in the background, then
 * redraws, emits committed and posts a notice.
 */
#include "budget/PlanEditor.h"

#include "engine/Engine.h"
#include "model/Color.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Blur.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/BusyBar.h"
#include "platform/gui/Confirm.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/Typing.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Step dates are stored as text in this form, and both reading and writing use it, so a stored
// date comes back as the same day.
const QString kIso = QStringLiteral("yyyy-MM-dd");

// A text in the secondary colour of the current appearance, or in a plan's own colour.
QLabel* caption(const QString& text, qreal scale = 0.85, const QString& color = QString())
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    // The scale multiplies the label's default point size: 0.85 of a 10 pt font gives 8.5 pt.
    f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    if (color.isEmpty())
        Appearance::setTextRole(l, Appearance::Role::Secondary);
    else
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return l;
}

// What a step's amount field shows of an amount: its magnitude in the locale's own form with grouping, whole or
// with two decimals, so the reader takes it back as it stands.
QString magnitudeText(double amount)
{
    const double magnitude = std::abs(amount);
    // Zero decimals for whole magnitudes, two otherwise: 1234 shows as "1,234" in an English
    // locale, 12.5 as "12.50", and -40 as "40", because the direction box carries the sign.
    return QLocale().toString(magnitude, 'f', magnitude == std::floor(magnitude) ? 0 : 2);
}

// A card that selects its plan when clicked anywhere.
class ClickCard : public QFrame
{
public:
    explicit ClickCard(std::function<void()> onClick) : m_onClick(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The base handler runs first. The callback then rebuilds the editor, which only schedules
        // the old body, and this card with it, for deletion with deleteLater, so the card still
        // exists when this returns.
        QFrame::mousePressEvent(e);
        if (m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

PlanEditor::PlanEditor(Engine& engine, ConfigStore& store, bool hide, bool showIntro, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_store(store), m_hide(hide), m_showIntro(showIntro)
{
    // A save: it runs at once when the application quits.
    m_pending = new Debouncer(this, Debouncer::Kind::Save);
    // A snapshot of the plans as last seen, so a later tavChanged that leaves the plans alone is
    // ignored in scenariosMaybeChanged.
    m_seen = store.tav().scenarios;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 14, 14, 14);
    // If the selection names no plan, the first key is taken. With no plans, value(0) gives an
    // empty string, which means "nothing selected".
    const QStringList keys = planKeys();
    if (!keys.contains(m_selected))
        m_selected = keys.value(0);
    connect(&store, &ConfigStore::tavChanged, this, &PlanEditor::scenariosMaybeChanged);
    // The store's error shows in the status line and the engine's summary feeds the cards'
    // figures, so either change redraws.
    connect(&store, &ConfigStore::errorChanged, this, &PlanEditor::rebuild);
    connect(&engine, &Engine::summaryChanged, this, &PlanEditor::rebuild);
    rebuild();
}

void PlanEditor::setHide(bool hide)
{
    // Blurring is applied only while widgets are built, so a change of hiding needs a full redraw;
    // an unchanged value skips it.
    if (m_hide == hide)
        return;
    m_hide = hide;
    rebuild();
}

QStringList PlanEditor::planKeys() const
{
    return m_store.tav().scenarios.keys(); // QMap keeps its keys in ascending order
}

QString PlanEditor::effectiveSelection() const
{
    const QStringList keys = planKeys();
    // Falls back to the first key when the chosen plan no longer exists. For example, it was
    // deleted through a store change made elsewhere.
    return keys.contains(m_selected) ? m_selected : keys.value(0);
}

void PlanEditor::select(const QString& key)
{
    // Any key is accepted; effectiveSelection covers a key with no plan behind it.
    m_selected = key;
    rebuild();
}

// Returns a pointer into the caller's copy of the config, usable only while that copy lives and
// its plan map is not changed.
TavConfig::Scenario* PlanEditor::plan(TavConfig& tav, const QString& key) const
{
    auto it = tav.scenarios.find(key);
    return it == tav.scenarios.end() ? nullptr : &it.value();
}

// Takes the first free key of A, B and C: with A and C present the new plan is B, and with all
// three present nothing happens.
void PlanEditor::addPlan(const std::optional<QString>& copying)
{
    TavConfig tav = m_store.tav();
    QString key;
    for (const QString& k : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        if (!tav.scenarios.contains(k)) {
            key = k;
            break;
        }
    }
    if (key.isEmpty())
        return;
    TavConfig::Scenario made{QStringLiteral("new plan"), {}, {}};
    if (copying && tav.scenarios.contains(*copying)) {
        // The copy holds all the plan holds (its own keys, its steps' values beyond the three), under new step ids.
        made = tav.scenarios[*copying];
        made.label += QStringLiteral(" (copy)");
        // Fresh ids, so no step of the copy shares an id with the step it came from; rows, focus
        // and writes all find steps by id.
        for (auto& e : made.events)
            e.id = QUuid::createUuid();
    }
    tav.scenarios.insert(key, made);
    m_selected = key;
    // Selects the new plan, stores the config and redraws so its card and steps show.
    m_store.setTav(tav);
    rebuild();
}

void PlanEditor::addStep(const QString& key)
{
    TavConfig tav = m_store.tav();
    auto* p = plan(tav, key);
    if (!p)
        return;
    const QUuid id = QUuid::createUuid();
    // The amount starts as negative zero, so the row reads "out" and typedAmount keeps the sign:
    // typing 50 stores -50. The date starts as today.
    p->events << TavConfig::Event{id, QDate::currentDate().toString(kIso), -0.0, QString(), {}};
    m_store.setTav(tav);
    // setTav was not marked quiet, so the new row is drawn before revealStep looks for it.
    revealStep(id);
}

// The new row can land anywhere in the pane (steps are in date order, the pane is short): it is scrolled wholly into
// view, and its first field takes the focus so the step is filled in at once. The rows just made are shown and laid
// out only after this returns, and the pane learns its new height later still, so the row is scrolled to again
// whenever that height changes, until the person moves the focus elsewhere or scrolls the pane.
void PlanEditor::revealStep(const QUuid& id)
{
    // Kept as text so it can be compared with the "step" property of the fields.
    m_revealing = id.toString();
    QTimer::singleShot(0, this, [this] {
        // The focus is set before reveal, so when focusMoved looks at the settled focus it finds
        // this step and lets the reveal go on.
        if (QWidget* field = revealedField())
            field->setFocus(Qt::OtherFocusReason);
        reveal();
    });
}

QWidget* PlanEditor::revealedField() const
{
    if (m_revealing.isEmpty() || !m_body)
        return nullptr;
    for (QWidget* w : m_body->findChildren<QWidget*>()) {
        // Only the step's date field is sought; its parent is the row that gets scrolled to.
        if (w->property("step").toString() == m_revealing && w->property("field").toString() == QLatin1String("date"))
            return w;
    }
    return nullptr;
}

void PlanEditor::reveal()
{
    QWidget* field = revealedField();
    // The step is gone (removed, or another plan selected), so the reveal ends, and with it any
    // later calls from the connected signals.
    if (!field) {
        m_revealing.clear();
        return;
    }
    QScrollArea* scroll = nullptr;
    // The scroll area is not the editor's own: the nearest QScrollArea among its ancestors is
    // used, and without one there is nothing to scroll.
    for (QWidget* w = parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea*>(w);
    if (!scroll) {
        m_revealing.clear();
        return;
    }
    QScrollBar* bar = scroll->verticalScrollBar();
    // Queued: the pane sets its range before it gives the editor its new height and the rows their places.
    connect(bar, &QScrollBar::rangeChanged, this, &PlanEditor::reveal,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    // UniqueConnection keeps repeated reveals from stacking connections. They stay connected
    // afterwards but do nothing once m_revealing is empty. Moving the bar by hand fires
    // actionTriggered and ends the reveal.
    connect(bar, &QScrollBar::actionTriggered, this, &PlanEditor::stopRevealing, Qt::UniqueConnection);
    connect(qApp, &QApplication::focusChanged, this, &PlanEditor::focusMoved,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    // The whole row is brought in, with 24 pixels to spare above and below.
    scroll->ensureWidgetVisible(field->parentWidget(), 0, 24);
}

void PlanEditor::stopRevealing()
{
    m_revealing.clear();
}

// The focus going to another step's field, or out of the editor, ends the reveal. Looked at once the focus has
// settled: while the rows are drawn anew it passes through the old rows on its way to the same field drawn again.
void PlanEditor::focusMoved()
{
    QWidget* now = QApplication::focusWidget();
    if (m_revealing.isEmpty() || !now)
        return;
    // Focus outside the editor ends the reveal.
    if (!isAncestorOf(now)) {
        m_revealing.clear();
        return;
    }
    // Walks up to the nearest widget carrying "field". A control without one, such as the
    // direction box or a button, leaves the reveal running. A card's label field carries "label-"
    // plus the key as its step, which never matches a step id, so focusing it ends the reveal.
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (w->property("field").isValid()) {
            if (w->property("step").toString() != m_revealing)
                m_revealing.clear();
            return;
        }
    }
}

void PlanEditor::deletePlan(const QString& key)
{
    TavConfig tav = m_store.tav();
    // remove returns how many entries went; an unknown key changes nothing.
    if (!tav.scenarios.remove(key))
        return;
    // Selects the lowest remaining key: deleting A of A and C selects C.
    m_selected = tav.scenarios.isEmpty() ? QString() : tav.scenarios.firstKey();
    m_store.setTav(tav);
    rebuild();
}

// Replaces the stored step with the same id and reports whether it was found. It is false when the
// plan or the step is gone, for example removed while its row still showed.
bool PlanEditor::writeStep(const QString& key, const TavConfig::Event& step)
{
    TavConfig tav = m_store.tav();
    auto* p = plan(tav, key);
    if (!p)
        return false;
    for (auto& e : p->events) {
        if (e.id == step.id) {
            e = step;
            // m_quiet is true only during setTav, so a change signal arriving within that call
            // saves without redrawing. The field being typed in stays alive and the row is not
            // sorted anew mid-edit.
            m_quiet = true;
            m_store.setTav(tav);
            m_quiet = false;
            return true;
        }
    }
    return false;
}

void PlanEditor::removeStep(const QString& key, const QUuid& id)
{
    TavConfig tav = m_store.tav();
    if (auto* p = plan(tav, key)) {
        // Not quiet: the store's change redraws the steps without the row.
        p->events.removeIf([&](const TavConfig::Event& e) { return e.id == id; });
        m_store.setTav(tav);
    }
}

void PlanEditor::setLabel(const QString& key, const QString& label)
{
    TavConfig tav = m_store.tav();
    if (auto* p = plan(tav, key)) {
        p->label = label;
        // Quiet like writeStep, so the card's name field keeps the focus. Until the next redraw,
        // the steps heading still shows the old label.
        m_quiet = true;
        m_store.setTav(tav);
        m_quiet = false;
    }
}

double PlanEditor::withDirection(double amount, bool out)
{
    const double magnitude = std::abs(amount);
    // The direction decides the sign and the magnitude is kept: 25 going out gives -25, and -25
    // coming in gives 25.
    return out ? -magnitude : magnitude; // a zero going out stays negative zero, so the row still reads "out"
}

double PlanEditor::typedAmount(double typed, double current)
{
    // The sign comes from the stored amount, and signbit counts negative zero as out: typed 80 on
    // a new step stores -80. A typed negative turns the direction over: -80 typed on an "out" step
    // stores 80.
    return std::signbit(current) ? -typed : typed;
}

QColor PlanEditor::planColor(const QString& key)
{
    // B and C have their own colours; any other key, A included, gets the third.
    const char* hex = key == QLatin1String("B") ? "#c0392b" : key == QLatin1String("C") ? "#1a7a6d" : "#8a7f6a";
    const ::Color c = ::Color::fromHex(QString::fromLatin1(hex));
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Builds the status sentence from the shared config. For example, bills of 1,000 and 169.99 give
// "2 monthly bills (1,170/mo)", and the daily figure adds subscriptions and variable spending.
QString PlanEditor::sharedLine() const
{
    const TavConfig& tav = m_store.tav();
    double bills = 0;
    for (const auto& b : tav.monthly)
        bills += b.amount;
    const auto nb = tav.monthly.size(), ni = tav.incomes.size();
    // Whole units, rounded as every figure is: 1,169.99 a month reads 1,170, never 1,169.
    return QStringLiteral("Every plan also carries the shared base: ") + QString::number(nb)
           + QStringLiteral(" monthly bill") + (nb == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (")
           + Texts::wholeMoney(bills) + QStringLiteral("/mo), ")
           + Texts::wholeMoney(tav.daily_subs + tav.daily_variable) + QStringLiteral("/day everyday spending, ")
           + QString::number(ni) + QStringLiteral(" known income") + (ni == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" — Settings → Bills & income.");
}

// ---------------------------------------------------------------------------------------------------------------
// Saving

void PlanEditor::scenariosMaybeChanged()
{
    const auto& now = m_store.tav().scenarios;
    // The store signals for any config change. Comparing with the last seen plans means a change
    // to bills or settings neither schedules a plan save nor redraws.
    if (now == m_seen)
        return;
    m_seen = now;
    // Every plan change schedules a save 0.9 s out through the debouncer, typed edits included;
    // only the redraw depends on m_quiet.
    schedule();
    if (!m_quiet)
        rebuild();
}

void PlanEditor::schedule()
{
    m_pending->schedule(0.9, [this] { commit(); });
}

void PlanEditor::commit()
{
    // When the store cannot save, the redraw shows its error in the status line.
    if (!m_store.saveScenarios()) {
        rebuild();
        return;
    }
    // Marks the editor busy, so the status line shows the bar and "redrawing…" while the render
    // runs.
    m_saving = true;
    rebuild();
    // The editor may be destroyed while the background render runs. The QPointer lets the
    // main-thread callback skip it, while the notice is still posted.
    QPointer<PlanEditor> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine] {
        engine->renderToday();
        onMain([self] {
            if (self) {
                self->m_saving = false;
                self->rebuild();
                emit self->committed();
            }
            NotificationHub::instance().post(Notice::PlansRendered);
        });
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void PlanEditor::blur(QWidget* widget)
{
    // Blurs a widget showing an amount only while amounts are hidden. The effect is made a child
    // of the widget it covers.
    if (!m_hide)
        return;
    auto* effect = new Blur::Effect(widget);
    effect->setRadius(6);
    widget->setGraphicsEffect(effect);
}

void PlanEditor::rebuild()
{
    QString focusStep, focusField;
    std::optional<Typing> typing;
    // The field with the focus, or the field a part with the focus belongs to.
    QWidget* focused = QApplication::focusWidget();
    // Climbs from the focused widget to the nearest one inside the body carrying a "field"
    // property, such as a field that holds the focused inner widget.
    while (focused && m_body && m_body->isAncestorOf(focused) && !focused->property("field").isValid())
        focused = focused->parentWidget();
    if (focused && m_body && m_body->isAncestorOf(focused)) {
        focusStep = focused->property("step").toString();
        focusField = focused->property("field").toString();
        if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
            // What is being typed goes on in the new field as it stands, a day not yet whole included; the old
            // field says nothing more as the focus leaves it (a day field would take its half-typed day).
            typing = Typing::of(edit);
            // The old field is silenced before it is scheduled for deletion.
            edit->blockSignals(true);
        }
    }
    if (m_body) {
        m_layout->removeWidget(m_body);
        // deleteLater rather than delete: rebuild can run from a slot of a widget inside the body,
        // such as a card click or a menu action, and that widget must outlive the call.
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    if (m_showIntro) {
        auto* intro = caption(
            QStringLiteral(
                "A plan is a short list of one-time things you expect to happen to your checking account — a payoff, a "
                "purchase, a check you're owed. Each plan is one line on the chart, so you can hold two or three "
                "futures "
                "side by side and see which one you can live with."),
            0.95);
        intro->setWordWrap(true);
        col->addWidget(intro);
    }

    const QStringList keys = planKeys();
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    for (const QString& key : keys)
        cards->addWidget(planCard(key), 0, Qt::AlignTop);
    // The New plan button shows only while there are at most two plans, so no more than three are
    // made from it.
    if (keys.size() <= 2)
        cards->addWidget(newPlanMenu(), 0, Qt::AlignTop);
    cards->addStretch(1);
    col->addLayout(cards);

    const QString current = effectiveSelection();
    if (current.isEmpty()) {
        col->addWidget(
            caption(QStringLiteral("No plans yet — add one above. Until then the chart shows the shared base "
                                   "only."),
                    1.0));
    } else {
        // Only the selected plan's steps are drawn; the other plans appear as cards only.
        col->addWidget(steps(current));
    }

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    auto* info = new QLabel;
    Appearance::setSymbol(
        info, Appearance::bundledSymbol(QStringLiteral("dialog-information"), Appearance::Role::Secondary), 14);
    status->addWidget(info);
    auto* shared = caption(sharedLine());
    shared->setWordWrap(true);
    // It names what the bills and everyday spending come to, and those are amounts like any other.
    blur(shared);
    status->addWidget(shared, 1);
    // While saving, the busy bar replaces the store's error; the error shows only when idle.
    if (m_saving) {
        status->addWidget(BusyBar::make(40, 10));
        status->addWidget(caption(QStringLiteral("redrawing…")));
    } else if (!m_store.error().isEmpty()) {
        auto* error = caption(m_store.error(), 0.85);
        Appearance::setTextRole(error, Appearance::Role::Red);
        error->setWordWrap(true);
        status->addWidget(error, 1);
    }
    col->addLayout(status);
    col->addStretch(1);
    m_layout->addWidget(m_body);

    if (!focusStep.isEmpty()) {
        for (auto* field : m_body->findChildren<QWidget*>()) {
            // The field with the same step and role is found in the new body and gets the focus
            // and the half-typed text. Card label fields match too, through their "label-" step
            // names.
            if (field->property("step").toString() == focusStep && field->property("field").toString() == focusField) {
                field->setFocus();
                if (auto* edit = qobject_cast<QLineEdit*>(field); edit && typing)
                    typing->into(edit);
                keepInSight(field);
                break;
            }
        }
    }
}

void PlanEditor::keepInSight(QWidget* field)
{
    // A step sorted anew by its day may land outside the part of the pane in sight: the pane follows the row being
    // typed in, once the new rows have their places.
    QScrollArea* pane = nullptr;
    for (QWidget* w = parentWidget(); w && !pane; w = w->parentWidget())
        pane = qobject_cast<QScrollArea*>(w);
    if (!pane)
        return;
    // The pane is the timer's context, so a destroyed pane drops the call. The field is held by
    // QPointer because the body around it may be rebuilt again before the call runs.
    QTimer::singleShot(0, pane, [pane, field = QPointer<QWidget>(field)] {
        if (!field || !pane->widget() || !pane->widget()->isAncestorOf(field))
            return;
        // Pending layouts are run first, so the row's geometry is current when the pane scrolls to
        // it with 20 pixels to spare.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        pane->ensureWidgetVisible(field->parentWidget() ? field->parentWidget() : field.data(), 0, 20);
    });
}

// One figure under a small label: a missing value shows a dash, and a negative one is red. The
// figure is monospaced at 0.95 of the label's size and blurred while amounts are hidden.
QWidget* PlanEditor::stat(const QString& label, std::optional<double> value)
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    v->addWidget(caption(label, 0.75));
    auto* figure = new QLabel(value ? Texts::wholeMoney(*value) : QStringLiteral("—"));
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPointSizeF(figure->font().pointSizeF() * 0.95);
    figure->setFont(f);
    if (value && *value < 0)
        Appearance::setTextRole(figure, Appearance::Role::Red);
    blur(figure);
    v->addWidget(figure);
    return box;
}

QWidget* PlanEditor::planCard(const QString& key)
{
    const QColor color = planColor(key);
    const bool selected = key == effectiveSelection();
    auto* card = new ClickCard([this, key] { select(key); });
    card->setObjectName(QStringLiteral("planCard"));
    card->setFixedWidth(250);
    // The selected card gets a 2px border in its plan's colour; the others get a faint 1px grey
    // one.
    card->setStyleSheet(
        QStringLiteral("#planCard { background: palette(base); border-radius: 10px; border: %1px solid %2; }")
            .arg(selected ? 2 : 1)
            .arg(selected ? color.name() : QStringLiteral("rgba(128,128,128,64)")));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(6);
    const auto found = m_store.tav().scenarios.constFind(key);
    // Without a plan under the key, the card shows an empty name and zero steps.
    const TavConfig::Scenario* p = found == m_store.tav().scenarios.constEnd() ? nullptr : &found.value();

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* dot = new QLabel;
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(color.name()));
    top->addWidget(dot);
    auto* keyLabel = caption(key, 0.85, color.name());
    QFont kf = keyLabel->font();
    kf.setBold(true);
    keyLabel->setFont(kf);
    top->addWidget(keyLabel);
    auto* label = new QLineEdit(p ? p->label : QString());
    label->setFrame(false);
    label->setPlaceholderText(QStringLiteral("name this plan"));
    QFont lf = label->font();
    lf.setBold(true);
    label->setFont(lf);
    // The step property "label-" plus the key lets rebuild find this field again after a redraw.
    label->setProperty("step", QStringLiteral("label-") + key);
    label->setProperty("field", QStringLiteral("label"));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    label->setCursorPosition(0); // a label too long for the card shows its beginning
    // textEdited fires only for the person's edits, not for text set in code, and setLabel saves
    // quietly.
    connect(label, &QLineEdit::textEdited, this, [this, key](const QString& t) { setLabel(key, t); });
    top->addWidget(label, 1);
    auto* more = new QToolButton;
    more->setAutoRaise(true);
    more->setText(QStringLiteral("⋯"));
    more->setFixedWidth(22);
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    // Duplicating is offered only while a third plan can still be added.
    if (planKeys().size() <= 2)
        menu->addAction(QStringLiteral("Duplicate as a new plan"), this, [this, key] { addPlan(key); });
    menu->addAction(QStringLiteral("Delete plan…"), this, [this, key] {
        // The plan is deleted only when the confirmation returns true.
        if (Confirm::ask(this, QStringLiteral("Delete this plan?"), QStringLiteral("Delete this plan?"),
                         QStringLiteral("Its steps go with it. Bills and incomes are shared and stay."),
                         QStringLiteral("Delete ") + key))
            deletePlan(key);
    });
    more->setMenu(menu);
    top->addWidget(more);
    v->addLayout(top);

    const auto& summary = m_engine.summary();
    // A figure for this key, or nothing when the engine has no summary or the summary lacks the
    // key; either way the card shows a dash.
    auto find = [&](const std::optional<QMap<QString, double>>& map) -> std::optional<double> {
        if (!map || !map->contains(key))
            return std::nullopt;
        return map->value(key);
    };
    auto* figures = new QHBoxLayout;
    figures->setSpacing(14);
    figures->addWidget(stat(QStringLiteral("lowest point"), summary ? find(summary->scenarioLows) : std::nullopt));
    figures->addWidget(stat(QStringLiteral("ends the chart at"), summary ? find(summary->scenarioEnds) : std::nullopt));
    figures->addStretch(1);
    v->addLayout(figures);
    const auto n = p ? p->events.size() : 0;
    v->addWidget(caption(QString::number(n) + QStringLiteral(" step") + (n == 1 ? QString() : QStringLiteral("s"))));
    return card;
}

QWidget* PlanEditor::newPlanMenu()
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("New plan"));
    button->setIcon(Appearance::bundledSymbol(QStringLiteral("list-add")));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedWidth(120);
    button->setToolTip(QStringLiteral("Up to three plans are drawn on the chart"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->addAction(QStringLiteral("Start empty"), this, [this] { addPlan(std::nullopt); });
    // One copy entry for each existing plan; the button is drawn only with at most two plans, so
    // this holds at most two entries.
    for (const QString& key : planKeys()) {
        const QString label = m_store.tav().scenarios.value(key).label;
        menu->addAction(Texts::asLabel(QStringLiteral("Copy of ") + key + QStringLiteral(" · ") + label), this,
                        [this, key] { addPlan(key); });
    }
    button->setMenu(menu);
    return button;
}

QWidget* PlanEditor::steps(const QString& key)
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    const auto scenarios = m_store.tav().scenarios;
    const bool exists = scenarios.contains(key);
    // value gives an empty plan for a missing key, so the heading and the "no steps" text still
    // draw.
    const TavConfig::Scenario plan = scenarios.value(key);

    auto* head = new QHBoxLayout;
    auto* title = caption(QStringLiteral("Steps in ") + key + QStringLiteral(" · ") + (exists ? plan.label : QString()),
                          1.0, planColor(key).name());
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    head->addWidget(title);
    head->addStretch(1);
    auto* add = new QPushButton(Appearance::bundledSymbol(QStringLiteral("list-add")), QStringLiteral("Add a step"));
    connect(add, &QPushButton::clicked, this, [this, key] { addStep(key); });
    head->addWidget(add);
    v->addLayout(head);

    if (plan.events.isEmpty()) {
        auto* none = caption(QStringLiteral("No one-time steps yet — this plan is just the shared base. Add a step: a "
                                            "date, whether money goes out or comes in, how much, and what it is."),
                             0.95);
        none->setWordWrap(true);
        v->addWidget(none);
        // Returns before the past-due note, which only shows under actual steps.
        return box;
    }
    QList<TavConfig::Event> ordered = plan.events;
    // The text order of yyyy-MM-dd strings is date order. The sort is stable, so steps on the same
    // day keep their stored order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TavConfig::Event& a, const TavConfig::Event& b) { return a.date < b.date; });
    for (const auto& step : ordered)
        v->addWidget(stepRow(key, step));
    auto* note =
        caption(QStringLiteral("Money out that's already past due doesn't vanish — it fires on the next day of "
                               "the chart, because an unpaid bill is still owed."));
    note->setWordWrap(true);
    v->addWidget(note);
    return box;
}

QWidget* PlanEditor::stepRow(const QString& key, const TavConfig::Event& step)
{
    const QUuid id = step.id;
    auto* row = new QWidget;
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(2);
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    rowColumn->addLayout(h);
    // every control edits the step as the store holds it now, found by its identity
    auto current = [this, key, id]() -> std::optional<TavConfig::Event> {
        for (const auto& e : m_store.tav().scenarios.value(key).events)
            if (e.id == id)
                return e;
        // The step is gone, so the handlers below do nothing.
        return std::nullopt;
    };

    auto* date = new DateField;
    // Wide enough for the longest day in the locale's form ("30. Sept. 2026").
    date->setFixedWidth(std::max(120, date->sizeHint().width()));
    date->setProperty("step", id.toString());
    date->setProperty("field", QStringLiteral("date"));
    const QDate parsed = QDate::fromString(step.date, kIso);
    // An unreadable stored date shows today, but the store keeps its own text until the person
    // picks a day.
    date->setDate(parsed.isValid() ? parsed : QDate::currentDate());
    // The date is written quietly, so the row moves to its sorted place only at the next redraw;
    // keepInSight then follows it.
    connect(date, &DateField::userDateChanged, this, [this, key, current](const QDate& d) {
        if (auto e = current()) {
            e->date = d.toString(kIso);
            writeStep(key, *e);
        }
    });
    h->addWidget(date);

    auto* direction = new QComboBox;
    direction->addItems({QStringLiteral("out"), QStringLiteral("in")});
    // signbit so negative zero, a new step's amount, reads "out".
    direction->setCurrentIndex(std::signbit(step.amount) ? 0 : 1);
    direction->setFixedWidth(90);
    h->addWidget(direction);

    auto* amount = new AmountField(magnitudeText(step.amount));
    amount->setPlaceholderText(QStringLiteral("amount"));
    amount->setAlignment(Qt::AlignRight);
    amount->setFixedWidth(100);
    amount->setProperty("step", id.toString());
    amount->setProperty("field", QStringLiteral("amount"));
    blur(amount);
    h->addWidget(amount);
    // activated fires only on the person's choice, not on setCurrentIndex. Only the sign changes,
    // so the shown magnitude stays right.
    connect(direction, &QComboBox::activated, this, [this, key, current, amount](int index) {
        if (auto e = current()) {
            e->amount = withDirection(e->amount, index == 0);
            writeStep(key, *e);
        }
        Q_UNUSED(amount);
    });
    connect(amount, &AmountField::amountEdited, this, [this, key, current, direction, amount](double v) {
        if (auto e = current()) {
            e->amount = typedAmount(v, e->amount);
            writeStep(key, *e);
            // The box follows the stored sign, since a typed negative turns it over;
            // setCurrentIndex does not fire activated, so this starts no second write.
            direction->setCurrentIndex(std::signbit(e->amount) ? 0 : 1);
            // A typed minus is taken off the text once it has set the direction.
            if (v < 0)
                amount->setText(magnitudeText(v));
        }
    });

    auto* label = new QLineEdit(step.label);
    label->setPlaceholderText(QStringLiteral("what is it? (e.g. pay off the Visa)"));
    label->setProperty("step", id.toString());
    label->setProperty("field", QStringLiteral("label"));
    connect(label, &QLineEdit::textEdited, this, [this, key, current](const QString& t) {
        if (auto e = current()) {
            e->label = t;
            writeStep(key, *e);
        }
    });
    h->addWidget(label, 1);

    auto* trash = new QToolButton;
    trash->setAutoRaise(true);
    trash->setIcon(Appearance::bundledSymbol(QStringLiteral("user-trash"), Appearance::Role::Secondary));
    trash->setToolTip(QStringLiteral("Remove this step"));
    // Not quiet: the removal redraws the steps.
    connect(trash, &QToolButton::clicked, this, [this, key, id] { removeStep(key, id); });
    h->addWidget(trash);
    // What a red day or amount wants, in words under the row.
    rowColumn->addWidget(new FieldNote(date, row));
    rowColumn->addWidget(new FieldNote(amount, row));
    return row;
}
