/*
 * Runs a dialog that writes one rule mapping words in a payee's name to a category. On first show
 * it loads, in the background, the engine's proposed words for the payee and the category list.
 * After that, edits update m_words and m_category, and the category text also filters and
 * highlights a grid of choice buttons that is rebuilt on every change. save() trims both values
 * and runs categorize in the background. On success it asks for a redraw and accepts; on failure
 * it shows the tool's message and stays open. refresh() derives the Save button and the message
 * line from the current state.
 */
#include "statements/CategorizeSheet.h"

#include "engine/Engine.h"
#include "engine/ToolReplies.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "statements/SheetParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

using SheetParts::Size;
using Tone = Symbols::Tone;

namespace {

const QString kTransfer = QStringLiteral("Transfer");
constexpr int kChoiceWidth = 150;

} // namespace

QStringList CategorizeSheet::filtered(const QStringList& choices, const QString& category)
{
    // The filter is a case-insensitive substring test on the trimmed text, and an empty or blank
    // filter returns every choice. For example, from {Groceries, Gas, Transfer}, "  g" leaves
    // Groceries and Gas. Picking Gas then filters by "gas" itself.
    const QString q = Texts::trimBlanksAndTabs(category).toLower();
    if (q.isEmpty())
        return choices;
    QStringList left;
    for (const QString& name : choices) {
        if (name.toLower().contains(q))
            left.append(name);
    }
    return left;
}

bool CategorizeSheet::canSave(const QString& words, const QString& category)
{
    const qsizetype w = Texts::userCharacterCount(Texts::trimBlanksAndTabs(words));
    const qsizetype c = Texts::userCharacterCount(Texts::trimBlanksAndTabs(category));
    // For example, "ab" with "Food" qualifies; a single-character word, or a category of 41
    // characters, does not.
    return w >= 2 && w <= 80 && c >= 1 && c <= 40;
}

QString CategorizeSheet::choiceLabel(const QString& category)
{
    // Only the exact name Transfer gets the longer label; the stored category stays "Transfer".
    return category == kTransfer ? QStringLiteral("Transfer (my own money moving)") : category;
}

CategorizeSheet::CategorizeSheet(const QString& payee, const QString& current, Engine& engine, QWidget* parent)
    : QDialog(parent), m_payee(payee), m_current(current), m_engine(engine)
{
    setWindowTitle(QStringLiteral("What is this?"));
    // This fixed width is also what rebuildChoices assumes when it counts grid columns.
    setFixedWidth(620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    column->addWidget(SheetParts::label(QStringLiteral("What is this?"), Size::Title2, Tone::Primary, this));
    QLabel* payeeLabel = SheetParts::label(payee, Size::Mono, Tone::Primary, this, true);
    payeeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(payeeLabel);
    // The "Now:" line appears only when the payee already has a category.
    if (!current.isEmpty())
        column->addWidget(
            SheetParts::label(QStringLiteral("Now: ") + current, Size::Callout, Tone::Secondary, this, true));

    auto* wordsRow = new QHBoxLayout;
    QLabel* wordsLead =
        SheetParts::label(QStringLiteral("Every charge whose payee contains"), Size::Body, Tone::Primary, this);
    wordsLead->setFixedWidth(230);
    wordsRow->addWidget(wordsLead);
    m_wordsField = new QLineEdit(this);
    m_wordsField->setPlaceholderText(QStringLiteral("words"));
    wordsRow->addWidget(m_wordsField, 1);
    column->addLayout(wordsRow);
    column->addWidget(SheetParts::label(
        QStringLiteral("Shorter words catch more (“safeway” catches every Safeway); longer ones are more careful."),
        Size::Caption, Tone::Secondary, this, true));

    auto* categoryRow = new QHBoxLayout;
    QLabel* isLead = SheetParts::label(QStringLiteral("is"), Size::Body, Tone::Primary, this);
    isLead->setFixedWidth(230);
    categoryRow->addWidget(isLead);
    m_categoryField = new QLineEdit(this);
    m_categoryField->setPlaceholderText(QStringLiteral("a category — pick below or type a new one"));
    categoryRow->addWidget(m_categoryField, 1);
    column->addLayout(categoryRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed height with an always-on vertical bar keeps the dialog the same size as filtering
    // changes how many buttons there are.
    scroll->setFixedHeight(190);
    m_grid = new QWidget(scroll);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(6);
    m_gridLayout->setVerticalSpacing(6);
    m_gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_grid);
    column->addWidget(scroll);

    m_msgLabel = SheetParts::label(QString(), Size::Callout, Tone::Red, this, true);
    m_msgLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_msgLabel);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel is not auto-default and Save is the default, so Return in a field presses Save.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_save);
    column->addLayout(bottom);

    connect(m_wordsField, &QLineEdit::textEdited, this, &CategorizeSheet::setWords);
    connect(m_categoryField, &QLineEdit::textEdited, this, &CategorizeSheet::setCategory);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CategorizeSheet::save);
    // m_choices is still empty here, so the grid stays empty until load lands.
    rebuildChoices();
    refresh();
}

void CategorizeSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag makes load run only on the first show, so showing the dialog again does not
    // overwrite words the user has edited.
    if (m_appeared)
        return;
    m_appeared = true;
    load();
}

void CategorizeSheet::load()
{
    QPointer<CategorizeSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, payee = m_payee] {
        const QString words = engine->payeeKey(payee);
        QStringList names = engine->categoryChoices();
        names.removeAll(QStringLiteral("CC Payment")); // paying the card is not spending; never offered
        if (!names.contains(kTransfer))
            names.append(kTransfer);
        onMain([self, words, names] {
            if (!self)
                return;
            self->m_loaded = true;
            self->m_words = words;
            // The proposed words replace both the field and m_words, even if the user typed before
            // the load landed. The category is left alone.
            self->m_wordsField->setText(words);
            self->m_choices = names;
            self->rebuildChoices();
            self->refresh();
        });
    });
}

void CategorizeSheet::setWords(const QString& words)
{
    m_words = words;
    if (m_wordsField->text() != words)
        m_wordsField->setText(words);
    refresh();
}

void CategorizeSheet::setCategory(const QString& category)
{
    m_category = category;
    if (m_categoryField->text() != category)
        m_categoryField->setText(category);
    // Rebuilding is needed because both the filtered list and the highlighted button depend on the
    // category text.
    rebuildChoices();
    refresh();
}

// Return reaches here from the default button and from the fields; a save already running, or words and a
// category that do not qualify, start nothing.
void CategorizeSheet::save()
{
    // m_saving blocks a second save while one runs. The refresh below disables Save and shows
    // "Saving…".
    if (m_saving || !canSave(m_words, m_category))
        return;
    m_saving = true;
    refresh();
    // Only the copies sent to the tool are trimmed; m_words and m_category keep what was typed.
    const QString words = Texts::trimBlanksAndTabs(m_words);
    const QString category = Texts::trimBlanksAndTabs(m_category);
    QPointer<CategorizeSheet> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, words, category] {
        const Engine::Result r = engine->categorize(words, category);
        onMain(engine, [self, engine, r] {
            if (!self)
                return;
            self->m_saving = false;
            if (r.status == 0) {
                // One save, nothing to gather: the redraw starts once the sheet has closed (the next turn of the
                // event loop), still folding into a redraw asked for just before.
                engine->redrawSoon(0);
                self->accept();
                return;
            }
            // On failure the flag is cleared and the dialog stays open, so the user can correct
            // and save again. "could not save" is used when the output gives no line.
            self->m_msg = ToolReplies::failureLine(r.output, QStringLiteral("could not save"));
            self->refresh();
        });
    });
}

void CategorizeSheet::rebuildChoices()
{
    // A choice button's click reaches here through setCategory, so buttons go to deleteLater
    // rather than being deleted while their own clicked signal is still running.
    for (QPushButton* b : std::as_const(m_buttons))
        b->deleteLater();
    m_buttons.clear();
    const QStringList names = filtered(m_choices, m_category);
    // Dialog width 620, minus 40 of margins and 20 for the scroll bar, plus 6 because n buttons
    // have only n-1 gaps, over 156 per button: 566 / 156 = 3 columns. Name i then goes to row i /
    // 3, column i % 3, so the fifth (i = 4) lands at row 1, column 1.
    const int columns = qMax(1, (620 - 40 - 20 + 6) / (kChoiceWidth + 6));
    const QColor accent = palette().color(QPalette::Highlight);
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names[i];
        auto* button = new QPushButton(Texts::asLabel(choiceLabel(name)), m_grid);
        button->setAutoDefault(false);
        button->setMinimumWidth(kChoiceWidth);
        button->setProperty("category", name);
        // Chosen only on an exact, case-sensitive match with the typed category. That button is
        // drawn in the palette's highlight colours; the others keep the plain left-aligned style.
        const bool chosen = m_category == name;
        button->setProperty("chosen", chosen);
        button->setStyleSheet(chosen ? QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; "
                                                      "background-color: %1; color: %2; border-radius: 5px; }")
                                           .arg(accent.name(), palette().color(QPalette::HighlightedText).name())
                                     : QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; }"));
        connect(button, &QPushButton::clicked, this, [this, name] { setCategory(name); });
        m_gridLayout->addWidget(button, i / columns, i % columns);
        m_buttons.append(button);
    }
}

void CategorizeSheet::refresh()
{
    // Save is enabled only when the values qualify and no save is running.
    m_save->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_save->setEnabled(canSave(m_words, m_category) && !m_saving);
    m_msgLabel->setText(m_msg);
    m_msgLabel->setVisible(!m_msg.isEmpty());
    emit stateChanged();
}
