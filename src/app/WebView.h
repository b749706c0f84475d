#pragma once

// LocalPage: the one view that shows a rendered page (today, budget, calendar,
// ledger, accounts, holdings, plans, a card's own page, the help page).
//
// The page file is served through the application's own URL scheme, which reads
// only below the page's read root; a request filter installed before the first
// load lets through nothing but the page's own files, data: and blob:, and the
// engine's own switches leave pages no connection, packet or name lookup of their
// own past that filter (WebRTC, WebTransport, prefetching). Web links
// leave for the person's browser only when the person clicks them in the main
// frame. The page talks back through window.webkit.messageHandlers.purslet.

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QWebEngineView;
class QWebEngineProfile;
class QWebChannel;
class LocalWebPage;
class PageBridge;

class LocalPage : public QWidget
{
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const QVariantMap&)>;
    using LinkOpener = std::function<void(const QUrl&)>;

    // Dialogs a page may raise; the defaults are plain-text message boxes.
    struct Dialogs
    {
        std::function<void(const QString&)> alert;
        std::function<bool(const QString&)> confirm; // true for "OK"
    };

    // url: the page file as a file URL, possibly with a fragment.
    // readRoot: the folder below which the page may read.
    // hideNumbers: numbers start blurred (the page's "pu-private" class).
    // reloadOn: notification names that reload the page, keeping its scroll position.
    // onMessage: receives every page message other than "open" (may be empty).
    LocalPage(const QUrl& url, const QString& readRoot, bool hideNumbers, const QStringList& reloadOn,
              MessageHandler onMessage = {}, QWidget* parent = nullptr);
    ~LocalPage() override;

    // The owner's description changed. A different url (a different fragment
    // counts) loads it and replaces the reload observations; the same url with
    // another root or list attaches nothing.
    void setFile(const QUrl& url, const QString& readRoot, const QStringList& reloadOn);
    void setFile(const QUrl& url);

    // Toggles the page's private class without a reload; the next load starts
    // from this value too.
    void setHideNumbers(bool hide);
    void setOnMessage(MessageHandler onMessage);

    QUrl url() const { return m_url; }
    QString readRoot() const { return m_root; }
    QStringList reloadOn() const { return m_names; }
    bool hideNumbers() const { return m_hide; }

    // Loads the attached file again at once.
    void reload();

    // What a listed notification does: the file is loaded again, once for all the notifications posted together.
    // A page behind another tab of a window on screen waits, so that the page in view is drawn first: it loads
    // again when it is shown, or a moment later.
    void reloadSoon();

    // Whether the page waits to load its file again (behind another tab).
    bool reloadWaiting() const { return m_reloadWaiting; }

    // False when the network block or the page scheme could not be set up; the
    // view then shows an error instead of any page.
    bool contained() const { return m_contained; }

    QWebEngineView* view() const { return m_view; }

    // Where clicked web links go; the person's browser or mail program by default.
    void setLinkOpener(LinkOpener opener);
    void setDialogs(Dialogs dialogs);

    // The scheme must be known to the web engine before the application object
    // exists. Called from main(); also run by a static initialiser so tests that
    // only link this file are covered. Safe to call more than once.
    static void registerScheme();
    // Sets the web engine's switches that leave pages no connection, packet or
    // name lookup of their own (WebRTC, WebTransport, prefetching); part of
    // registerScheme().
    static void closeEngineNetwork();
    static QByteArray schemeName();

    // The address the page file is served under (its own scheme, below its root),
    // or an empty URL when the file is outside the root.
    static QUrl servedUrl(const QUrl& fileUrl, const QString& readRoot);

signals:
    // Each finished load, after any scroll position was restored.
    void loaded(bool ok);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class LocalWebPage;
    void attach(const QUrl& url, const QString& root, const QStringList& names);
    void load();
    void handleMessage(const QVariant& body);
    void openClickedLink(const QUrl& link);
    void installStartScript();
    void onLoadFinished(bool ok);
    // The page's light or dark look, the application's: its root element's "data-pu-scheme", set before the page's
    // styles are read and changed in place when the application's look changes.
    void followScheme();

    QWebEngineView* m_view = nullptr;
    LocalWebPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    PageBridge* m_bridge = nullptr;

    QUrl m_url;
    QString m_root;
    QStringList m_names;
    bool m_hide = false;
    std::optional<bool> m_dark;
    bool m_contained = false;
    MessageHandler m_onMessage;
    LinkOpener m_opener;
    Dialogs m_dialogs;
    std::optional<double> m_restoreY;
    bool m_reloadQueued = false;
    bool m_reloadWaiting = false;
    QString m_clickNonce;
    QList<QMetaObject::Connection> m_observers;
};
