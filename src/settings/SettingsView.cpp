#include "settings/SettingsView.h"

#include "board/CardsTab.h"
#include "budget/PlanEditor.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/FittedScrollArea.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Keys.h"
#include "platform/gui/PendingEdits.h"
#include "settings/AccountsTab.h"
#include "settings/BillsTab.h"
#include "settings/GeneralTab.h"
#include "settings/SaveBar.h"
#include "settings/ThemeView.h"
#include "statements/CategoriesView.h"

#include <QApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

class CentredTabsStyle : public QProxyStyle
{
public:
    CentredTabsStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_TabBar_Alignment)
            return Qt::AlignCenter;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The plan editor as the Plans tab shows it: amounts never blurred, with its introduction, and a pointer to the
// other place it lives.
QWidget* scenariosTab(Engine& engine, ConfigStore& store)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scenariosTab"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    column->addWidget(new PlanEditor(engine, store, /*hide*/ false, /*showIntro*/ true, content));
    auto* note = new QLabel(QStringLiteral("The same editor lives on the Plans tab in the main window, with the chart "
                                           "above it."),
                            content);
    note->setWordWrap(true);
    QFont caption = note->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    note->setFont(caption);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setContentsMargins(14, 0, 14, 0);
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

QIcon SettingsView::tabIcon(const QStringList& themeNames, int standardPixmap, const QWidget* widget)
{
    // The bundled drawings first: they are drawn in the current appearance's text colour.
    for (const QString& name : themeNames) {
        const QIcon bundled = Appearance::bundledSymbol(name);
        if (!bundled.isNull())
            return bundled;
    }
    for (const QString& name : themeNames) {
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull() && !icon.availableSizes().isEmpty())
            return icon;
        if (!icon.isNull() && !icon.pixmap(16, 16).isNull())
            return icon;
    }
    return widget->style()->standardIcon(QStyle::StandardPixmap(standardPixmap), nullptr, widget);
}

SettingsView::SettingsView(Engine& engine, ConfigStore& store, CardsStore& cards, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_store(store), m_cards(cards)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false);
    UserDefaults& defaults = m_engine.userDefaults();

    auto* column = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(false);
    m_tabs->tabBar()->setExpanding(false);
    // Centred tabs through the style rather than a style sheet, which would stop the themed palette at the tabs.
    auto* centred = new CentredTabsStyle;
    centred->setParent(m_tabs);
    m_tabs->setStyle(centred);
    column->addWidget(m_tabs);

    GeneralTab::Hooks hooks;
    hooks.defaults = &defaults;
    hooks.checkForUpdates = [this] { emit checkForUpdatesRequested(); };
    auto* general = new GeneralTab(m_store, m_engine, new SaveBar(m_store, m_engine), hooks);
    auto* bills = new BillsTab(m_store, new SaveBar(m_store, m_engine));
    auto* accounts = new AccountsTab(m_store, new SaveBar(m_store, m_engine), nullptr,
                                     [this] { return m_engine.accountsToWatch(m_store.accounts().values()); });

    struct Tab
    {
        QWidget* content;
        const char* label;
        QStringList icons;
        QStyle::StandardPixmap fallback;
    };
    const QList<Tab> tabs = {
        {general,
         "General",
         {QStringLiteral("preferences-system"), QStringLiteral("preferences-other")},
         QStyle::SP_ComputerIcon},
        {bills,
         "Bills && income",
         {QStringLiteral("view-list-details"), QStringLiteral("x-office-spreadsheet")},
         QStyle::SP_FileDialogListView},
        {scenariosTab(m_engine, m_store),
         "Plans",
         {QStringLiteral("view-list-tree"), QStringLiteral("media-playlist-shuffle")},
         QStyle::SP_ArrowRight},
        {new CardsTab(m_cards, m_engine),
         "Cards",
         {QStringLiteral("view-list-icons"), QStringLiteral("view-paged")},
         QStyle::SP_FileDialogContentsView},
        {new CategoriesTab(m_engine),
         "Categories",
         {QStringLiteral("tag"), QStringLiteral("bookmark-new")},
         QStyle::SP_FileDialogInfoView},
        {new AppearanceTab(m_engine, defaults),
         "Appearance",
         {QStringLiteral("preferences-desktop-theme"), QStringLiteral("applications-graphics")},
         QStyle::SP_DesktopIcon},
        {accounts,
         "Accounts",
         {QStringLiteral("view-bank"), QStringLiteral("x-office-address-book")},
         QStyle::SP_DriveHDIcon},
    };
    for (const Tab& tab : tabs)
        m_tabs->addTab(tab.content, tabIcon(tab.icons, tab.fallback, this), QString::fromLatin1(tab.label));

    // The tabs keep their 760 by 620 content size as the least the window goes to (and what their content needs at
    // the least, where that is more): smaller, a tab's wrapped explanation would be squeezed over its heading and
    // fields. On a screen without room for that, the window takes what there is, and the tabs scroll above their
    // save bars.
    const QMargins margins = column->contentsMargins();
    fitToScreen(this, QSize(760 + margins.left() + margins.right(), 620 + margins.top() + margins.bottom())
                          .expandedTo(column->totalMinimumSize()));
    resize(minimumSize());
    Keys::closeWithCtrlW(this);
    // A quit with the window open drops its red texts; closed, it asked already.
    PendingEdits::watch(this, [this] {
        QStringList out;
        if (isVisible())
            for (const QString& red : redTexts())
                out << QStringLiteral("Settings: ") + red + QStringLiteral(", which cannot be saved");
        return out;
    });
}

QStringList SettingsView::redTexts() const
{
    QStringList out;
    for (int i = 0; i < m_tabs->count(); ++i) {
        QWidget* tab = m_tabs->widget(i);
        // The cards tab tells a text the person typed from one the card holds as it was stored.
        if (auto* cards = qobject_cast<CardsTab*>(tab)) {
            out << cards->heldTexts();
            continue;
        }
        for (const QString& red : PendingEdits::redFields(tab))
            out << red + QStringLiteral(" (") + m_tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"))
                       + QStringLiteral(")");
    }
    return out;
}

void SettingsView::reject()
{
    // Leaving the field being typed in first, so that what it shows is read, red or not.
    if (QWidget* focused = focusWidget(); focused && isVisible() && !PendingEdits::quitAgreed()) {
        focused->clearFocus();
        focused->setFocus(Qt::OtherFocusReason);
    }
    const QStringList red = PendingEdits::quitAgreed() ? QStringList() : redTexts();
    if (!red.isEmpty()
        && !PendingEdits::askToDrop(this, QStringLiteral("Close Settings?"),
                                    QStringLiteral("These fields show text that cannot be saved; closing drops it:"),
                                    red, QStringLiteral("Drop and Close")))
        return;
    QDialog::reject();
}
