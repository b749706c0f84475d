#pragma once

// A tav folder of fake engine tools for the engine tests. Every fake tool is the
// same small Python script: it appends one JSON line to <tav>/calls.jsonl with
// its script name, arguments, standard input and working folder, then does what
// <tav>/fake/<script>.json tells it (print an output, write files relative to the
// working folder, sleep, exit with a status).

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct FakeCall
{
    QString script;
    QStringList args;
    QString stdinText;
    QString cwd;
    QString pdfText;          // the text file given after "--pdf-text", as the tool saw it
    int pdfTextMode = -1;     // its permission bits, -1 when there was none
    bool pdfTextHeld = false; // whether someone held its lock (flock) while the tool read it
    QMap<QString, QString> env;
};

struct FakeBehaviour
{
    QString output;
    int status = 0; // a negative status kills the tool with that signal
    double sleep = 0;
    QMap<QString, QString> writes; // path relative to the working folder -> content
};

// A today.json that reads as a summary.
extern const char* const kFakeTodayJson;

class FakeTav
{
public:
    FakeTav();

    bool isValid() const { return m_ok; }
    QString path() const { return m_dir.path(); }

    // Every engine tool the engine operations run, each installed doing nothing.
    void addAll();
    static QStringList allTools();

    // Installs a fake tool under bin/<script> (every fake is the same script).
    void add(const QString& script, const FakeBehaviour& behaviour = {});
    void set(const QString& script, const FakeBehaviour& behaviour);

    QList<FakeCall> calls() const;
    QStringList scriptsCalled() const;
    void clearCalls();

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
