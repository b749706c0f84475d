#include "app/WebView.h"

#include "platform/Files.h"
#include "platform/Notifications.h"
#include "platform/gui/Appearance.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonValue>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMutex>
#include <QPushButton>
#include <QTimer>
#include <QJsonObject>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

namespace {

const QByteArray kScheme = QByteArrayLiteral("purslet-page");

const char kMissingPage[] = "<style>body{font:15px system-ui,sans-serif;padding:40px;color:#666}"
                            ":root[data-pu-scheme=dark] body{color:#b4b4b4}</style><body>Nothing here yet — link your "
                            "bank under Setup, or import a statement (<b>+ → Import statements…</b>).</body>";

const char kUncontainedPage[] =
    "<body style='font:15px system-ui,sans-serif;padding:40px;color:#a00'>This page cannot be shown: "
    "the application could not shut it off from the network.</body>";

// Each read root gets an unguessable host name in the page scheme, so a page
// cannot name another root's files and every root is its own origin.
class RootRegistry
{
public:
    static RootRegistry& instance()
    {
        static RootRegistry registry;
        return registry;
    }

    QString tokenFor(const QString& canonicalRoot)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_tokens.constFind(canonicalRoot);
        if (it != m_tokens.constEnd())
            return *it;
        const QString token = QStringLiteral("r") + QUuid::createUuid().toString(QUuid::Id128).toLower();
        m_tokens.insert(canonicalRoot, token);
        m_roots.insert(token, canonicalRoot);
        return token;
    }

    QString rootFor(const QString& token)
    {
        QMutexLocker lock(&m_mutex);
        return m_roots.value(token.toLower());
    }

private:
    QMutex m_mutex;
    QHash<QString, QString> m_tokens;
    QHash<QString, QString> m_roots;
};

QString canonicalDir(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {};
    return info.canonicalFilePath();
}

// A file below root, or empty. Symbolic links are followed and the target must
// lie below the root too.
QString fileBelowRoot(const QString& root, const QString& relative)
{
    if (root.isEmpty() || relative.contains(QChar(0)))
        return {};
    const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + relative);
    const QFileInfo info(candidate);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
        return {};
    if (!QFileInfo(canonical).isFile())
        return {};
    return canonical;
}

QByteArray contentTypeFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return QByteArrayLiteral("text/html");
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QByteArrayLiteral("application/octet-stream");
    return type.name().toUtf8();
}

class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        if (job->requestMethod() != QByteArrayLiteral("GET")) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QUrl url = job->requestUrl();
        const QString root = RootRegistry::instance().rootFor(url.host());
        if (root.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString path = fileBelowRoot(root, url.path(QUrl::FullyDecoded));
        if (path.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // handed over open, not read whole: a large data file streams to the page instead of
        // being copied into memory first, and a render that renames a new file in meanwhile
        // leaves this reply whole
        // Only a regular file, opened without waiting: a FIFO or a device in a page's place would hold the window.
        const int fd = openRegularFile(path, kPageFileCap);
        auto* file = new QFile(job);
        if (fd < 0 || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(contentTypeFor(path), file);
    }
};

// Every request of every page view passes here before it leaves. Only the
// page's own files, data: and blob: go through; a page may not reach into
// another read root.
class NetworkBlock : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String(kScheme)) {
            const QUrl from = info.initiator();
            if (from.scheme().toLower() == QLatin1String(kScheme) && from.host().toLower() != url.host().toLower())
                info.block(true);
            return;
        }
        if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
            return;
        info.block(true);
    }
};

// The one profile all page views share: off the record, with the page scheme
// and the network block installed before any page exists. Null when either
// cannot be set up.
QWebEngineProfile* pageProfile()
{
    static QPointer<QWebEngineProfile> profile;
    static bool tried = false;
    if (tried)
        return profile;
    tried = true;
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() != kScheme)
        return nullptr;
    auto* made = new QWebEngineProfile(qApp);
    made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    auto* block = new NetworkBlock(made);
    made->setUrlRequestInterceptor(block);
    auto* handler = new PageSchemeHandler(made);
    made->installUrlSchemeHandler(kScheme, handler);
    if (made->urlSchemeHandler(kScheme) != handler) {
        delete made;
        return nullptr;
    }
    QWebEngineSettings* s = made->settings();
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    profile = made;
    return profile;
}

QString jsBool(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString qwebchannelSource()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The page-side entry point. Messages posted before the channel is up wait in
// a queue and go out, in order, once it is.
const char kBridgeScript[] = R"JS(
(function(){
  var queue = [], bridge = null;
  var handler = { postMessage: function(m){ if (bridge) bridge.postMessage(m); else queue.push(m); } };
  var wk = window.webkit || {};
  wk.messageHandlers = wk.messageHandlers || {};
  wk.messageHandlers.purslet = handler;
  window.webkit = wk;
  var started = false;
  function connect(){
    if (started || typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') return;
    started = true;
    new QWebChannel(qt.webChannelTransport, function(ch){
      bridge = ch.objects.purslet;
      var waiting = queue; queue = [];
      for (var i = 0; i < waiting.length; i++) bridge.postMessage(waiting[i]);
    });
  }
  connect();
  if (!started) document.addEventListener('DOMContentLoaded', connect);
})();
)JS";

// Runs in a world of its own, out of the page scripts' reach. A web or mail
// link leaves the application only on a real click of the person in the main
// frame that the page itself did not cancel; the nonce keeps page scripts from
// forging the report.
QString clickScript(const QString& nonce)
{
    return QStringLiteral(R"JS(
(function(){
  var nonce = '%1';
  window.addEventListener('click', function(e){
    if (!e.isTrusted || e.defaultPrevented || e.button !== 0) return;
    var path = e.composedPath ? e.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var n = path[i];
      if (n && n.tagName && n.tagName.toLowerCase() === 'a' && n.href) {
        var href = String(n.href);
        if (/^(https?|mailto):/i.test(href)) {
          e.preventDefault();
          console.log('purslet-link ' + nonce + ' ' + href);
        }
        return;
      }
    }
  }, false);
})();
)JS")
        .arg(nonce);
}

// The engine leaves peer connections no way out (closeEngineNetwork); the pages
// also lose the constructors where a script can be watched taking them, so the
// peer-connection code has less to offer a hostile page: a frame made by script
// starts without this script, so each insertion into the document and each
// frame's window handed to the page strips the frames below first.
const char kNoPeerScript[] = R"JS((function(){
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCIceTransport',
               'RTCSctpTransport', 'RTCDtlsTransport', 'RTCRtpSender', 'RTCRtpReceiver'];
  function strip(w) {
    try {
      if (!w || w.__puNoPeers) return;
      names.forEach(function(n){
        try { delete w[n]; } catch (e) {}
        try { Object.defineProperty(w, n, {value: undefined, configurable: false, writable: false}); } catch (e) {}
      });
      Object.defineProperty(w, '__puNoPeers', {value: true});
    } catch (e) {}
  }
  function stripFrames(w) {
    try {
      strip(w);
      for (var i = 0; i < w.frames.length; i++) stripFrames(w.frames[i]);
    } catch (e) {}
  }
  strip(window);
  var after = function(proto, name) {
    var d = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!d) return;
    if (typeof d.value === 'function') {
      var f = d.value;
      d.value = function(){ var r = f.apply(this, arguments); stripFrames(window.top); return r; };
    } else if (d.set) {
      var set = d.set;
      d.set = function(v){ set.call(this, v); stripFrames(window.top); };
    } else return;
    Object.defineProperty(proto, name, d);
  };
  [[Node.prototype, ['appendChild', 'insertBefore', 'replaceChild']],
   [Element.prototype, ['append', 'prepend', 'after', 'before', 'replaceWith', 'replaceChildren',
                        'insertAdjacentElement', 'insertAdjacentHTML', 'innerHTML', 'outerHTML']],
   [Document.prototype, ['write', 'writeln', 'append', 'prepend', 'replaceChildren']],
   [DocumentFragment.prototype, ['append', 'prepend', 'replaceChildren']]].forEach(function(p){
    p[1].forEach(function(n){ after(p[0], n); });
  });
  [[HTMLIFrameElement.prototype, 'contentWindow'], [HTMLIFrameElement.prototype, 'contentDocument'],
   [HTMLFrameElement.prototype, 'contentWindow'], [HTMLFrameElement.prototype, 'contentDocument'],
   [HTMLObjectElement.prototype, 'contentWindow'], [HTMLObjectElement.prototype, 'contentDocument']]
    .forEach(function(p){
      var d = Object.getOwnPropertyDescriptor(p[0], p[1]);
      if (!d || !d.get) return;
      var get = d.get;
      d.get = function(){ stripFrames(window.top); return get.call(this); };
      Object.defineProperty(p[0], p[1], d);
    });
  new MutationObserver(function(){ stripFrames(window.top); })
    .observe(document, {childList: true, subtree: true});
})();)JS";

} // namespace

// The object the page's postMessage reaches over the web channel.
class PageBridge : public QObject
{
    Q_OBJECT
public:
    std::function<void(const QJsonValue&)> receive;

public slots:
    void postMessage(const QJsonValue& body)
    {
        if (receive)
            receive(body);
    }
};

class LocalWebPage : public QWebEnginePage
{
public:
    LocalWebPage(QWebEngineProfile* profile, LocalPage* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        const QString scheme = url.scheme().toLower();
        if (url.isEmpty())
            return false;
        // Web and mail links leave only through a reported click; every other
        // way there (scripts, frames, forms, redirects) is cancelled.
        return scheme == QLatin1String(kScheme) || scheme == QLatin1String("about") || scheme == QLatin1String("data")
               || scheme == QLatin1String("blob");
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl&, const QString& msg) override
    {
        if (m_owner && m_owner->m_dialogs.alert) {
            m_owner->m_dialogs.alert(msg);
            return;
        }
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Purslet"), msg, QMessageBox::Ok,
                        m_owner ? m_owner->window() : nullptr);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    bool javaScriptConfirm(const QUrl&, const QString& msg) override
    {
        if (m_owner && m_owner->m_dialogs.confirm)
            return m_owner->m_dialogs.confirm(msg);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Purslet"), msg, QMessageBox::NoButton,
                        m_owner ? m_owner->window() : nullptr);
        box.setTextFormat(Qt::PlainText);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.exec();
        return box.clickedButton() == ok;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        if (!m_owner || m_owner->m_clickNonce.isEmpty())
            return;
        const QString prefix = QStringLiteral("purslet-link ") + m_owner->m_clickNonce + QLatin1Char(' ');
        if (message.startsWith(prefix))
            m_owner->openClickedLink(QUrl(message.mid(prefix.size())));
    }

private:
    QPointer<LocalPage> m_owner;
};

void LocalPage::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    if (QCoreApplication::instance())
        return; // too late; page views will refuse to show pages
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    closeEngineNetwork();
}

namespace {

// The engine's switches, as Qt reads QTWEBENGINE_CHROMIUM_FLAGS: arguments split at
// blanks, a double quote starting or ending a stretch that keeps them.
QStringList splitEngineFlags(const QString& text)
{
    QStringList out;
    QString arg;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (!arg.isEmpty())
                out << arg;
            arg.clear();
        } else {
            arg += c;
        }
    }
    if (!arg.isEmpty())
        out << arg;
    return out;
}

QString switchName(const QString& arg)
{
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    return equals < 0 ? arg : arg.left(equals);
}

} // namespace

// Much of what a page can do never passes the request filter: WebRTC opens sockets
// of its own (ICE candidates, STUN, TURN over UDP, TCP and TLS), WebTransport sends
// QUIC, and the engine looks names up by itself (prefetching, a peer's or a
// server's name). A page that read the ledger could send it anywhere that way, so
// the engine is closed for every page of the process, whatever a script does:
//  - no name is ever looked up: every lookup fails before it is made, so not even
//    a DNS query leaves; addresses pass the same rule, so every connection the
//    engine's network stack would make fails too;
//  - besides, every such connection must pass a proxy that does not exist, with no
//    exception for this machine ("<-loopback>" takes away the engine's own bypass
//    for it), and WebTransport refuses to start behind a proxy; the engine follows
//    this while Qt's proxy settings are the system's, as they are by default;
//  - WebRTC may use no UDP that does not pass the proxy, which is none (its TCP
//    does pass it).
// The application's own requests (quotes, updates) go through Qt's network stack,
// which these switches do not touch. Switches already in the environment that
// would loosen these are dropped. The engine reads them once, when it starts.
void LocalPage::closeEngineNetwork()
{
    const QStringList ours = {
        QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
        QStringLiteral("--proxy-server=http://no-network.invalid:9"),
        QStringLiteral("--proxy-bypass-list=<-loopback>"),
        QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"),
    };
    // These would take precedence over a fixed proxy.
    QStringList dropped = {QStringLiteral("--no-proxy-server"), QStringLiteral("--proxy-pac-url"),
                           QStringLiteral("--proxy-auto-detect")};
    for (const QString& flag : ours)
        dropped << switchName(flag);

    QStringList kept;
    for (const QString& arg : splitEngineFlags(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"))) {
        if (!dropped.contains(switchName(arg)))
            kept << arg;
    }
    kept << ours;
    for (QString& arg : kept) {
        if (arg.contains(QLatin1Char(' ')))
            arg = QLatin1Char('"') + arg + QLatin1Char('"');
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(QLatin1Char(' ')).toUtf8());
}

static void registerPageSchemeEarly()
{
    LocalPage::registerScheme();
}
Q_CONSTRUCTOR_FUNCTION(registerPageSchemeEarly)

QByteArray LocalPage::schemeName()
{
    return kScheme;
}

QUrl LocalPage::servedUrl(const QUrl& fileUrl, const QString& readRoot)
{
    const QString root = canonicalDir(readRoot);
    if (root.isEmpty() || !fileUrl.isLocalFile())
        return {};
    // The file need not exist yet; its folder decides whether it lies below the root.
    const QString path = QDir::cleanPath(fileUrl.toLocalFile());
    const QFileInfo info(path);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = info.absolutePath();
    const QString full = folder + QLatin1Char('/') + info.fileName();
    if (!full.startsWith(root + QLatin1Char('/')))
        return {};
    QUrl served;
    served.setScheme(QString::fromLatin1(kScheme));
    served.setHost(RootRegistry::instance().tokenFor(root));
    served.setPath(full.mid(root.size()));
    if (fileUrl.hasFragment())
        served.setFragment(fileUrl.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return served;
}

namespace {

// The engine's own menu offers going back and forward, reloading and opening links in new tabs, which a page here
// cannot do or should not: a right click offers only what works on a page, copying what is selected and selecting
// it all.
class PageView : public QWebEngineView
{
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy =
            menu->addAction(QStringLiteral("Copy"), this, [this] { triggerPageAction(QWebEnginePage::Copy); });
        copy->setEnabled(page() && page()->hasSelection());
        menu->addAction(QStringLiteral("Select All"), this, [this] { triggerPageAction(QWebEnginePage::SelectAll); });
        menu->popup(event->globalPos());
    }
};

// Puts a script in the page's scripts under `name`, in place of an earlier one, to run as each document is made:
// `prelude` at once, then `apply` (a JavaScript function expression that marks the root element) at once when the
// root element exists, else from an observer that fires before the page's first script.
void setRootScript(QWebEnginePage* page, const QString& name, quint32 world, const QString& prelude,
                   const QString& apply)
{
    QWebEngineScriptCollection& scripts = page->scripts();
    for (const QWebEngineScript& old : scripts.find(name))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(
        prelude + QStringLiteral("(function(){var apply=") + apply
        + QStringLiteral(
            ";if(document.documentElement){apply();return;}"
            "var mo=new MutationObserver(function(){if(document.documentElement){mo.disconnect();apply();}});"
            "mo.observe(document,{childList:true});})();"));
    scripts.insert(script);
}

} // namespace

LocalPage::LocalPage(const QUrl& url, const QString& readRoot, bool hideNumbers, const QStringList& reloadOn,
                     MessageHandler onMessage, QWidget* parent)
    : QWidget(parent), m_hide(hideNumbers), m_onMessage(std::move(onMessage))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PageView(this);
    m_view->setAcceptDrops(false);
    layout->addWidget(m_view);

    QWebEngineProfile* profile = pageProfile();
    m_contained = profile != nullptr;
    if (!m_contained) {
        // Without the block no page of ours is shown; the default profile only
        // ever gets this fixed text.
        m_view->setHtml(QString::fromUtf8(kUncontainedPage));
        m_url = url;
        m_root = readRoot;
        m_names = reloadOn;
        return;
    }

    m_page = new LocalWebPage(profile, this);
    // The window's own colour where the page draws no background. (A transparent
    // page stays blank once the engine renders it in a process of its own.)
    m_page->setBackgroundColor(palette().color(QPalette::Window));
    m_page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);

    m_bridge = new PageBridge;
    m_bridge->setParent(this);
    m_bridge->receive = [self = QPointer<LocalPage>(this)](const QJsonValue& body) {
        if (self)
            self->handleMessage(body.isObject() ? QVariant(body.toObject().toVariantMap()) : QVariant());
    };
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("purslet"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    m_clickNonce = QUuid::createUuid().toString(QUuid::Id128);

    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("purslet-bridge"));
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    bridge.setSourceCode(qwebchannelSource() + QString::fromUtf8(kBridgeScript));
    m_page->scripts().insert(bridge);

    QWebEngineScript clicks;
    clicks.setName(QStringLiteral("purslet-clicks"));
    clicks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    clicks.setWorldId(QWebEngineScript::ApplicationWorld);
    clicks.setRunsOnSubFrames(false);
    clicks.setSourceCode(clickScript(m_clickNonce));
    m_page->scripts().insert(clicks);

    QWebEngineScript noPeers;
    noPeers.setName(QStringLiteral("purslet-no-peers"));
    noPeers.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noPeers.setWorldId(QWebEngineScript::MainWorld);
    noPeers.setRunsOnSubFrames(true);
    noPeers.setSourceCode(QString::fromUtf8(kNoPeerScript));
    m_page->scripts().insert(noPeers);

    installStartScript();
    followScheme();

    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, &LocalPage::onLoadFinished);

    attach(url, readRoot, reloadOn);
}

LocalPage::~LocalPage()
{
    for (const auto& c : std::as_const(m_observers))
        disconnect(c);
    // The page must go before the view and the profile it belongs to.
    if (m_page) {
        m_view->setPage(nullptr);
        delete m_page;
        m_page = nullptr;
    }
}

void LocalPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && m_page) {
        m_page->setBackgroundColor(palette().color(QPalette::Window));
        followScheme();
    }
    QWidget::changeEvent(event);
}

void LocalPage::followScheme()
{
    if (!m_page)
        return;
    // The application's palette is its one look, whatever a window around the view paints itself in.
    const bool dark = Appearance::isDark(QGuiApplication::palette());
    if (m_dark == dark)
        return;
    m_dark = dark;
    const QString value = dark ? QStringLiteral("'dark'") : QStringLiteral("'light'");
    // In a world of its own, out of the page scripts' reach; the root element is shared by every world.
    setRootScript(m_page, QStringLiteral("purslet-scheme"), QWebEngineScript::ApplicationWorld, QString(),
                  QStringLiteral("function(){document.documentElement.setAttribute('data-pu-scheme',") + value
                      + QStringLiteral(");}"));
    // The page shown now turns at once, without being loaded again.
    m_page->runJavaScript(QStringLiteral("var root=document.documentElement;"
                                         "if(root)root.setAttribute('data-pu-scheme',")
                              + value + QStringLiteral(")"),
                          QWebEngineScript::ApplicationWorld);
}

void LocalPage::installStartScript()
{
    if (!m_page)
        return;
    // The page's own scripts switch the hidden numbers through window.__puSetPrivate.
    setRootScript(m_page, QStringLiteral("purslet-start"), QWebEngineScript::MainWorld,
                  QStringLiteral("window.__puSetPrivate=function(on){"
                                 "document.documentElement.classList.toggle('pu-private',!!on)};"),
                  QStringLiteral("function(){window.__puSetPrivate(") + jsBool(m_hide)
                      + QStringLiteral(");document.documentElement.classList.add('pu-app');}"));
}

void LocalPage::attach(const QUrl& url, const QString& root, const QStringList& names)
{
    m_url = url;
    m_root = root;
    m_names = names;
    load();
    for (const auto& c : std::as_const(m_observers))
        disconnect(c);
    m_observers.clear();
    m_observers.append(connect(&NotificationHub::instance(), &NotificationHub::posted, this,
                               [this, url, root](const QString& name, const QVariantMap&) {
                                   if (m_names.contains(name) && m_url == url && m_root == root)
                                       reloadSoon();
                               }));
}

void LocalPage::setFile(const QUrl& url, const QString& readRoot, const QStringList& reloadOn)
{
    if (url == m_url)
        return;
    if (!m_contained) {
        m_url = url;
        m_root = readRoot;
        m_names = reloadOn;
        return;
    }
    attach(url, readRoot, reloadOn);
}

void LocalPage::setFile(const QUrl& url)
{
    setFile(url, m_root, m_names);
}

void LocalPage::setOnMessage(MessageHandler onMessage)
{
    m_onMessage = std::move(onMessage);
}

void LocalPage::setLinkOpener(LinkOpener opener)
{
    m_opener = std::move(opener);
}

void LocalPage::setDialogs(Dialogs dialogs)
{
    m_dialogs = std::move(dialogs);
}

void LocalPage::setHideNumbers(bool hide)
{
    if (hide == m_hide)
        return;
    m_hide = hide;
    installStartScript();
    if (m_page)
        m_page->runJavaScript(QStringLiteral("window.__puSetPrivate && window.__puSetPrivate(") + jsBool(hide)
                                  + QStringLiteral(")"),
                              QWebEngineScript::MainWorld);
}

void LocalPage::reload()
{
    load();
}

namespace {

// How long a page behind another tab waits before it loads its file again anyway: long enough for the page in view
// to be drawn first, short enough that the tab is fresh by the time a person turns to it.
constexpr int kBehindTabDelayMs = 1000;

} // namespace

void LocalPage::reloadSoon()
{
    // Notifications posted one after the other (a render's and a narrower one) come in one turn of the event loop;
    // the page reads its file once, after all of them.
    if (m_reloadQueued || m_reloadWaiting)
        return;
    m_reloadQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reloadQueued = false;
            if (isVisible() || !window()->isVisible()) {
                load();
                return;
            }
            // Behind another tab: loading now would share the page engine with the page in view, and a page that
            // is not shown loads slowly.
            m_reloadWaiting = true;
            QTimer::singleShot(kBehindTabDelayMs, this, [this] {
                if (m_reloadWaiting)
                    load();
            });
        },
        Qt::QueuedConnection);
}

void LocalPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_reloadWaiting)
        load();
}

void LocalPage::load()
{
    m_reloadWaiting = false;
    if (!m_page)
        return;
    if (!m_url.isLocalFile() || !QFileInfo(m_url.toLocalFile()).isFile()) {
        m_restoreY.reset();
        m_page->setHtml(QString::fromUtf8(kMissingPage));
        return;
    }
    const QUrl served = servedUrl(m_url, m_root);
    if (served.isEmpty()) {
        m_restoreY.reset();
        m_page->setHtml(QString::fromUtf8(kMissingPage));
        return;
    }
    const QUrl shown = m_page->url();
    const bool samePage = shown.scheme() == served.scheme() && shown.host() == served.host()
                          && shown.path() == served.path() && shown.fragment() == served.fragment();
    if (!samePage) {
        m_restoreY.reset();
        m_page->load(served);
        return;
    }
    QPointer<LocalPage> self(this);
    m_page->runJavaScript(QStringLiteral("window.scrollY"), QWebEngineScript::MainWorld,
                          [self, served](const QVariant& y) {
                              if (!self || !self->m_page)
                                  return;
                              bool ok = false;
                              const double value = y.toDouble(&ok);
                              const bool number = y.typeId() == QMetaType::Double || y.typeId() == QMetaType::Int
                                                  || y.typeId() == QMetaType::LongLong || y.typeId() == QMetaType::UInt
                                                  || y.typeId() == QMetaType::ULongLong;
                              if (number && ok)
                                  self->m_restoreY = value;
                              else
                                  self->m_restoreY.reset();
                              // Loading the same address with a fragment would only
                              // scroll; a reload reads the file again.
                              if (self->m_page->url() == served)
                                  self->m_page->triggerAction(QWebEnginePage::Reload);
                              else
                                  self->m_page->load(served);
                          });
}

void LocalPage::onLoadFinished(bool ok)
{
    if (m_restoreY && m_page) {
        QString y = QString::number(*m_restoreY, 'f', 6);
        while (y.endsWith(QLatin1Char('0')) && !y.endsWith(QLatin1String(".0")))
            y.chop(1);
        m_restoreY.reset();
        m_page->runJavaScript(QStringLiteral("window.scrollTo(0, ") + y + QStringLiteral(")"),
                              QWebEngineScript::MainWorld);
    }
    emit loaded(ok);
}

void LocalPage::handleMessage(const QVariant& body)
{
    if (body.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap message = body.toMap();
    const QVariant type = message.value(QStringLiteral("type"));
    if (type.typeId() == QMetaType::QString && type.toString() == QLatin1String("open")) {
        NotificationHub::instance().post(Notice::Open, message);
        return;
    }
    if (m_onMessage)
        m_onMessage(message);
}

void LocalPage::openClickedLink(const QUrl& link)
{
    const QString scheme = link.scheme().toLower();
    if (!link.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return;
    if (m_opener)
        m_opener(link);
    else
        QDesktopServices::openUrl(link);
}

#include "WebView.moc"
