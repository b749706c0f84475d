#pragma once

#include "app/MainViewRules.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcessEnvironment>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

class CardsStore;
class ConfigStore;
class Engine;
class ErrorBanner;
class LocalPage;
class PythonBanner;
class TickerModel;
class TickerStrip;
class UserDefaults;
class QAction;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

// The application's main window: banners, the ten tabs, the quote strip, the
// log pane and the toolbar. It owns every sheet and alert shown over it (one
// sheet at a time) and answers the pages' messages and the request
// notifications.
//
// Made by the application with the engine and the two stores:
//     MainView window(engine, configStore, cardsStore);
// The toolbar's "Settings" emits settingsRequested(); the application opens its
// settings window from it. The daily refresh is not scheduled here.
class MainView : public QMainWindow
{
    Q_OBJECT
public:
    // What tests replace: the settings, the ticker, the open panels, the clock,
    // the process environment and the card store's message handler.
    struct Hooks
    {
        UserDefaults* defaults = nullptr;
        TickerModel* ticker = nullptr;
        std::function<QList<QUrl>(QWidget*)> pickStatements;
        std::function<std::optional<QUrl>(QWidget*)> pickBudget;
        std::function<qint64()> nowMsecs;
        std::function<QProcessEnvironment()> environment;
        std::function<void(const QVariantMap&)> toCards;
    };

    struct ImportFiles
    {
        QUuid id;
        QList<QUrl> urls;
    };
    struct EditBudget
    {
        QUuid id;
        std::optional<QString> line;
    };
    struct PickCategory
    {
        QUuid id;
        QString payee;
        QString current;
    };
    using IngestPreview = MainViewRules::IngestPreview;

    MainView(Engine& engine, ConfigStore& store, CardsStore& cards, QWidget* parent = nullptr);
    MainView(Engine& engine, ConfigStore& store, CardsStore& cards, Hooks hooks, QWidget* parent = nullptr);
    ~MainView() override;

    QString tab() const { return m_tab; }
    void setTab(const QString& tab);
    QHash<QString, QString> jumps() const { return m_jumps; }
    QUrl pageUrl(const QString& tab) const;
    bool revealed() const { return m_revealed; }
    bool pageHide() const;
    bool showLog() const { return m_showLog; }

    // Page messages and jumps.
    void openFromPage(const QVariantMap& message);
    void budgetMessage(const QVariantMap& message);
    void ledgerMessage(const QVariantMap& message);
    void pickCategoryFrom(const QVariantMap& message);
    void startBudgetImport();

    // The dry run of the feed's provisional rows, answered by an alert.
    void previewIngest();

    // What is shown over the window, for the application and for tests.
    QDialog* currentSheet() const { return m_sheet; }
    QMessageBox* currentAlert() const { return m_alert; }
    std::optional<IngestPreview> ingestPreview() const { return m_ingestPreview; }
    std::optional<QString> budgetNote() const { return m_budgetNote; }
    LocalPage* page(const QString& tab) const { return m_pages.value(tab); }
    QWidget* tabContent(const QString& tab) const;
    QTabWidget* tabs() const { return m_tabs; }
    TickerStrip* tickerStrip() const { return m_tickerStrip; }
    ErrorBanner* errorBanner() const { return m_errorBanner; }
    ErrorBanner* newAccountsBanner() const { return m_newAccountsBanner; }
    PythonBanner* pythonBanner() const { return m_pythonBanner; }
    QPlainTextEdit* logPane() const { return m_logPane; }
    QAction* busyItem() const { return m_busyItem; }
    QAction* revealItem() const { return m_revealItem; }
    QAction* refreshItem() const { return m_refreshItem; }
    QAction* logItem() const { return m_logItem; }
    QAction* settingsItem() const { return m_settingsItem; }
    QMenu* addMenu() const { return m_addMenu; }

signals:
    void settingsRequested();
    void sheetShown(QDialog* sheet);
    void alertShown(QMessageBox* alert);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    void buildToolbar();
    void rebuildAddMenu();
    void connectEngine();
    void connectStores();
    bool bannerNames(const QString& fileName) const;
    void connectNotifications();
    void connectDefaults();
    void onAppear();
    void refreshState();
    void ensureTabContent(int index);
    void applyPageState();
    void setRevealed(bool revealed);
    void goTo(const QString& tab);

    void showImport(const QList<QUrl>& urls);
    void showEditBudget(const std::optional<QString>& line);
    void showPickCategory(const QString& payee, const QString& current);
    void showStatements();
    void showInvestments();
    void showSend();
    void showFirstRun();
    void showAdd(int kind);
    void showCardWizard();
    void presentSheet(const QString& kind, const std::function<QDialog*()>& make);
    void presentWaitingSheet();
    void showBudgetNote(const QString& note);
    void showIngestAlert(const IngestPreview& preview);
    void presentAlert(QMessageBox* alert);
    void fileProvisionalRows();

    Engine& m_engine;
    ConfigStore& m_store;
    CardsStore& m_cards;
    Hooks m_hooks;

    QString m_tab = QStringLiteral("today");
    QHash<QString, QString> m_jumps;
    bool m_showLog = false;
    std::optional<IngestPreview> m_ingestPreview;
    std::optional<QString> m_budgetNote;
    bool m_tickerOn = false;
    int m_tickerMinutes = 5;
    bool m_hideNumbersDefault = true;
    bool m_revealed = false;
    bool m_shown = false;

    QTabWidget* m_tabs = nullptr;
    QHash<QString, LocalPage*> m_pages;
    QHash<QString, QWidget*> m_tabHosts;
    QWidget* m_plans = nullptr;
    QWidget* m_board = nullptr;
    PythonBanner* m_pythonBanner = nullptr;
    ErrorBanner* m_errorBanner = nullptr;
    ErrorBanner* m_newAccountsBanner = nullptr;
    TickerStrip* m_tickerStrip = nullptr;
    QPlainTextEdit* m_logPane = nullptr;
    QAction* m_busyItem = nullptr;
    QAction* m_revealItem = nullptr;
    QAction* m_addItem = nullptr;
    QAction* m_refreshItem = nullptr;
    QAction* m_logItem = nullptr;
    QAction* m_settingsItem = nullptr;
    QMenu* m_addMenu = nullptr;
    QPointer<QDialog> m_sheet;
    QString m_sheetKind;
    struct WaitingSheet
    {
        QString kind;
        std::function<QDialog*()> make;
    };
    QList<WaitingSheet> m_waitingSheets;
    QPointer<QMessageBox> m_alert;
};
