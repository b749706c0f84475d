/*
 * Turns the page's asynchronous runJavaScript answer into a blocking call, waiting in 5 ms steps
 * for up to ten seconds.
 */
#include "PageScript.h"

#include "app/WebView.h"

#include <QDeadlineTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

QVariant js(LocalPage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.view()->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QDeadlineTimer deadline(10000);
    // qWait keeps the event loop running, and that is what delivers the callback.
    while (!done && !deadline.hasExpired())
        QTest::qWait(5);
    return result;
}
