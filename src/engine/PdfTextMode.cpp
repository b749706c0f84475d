#include "engine/PdfTextMode.h"

#include "engine/PdfText.h"

#include <cstdio>
#include <cstring>

int runPdfTextMode(int argc, char** argv)
{
    int flag = -1;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--pdf-text") == 0) {
            flag = i;
            break;
        }
    }
    if (flag < 0 || flag + 1 >= argc || !argv[flag + 1])
        return -1;

    // The path is used as the bytes it came in; a relative path is opened
    // against the current directory.
    const std::optional<QString> text = pdftext::read(QByteArray(argv[flag + 1]));
    if (!text) {
        std::fputs("not a readable PDF\n", stderr);
        std::fflush(stderr);
        return 1;
    }
    const QByteArray bytes = text->toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}
