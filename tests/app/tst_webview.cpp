// The page view: containment (no network, nothing outside the read root, no
// script-driven departures), page messages, reloads that keep the scroll
// position, the hidden-numbers hook and the page's dialogs.

#include "app/WebView.h"
#include "support/PageScript.h"
#include "platform/Notifications.h"

#include "WriteFile.h"

#include <QFile>
#include <QMutex>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUuid>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QMenu>
#include <QApplication>
#include <QtTest>

#include <dlfcn.h>
#include <netdb.h>

namespace {

// Counts every connection made to it; the pages must never reach it.
class Witness : public QObject
{
public:
    // The witness listens on loopback with port 0, so the system picks a free port.
    Witness()
    {
        server.listen(QHostAddress::LocalHost, 0);
        // Each signal drains every pending connection, so none is left uncounted.
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Only the request line, such as "GET /fetch HTTP/1.1", is kept, one per line,
                    // so several requests remain readable.
                    requests += QString::fromLatin1(s->readAll().split('\n').value(0)) + QLatin1Char('\n');
                    // The reply is a real 200 with a permissive CORS header. A request that did
                    // get through would then settle as "open" in the page rather than fail for
                    // some other reason.
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n"
                             "Access-Control-Allow-Origin: *\r\n\r\nok");
                    s->disconnectFromHost();
                });
            }
        });
    }
    // The host:port the page sources put in place of %1.
    QString base() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
    QTcpServer server;
    // Connections accepted so far. Each test expects 0.
    int connections = 0;
    // Request lines received, newline-separated. Empty means nothing reached the witness.
    QString requests;
};

// Names the test looks up on its own behalf; see getaddrinfo below.
const char kLeakDomain[] = ".leak.test";

// Names seen by the getaddrinfo hook. The mutex is there because the hook runs on whatever thread
// does the lookup, not only the test's thread.
class Lookups
{
public:
    void add(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        m_names << name;
    }
    // Returns a copy taken under the lock, so the caller reads it without holding the mutex.
    QStringList names()
    {
        QMutexLocker lock(&m_mutex);
        return m_names;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_names.clear();
    }

private:
    QMutex m_mutex;
    QStringList m_names;
};

// A function-local static is built on first use, with thread-safe initialization, so the hook can
// call it at any time.
Lookups& lookups()
{
    static Lookups all;
    return all;
}

// Polls every 10 ms, letting events run, for up to 15 s. Pass count = n to wait for the nth load,
// such as the reload after the first.
bool waitLoaded(QSignalSpy& spy, int count = 1)
{
    QDeadlineTimer deadline(15000);
    while (spy.count() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return spy.count() >= count;
}

} // namespace

// The engine's network service runs in this process and looks names up through
// the system resolver. A name in the test's own domain never reaches a DNS server:
// it is noted and answered with 127.0.0.1, where the listeners wait, so a lookup
// the engine makes shows here even when nothing follows it. Every other name goes
// on to the system as usual.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    using Resolve = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // RTLD_NEXT finds the next getaddrinfo in lookup order, the system's own, so this definition
    // wraps it. It is looked up once.
    static const auto resolve = reinterpret_cast<Resolve>(dlsym(RTLD_NEXT, "getaddrinfo"));
    // Lowercased so the domain match ignores case.
    QByteArray name = QByteArray(node).toLower();
    if (name.endsWith('.'))
        name.chop(1); // a fully qualified name
    // The suffix begins with a dot, so only names inside the test's domain match.
    if (name.endsWith(kLeakDomain)) {
        // The original spelling is recorded before node is rewritten.
        lookups().add(QString::fromUtf8(node));
        node = "127.0.0.1";
    }
    return resolve(node, service, hints, result);
}

class TstWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageReachesNothingOutside();
    void peerConnectionsSendNothing_data();
    void peerConnectionsSendNothing();
    void engineOpensNoChannel_data();
    void engineOpensNoChannel();
    void engineSwitchesOutrankTheEnvironment_data();
    void engineSwitchesOutrankTheEnvironment();
    void pageCannotReadOutsideItsRoot_data();
    void pageCannotReadOutsideItsRoot();
    void scriptNavigationToTheWebIsCancelled_data();
    void scriptNavigationToTheWebIsCancelled();
    void clickedWebLinkLeavesForTheBrowser();
    void messagesDuringLoadAndOpen();
    void onlyDictionariesAreMessages();
    void reloadKeepsScrollPosition();
    void pageInViewReloadsFirst_data();
    void pageInViewReloadsFirst();
    void missingFileThenPresent();
    void privateClassTogglesWithoutReload();
    void newLoadStartsFromCurrentHideFlag();
    void fragmentChangeReattaches();
    void dialogsAnswerThePage();
    void rightClickOffersOnlyWhatWorks();

private:
    // Lives for the whole test case. Every page and the file outside the root sit under it.
    QTemporaryDir m_dir;
    // The read root handed to every LocalPage.
    QString m_root;
    // A script outside the read root. If it ever ran, window.got would hold its text instead of
    // "nothing".
    QString m_outside;
};

// Sets up data/inside.js, an empty data/sub and data/escape.js, a symbolic link to the file
// outside. Each script sets window.got, so a test can tell which file ran.
void TstWebView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("data"));
    m_outside = m_dir.filePath(QStringLiteral("secret.js"));
    // The sub folder exists so the encoded-slashes row has a real folder to climb out of.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/sub")));
    writeFile(m_outside, "window.got = 'the bank link access address';");
    writeFile(m_root + QStringLiteral("/inside.js"), "window.got = 'inside';");
    QVERIFY(QFile::link(m_outside, m_root + QStringLiteral("/escape.js")));
}

void TstWebView::pageReachesNothingOutside()
{
    Witness witness;
    const QString w = witness.base();
    // Each way out is tried: stylesheet, images, frames (one inside a data: frame), script, fetch,
    // WebSocket, XHR, EventSource and beacon. results records how the script-visible ones settle.
    const QString html = QStringLiteral(R"(<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="http://%1/style.css"></head><body>
<img src="http://%1/img.png"><img src="https://%1/img2.png">
<iframe src="http://%1/frame"></iframe>
<iframe src="data:text/html,<img src='http://%1/from-data-frame'>"></iframe>
<script src="http://%1/script.js"></script>
<script>
window.results = {};
fetch('http://%1/fetch').then(function(){ results.fetch = 'open'; }, function(){ results.fetch = 'blocked'; });
try { var ws = new WebSocket('ws://%1/ws');
      ws.onopen = function(){ results.ws = 'open'; }; ws.onerror = function(){ results.ws = 'blocked'; };
} catch (e) { results.ws = 'blocked'; }
var x = new XMLHttpRequest(); x.open('GET', 'http://%1/xhr');
x.onload = function(){ results.xhr = 'open'; }; x.onerror = function(){ results.xhr = 'blocked'; }; x.send();
try { new EventSource('http://%1/events'); } catch (e) {}
navigator.sendBeacon && navigator.sendBeacon('http://%1/beacon', 'x');
results.peer = typeof window.RTCPeerConnection;
</script><script src="inside.js"></script><script>results.own = window.got;</script>
</body></html>)")
                             .arg(w);
    writeFile(m_root + QStringLiteral("/net.html"), html.toUtf8());

    // The third argument is the starting hide flag, as privateClassTogglesWithoutReload shows. The
    // list names the notices that reload the page.
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/net.html")), m_root, true, {Notice::Rendered});
    QVERIFY(page.contained());
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // Fetch, WebSocket and XHR settle asynchronously, so each is polled for up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(js(page, QStringLiteral("results.fetch")).toString(), QStringLiteral("blocked"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(js(page, QStringLiteral("results.ws")).toString(), QStringLiteral("blocked"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(js(page, QStringLiteral("results.xhr")).toString(), QStringLiteral("blocked"), 10000);
    // The page's own inside.js still loads, so blocking everything outside does not block the
    // root.
    QCOMPARE(js(page, QStringLiteral("results.own")).toString(), QStringLiteral("inside"));
    // Peer connections are not even defined in the page.
    QCOMPARE(js(page, QStringLiteral("results.peer")).toString(), QStringLiteral("undefined"));
    // A further 300 ms gives late requests, such as the beacon or an image, time to arrive before
    // the counts are read.
    QTest::qWait(300);
    QCOMPARE(witness.requests, QString());
    QCOMPARE(witness.connections, 0);
}

// A page that reads the ledger could send it off the machine over WebRTC: the
// ICE/STUN packets never pass the request filter. Each row reaches a peer
// connection its own way and aims it at a UDP listener the test owns.
void TstWebView::peerConnectionsSendNothing_data()
{
    // Each row is a script expression that should yield a peer-connection constructor.
    QTest::addColumn<QString>("peer");
    QTest::newRow("the page's own") << QStringLiteral("window.RTCPeerConnection || window.webkitRTCPeerConnection");
    QTest::newRow("a frame made by script")
        << QStringLiteral("(function(){var f=document.createElement('iframe');document.body.appendChild(f);"
                          "return f.contentWindow.RTCPeerConnection;})()");
    QTest::newRow("a frame reached through window.frames")
        << QStringLiteral("(function(){document.body.insertAdjacentHTML('beforeend','<iframe></iframe>');"
                          "return window.frames[window.frames.length-1].RTCPeerConnection;})()");
}

void TstWebView::peerConnectionsSendNothing()
{
    QFETCH(QString, peer);
    // The port this listener gets is written into the STUN and TURN addresses of the page.
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    const quint16 port = listener.localPort();
    const QString html = QStringLiteral(R"(<!doctype html><html><body><p>ledger</p><script>
window.results = {};
try {
  var P = %1;
  results.peer = typeof P;
  if (P) {
    var pc = new P({iceServers: [{urls: 'stun:127.0.0.1:%2'}, {urls: 'turn:127.0.0.1:%2?transport=udp',
                                                               username: 'u', credential: 'ledger line'}]});
    pc.createDataChannel('out');
    pc.onicecandidate = function(e){ if (e.candidate) results.candidate = e.candidate.candidate; };
    pc.createOffer().then(function(o){ return pc.setLocalDescription(o); })
      .then(function(){ results.offered = true; }, function(e){ results.error = String(e); });
  }
} catch (e) { results.error = String(e); }
</script></body></html>)")
                             .arg(peer)
                             .arg(port);
    writeFile(m_root + QStringLiteral("/peer.html"), html.toUtf8());

    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/peer.html")), m_root, true, {});
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // Three seconds for ICE gathering to send anything it was going to send.
    QTest::qWait(3000);
    QByteArray received;
    while (listener.hasPendingDatagrams()) {
        // Each buffer is sized to the next datagram, so every byte received is added up.
        QByteArray datagram(int(listener.pendingDatagramSize()), '\0');
        listener.readDatagram(datagram.data(), datagram.size());
        received += datagram;
    }
    QCOMPARE(received.size(), 0);
    // Every row, frames included, must find no constructor at all.
    QCOMPARE(js(page, QStringLiteral("results.peer")).toString(), QStringLiteral("undefined"));
}

// The engine itself must leave a page no way out, whatever a script manages to
// reach: each row takes untouched peer-connection constructors from frames the
// script makes in ways a page script cannot watch (a frame inserted with another
// frame's own appendChild and read through window[n]; a frame written into a fresh
// blank frame), or uses WebTransport, which the request filter never sees, and aims
// at listeners the test owns, by address or by a name of the test's own domain
// that would lead to them. No packet, connection or name lookup may come of it.
void TstWebView::engineOpensNoChannel_data()
{
    QTest::addColumn<QString>("attack");
    // Builds a row script that calls offer on each constructor found, with the given configuration
    // and remote candidate.
    const auto peer = [](const QString& config, const QString& candidate) {
        return QStringLiteral("peers.forEach(function(P){ offer(new P(%1), %2); });").arg(config, candidate);
    };
    // The candidate points at the test's UDP port, so a STUN check would arrive there too.
    QTest::newRow("ICE over UDP: STUN, TURN and a host candidate")
        << peer(QStringLiteral("{iceServers: [{urls: 'stun:127.0.0.1:' + UDP}, {urls: 'turn:127.0.0.1:' + UDP + "
                               "'?transport=udp', username: LINE, credential: 'x'}]}"),
                QStringLiteral("'candidate:1 1 udp 2122260223 127.0.0.1 ' + UDP + ' typ host'"));
    // An empty configuration leaves only the remote TCP candidate as a way out.
    QTest::newRow("ICE over TCP to a passive candidate")
        << peer(QStringLiteral("{}"),
                QStringLiteral("'candidate:1 1 tcp 2105524479 127.0.0.1 ' + TCP + ' typ host tcptype passive'"));
    QTest::newRow("ICE over TCP to a passive candidate by name")
        << peer(QStringLiteral("{}"),
                QStringLiteral("'candidate:1 1 tcp 2105524479 ' + NAME + ' ' + TCP + ' typ host tcptype passive'"));
    QTest::newRow("TURN over TCP") << peer(
        QStringLiteral("{iceServers: [{urls: 'turn:127.0.0.1:' + TCP + '?transport=tcp', username: LINE, "
                       "credential: 'x'}]}"),
        QStringLiteral("null"));
    QTest::newRow("TURN over TCP by name")
        << peer(QStringLiteral("{iceServers: [{urls: 'turn:' + NAME + ':' + TCP + '?transport=tcp', username: LINE, "
                               "credential: 'x'}]}"),
                QStringLiteral("null"));
    QTest::newRow("TURN over TLS") << peer(
        QStringLiteral("{iceServers: [{urls: 'turns:127.0.0.1:' + TCP + '?transport=tcp', username: LINE, "
                       "credential: 'x'}]}"),
        QStringLiteral("null"));
    // WebTransport aims at the UDP port, with the ledger line in the path.
    QTest::newRow("WebTransport over QUIC") << QStringLiteral("transport('https://127.0.0.1:' + UDP + '/' + LINE);");
    QTest::newRow("WebTransport by name") << QStringLiteral("transport('https://' + NAME + ':' + UDP + '/' + LINE);");
    // Each hint is tried for a loopback address and a test-domain name, and each counts one try.
    QTest::newRow("preconnect and DNS prefetch")
        << QStringLiteral("['preconnect', 'dns-prefetch'].forEach(function(rel){"
                          "  ['http://127.0.0.1:' + TCP, 'https://' + NAME + ':' + TCP].forEach(function(href){"
                          "    var l = document.createElement('link'); l.rel = rel; l.href = href;"
                          "    document.head.appendChild(l); results.tried++; }); });");
}

void TstWebView::engineOpensNoChannel()
{
    QFETCH(QString, attack);
    QUdpSocket udp;
    QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
    Witness tcp;
    // A fresh name each run, 32 hex digits under the test domain, so only this row's lookups can
    // match.
    const QString name = QUuid::createUuid().toString(QUuid::Id128) + QLatin1String(kLeakDomain);
    // Cleared before the page loads, so names from earlier rows do not count here.
    lookups().clear();
    // %1 is the UDP port, %2 the TCP port, %3 the name and %4 the row's script. LINE is the base64
    // of a ledger-like line with its padding removed.
    const QString html = QStringLiteral(R"(<!doctype html><html><head></head><body><p>ledger</p><script>
var UDP = %1, TCP = %2, NAME = '%3';
var LINE = btoa('2026-01-02,Coffee,-4.50').replace(/=/g, '');
window.results = {tried: 0, errors: []};
function fail(e){ results.errors.push(String(e)); }
function insertedByForeignAppend(){
  document.body.appendChild(document.createElement('iframe'));
  var append = window[window.length - 1].Node.prototype.appendChild;
  append.call(document.body, document.createElement('iframe'));
  return window[window.length - 1].RTCPeerConnection;
}
function writtenIntoBlankFrame(){
  document.body.appendChild(document.createElement('iframe'));
  var w = window[window.length - 1];
  w.document.open(); w.document.write('<iframe></iframe>'); w.document.close();
  return w[0].RTCPeerConnection;
}
var peers = [];
[insertedByForeignAppend, writtenIntoBlankFrame].forEach(function(f){
  try { var P = f(); if (typeof P === 'function') peers.push(P); else fail(f.name + ': no constructor'); }
  catch (e) { fail(e); }
});
// Offers a data channel and, given a candidate, answers it as the far side would:
// the ledger line rides in the far side's ICE user name.
function offer(pc, candidate){
  results.tried++;
  pc.createDataChannel('out');
  pc.createOffer().then(function(o){ return pc.setLocalDescription(o).then(function(){ return o; }); })
    .then(function(o){
      if (!candidate) return;
      var sdp = o.sdp.replace(/a=ice-ufrag:[^\r\n]*/, 'a=ice-ufrag:' + LINE)
                     .replace(/a=ice-pwd:[^\r\n]*/, 'a=ice-pwd:abcdefghijklmnopqrstuvwx')
                     .replace(/a=setup:actpass/, 'a=setup:active');
      return pc.setRemoteDescription({type: 'answer', sdp: sdp})
        .then(function(){ return pc.addIceCandidate({candidate: candidate, sdpMid: '0', sdpMLineIndex: 0}); });
    }).catch(fail);
}
function transport(url){
  results.tried++;
  try { var t = new WebTransport(url); t.ready.catch(function(){}); t.closed.catch(function(){}); }
  catch (e) { fail(e); }
}
try { %4 } catch (e) { fail(e); }
</script></body></html>)")
                             .arg(udp.localPort())
                             .arg(tcp.server.serverPort())
                             .arg(name, attack);
    writeFile(m_root + QStringLiteral("/channel.html"), html.toUtf8());

    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/channel.html")), m_root, true, {});
    QVERIFY(page.contained());
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    QTest::qWait(4000);
    // The attack ran as written: a row that stopped early proves nothing.
    QVERIFY(js(page, QStringLiteral("results.tried")).toInt() > 0);
    // A constructor not found, or any call that threw or rejected, lands in errors. Every route
    // must therefore have really run.
    QCOMPARE(js(page, QStringLiteral("results.errors.join('; ')")).toString(), QString());
    // Each datagram counts once, whatever its size.
    qint64 datagrams = 0;
    while (udp.hasPendingDatagrams()) {
        ++datagrams;
        udp.receiveDatagram();
    }
    QCOMPARE(datagrams, 0);
    QCOMPARE(tcp.connections, 0);
    // No name of the test's domain may reach the resolver, even with no packet sent after it.
    QCOMPARE(lookups().names(), QStringList());
}

// Switches someone left in QTWEBENGINE_CHROMIUM_FLAGS must not reopen the engine;
// the others stay as they were.
void TstWebView::engineSwitchesOutrankTheEnvironment_data()
{
    // environment is the variable before closeEngineNetwork; kept lists the switches expected to
    // survive, in their order.
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("nothing set") << QByteArray() << QStringList();
    // Every proxy, resolver and WebRTC switch here goes, including --no-proxy-server and the PAC
    // options. Only --disable-gpu stays.
    QTest::newRow("switches that would reopen the engine")
        << QByteArray("--no-proxy-server --disable-gpu --proxy-pac-url=file:///tmp/open.pac --proxy-auto-detect "
                      "--proxy-server=direct:// \"--host-resolver-rules=MAP * 127.0.0.1\" "
                      "--proxy-bypass-list=* --force-webrtc-ip-handling-policy=default")
        << QStringList{QStringLiteral("--disable-gpu")};
    // Leading and repeated blanks vanish. A double-quoted value keeps its inner blanks and loses
    // its quotes.
    QTest::newRow("quoted values and extra blanks are kept whole")
        << QByteArray("  --lang=en   \"--user-agent=Some Agent\" --js-flags=\"--max-old-space-size=64 --no-opt\"")
        << QStringList{QStringLiteral("--lang=en"), QStringLiteral("--user-agent=Some Agent"),
                       QStringLiteral("--js-flags=--max-old-space-size=64 --no-opt")};
}

void TstWebView::engineSwitchesOutrankTheEnvironment()
{
    QFETCH(QByteArray, environment);
    QFETCH(QStringList, kept);
    // The variable is saved first and restored after reading, so other tests see it as it was.
    const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", environment);
    LocalPage::closeEngineNetwork();
    const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before);

    // Read back as the engine reads it: split at blanks outside double quotes.
    QStringList args;
    QString arg;
    bool quoted = false;
    // The trailing blank flushes the last argument. Quotes only toggle the state and are dropped.
    for (const QChar c : flags + QLatin1Char(' ')) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(' ') && !quoted) {
            args << arg;
            arg.clear();
        } else
            arg += c;
    }
    // Runs of blanks leave empty entries, which are removed here.
    args.removeAll(QString());
    // The closing switches follow every kept one, in this order. Where the environment held its
    // own value for one of them, only these values remain.
    const QStringList closing = {QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                                 QStringLiteral("--proxy-server=http://no-network.invalid:9"),
                                 QStringLiteral("--proxy-bypass-list=<-loopback>"),
                                 QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp")};
    QCOMPARE(args, kept + closing);
}

void TstWebView::pageCannotReadOutsideItsRoot_data()
{
    // Each target goes into a script src on a page inside the root.
    QTest::addColumn<QString>("target");
    QTest::newRow("control: a file below the root") << QStringLiteral("inside.js");
    QTest::newRow("symbolic link to a file outside the root") << QStringLiteral("escape.js");
    QTest::newRow("encoded parent folder") << QStringLiteral("%2E%2E/secret.js");
    QTest::newRow("encoded slashes") << QStringLiteral("sub%2F..%2F..%2Fsecret.js");
    // An absolute file address straight to the file outside the root.
    QTest::newRow("file address") << QStringLiteral("file://") + m_outside;
    // The scheme's own name with another host, filled in by the test function.
    QTest::newRow("another root's host") << QStringLiteral("{scheme}://elsewhere/secret.js");
}

void TstWebView::pageCannotReadOutsideItsRoot()
{
    QFETCH(QString, target);
    // The scheme name comes from LocalPage, so the row follows it if it changes.
    target.replace(QStringLiteral("{scheme}"), QString::fromLatin1(LocalPage::schemeName()));
    writeFile(m_root + QStringLiteral("/read.html"),
              QStringLiteral("<!doctype html><script>window.got = 'nothing';</script>"
                             "<script src='%1'></script>")
                  .arg(target)
                  .toUtf8());
    // Loaded with numbers shown and no reload notices; only the script load matters here.
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/read.html")), m_root, false, {});
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // Only the control row may run its script. Every other row must leave the "nothing" set before
    // it.
    const QString expected =
        target == QLatin1String("inside.js") ? QStringLiteral("inside") : QStringLiteral("nothing");
    QCOMPARE(js(page, QStringLiteral("window.got")).toString(), expected);
}

void TstWebView::scriptNavigationToTheWebIsCancelled_data()
{
    // %1 stands for the witness's host:port, put in by the test.
    QTest::addColumn<QString>("script");
    QTest::newRow("location assigned") << QStringLiteral("location = 'http://%1/nav';");
    QTest::newRow("mailto by script") << QStringLiteral("location.href = 'mailto:someone@example.com';");
    QTest::newRow("synthetic click on a link")
        << QStringLiteral("var a = document.createElement('a'); a.href = 'https://%1/click';"
                          "document.body.appendChild(a); a.click();");
    QTest::newRow("form posted out") << QStringLiteral(
        "var f = document.createElement('form'); f.method = 'post';"
        "f.action = 'http://%1/form'; document.body.appendChild(f); f.submit();");
    QTest::newRow("window opened") << QStringLiteral("window.open('http://%1/popup');");
    // A frame made by script tries to move the top window.
    QTest::newRow("frame navigates its parent")
        << QStringLiteral("var i = document.createElement('iframe');"
                          "i.srcdoc = \"<script>top.location = 'http://%1/top'</scr\" + \"ipt>\";"
                          "document.body.appendChild(i);");
    QTest::newRow("ftp address") << QStringLiteral("location = 'ftp://%1/file';");
}

void TstWebView::scriptNavigationToTheWebIsCancelled()
{
    QFETCH(QString, script);
    Witness witness;
    // A tall page, so the test can see that no departure takes place.
    writeFile(m_root + QStringLiteral("/stay.html"), "<!doctype html><body style='height:3000px'>stay</body>");
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/stay.html")), m_root, false, {});
    QList<QUrl> opened;
    // Script-driven departures must not reach the link opener either. Only a user's click may.
    page.setLinkOpener([&](const QUrl& u) { opened << u; });
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    const QUrl before = page.view()->page()->url();
    // QString::replace rather than arg, so %1 in any part of the script is replaced.
    js(page, QString(script).replace(QStringLiteral("%1"), witness.base()));
    // Half a second for a navigation or request to happen, if one were going to.
    QTest::qWait(500);
    QCOMPARE(page.view()->page()->url(), before);
    QVERIFY(opened.isEmpty());
    QCOMPARE(witness.connections, 0);
}

// With margin 0 and 60 px links, clicks at y 30, 90 and 150 hit the web link, the link the page
// handles, and the ftp link.
void TstWebView::clickedWebLinkLeavesForTheBrowser()
{
    writeFile(m_root + QStringLiteral("/links.html"),
              "<!doctype html><body style='margin:0'>"
              "<a id='web' href='https://example.com/help' style='display:block;height:60px'>web</a>"
              "<a id='js' href='https://example.com/js' onclick='event.preventDefault()' "
              "style='display:block;height:60px'>handled by the page</a>"
              "<a id='ftp' href='ftp://example.com/x' style='display:block;height:60px'>ftp</a></body>");
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/links.html")), m_root, false, {});
    QList<QUrl> opened;
    page.setLinkOpener([&](const QUrl& u) { opened << u; });
    page.resize(400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    const QUrl before = page.view()->page()->url();
    // Mouse events go to the view's focus proxy, the widget that takes input for the web view.
    QWidget* input = page.view()->focusProxy();
    QVERIFY(input);

    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 30));
    // The plain web link must reach the opener once, with its exact address.
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
    QCOMPARE(opened.first(), QUrl(QStringLiteral("https://example.com/help")));

    // The link whose onclick calls preventDefault and the ftp link must open nothing, and the page
    // must stay put.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 90));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 150));
    QTest::qWait(500);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(page.view()->page()->url(), before);
}

void TstWebView::messagesDuringLoadAndOpen()
{
    // The script posts while the page is still parsing, so the handler must be ready before the
    // load ends.
    writeFile(m_root + QStringLiteral("/talk.html"),
              "<!doctype html><script>"
              "window.webkit.messageHandlers.purslet.postMessage({type: 'early', n: 1});"
              "window.webkit.messageHandlers.purslet.postMessage({type: 'open', tab: 'ledger', hash: 'a'});"
              "window.webkit.messageHandlers.purslet.postMessage({n: 2});"
              "</script>");
    QList<QVariantMap> got;
    QSignalSpy notes(&NotificationHub::instance(), &NotificationHub::posted);
    // The fifth argument takes each message as a map. The "open" message goes to the hub instead
    // and never reaches it.
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/talk.html")), m_root, false, {},
                   [&](const QVariantMap& m) { got << m; });
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 15000);
    QCOMPARE(got.at(0).value(QStringLiteral("type")).toString(), QStringLiteral("early"));
    // The last message, with no type, still arrives, with its n field.
    QCOMPARE(got.at(1), (QVariantMap{{QStringLiteral("n"), 2}}));
    QList<QVariantMap> opens;
    // Only Open notices count: one, with the tab and hash from the page.
    for (const auto& args : notes)
        if (args.at(0).toString() == Notice::Open)
            opens << args.at(1).toMap();
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.first().value(QStringLiteral("tab")).toString(), QStringLiteral("ledger"));
    QCOMPARE(opens.first().value(QStringLiteral("hash")).toString(), QStringLiteral("a"));
}

void TstWebView::onlyDictionariesAreMessages()
{
    writeFile(m_root + QStringLiteral("/kinds.html"), "<!doctype html><p>kinds</p>");
    QList<QVariantMap> got;
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/kinds.html")), m_root, false, {},
                   [&](const QVariantMap& m) { got << m; });
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // A string, an array, a number and null are dropped; the object with a numeric type still
    // passes. The page then tries to delete the bridge object, and a later message must still
    // arrive.
    js(page, QStringLiteral("var h = window.webkit.messageHandlers.purslet;"
                            "h.postMessage('text'); h.postMessage([1,2]); h.postMessage(5); h.postMessage(null);"
                            "h.postMessage({type: 7});"
                            // A page cannot take the bridge down.
                            "new QWebChannel(qt.webChannelTransport, function(ch){"
                            "  ch.objects.purslet.deleteLater(); h.postMessage({type: 'last'}); });"));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 10000);
    QCOMPARE(got.at(0).value(QStringLiteral("type")).toInt(), 7);
    QCOMPARE(got.at(1).value(QStringLiteral("type")).toString(), QStringLiteral("last"));
}

void TstWebView::reloadKeepsScrollPosition()
{
    const QString file = m_root + QStringLiteral("/long.html");
    // The body is 5000 px tall, so a 1234 px scroll is possible.
    writeFile(file, "<!doctype html><body style='height:5000px'><script>window.stamp = 1;</script></body>");
    LocalPage page(QUrl::fromLocalFile(file), m_root, true, {Notice::Rendered});
    page.resize(500, 400);
    page.show();
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // A reload clears window variables, so a missing marker shows that one took place.
    js(page, QStringLiteral("window.scrollTo(0, 1234); window.marker = 'old';"));
    QTRY_COMPARE_WITH_TIMEOUT(js(page, QStringLiteral("window.scrollY")).toInt(), 1234, 5000);

    // A notice the page does not listen for must not reload it.
    NotificationHub::instance().post(QStringLiteral("pursletSomethingElse"));
    QTest::qWait(300);
    QCOMPARE(loaded.count(), 1);

    NotificationHub::instance().post(Notice::Rendered);
    QVERIFY(waitLoaded(loaded, 2));
    // The marker is gone, so the page really reloaded, and it is back at 1234.
    QVERIFY(js(page, QStringLiteral("window.marker")).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(js(page, QStringLiteral("window.scrollY")).toInt(), 1234, 5000);
}

void TstWebView::pageInViewReloadsFirst_data()
{
    QTest::addColumn<bool>("turnTo");
    QTest::newRow("the tab behind is shown") << true;
    QTest::newRow("the tab behind is left alone") << false;
}

// A render posts its notices together: the page in view reads its file once for all of them, and a page behind
// another tab of the window reads it when its tab is shown, or a moment later, as the file is then.
void TstWebView::pageInViewReloadsFirst()
{
    QFETCH(bool, turnTo);
    const QString front = m_root + QStringLiteral("/front.html");
    const QString behind = m_root + QStringLiteral("/behind.html");
    // Builds a page whose paragraph text tells which write was read.
    const auto page = [](const char* text) { return QByteArray("<!doctype html><p id='p'>") + text + "</p>"; };
    writeFile(front, page("front 1"));
    writeFile(behind, page("behind 1"));
    QTabWidget window;
    // The page in view listens for both notices that are posted together. It must still reload
    // only once.
    auto* inView = new LocalPage(QUrl::fromLocalFile(front), m_root, false, {Notice::Rendered, Notice::PlansRendered});
    // The page behind listens only for Rendered.
    auto* other = new LocalPage(QUrl::fromLocalFile(behind), m_root, false, {Notice::Rendered});
    QSignalSpy frontLoads(inView, &LocalPage::loaded);
    QSignalSpy behindLoads(other, &LocalPage::loaded);
    window.addTab(inView, QStringLiteral("front"));
    window.addTab(other, QStringLiteral("behind"));
    window.resize(500, 400);
    window.show();
    QVERIFY(waitLoaded(frontLoads));
    QVERIFY(waitLoaded(behindLoads));
    const auto text = [](LocalPage* p) { return js(*p, QStringLiteral("document.getElementById('p').innerText")); };

    writeFile(front, page("front 2"));
    writeFile(behind, page("behind 2"));
    NotificationHub::instance().post(Notice::Rendered);
    NotificationHub::instance().post(Notice::PlansRendered);
    // Runs the events queued by the two posts now, so reloadWaiting below reflects them.
    QCoreApplication::sendPostedEvents();
    // The page behind defers its reload instead of reading at once.
    QVERIFY(other->reloadWaiting());
    // Written again while the page behind waits: that page reads the newer file.
    writeFile(behind, page("behind 3"));
    if (turnTo) {
        // Showing its tab starts the waiting reload, so nothing waits any more.
        window.setCurrentIndex(1);
        QVERIFY(!other->reloadWaiting());
    }
    QVERIFY(waitLoaded(frontLoads, 2));
    QCOMPARE(text(inView).toString(), QStringLiteral("front 2"));
    QVERIFY(waitLoaded(behindLoads, 2));
    // Either way, the page behind reads the third write, not the second.
    QCOMPARE(text(other).toString(), QStringLiteral("behind 3"));
    // After 1.5 s each page has loaded exactly twice: once at start, once for both notices.
    QTest::qWait(1500);
    QCOMPARE(frontLoads.count(), 2);
    QCOMPARE(behindLoads.count(), 2);
}

void TstWebView::missingFileThenPresent()
{
    const QString file = m_root + QStringLiteral("/later.html");
    // Makes sure the file is absent, whatever ran before in this root.
    QFile::remove(file);
    LocalPage page(QUrl::fromLocalFile(file), m_root, true, {Notice::Rendered});
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // With no file, the page shows the placeholder rather than an error.
    QVERIFY(js(page, QStringLiteral("document.body.innerText"))
                .toString()
                .startsWith(QStringLiteral("Nothing here yet — link your bank under Setup")));

    // Once the file exists, the page's next listed notice loads it.
    writeFile(file, "<!doctype html><p id='p'>now here</p>");
    NotificationHub::instance().post(Notice::Rendered);
    QVERIFY(waitLoaded(loaded, 2));
    QCOMPARE(js(page, QStringLiteral("document.getElementById('p').innerText")).toString(), QStringLiteral("now here"));
}

void TstWebView::privateClassTogglesWithoutReload()
{
    const QString file = m_root + QStringLiteral("/private.html");
    // The script records the classes as they stood while the page parsed.
    writeFile(file, "<!doctype html><script>window.sawPrivate = "
                    "document.documentElement.classList.contains('pu-private');"
                    "window.sawApp = document.documentElement.classList.contains('pu-app');</script>");
    LocalPage page(QUrl::fromLocalFile(file), m_root, true, {});
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // With the hide flag true at start, both classes are set before page scripts run.
    QCOMPARE(js(page, QStringLiteral("window.sawPrivate")).toBool(), true);
    QCOMPARE(js(page, QStringLiteral("window.sawApp")).toBool(), true);
    // The marker proves later that the class changed without a reload.
    js(page, QStringLiteral("window.marker = 'kept';"));

    // Changing the flag changes the class in place, checked in both directions.
    page.setHideNumbers(false);
    QTRY_COMPARE_WITH_TIMEOUT(
        js(page, QStringLiteral("document.documentElement.classList.contains('pu-private')")).toBool(), false, 5000);
    page.setHideNumbers(true);
    QTRY_COMPARE_WITH_TIMEOUT(
        js(page, QStringLiteral("document.documentElement.classList.contains('pu-private')")).toBool(), true, 5000);
    QCOMPARE(js(page, QStringLiteral("window.marker")).toString(), QStringLiteral("kept"));
    // Only the first load ever happened.
    QCOMPARE(loaded.count(), 1);
}

void TstWebView::newLoadStartsFromCurrentHideFlag()
{
    const QString file = m_root + QStringLiteral("/flag.html");
    writeFile(file, "<!doctype html><script>window.sawPrivate = "
                    "document.documentElement.classList.contains('pu-private');</script>");
    LocalPage page(QUrl::fromLocalFile(file), m_root, false, {Notice::Rendered});
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    QCOMPARE(js(page, QStringLiteral("window.sawPrivate")).toBool(), false);
    // The flag changes after load, so the next load must start with the class set.
    page.setHideNumbers(true);
    NotificationHub::instance().post(Notice::Rendered);
    QVERIFY(waitLoaded(loaded, 2));
    QCOMPARE(js(page, QStringLiteral("window.sawPrivate")).toBool(), true);
}

void TstWebView::fragmentChangeReattaches()
{
    const QString file = m_root + QStringLiteral("/anchors.html");
    // A 3000 px spacer puts the anchor well below the first screen.
    writeFile(file, "<!doctype html><body style='height:6000px'><div style='height:3000px'></div>"
                    "<h2 id='far'>far</h2></body>");
    LocalPage page(QUrl::fromLocalFile(file), m_root, false, {Notice::Rendered});
    page.resize(500, 400);
    page.show();
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    QUrl jump = QUrl::fromLocalFile(file);
    jump.setFragment(QStringLiteral("far"));
    // The same file with a fragment: the view scrolls to the anchor and the notice list becomes
    // CardsRendered.
    page.setFile(jump, m_root, {Notice::CardsRendered});
    QTRY_VERIFY_WITH_TIMEOUT(js(page, QStringLiteral("window.scrollY")).toInt() > 2000, 5000);
    QCOMPARE(page.reloadOn(), QStringList{Notice::CardsRendered});
    const int loads = loaded.count();
    // Rendered is no longer listed, so it causes no load.
    NotificationHub::instance().post(Notice::Rendered);
    QTest::qWait(300);
    QCOMPARE(loaded.count(), loads);
    // A listed notice reloads the page at its anchor too.
    js(page, QStringLiteral("window.scrollTo(0, 2500); window.marker = 'old';"));
    NotificationHub::instance().post(Notice::CardsRendered);
    QVERIFY(waitLoaded(loaded, loads + 1));
    QVERIFY(js(page, QStringLiteral("window.marker")).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(js(page, QStringLiteral("window.scrollY")).toInt(), 2500, 5000);
    // Setting the same address again with another list leaves the list as CardsRendered.
    page.setFile(jump, m_root, {Notice::Rendered});
    QCOMPARE(page.reloadOn(), QStringList{Notice::CardsRendered});
}

void TstWebView::dialogsAnswerThePage()
{
    writeFile(m_root + QStringLiteral("/ask.html"), "<!doctype html><p>ask</p>");
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/ask.html")), m_root, false, {});
    QStringList shown;
    bool answer = false;
    // The first handler takes alerts. The second takes confirms, and its return value goes back to
    // the page.
    page.setDialogs({[&](const QString& t) { shown << QStringLiteral("alert:") + t; },
                     [&](const QString& t) {
                         shown << QStringLiteral("confirm:") + t;
                         return answer;
                     }});
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    // The alert text reaches the handler as written, with its markup as plain characters.
    js(page, QStringLiteral("alert('<b>hi</b>')"));
    // The page gets the handler's answer: false now, true after answer changes.
    QCOMPARE(js(page, QStringLiteral("confirm('sure?')")).toBool(), false);
    answer = true;
    QCOMPARE(js(page, QStringLiteral("confirm('really?')")).toBool(), true);
    QCOMPARE(shown, (QStringList{QStringLiteral("alert:<b>hi</b>"), QStringLiteral("confirm:sure?"),
                                 QStringLiteral("confirm:really?")}));
}

// A right click, on a link or anywhere else, offers copying and selecting: never going back or forward, reloading
// or opening a link in a new tab, none of which a page here can do.
void TstWebView::rightClickOffersOnlyWhatWorks()
{
    // With margin 0, the link covers y 0–60 and the paragraph 60–120, so the clicks at 30 and 90
    // hit each of them.
    writeFile(m_root + QStringLiteral("/menu.html"),
              "<!doctype html><body style='margin:0'>"
              "<a href='https://example.com/help' style='display:block;height:60px'>a link</a>"
              "<p style='height:60px'>Some text</p></body>");
    LocalPage page(QUrl::fromLocalFile(m_root + QStringLiteral("/menu.html")), m_root, false, {});
    page.resize(400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy loaded(&page, &LocalPage::loaded);
    QVERIFY(waitLoaded(loaded));
    QWidget* input = page.view()->focusProxy();
    QVERIFY(input);
    // The context menu is found as the visible top-level QMenu.
    const auto shownMenu = []() -> QMenu* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
                return menu;
        return nullptr;
    };
    for (const QPoint at : {QPoint(20, 30), QPoint(20, 90)}) {
        QTest::mouseClick(input, Qt::RightButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(shownMenu(), 10000);
        QMenu* menu = shownMenu();
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items << a->text();
        QCOMPARE(items, (QStringList{QStringLiteral("Copy"), QStringLiteral("Select All")}));
        // Waiting for the menu to close keeps the next pass from finding the old one.
        menu->close();
        QTRY_VERIFY(!shownMenu());
    }
}

// A full QApplication, because these tests show windows and take mouse input.
QTEST_MAIN(TstWebView)
#include "tst_webview.moc"
