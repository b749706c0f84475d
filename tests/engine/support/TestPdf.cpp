/*
 * Assembles a minimal PDF by hand. Each object body is built as a string whose position in a list
 * fixes its object number. The objects are then serialized with their byte offsets recorded, so
 * the cross-reference table can point at each one. pdfString escapes text into a PDF literal
 * string, and makeTestPdf lays out a catalog, a page tree, one font, and then a page plus a
 * content stream for each input page. writeTestFile stores the bytes. The references inside the
 * objects depend on that fixed numbering.
 */
#include "TestPdf.h"

#include <QFile>

static QByteArray pdfString(const QByteArray& text)
{
    QByteArray out = "(";
    for (char c : text) {
        // Parentheses and backslashes get a backslash so the literal string ends where intended;
        // for example a(b) becomes (a\(b\)). Every other byte passes through unchanged.
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

QByteArray makeTestPdf(const QList<PdfPageItems>& pages)
{
    QList<QByteArray> objects; // object n is objects[n - 1]
    const int pageCount = int(pages.size());
    // 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < pageCount; ++i) {
        QByteArray content;
        for (const PdfTextItem& item : pages.at(i)) {
            // Each item is its own BT…ET block, so every Td places text from the page origin
            // rather than relative to the item before it.
            content += "BT /F1 " + QByteArray::number(item.size) + " Tf " + QByteArray::number(item.x) + " "
                       + QByteArray::number(item.y) + " Td " + pdfString(item.text) + " Tj ET\n";
        }
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                       "/Contents "
                       + QByteArray::number(5 + 2 * i) + " 0 R >>");
        // Length counts only the content bytes; the newlines around them belong to the stream
        // keywords.
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int n = 0; n < objects.size(); ++n) {
        // The offset is taken before the header is appended, so offsets[n] marks where "n+1 0 obj"
        // begins.
        offsets.append(pdf.size());
        pdf += QByteArray::number(n + 1) + " 0 obj\n" + objects.at(n) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list, so the count is objects + 1. With no pages, the three
    // fixed objects give a count of 4.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

bool writeTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure, just as a failed open does.
    return file.write(bytes) == bytes.size();
}
