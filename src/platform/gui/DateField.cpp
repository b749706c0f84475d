#include "platform/gui/DateField.h"

#include "platform/Texts.h"
#include "platform/gui/Appearance.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>

namespace {

// The order of day, month and year in the locale's short form: "DMY", "MDY" or "YMD".
QString shortOrder(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QList<std::pair<qsizetype, QChar>> at;
    for (const QChar part : {QLatin1Char('d'), QLatin1Char('M'), QLatin1Char('y')}) {
        const qsizetype i = format.indexOf(part);
        if (i < 0)
            return QStringLiteral("DMY");
        at.append({i, part == QLatin1Char('d') ? QLatin1Char('D') : part == QLatin1Char('M') ? QLatin1Char('M') : QLatin1Char('Y')});
    }
    std::sort(at.begin(), at.end());
    return QString(at[0].second) + at[1].second + at[2].second;
}

// A two-digit year in the century that puts it nearest `today`, at most twenty years ahead.
int fullYear(int twoDigits, const QDate& today)
{
    int year = today.year() - today.year() % 100 + twoDigits;
    if (year > today.year() + 20)
        year -= 100;
    return year;
}

// Day, month and year from three numbers in the given order; the year has two or four digits, the others one or two.
std::optional<QDate> fromParts(const QStringList& parts, const QString& order, const QDate& today)
{
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts.at(i);
        const int n = p.toInt();
        switch (order.at(i).unicode()) {
        case 'D':
            if (p.size() > 2)
                return std::nullopt;
            day = n;
            break;
        case 'M':
            if (p.size() > 2)
                return std::nullopt;
            month = n;
            break;
        default:
            if (p.size() == 4)
                year = n;
            else if (p.size() == 2)
                year = fullYear(n, today);
            else
                return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Digits alone, cut in the given order: two for the day and the month, `yearDigits` for the year.
std::optional<QDate> fromDigits(const QString& digits, const QString& order, int yearDigits, const QDate& today)
{
    QStringList parts;
    qsizetype at = 0;
    for (const QChar part : order) {
        const int width = part == QLatin1Char('Y') ? yearDigits : 2;
        parts.append(digits.mid(at, width));
        at += width;
    }
    return fromParts(parts, order, today);
}

bool beginsAMonth(const QString& letters, const QLocale& locale)
{
    if (letters.isEmpty())
        return true;
    for (int month = 1; month <= 12; ++month)
        for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat})
            if (locale.monthName(month, format).startsWith(letters, Qt::CaseInsensitive)
                || locale.standaloneMonthName(month, format).startsWith(letters, Qt::CaseInsensitive))
                return true;
    return false;
}

} // namespace

DateField::DateField(const QDate& date, QWidget* parent) : QDateEdit(date, parent)
{
    setDisplayFormat(Texts::mediumDatePattern());
    setCalendarPopup(true);
    // The text is read whole: the cursor is not kept to one part of the shown date at a time.
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int,int)), this, SLOT(_q_editorCursorPositionChanged(int,int)));
    connect(lineEdit(), &QLineEdit::textEdited, this, &DateField::textEdited);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (readHere(text) || noDay(text))
            setRefused(false);
    });
}

std::optional<QDate> DateField::readHere(const QString& text) const
{
    // A day outside the field's range would be moved to its nearest end; it is refused instead.
    const auto date = read(text, locale());
    if (!date || *date < minimumDate() || *date > maximumDate() || (m_mayBeBlank && *date == minimumDate()))
        return std::nullopt;
    return date;
}

void DateField::allowNoDay(const QString& blank)
{
    m_mayBeBlank = true;
    setSpecialValueText(blank);
}

bool DateField::noDay(const QString& text) const
{
    return m_mayBeBlank && (text.trimmed().isEmpty() || text == specialValueText());
}

std::optional<QDate> DateField::day() const
{
    if (m_mayBeBlank && date() == minimumDate())
        return std::nullopt;
    return date();
}

void DateField::setDay(const std::optional<QDate>& day)
{
    setDate(day && day->isValid() ? *day : minimumDate());
}

void DateField::dressCalendar()
{
    // The calendar is made when it first opens, so that a form full of date fields holds no hidden calendars.
    QCalendarWidget* calendar = calendarWidget();
    auto* bar = calendar ? calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")) : nullptr;
    auto* month = bar ? bar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")) : nullptr;
    if (!bar || !month || !qobject_cast<QHBoxLayout*>(bar->layout()))
        return;
    if (!m_dressed) {
        m_dressed = true;
        // The pop-up moves a year at a time from the ends of its title, a month at a time from the arrows inside
        // them.
        auto* row = static_cast<QHBoxLayout*>(bar->layout());
        const auto yearButton = [calendar, bar](const QString& text, const QString& name, const QString& tip, int step) {
            auto* button = new QToolButton(bar);
            button->setObjectName(name);
            button->setText(text);
            button->setToolTip(tip);
            button->setAutoRaise(true);
            button->setAutoRepeat(true);
            connect(button, &QToolButton::clicked, calendar, [calendar, step] {
                calendar->setCurrentPage(calendar->yearShown() + step, calendar->monthShown());
            });
            button->show();
            return button;
        };
        row->insertWidget(0, yearButton(QStringLiteral("«"), QStringLiteral("previousYear"),
                                        QStringLiteral("A year back"), -1));
        row->addWidget(yearButton(QStringLiteral("»"), QStringLiteral("nextYear"), QStringLiteral("A year on"), 1));
    }
    // Written like the month's name beside them, in the colours of the theme of the moment.
    for (const char* name : {"previousYear", "nextYear"})
        if (auto* button = bar->findChild<QToolButton*>(QString::fromLatin1(name))) {
            QPalette palette = month->palette();
            palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
            button->setPalette(palette);
            QFont font = month->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.3);
            button->setFont(font);
        }
}

void DateField::mousePressEvent(QMouseEvent* event)
{
    dressCalendar();
    QDateEdit::mousePressEvent(event);
}

std::optional<QDate> DateField::read(const QString& text, const QLocale& locale, const QDate& today)
{
    const QString t = text.simplified();
    if (t.isEmpty())
        return std::nullopt;
    const QString order = shortOrder(locale);

    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4}) ?[-./] ?(\\d{1,2}) ?[-./] ?(\\d{1,2})$"));
    if (const auto m = yearFirst.match(t); m.hasMatch())
        return fromParts({m.captured(1), m.captured(2), m.captured(3)}, QStringLiteral("YMD"), today);

    static const QRegularExpression three(QStringLiteral("^(\\d{1,2}|\\d{4}) ?[-./ ] ?(\\d{1,2}|\\d{4}) ?[-./ ] ?(\\d{1,2}|\\d{4})\\.?$"));
    if (const auto m = three.match(t); m.hasMatch())
        return fromParts({m.captured(1), m.captured(2), m.captured(3)}, order, today);

    static const QRegularExpression digits(QStringLiteral("^(\\d{6}|\\d{8})$"));
    if (digits.match(t).hasMatch()) {
        if (t.size() == 6)
            return fromDigits(t, order, 2, today);
        if (const auto date = fromDigits(t, order, 4, today))
            return date;
        return fromDigits(t, QStringLiteral("YMD"), 4, today);
    }

    // Month names: the form the field shows, and the locale's own.
    const QStringList formats{Texts::mediumDatePattern(),
                              QStringLiteral("MMMM d, yyyy"),
                              QStringLiteral("MMM d yyyy"),
                              QStringLiteral("MMMM d yyyy"),
                              QStringLiteral("d MMM yyyy"),
                              QStringLiteral("d MMMM yyyy"),
                              locale.dateFormat(QLocale::LongFormat),
                              locale.dateFormat(QLocale::ShortFormat)};
    for (const QString& format : formats) {
        const QDate date = locale.toDate(t, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

bool DateField::onTheWay(const QString& text, const QLocale& locale)
{
    const QString t = text.simplified();
    if (t.isEmpty())
        return true;
    // Digits alone: six may yet be eight.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,7}$"));
    if (digits.match(t).hasMatch())
        return true;
    // Numbers and separators: each number so far must fit its part, and the last may still grow.
    static const QRegularExpression numbers(QStringLiteral("^\\d{1,4}( ?[-./ ] ?\\d{0,4}){0,2}$"));
    if (numbers.match(t).hasMatch()) {
        static const QRegularExpression separator(QStringLiteral(" ?[-./ ] ?"));
        const QStringList groups = t.split(separator);
        const QString order = groups.size() > 1 && groups.first().size() == 4 ? QStringLiteral("YMD") : shortOrder(locale);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QString& g = groups.at(i);
            const bool growing = i == groups.size() - 1;
            const int n = g.toInt();
            const QChar part = order.at(i);
            if (part == QLatin1Char('Y')) {
                if (g.size() == 4 ? growing : !growing)
                    return false; // a whole year ends the date, and it was not one
                continue;
            }
            const int most = part == QLatin1Char('D') ? 31 : 12;
            if (g.size() > 2 || n > most || (!growing && n == 0) || (growing && g.size() == 2 && n == 0))
                return false;
        }
        // All three parts there, the last a whole day or month: nothing more to come. (A whole year has ended
        // the loop above.)
        return groups.size() < 3 || order.at(2) == QLatin1Char('Y') || groups.last().size() < 2;
    }
    static const QRegularExpression monthFirst(QStringLiteral("^(\\p{L}+)\\.?( (\\d{1,2}(,? ?\\d{0,4})?)?)?$"));
    if (const auto m = monthFirst.match(t); m.hasMatch())
        return beginsAMonth(m.captured(1), locale);
    static const QRegularExpression dayFirst(QStringLiteral("^\\d{1,2}\\.? (\\p{L}*)\\.?( \\d{0,4})?$"));
    if (const auto m = dayFirst.match(t); m.hasMatch())
        return beginsAMonth(m.captured(1), locale);
    return false;
}

QValidator::State DateField::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    // Anything may be typed; what is not a date shows red instead of being stopped key by key. A day is taken as
    // soon as the text names it whole; one that more typing could still change ("12/01/20" on its way to
    // "12/01/2019") waits for Return or the field to be left, when fixup() writes it out in full.
    if (noDay(input))
        return QValidator::Acceptable;
    const auto date = readHere(input);
    if (!date)
        return QValidator::Intermediate;
    return !onTheWay(input, locale()) || input == locale().toString(*date, displayFormat()) ? QValidator::Acceptable
                                                                                   : QValidator::Intermediate;
}

void DateField::fixup(QString& input) const
{
    if (const auto date = readHere(input))
        input = locale().toString(*date, displayFormat());
}

QDateTime DateField::dateTimeFromText(const QString& text) const
{
    if (const auto date = readHere(text))
        return QDateTime(*date, time());
    if (noDay(text))
        return QDateTime(minimumDate(), time());
    return dateTime();
}

void DateField::textEdited(const QString& text)
{
    setRefused(!readHere(text) && !noDay(text) && !onTheWay(text, locale()));
}

namespace {

// Red text and a word on what to type, or the field as it was.
void showRefusal(QWidget* widget, QLineEdit* text, bool refused, const QLocale& locale)
{
    QPalette palette;
    if (refused) {
        palette = text->palette();
        palette.setColor(QPalette::Text, Appearance::color(Appearance::Role::Red));
    }
    // An empty palette follows the window's again, theme and all.
    text->setPalette(palette);
    widget->setToolTip(refused ? QStringLiteral("Not a date. Type one like %1 or %2.")
                                     .arg(locale.toString(QDate(2019, 12, 1), QLocale::ShortFormat),
                                          QStringLiteral("2019-12-01"))
                               : QString());
}

} // namespace

void DateField::setRefused(bool refused)
{
    if (refused == m_refused)
        return;
    m_refused = refused;
    showRefusal(this, lineEdit(), refused, locale());
    emit refusedChanged(refused);
}

void DateField::takeTypedDays(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const bool refused = !text.trimmed().isEmpty() && !read(text, field->locale())
            && !onTheWay(text, field->locale());
        showRefusal(field, field, refused, field->locale());
    });
    QObject::connect(field, &QLineEdit::editingFinished, field, [field] {
        const QString text = field->text();
        if (text.trimmed().isEmpty()) {
            showRefusal(field, field, false, field->locale());
            return;
        }
        const auto day = read(text, field->locale());
        if (day && text != day->toString(QStringLiteral("yyyy-MM-dd")))
            field->setText(day->toString(QStringLiteral("yyyy-MM-dd")));
        showRefusal(field, field, !day, field->locale());
    });
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!readHere(lineEdit()->text()) && !noDay(lineEdit()->text())) {
            // Not a date: nothing is taken, and the field says so.
            setRefused(true);
            event->accept();
            return;
        }
        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier)
            dressCalendar(); // Alt with an arrow opens the calendar

        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_F4:
    case Qt::Key_Select:
        dressCalendar();
        QDateEdit::keyPressEvent(event);
        return;
    default:
        // Typing, moving and deleting go to the text as in any text field, not into the shown date's parts.
        QAbstractSpinBox::keyPressEvent(event);
    }
}

void DateField::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    const QString typed = lineEdit()->text();
    const bool notADate = !typed.trimmed().isEmpty() && !noDay(typed) && !readHere(typed);
    // A date is taken; anything else puts back the last good day, as the field's date.
    QDateEdit::focusOutEvent(event);
    if (notADate) {
        // ... while what was typed stays in sight, in red, to be put right.
        lineEdit()->setText(typed);
        setRefused(true);
    }
}

bool DateField::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}
