#pragma once

// Tiny PDFs for the engine tests, written as raw PDF bytes: pages of text drawn
// in Helvetica at given positions (PDF page space, y grows upward).

#include <QByteArray>
#include <QList>
#include <QString>

struct PdfTextItem
{
    double x;
    double y;
    double size;
    QByteArray text; // Latin-1 text
};

using PdfPageItems = QList<PdfTextItem>;

// A PDF of the given pages, each 612 × 792 points; no pages gives a valid
// document of zero pages.
QByteArray makeTestPdf(const QList<PdfPageItems>& pages);

// Writes bytes to a file; false on failure.
bool writeTestFile(const QString& path, const QByteArray& bytes);
