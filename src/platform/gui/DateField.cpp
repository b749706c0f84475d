#include "platform/gui/DateField.h"

#include "platform/Texts.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/FieldNote.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The days a field takes at most: from the first day of the Gregorian calendar in Britain and its colonies on.
const QDate kEarliest(1752, 9, 14);
const QDate kLatest(9999, 12, 31);

// The order of day, month and year in the locale's short form: "DMY", "MDY" or "YMD".
QString shortOrder(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QList<std::pair<qsizetype, QChar>> at;
    for (const QChar part : {QLatin1Char('d'), QLatin1Char('M'), QLatin1Char('y')}) {
        const qsizetype i = format.indexOf(part);
        if (i < 0)
            return QStringLiteral("DMY");
        at.append({i, part == QLatin1Char('d')   ? QLatin1Char('D')
                      : part == QLatin1Char('M') ? QLatin1Char('M')
                                                 : QLatin1Char('Y')});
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
    for (const QLocale& words : {locale, QLocale::c()})
        for (int month = 1; month <= 12; ++month)
            for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat})
                if (words.monthName(month, format).startsWith(letters, Qt::CaseInsensitive)
                    || words.standaloneMonthName(month, format).startsWith(letters, Qt::CaseInsensitive))
                    return true;
    return false;
}

} // namespace

DateField::DateField(const QDate& date, QWidget* parent)
    : QLineEdit(parent), m_date(date.isValid() ? date : QDate::currentDate())
{
    // As wide as the days it shows, not as a text field that stretches across its row.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    QAction* open =
        addAction(Appearance::bundledSymbol(QStringLiteral("x-office-calendar"), Appearance::Role::Secondary),
                  QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("openCalendar"));
    connect(open, &QAction::triggered, this, &DateField::showCalendar);
    connect(this, &QLineEdit::textChanged, this, &DateField::judge);
    connect(this, &QLineEdit::textEdited, this, &DateField::edited);
    setText(shown(m_date));
}

QDate DateField::today() const
{
    return m_today.value_or(QDate::currentDate());
}

QDate DateField::latest() const
{
    return m_noLaterThanToday ? today() : kLatest;
}

std::optional<QDate> DateField::readHere(const QString& text) const
{
    // A day outside the field's range is refused, never moved to the nearest end.
    const auto date = read(text, locale(), today());
    if (!date || *date < kEarliest || *date > latest())
        return std::nullopt;
    return date;
}

bool DateField::blank(const QString& text) const
{
    return m_mayBeBlank && text.trimmed().isEmpty();
}

QString DateField::shown(const QDate& date) const
{
    return Texts::mediumDate(date, locale());
}

std::optional<QDate> DateField::day() const
{
    const QString t = text();
    if (blank(t))
        return std::nullopt;
    return readHere(t);
}

void DateField::setDate(const QDate& date)
{
    if (!date.isValid()) {
        setDay(std::nullopt);
        return;
    }
    setText(shown(date));
    if (readHere(text()))
        hold(date, false);
    else
        setRefused(true); // a day the field does not take shows so, and the field keeps the day it had
}

void DateField::setDay(const std::optional<QDate>& day)
{
    if (day && day->isValid()) {
        setDate(*day);
    } else if (m_mayBeBlank) {
        clear();
        hold(QDate(), false);
        setRefused(false);
    }
}

void DateField::allowNoDay(const QString& blank)
{
    m_mayBeBlank = true;
    setPlaceholderText(blank);
    judge(text());
}

void DateField::refuseAfterToday(const QString& why)
{
    m_noLaterThanToday = true;
    m_afterTodayWhy = why;
    judge(text());
}

void DateField::setToday(const QDate& today)
{
    m_today = today;
    judge(text());
}

void DateField::hold(const QDate& date, bool byPerson)
{
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged(date);
    if (byPerson)
        emit userDateChanged(date);
}

void DateField::refuse(const QString& why)
{
    m_refusedWhy = why;
    setRefused(true);
}

void DateField::judge(const QString& text)
{
    m_refusedWhy.clear();
    // Red at once only where no more typing can make a day of it; the rest waits for Return or the field to be
    // left.
    setRefused(!blank(text) && !readHere(text) && !onTheWay(text, locale()));
}

void DateField::edited(const QString& text)
{
    // A day written out whole is taken as it is typed, so that a save that leaves the focus where it is saves it.
    if (const auto date = readHere(text); date && !onTheWay(text, locale()))
        hold(*date, true);
}

bool DateField::take()
{
    const QString t = text();
    if (blank(t)) {
        if (!t.isEmpty())
            clear();
        hold(QDate(), true);
        setRefused(false);
        return true;
    }
    if (const auto date = readHere(t)) {
        hold(*date, true);
        if (t != shown(*date))
            setText(shown(*date));
        setRefused(false);
        return true;
    }
    setRefused(true);
    return false;
}

void DateField::pick(const QDate& date)
{
    if (m_popup)
        m_popup->hide();
    setText(shown(date));
    if (readHere(text()))
        hold(date, true);
    setFocus(Qt::PopupFocusReason);
}

void DateField::showCalendar()
{
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(m_popup);
        column->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        column->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateField::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateField::pick);
    }
    dressCalendar();
    const QDate at = day().value_or(m_date.isValid() ? m_date : today());
    m_calendar->setDateRange(kEarliest, latest());
    m_calendar->setSelectedDate(at);
    m_calendar->setCurrentPage(at.year(), at.month());

    // Under the field, or over it where the screen ends first; wide enough for the title of every month of the
    // year in the field's words ("Dezember"), which the calendar's own size leaves out.
    QSize size = m_popup->sizeHint();
    if (auto* bar = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        if (auto* month = bar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))) {
            const QFontMetrics metrics = month->fontMetrics();
            int widest = 0;
            for (int m = 1; m <= 12; ++m)
                widest = std::max(widest, metrics.horizontalAdvance(m_calendar->locale().standaloneMonthName(m)));
            const int needed = bar->sizeHint().width() + std::max(0, widest - metrics.horizontalAdvance(month->text()))
                               + metrics.averageCharWidth() + 2;
            size.setWidth(std::max(size.width(), needed));
        }
    }
    QPoint place = mapToGlobal(QPoint(0, height()));
    if (const QScreen* shownOn = screen()) {
        const QRect room = shownOn->availableGeometry();
        if (place.y() + size.height() > room.bottom() + 1)
            place.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        place.setX(std::max(room.left(), std::min(place.x(), room.right() + 1 - size.width())));
    }
    m_popup->resize(size);
    m_popup->move(place);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateField::dressCalendar()
{
    QCalendarWidget* calendar = m_calendar;
    auto* bar = calendar ? calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")) : nullptr;
    auto* month = bar ? bar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")) : nullptr;
    if (!bar || !month || !qobject_cast<QHBoxLayout*>(bar->layout()))
        return;
    if (!bar->findChild<QToolButton*>(QStringLiteral("previousYear"))) {
        // The pop-up moves a year at a time from the ends of its title, a month at a time from the arrows inside
        // them.
        auto* row = static_cast<QHBoxLayout*>(bar->layout());
        const auto yearButton = [calendar, bar](const QString& text, const QString& name, const QString& tip,
                                                int step) {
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
        row->insertWidget(
            0, yearButton(QStringLiteral("«"), QStringLiteral("previousYear"), QStringLiteral("A year back"), -1));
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

QSize DateField::sizeHint() const
{
    // Room for the widest day it shows instead of a text field's usual width.
    ensurePolished();
    QSize hint = QLineEdit::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, metrics.horizontalAdvance(shown(QDate(2000, month, 28))));
    hint.setWidth(hint.width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17 + widest
                  + metrics.averageCharWidth());
    return hint;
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

    static const QRegularExpression three(
        QStringLiteral("^(\\d{1,2}|\\d{4}) ?[-./ ] ?(\\d{1,2}|\\d{4}) ?[-./ ] ?(\\d{1,2}|\\d{4})\\.?$"));
    if (const auto m = three.match(t); m.hasMatch())
        return fromParts({m.captured(1), m.captured(2), m.captured(3)}, order, today);

    static const QRegularExpression digits(QStringLiteral("^(\\d{6}|\\d{8})$"));
    if (digits.match(t).hasMatch()) {
        if (t.size() == 6)
            return fromDigits(t, order, 2, today);
        // Eight digits read in the locale's order first, then year first; a reading with a year no field takes
        // ("20120509" day first is the year 509) gives way to the other.
        const auto own = fromDigits(t, order, 4, today);
        if (own && *own >= kEarliest && *own <= kLatest)
            return own;
        const auto yearFirst = fromDigits(t, QStringLiteral("YMD"), 4, today);
        if (yearFirst && *yearFirst >= kEarliest && *yearFirst <= kLatest)
            return yearFirst;
        return own ? own : yearFirst;
    }

    // Month names: the form the field shows, the locale's own and the US one, in the locale's words or in English,
    // the application's language.
    QStringList formats{
        Texts::mediumDatePattern(locale), QStringLiteral("MMM d, yyyy"), QStringLiteral("MMMM d, yyyy"),
        QStringLiteral("MMM d yyyy"),     QStringLiteral("MMMM d yyyy"), QStringLiteral("d MMM yyyy"),
        QStringLiteral("d MMMM yyyy"),    QStringLiteral("d. MMM yyyy"), QStringLiteral("d. MMMM yyyy")};
    for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {
        // (A two-digit year is read above, the nearest way; the locale's own reading would put it in the 1900s.)
        const QString own = locale.dateFormat(format);
        if (own.contains(QLatin1String("yyyy")) || !own.contains(QLatin1String("yy")))
            formats.append(own);
    }
    for (const QLocale& words : {locale, QLocale::c()})
        for (const QString& format : std::as_const(formats)) {
            const QDate date = words.toDate(t, format);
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
        const QString order =
            groups.size() > 1 && groups.first().size() == 4 ? QStringLiteral("YMD") : shortOrder(locale);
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
    // A month's name with the day and year around it: a four-digit year ends it.
    static const QRegularExpression monthFirst(QStringLiteral("^(\\p{L}+)\\.?( (\\d{1,2}(,? ?(\\d{0,4}))?)?)?$"));
    if (const auto m = monthFirst.match(t); m.hasMatch())
        return m.captured(5).size() < 4 && beginsAMonth(m.captured(1), locale);
    static const QRegularExpression dayFirst(QStringLiteral("^\\d{1,2}\\.? (\\p{L}*)\\.?( (\\d{0,4}))?$"));
    if (const auto m = dayFirst.match(t); m.hasMatch())
        return m.captured(3).size() < 4 && beginsAMonth(m.captured(1), locale);
    return false;
}

namespace {

QString notADay(const QLocale& locale)
{
    return QStringLiteral("Not a date. Type one like %1 or %2.")
        .arg(locale.toString(QDate(2019, 12, 1), QLocale::ShortFormat), QStringLiteral("2019-12-01"));
}

} // namespace

void DateField::setRefused(bool refused)
{
    if (!refused)
        m_refusedWhy.clear();
    // A day after today that the field refuses gets its own word; anything else is no day at all.
    const auto named = read(text(), locale(), today());
    const bool later = m_noLaterThanToday && named && *named > today() && *named <= kLatest;
    // The state first: painting sends a palette change, and that repaints from the state.
    const bool changed = refused != m_refused;
    m_refused = refused;
    FieldNote::showRefusal(this, refused,
                           !m_refusedWhy.isEmpty() ? m_refusedWhy
                           : later                 ? m_afterTodayWhy
                                                   : notADay(locale()));
    if (changed)
        emit refusedChanged(refused);
}

void DateField::takeTypedDays(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const bool refused =
            !text.trimmed().isEmpty() && !read(text, field->locale()) && !onTheWay(text, field->locale());
        FieldNote::showRefusal(field, refused, notADay(field->locale()));
    });
    QObject::connect(field, &QLineEdit::editingFinished, field, [field] {
        const QString text = field->text();
        if (text.trimmed().isEmpty()) {
            FieldNote::showRefusal(field, false, QString());
            return;
        }
        const auto day = read(text, field->locale());
        if (day && text != day->toString(QStringLiteral("yyyy-MM-dd")))
            field->setText(day->toString(QStringLiteral("yyyy-MM-dd")));
        FieldNote::showRefusal(field, !day, notADay(field->locale()));
    });
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!take()) {
            // No day: nothing is taken and nothing goes on to the window's buttons; the field says so.
            event->accept();
            return;
        }
        // Taken: Return goes on as in any text field, to the save of the form.
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (event->modifiers() & Qt::AltModifier) {
            showCalendar();
            event->accept();
            return;
        }
        break;
    case Qt::Key_F4:
        showCalendar();
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    // Leaving the field takes what it shows; its own pop-up (or a context menu) does not leave it, and a field that
    // goes out of sight with its window takes nothing: closing a form drops what was typed.
    if (event->reason() != Qt::PopupFocusReason && isVisible() && window()->isVisible())
        take();
    QLineEdit::focusOutEvent(event);
}

void DateField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_refused) {
        // The red of the theme of the moment.
        FieldNote::showRefusal(this, true, toolTip());
    } else if (event->type() == QEvent::LocaleChange && !m_refused && m_date.isValid() && !hasFocus()) {
        // The held day, in the words of the new locale.
        setText(shown(m_date));
    }
}
