/*
 * Builds a new card in a three-step modal dialog: a name, emoji and colour; then match words,
 * categories and an optional date window, with a preview of what they would catch; then a summary,
 * a budget and the chart bands. Each input change ends in refresh(), which redraws every page and
 * button from the wizard's state (m_step, m_words, m_cats, m_preview, m_loading, m_checking,
 * m_hide). Ledger suggestions and previews come from the engine on a background thread and land on
 * the main thread behind a QPointer, and a preview reply is kept only if m_ruleVersion has not
 * moved since it was asked for. create() adds the card, saves, takes it back out if the save
 * fails, and otherwise accepts and renders the cards in the background before going to the board.
 */
#include "board/CardWizard.h"

#include "board/FlowChips.h"
#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "model/CardsStore.h"
#include "model/Color.h"
#include "model/ProjectCard.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/Blur.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/FittedScrollArea.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Plain text, so a payee or category name from the ledger is never read as markup; the object name
// is set only when one is given.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Copies the palette's placeholder colour into WindowText, so the label reads as secondary in the
// palette the label has at this moment.
void setSecondary(QLabel* label)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
    label->setPalette(pal);
}

// Scales the current point size, so a 10-point font with factor 1.45 becomes 14.5 points; the
// weight is applied only when bold is true.
void setPointSize(QLabel* label, double factor, bool bold = false, QFont::Weight weight = QFont::Normal)
{
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * factor);
    if (bold)
        f.setWeight(weight);
    label->setFont(f);
}

// The heading of each step: 1.45 times the font size, bold.
QLabel* title(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent, "title");
    setPointSize(label, 1.45, true, QFont::Bold);
    return label;
}

// The format is a parameter so that step two's intro can use rich text for its bold "Check".
QLabel* secondaryText(const QString& text, QWidget* parent, Qt::TextFormat format = Qt::PlainText)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(format);
    label->setWordWrap(true);
    setSecondary(label);
    return label;
}

// The blur of the wizard's figures while numbers are hidden, in points, as on a note's caption-sized figures.
constexpr int figureBlur = 5;

// A label that shows figures: blurred as a whole while numbers are hidden.
void blurrable(QLabel* label)
{
    // The label owns the effect; setBlurred finds it again through qobject_cast.
    label->setGraphicsEffect(new Blur::Effect(label));
}

void setBlurred(QLabel* label, bool blurred)
{
    // A radius of 0 shows the figures plainly; a label that was never made blurrable has no such
    // effect and is left as it is.
    if (auto* blur = qobject_cast<Blur::Effect*>(label->graphicsEffect()))
        blur->setRadius(blurred ? figureBlur : 0);
}

// The window dates travel as "yyyy-MM-dd".
QString windowText(const QDate& day)
{
    return ToolCommands::dayText(day);
}

} // namespace

// The colour starts at the first palette entry; goTo is called with "board" once a new card has
// been saved and rendered.
CardWizard::CardWizard(std::function<void(const QString&)> goTo, Engine& engine, CardsStore& cards, QWidget* parent)
    : QDialog(parent), m_goTo(std::move(goTo)), m_engine(engine), m_cards(cards), m_color(ProjectCard::palette()[0])
{
    setWindowTitle(QStringLiteral("New card"));
    setModal(true);
    // 640 by 600, or what the screen has room for: a step taller than that scrolls, and the buttons below stay in
    // view.
    setFixedSize(640, 600);
    fitToScreen(this, QSize(640, 600));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bars = new QHBoxLayout;
    bars->setContentsMargins(20, 16, 20, 0);
    bars->setSpacing(6);
    // One bar per step; refresh() colours every bar up to the current step.
    for (int i = 0; i < 3; ++i) {
        auto* bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("stepBar%1").arg(i + 1));
        bar->setFixedHeight(4);
        m_stepBars << bar;
        bars->addWidget(bar, 1);
    }
    column->addLayout(bars);

    // The pages are added in step order, so page index = step - 1, which refresh() relies on in
    // setCurrentIndex(m_step - 1).
    m_pages = new QStackedWidget(this);
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("step%1").arg(i + 1));
        m_pages->addWidget(page);
    }
    buildStepOne(m_pages->widget(0));
    buildStepTwo(m_pages->widget(1));
    buildStepThree(m_pages->widget(2));
    // The page stack scrolls only vertically, so a step taller than the dialog never widens it.
    auto* pageScroll = new QScrollArea(this);
    pageScroll->setObjectName(QStringLiteral("pageScroll"));
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageScroll->setWidget(m_pages);
    column->addWidget(pageScroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 14, 14, 14);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setObjectName(QStringLiteral("back"));
    // Every button is kept from becoming default on focus; refresh() instead makes Next the
    // default on steps one and two and Create on step three, so Return moves on or creates.
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &CardWizard::back);
    buttons->addWidget(m_back);
    // The save error takes the stretch between Back and Cancel and is shown only while m_saveError
    // holds text.
    m_saveErrorLabel = plainLabel(QString(), this, "saveError");
    m_saveErrorLabel->setWordWrap(true);
    Appearance::setTextRole(m_saveErrorLabel, Appearance::Role::Red);
    buttons->addWidget(m_saveErrorLabel, 1);
    buttons->addStretch(0);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setAutoDefault(false);
    connect(m_next, &QPushButton::clicked, this, &CardWizard::next);
    buttons->addWidget(m_next);
    m_create = new QPushButton(QStringLiteral("Create note"), this);
    m_create->setObjectName(QStringLiteral("create"));
    m_create->setAutoDefault(false);
    connect(m_create, &QPushButton::clicked, this, &CardWizard::create);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    // refresh() draws step one first; loadSuggestions() then starts reading the ledger while the
    // name is typed, and next() asks again only if there are still no suggestions.
    refresh();
    loadSuggestions();
    // What is typed first is the card's name: the wizard opens with the cursor in it.
    m_name->setFocus();
}

// Changes to the name and emoji call refresh(), because they decide whether Next is enabled and
// what the step-three box shows as its title.
void CardWizard::buildStepOne(QWidget* page)
{
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(14);
    col->addWidget(title(QStringLiteral("1 \u00B7 What is it?"), page));
    col->addWidget(
        secondaryText(QStringLiteral("A card is a bucket on the Board: a trip, a project, the business, the "
                                     "car. Give it a name. If you add match words on the next step it will "
                                     "add up the transactions that belong to it; with no rules it's a note."),
                      page));
    auto* fields = new QHBoxLayout;
    m_emoji = new QLineEdit(page);
    m_emoji->setObjectName(QStringLiteral("emoji"));
    m_emoji->setFixedWidth(52);
    m_emoji->setPlaceholderText(QStringLiteral("\U0001F525"));
    m_emoji->setToolTip(QStringLiteral("An emoji, optional"));
    fields->addWidget(m_emoji);
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Name \u2014 e.g. Portugal 2026, The business, The truck"));
    fields->addWidget(m_name, 1);
    col->addLayout(fields);
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_emoji, &QLineEdit::textChanged, this, [this] { refresh(); });

    auto* colors = new QHBoxLayout;
    colors->setSpacing(8);
    QLabel* colorLabel = plainLabel(QStringLiteral("Color"), page);
    setSecondary(colorLabel);
    colors->addWidget(colorLabel);
    // One swatch per palette entry, its hex in its object name and tooltip; a click only sets
    // m_color, and refresh() then rings the chosen swatch.
    for (const QString& hex : ProjectCard::palette()) {
        auto* swatch = new QPushButton(page);
        swatch->setObjectName(QStringLiteral("swatch") + hex);
        swatch->setFixedSize(26, 26);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setToolTip(hex);
        swatch->setAutoDefault(false);
        connect(swatch, &QPushButton::clicked, this, [this, hex] {
            m_color = hex;
            refresh();
        });
        m_swatches << swatch;
        colors->addWidget(swatch);
    }
    colors->addStretch(1);
    col->addLayout(colors);
    col->addStretch(1);
}

void CardWizard::buildStepTwo(QWidget* page)
{
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    col->addWidget(title(QStringLiteral("2 \u00B7 How do transactions get onto it?"), page));
    col->addWidget(secondaryText(QStringLiteral("Pick payees from your own ledger, or type a few words that appear in "
                                                "the payee (any part, any case). Pick categories to include every row "
                                                "in them. Then <b>Check</b> to see exactly what would be caught before "
                                                "anything is saved. Skip this step for a plain note."),
                                 page, Qt::RichText));

    // Shown only while m_loading is set, in place of the chip list.
    m_loadingRow = new QWidget(page);
    m_loadingRow->setObjectName(QStringLiteral("loading"));
    auto* loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_loadingRow);
    spinner->setRange(0, 0); // busy: no known end
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    loading->addWidget(spinner);
    QLabel* reading = plainLabel(QStringLiteral("Reading the ledger\u2026"), m_loadingRow);
    setSecondary(reading);
    loading->addWidget(reading);
    loading->addStretch(1);
    col->addWidget(m_loadingRow);

    // The chip list is at most 210 high; refreshChips() later fixes its height to what the chips
    // need, within that limit.
    m_chipScroll = new QScrollArea(page);
    m_chipScroll->setObjectName(QStringLiteral("chips"));
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setMaximumHeight(210);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_chipScroll);

    auto* typed = new QHBoxLayout;
    m_wordText = new QLineEdit(page);
    m_wordText->setObjectName(QStringLiteral("wordText"));
    m_wordText->setPlaceholderText(QStringLiteral("more words, comma-separated"));
    connect(m_wordText, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Return here adds the words; it must not reach the dialog and move on to the next step.
    m_wordText->installEventFilter(this);
    typed->addWidget(m_wordText, 1);
    m_add = new QPushButton(QStringLiteral("Add"), page);
    m_add->setObjectName(QStringLiteral("addWords"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &CardWizard::addTyped);
    typed->addWidget(m_add);
    col->addLayout(typed);

    // Capped at two lines of text plus 4, so a long rule is cut off rather than pushing the rest
    // of the step down.
    m_rule = plainLabel(QString(), page, "rule");
    m_rule->setWordWrap(true);
    m_rule->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_rule->setMaximumHeight(m_rule->fontMetrics().lineSpacing() * 2 + 4);
    col->addWidget(m_rule);

    auto* window = new QHBoxLayout;
    m_useWindow = new QCheckBox(QStringLiteral("Only between"), page);
    m_useWindow->setObjectName(QStringLiteral("useWindow"));
    window->addWidget(m_useWindow);
    // The window starts three months back and ends today; if that earlier date comes out invalid,
    // it starts today.
    const QDate today = QDate::currentDate();
    QDate start = today.addMonths(-3);
    if (!start.isValid())
        start = today;
    m_since = new DateField(start, page);
    m_since->setObjectName(QStringLiteral("since"));
    window->addWidget(m_since);
    m_and = plainLabel(QStringLiteral("and"), page);
    window->addWidget(m_and);
    m_until = new DateField(today, page);
    m_until->setObjectName(QStringLiteral("until"));
    window->addWidget(m_until);
    window->addStretch(1);
    m_check = new QPushButton(QStringLiteral("Check"), page);
    m_check->setObjectName(QStringLiteral("check"));
    m_check->setAutoDefault(false);
    connect(m_check, &QPushButton::clicked, this, &CardWizard::check);
    window->addWidget(m_check);
    col->addLayout(window);
    col->addWidget(new FieldNote(m_since, page));
    col->addWidget(new FieldNote(m_until, page));
    // Any change to the window empties the preview, since its figures described another window; a
    // day field that turns red or clears only needs refresh(), because that decides whether Check,
    // Next and Create are enabled.
    connect(m_useWindow, &QCheckBox::toggled, this, [this] { clearPreview(); });
    connect(m_since, &DateField::dateChanged, this, [this] { clearPreview(); });
    connect(m_until, &DateField::dateChanged, this, [this] { clearPreview(); });
    connect(m_since, &DateField::refusedChanged, this, [this] { refresh(); });
    connect(m_until, &DateField::refusedChanged, this, [this] { refresh(); });

    auto* result = new QVBoxLayout;
    result->setSpacing(3);
    // The result lines are blurrable because they show amounts and counts.
    m_result = plainLabel(QString(), page, "result");
    setPointSize(m_result, 0.95, true, QFont::DemiBold);
    blurrable(m_result);
    result->addWidget(m_result);
    m_biggest = plainLabel(QString(), page, "biggest");
    setPointSize(m_biggest, 0.85);
    setSecondary(m_biggest);
    blurrable(m_biggest);
    result->addWidget(m_biggest);
    m_sample = plainLabel(QString(), page, "sample");
    setPointSize(m_sample, 0.85);
    setSecondary(m_sample);
    m_sample->setWordWrap(true);
    m_sample->setMaximumHeight(m_sample->fontMetrics().lineSpacing() * 2 + 4);
    blurrable(m_sample);
    result->addWidget(m_sample);
    // Red, and shown only when there is no preview but there is an error text.
    m_error = plainLabel(QString(), page, "previewError");
    setPointSize(m_error, 0.85);
    m_error->setWordWrap(true);
    Appearance::setTextRole(m_error, Appearance::Role::Red);
    result->addWidget(m_error);
    col->addLayout(result);
    col->addStretch(1);
}

void CardWizard::buildStepThree(QWidget* page)
{
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    col->addWidget(title(QStringLiteral("3 \u00B7 Anything to plan?"), page));
    col->addWidget(secondaryText(QStringLiteral("Optional. A sentence or two on what this is for. Steps and links can "
                                                "be added on the card afterwards."),
                                 page));
    m_summary = new QPlainTextEdit(page);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setFixedHeight(110);
    // Tab moves on to the next field instead of typing a tab into the summary.
    m_summary->setTabChangesFocus(true);
    m_summary->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 6px; }"));
    col->addWidget(m_summary);

    m_budgetRow = new QWidget(page);
    auto* row = new QHBoxLayout(m_budgetRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_budget = new AmountField(QString(), m_budgetRow);
    m_budget->setObjectName(QStringLiteral("budget"));
    m_budget->setFixedWidth(170);
    m_budget->setPlaceholderText(QStringLiteral("Budget (optional)"));
    m_budget->allowEmpty();
    // A refused budget disables Create, so refresh() runs each time its refused state changes.
    connect(m_budget, &AmountField::refusedChanged, this, [this] { refresh(); });
    row->addWidget(FieldNote::under(m_budget, m_budgetRow), 0, Qt::AlignTop);
    auto* stackBox = new QWidget(m_budgetRow);
    stackBox->setFixedWidth(240);
    auto* stackRow = new QHBoxLayout(stackBox);
    stackRow->setContentsMargins(0, 0, 0, 0);
    stackRow->addWidget(plainLabel(QStringLiteral("Chart bands"), stackBox));
    m_stack = new QComboBox(stackBox);
    m_stack->setObjectName(QStringLiteral("stack"));
    // The item data ("category", "account", "payee") is what create() stores in card.stack; the
    // shown text differs from it.
    m_stack->addItem(QStringLiteral("by category"), QStringLiteral("category"));
    m_stack->addItem(QStringLiteral("by account"), QStringLiteral("account"));
    m_stack->addItem(QStringLiteral("by payee"), QStringLiteral("payee"));
    stackRow->addWidget(m_stack, 1);
    row->addWidget(stackBox, 0, Qt::AlignTop);
    row->addStretch(1);
    col->addWidget(m_budgetRow);

    // A preview of the card to be made: its title, its rule or "a note", and the rows and money
    // out from the last preview.
    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("summaryBox"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* lines = new QVBoxLayout(box);
    lines->setSpacing(4);
    m_boxTitle = plainLabel(QString(), box, "boxTitle");
    setPointSize(m_boxTitle, 1.1, true, QFont::DemiBold);
    lines->addWidget(m_boxTitle);
    m_boxRule = plainLabel(QString(), box, "boxRule");
    m_boxRule->setWordWrap(true);
    setPointSize(m_boxRule, 0.85);
    setSecondary(m_boxRule);
    lines->addWidget(m_boxRule);
    m_boxRows = plainLabel(QString(), box, "boxRows");
    setPointSize(m_boxRows, 0.85);
    blurrable(m_boxRows);
    lines->addWidget(m_boxRows);
    col->addWidget(box);
    col->addStretch(1);
}

// Does nothing when the value is unchanged; otherwise it passes the new state to every FlowChips
// inside the chip box, and refresh() sets the blur radius of each figure label.
void CardWizard::setHide(bool hide)
{
    if (m_hide == hide)
        return;
    m_hide = hide;
    if (m_chipBox) {
        for (FlowChips* chips : m_chipBox->findChildren<FlowChips*>())
            chips->setHideDetails(hide);
    }
    refresh();
}

// The name is trimmed first, so a name of only blanks counts as missing and keeps Next disabled.
bool CardWizard::nameReady() const
{
    return !Texts::trimHorizontalSpace(m_name->text()).isEmpty();
}

// Recomputes every visible part of all three steps and the buttons from the wizard's members, so
// it can be called after any change in any order.
void CardWizard::refresh()
{
    const QString accent = palette().color(QPalette::Highlight).name();
    for (int i = 0; i < m_stepBars.size(); ++i) {
        // Bar i is lit once m_step >= i + 1: at step 2, bars 0 and 1 take the accent colour and
        // bar 2 stays grey.
        const QString color = m_step >= i + 1 ? accent : QStringLiteral("rgba(128,128,128,64)");
        m_stepBars.at(i)->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(color));
    }
    m_pages->setCurrentIndex(m_step - 1);

    // Step 1: the colour swatches, the chosen one ringed.
    const QString ring = palette().color(QPalette::WindowText).name();
    // Each palette hex goes through Color into a QColor name for the style sheet; the chosen
    // swatch gets a 2-pixel ring in the text colour.
    for (qsizetype i = 0; i < m_swatches.size(); ++i) {
        const QString hex = ProjectCard::palette().at(size_t(i));
        const Color c = Color::fromHex(hex);
        const QString fill = QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)).name();
        const bool chosen = hex == m_color;
        m_swatches.at(i)->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border-radius: 11px; margin: 2px; border: %2; }")
                .arg(fill, chosen ? QStringLiteral("2px solid ") + ring : QStringLiteral("none")));
        m_swatches.at(i)->setChecked(chosen);
    }

    // Step 2.
    m_loadingRow->setVisible(m_loading);
    // The chips show only once loading has finished and the reply decoded; a reply that did not
    // decode leaves them hidden.
    m_chipScroll->setVisible(!m_loading && m_suggestions.has_value());
    m_add->setEnabled(!Texts::trimHorizontalSpace(m_wordText->text()).isEmpty());
    m_rule->setVisible(hasRule());
    m_rule->setText(QStringLiteral("Rule: ") + ruleText(m_words, m_cats));
    const bool window = m_useWindow->isChecked();
    m_since->setVisible(window);
    m_and->setVisible(window);
    m_until->setVisible(window);
    m_check->setText(m_checking ? QStringLiteral("Checking\u2026") : QStringLiteral("Check"));
    // Check needs a rule, no check already running, and a window whose days are not refused.
    m_check->setEnabled(hasRule() && !m_checking && windowReady());
    // Without a preview the old texts stay in the labels, but the setVisible calls below hide
    // them.
    if (m_preview) {
        m_result->setText(previewHeadline(*m_preview));
        Appearance::setTextRole(m_result, m_preview->rows != 0 ? Appearance::Role::Green : Appearance::Role::Red);
        m_biggest->setText(previewBiggest(*m_preview));
        m_sample->setText(previewSample(*m_preview));
    }
    // "Nothing matches" holds no figure and stays readable.
    setBlurred(m_result, m_hide && m_preview && m_preview->rows != 0);
    setBlurred(m_biggest, m_hide);
    setBlurred(m_sample, m_hide);
    m_result->setVisible(m_preview.has_value());
    m_biggest->setVisible(m_preview && m_preview->biggest);
    m_sample->setVisible(m_preview && !m_preview->sample.isEmpty());
    m_error->setText(m_previewError);
    // The error shows only when there is no preview to show in its place.
    m_error->setVisible(!m_preview && !m_previewError.isEmpty());

    // Step 3.
    // A budget shown red stays in sight, rules or not: it is what holds the card back.
    m_budgetRow->setVisible(hasRule() || m_budget->refused());
    const QString emoji = m_emoji->text();
    m_boxTitle->setText(emoji.isEmpty() ? m_name->text() : emoji + QLatin1Char(' ') + m_name->text());
    m_boxRule->setText(hasRule() ? ruleText(m_words, m_cats) : QStringLiteral("no rules \u2014 a note"));
    // The rows line shows only when the preview caught at least one row, e.g. "12 rows · out "
    // followed by the amount from Texts::wholeMoney.
    const bool rows = m_preview && m_preview->rows >= 1;
    m_boxRows->setVisible(rows);
    setBlurred(m_boxRows, m_hide);
    if (rows)
        m_boxRows->setText(QString::number(m_preview->rows) + QStringLiteral(" rows \u00B7 out ")
                           + Texts::wholeMoney(m_preview->out));

    // Buttons.
    m_back->setVisible(m_step > 1);
    m_next->setVisible(m_step < 3);
    // Next needs a name, and on step two also a window that is ready.
    m_next->setEnabled(nameReady() && (m_step != 2 || windowReady()));
    m_next->setDefault(m_step < 3);
    m_create->setVisible(m_step == 3);
    m_create->setText(hasRule() ? QStringLiteral("Create card") : QStringLiteral("Create note"));
    // Create checks only the window and the budget here; create() checks the name again before
    // doing anything.
    m_create->setEnabled(windowReady() && !m_budget->refused());
    m_create->setDefault(m_step == 3);
    m_saveErrorLabel->setText(m_saveError);
    m_saveErrorLabel->setVisible(!m_saveError.isEmpty());
}

void CardWizard::refreshChips()
{
    // The chips are made again at every click on one: the list stays where the person scrolled it to.
    const int scrolled = m_chipScroll->verticalScrollBar()->value();
    // takeWidget hands the old chip box back; it is deleted later because the click that caused
    // this rebuild comes from a chip inside it, still running its handler.
    QWidget* old = m_chipScroll->takeWidget();
    if (old)
        old->deleteLater();
    // Cleared before any early return, so setHide never walks a box that is about to be deleted.
    m_chipBox = nullptr;
    if (!m_suggestions)
        return;
    m_chipBox = new QWidget;
    auto* col = new QVBoxLayout(m_chipBox);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    const auto heading = [this](const QString& text) {
        QLabel* label = plainLabel(text, m_chipBox);
        setPointSize(label, 0.85, true, QFont::DemiBold);
        setSecondary(label);
        return label;
    };
    col->addWidget(heading(QStringLiteral("Payees in your ledger (click to add)")));
    // The chips shown as chosen come from the current match words.
    QSet<QString> words(m_words.cbegin(), m_words.cend());
    QList<FlowChips::Item> payeeItems;
    for (const auto& [label, detail] : payeeChips(m_suggestions->payees))
        payeeItems.append({label, detail});
    auto* payees = new FlowChips(
        payeeItems, words, [this](const QString& label) { toggleWord(label.toLower()); }, m_chipBox);
    payees->setObjectName(QStringLiteral("payeeChips"));
    col->addWidget(payees);
    col->addWidget(heading(QStringLiteral("Categories")));
    QList<FlowChips::Item> cats;
    // Categories are toggled by their name as shown, without changing case.
    for (const Suggestion& c : m_suggestions->categories)
        cats.append({c.name, chipDetail(c)});
    auto* categories = new FlowChips(
        cats, QSet<QString>(m_cats.cbegin(), m_cats.cend()), [this](const QString& label) { toggleCat(label); },
        m_chipBox);
    categories->setObjectName(QStringLiteral("categoryChips"));
    payees->setHideDetails(m_hide);
    categories->setHideDetails(m_hide);
    col->addWidget(categories);
    col->addStretch(1);
    m_chipScroll->setWidget(m_chipBox);
    // As tall as the chips need, up to 210 points; beyond that the chips scroll.
    const int width = 600 - m_chipScroll->verticalScrollBar()->sizeHint().width();
    const int needed = col->hasHeightForWidth() ? col->totalHeightForWidth(width) : m_chipBox->sizeHint().height();
    // Two more than the chips need, at most 210: chips needing 150 get 152, and chips needing 400
    // get 210 and scroll.
    m_chipScroll->setFixedHeight(std::min(210, needed + 2));
    // Put back after the rebuild, so a click on a chip does not jump the list to its top.
    m_chipScroll->verticalScrollBar()->setValue(scrolled);
}

// Shows the busy row at once. The engine is taken by pointer and the wizard through a QPointer, so
// a reply that arrives after the dialog is gone is dropped; a reply that does not decode leaves
// m_suggestions empty, which hides the chips.
void CardWizard::loadSuggestions()
{
    m_loading = true;
    refresh();
    QPointer<CardWizard> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine] {
        const ToolCommand command = ToolCommands::cardsSuggest();
        const Engine::Result result = engine->runTool(command);
        std::optional<Suggestions> reply = Suggestions::decode(result.output);
        onMain([self, reply = std::move(reply)] {
            if (!self)
                return;
            self->m_suggestions = reply;
            self->m_loading = false;
            self->refreshChips();
            self->refresh();
        });
    });
}

// Return or Enter in the word field adds the words and is used up here, so the default Next button
// never receives it.
bool CardWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_wordText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addTyped();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CardWizard::clearPreview()
{
    // Any later reply describes a rule that is no longer on screen.
    ++m_ruleVersion;
    m_preview.reset();
    refresh();
}

// Adds the word if it is absent and removes it if present; the chips are rebuilt to show the new
// choice, and the preview is dropped because the rule changed.
void CardWizard::toggleWord(const QString& word)
{
    if (const qsizetype at = m_words.indexOf(word); at >= 0)
        m_words.removeAt(at);
    else
        m_words.append(word);
    refreshChips();
    clearPreview();
}

void CardWizard::toggleCat(const QString& category)
{
    if (const qsizetype at = m_cats.indexOf(category); at >= 0)
        m_cats.removeAt(at);
    else
        m_cats.append(category);
    refreshChips();
    clearPreview();
}

// Splits on commas, trims and lower-cases each piece, and skips pieces that are empty or already
// there: "Rent, rent ,  " adds one "rent".
void CardWizard::addTyped()
{
    bool added = false;
    for (const QString& piece : m_wordText->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = Texts::trimHorizontalSpace(piece).toLower();
        if (!word.isEmpty() && !m_words.contains(word)) {
            m_words.append(word);
            added = true;
        }
    }
    // The field is always emptied; the chips are rebuilt only if a word was added, but the preview
    // is cleared either way.
    m_wordText->clear();
    if (added)
        refreshChips();
    clearPreview();
}

// With the window unchecked its days do not matter, so this is always true.
bool CardWizard::windowReady() const
{
    return !m_useWindow->isChecked() || (!m_since->refused() && !m_until->refused());
}

bool CardWizard::takeWindow()
{
    if (!m_useWindow->isChecked())
        return true;
    // Both, so that each one that holds no day shows red.
    const bool since = m_since->take();
    const bool until = m_until->take();
    return since && until;
}

// Does nothing without a rule or while a check is running; takeWindow() commits both day fields
// and stops here if either names no day.
void CardWizard::check()
{
    if (!hasRule() || m_checking || !takeWindow())
        return;
    m_checking = true;
    m_previewError.clear();
    refresh();
    // The window goes into the command only when it is ticked; otherwise the preview covers every
    // date.
    std::optional<std::pair<QDate, QDate>> window;
    if (m_useWindow->isChecked())
        window = std::make_pair(m_since->date(), m_until->date());
    const ToolCommand command = ToolCommands::cardsPreview(m_words, m_cats, window);
    // The version at the time of asking; any change to the rule or the window afterwards raises
    // m_ruleVersion.
    const quint64 version = m_ruleVersion;
    QPointer<CardWizard> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, command, version] {
        const Engine::Result result = engine->runTool(command);
        std::optional<Preview> reply = Preview::decode(result.output);
        // A human-readable error is derived from the output only when it did not decode as a
        // preview.
        const QString friendly = reply ? QString() : Engine::friendly(result.output);
        onMain([self, reply = std::move(reply), friendly, version] {
            if (!self)
                return;
            self->m_checking = false;
            // m_checking is cleared in every case, but a stale reply is dropped: asked at version
            // 4, and after a word was added (version 5), its result never reaches the screen.
            if (version == self->m_ruleVersion) {
                self->m_preview = reply;
                if (!reply)
                    self->m_previewError = friendly;
            }
            self->refresh();
        });
    });
}

// Leaving step two commits the day fields first; if one names no day the wizard stays, and the
// field shows red.
void CardWizard::next()
{
    if (m_step >= 3 || !nameReady() || (m_step == 2 && !takeWindow()))
        return;
    ++m_step;
    // The suggestions are asked for again only if there are none yet when step two opens.
    if (m_step == 2 && !m_suggestions)
        loadSuggestions();
    refresh();
    // Focus goes to the first field of the new step: the word field on step two, the summary on
    // step three.
    if (m_step == 2)
        m_wordText->setFocus();
    else if (m_step == 3)
        m_summary->setFocus();
}

void CardWizard::back()
{
    if (m_step <= 1)
        return;
    --m_step;
    refresh();
}

void CardWizard::create()
{
    // The window's days as their fields show them; while one holds no day, no card is made.
    if (!nameReady() || !takeWindow())
        return;
    // The budget as its field shows it; while it names no amount, no card is made.
    const std::optional<double> budget = budgetValue(m_budget->text(), m_budget->locale());
    // The budget must both parse and be taken by its field; either failure leaves the wizard open
    // and makes no card.
    if (!budget || !m_budget->take())
        return;
    // Name and emoji are trimmed of blanks before they are stored.
    ProjectCard card(Texts::trimHorizontalSpace(m_name->text()), Texts::trimHorizontalSpace(m_emoji->text()), m_color);
    card.match = m_words;
    card.categories = m_cats;
    // since and until are set only when the window is ticked, so an unticked window leaves them
    // empty.
    if (m_useWindow->isChecked()) {
        card.since = windowText(m_since->date());
        card.until = windowText(m_until->date());
    }
    card.budget = *budget;
    card.summary = m_summary->toPlainText();
    card.stack = m_stack->currentData().toString();

    // A copy of the list before the add, restored if the save fails.
    const CardList before = m_cards.cards();
    m_cards.add(card);
    m_cards.save();
    if (!m_cards.error().isEmpty()) {
        // Nothing reached cards.json: keep the wizard open with what was typed, and take the card back out so a
        // second try does not add it twice.
        m_saveError = m_cards.error();
        m_cards.setCards(before);
        refresh();
        return;
    }

    // Only the engine, the store and a copy of goTo go into the background work, because accept()
    // closes the dialog before rendering is done; the main-thread part runs with the store as its
    // context.
    Engine* engine = &m_engine;
    CardsStore* cards = &m_cards;
    auto goTo = m_goTo;
    inBackground([engine, cards, goTo] {
        engine->renderCards();
        onMain(cards, [cards, goTo] {
            cards->reloadSummaries();
            NotificationHub::instance().post(Notice::Rendered);
            if (goTo)
                goTo(QStringLiteral("board"));
        });
    });
    // The dialog closes at once; the reload of summaries, the Rendered notice and the move to the
    // board follow once rendering ends.
    accept();
}
