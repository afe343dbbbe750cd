#pragma once

#include <QByteArray>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>
#include <QTemporaryFile>

namespace kestrel::test {

// The text of each page of a PDF, as a reader extracts it.
inline QStringList pdfPageTexts(const QByteArray &bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size())
        return {};
    file.flush();
    QPdfDocument pdf;
    if (pdf.load(file.fileName()) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    for (int i = 0; i < pdf.pageCount(); ++i)
        pages << pdf.getAllText(i).text();
    return pages;
}

} // namespace kestrel::test
