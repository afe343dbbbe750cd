#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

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

// A produced PDF opened by QtPdf, as a reader sees it.
class PdfText {
public:
    explicit PdfText(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
    }

    bool isValid() const { return m_document.status() == QPdfDocument::Status::Ready; }
    int pageCount() const { return m_document.pageCount(); }
    QString page(int index) const { return m_document.getAllText(index).text(); }
    QString all() const
    {
        QStringList pages;
        for (int index = 0; index < pageCount(); ++index)
            pages << page(index);
        return pages.join(QLatin1Char('\n'));
    }
    // Text without line breaks, so wrapped cells read as one.
    QString flat(int index) const { return page(index).simplified(); }
    QPdfDocument &document() { return m_document; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    mutable QPdfDocument m_document;
};

} // namespace kestrel::test
