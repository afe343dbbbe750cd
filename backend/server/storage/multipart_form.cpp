/*
 * Splits a multipart/form-data body, held whole in memory, into parts that can then be looked up
 * by kind or field name. parse takes the boundary from the content type and walks the body from
 * one delimiter to the next, copying out each part's headers and data. The same parameter reader
 * serves the boundary and the content-disposition line. An error at any point discards the parts
 * read so far.
 */
#include "backend/server/storage/multipart_form.h"

namespace kestrel::backend {

namespace {

// The value of `key=value` or `key="value"` in a header's parameter list, or nothing.
std::optional<QByteArray> headerParameter(const QByteArray &header, const QByteArray &key)
{
    // The search begins at the first semicolon, so the leading value, such as form-data, is
    // skipped. Names are put in lower case before the comparison, so key must be given in lower
    // case.
    qsizetype at = 0;
    while (at < header.size()) {
        const qsizetype semicolon = header.indexOf(';', at);
        if (semicolon < 0)
            return std::nullopt;
        qsizetype start = semicolon + 1;
        while (start < header.size() && (header[start] == ' ' || header[start] == '\t'))
            ++start;
        const qsizetype eq = header.indexOf('=', start);
        if (eq < 0)
            return std::nullopt;
        const QByteArray name = header.mid(start, eq - start).trimmed().toLower();
        qsizetype valueStart = eq + 1;
        QByteArray value;
        if (valueStart < header.size() && header[valueStart] == '"') {
            qsizetype i = valueStart + 1;
            // Inside quotes a semicolon belongs to the value, and a backslash takes the next
            // character as it stands: "a\"b;c" yields a"b;c. If the closing quote is missing, the
            // value runs to the end of the header.
            for (; i < header.size() && header[i] != '"'; ++i) {
                if (header[i] == '\\' && i + 1 < header.size())
                    ++i;
                value.append(header[i]);
            }
            at = i + 1;
        } else {
            qsizetype end = header.indexOf(';', valueStart);
            if (end < 0)
                end = header.size();
            value = header.mid(valueStart, end - valueStart).trimmed();
            // This leaves at on the semicolon itself, which the next round needs to find its
            // parameter.
            at = end;
        }
        if (name == key)
            return value;
    }
    return std::nullopt;
}

} // namespace

bool MultipartForm::isMultipart(const QByteArray &contentType)
{
    return contentType.trimmed().toLower().startsWith("multipart/form-data");
}

std::optional<MultipartForm> MultipartForm::parse(const QByteArray &contentType, const QByteArray &body, QString *error)
{
    const auto boundaryValue = headerParameter(contentType, "boundary");
    if (!boundaryValue || boundaryValue->isEmpty() || boundaryValue->size() > 200) {
        *error = QStringLiteral("the multipart body names no boundary");
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + *boundaryValue;
    // Bytes before the first delimiter are skipped.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0) {
        *error = QStringLiteral("the multipart body has no parts");
        return std::nullopt;
    }
    MultipartForm form;
    // The line break before a delimiter belongs to the delimiter, not to the data. Including it
    // also means that the delimiter's text in the middle of a data line does not end the part.
    const QByteArray separator = "\r\n" + delimiter;
    while (true) {
        // Each round begins with at on the first dash of a delimiter. Two dashes after it close
        // the form, a line break opens another part, and anything else is an error.
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return form;
        if (body.mid(at, 2) != "\r\n")
            break;
        at += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", at);
        if (headerEnd < 0)
            break;
        Part part;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
        // Lines without a name before a colon are passed over.
        for (const QByteArray &line : body.mid(at, headerEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                if (const auto fieldName = headerParameter(value, "name"))
                    part.name = QString::fromUtf8(*fieldName);
                // An empty filename still sets fileName, so such a part counts as a file and not
                // as a plain field.
                if (const auto fileName = headerParameter(value, "filename"))
                    part.fileName = QString::fromUtf8(*fileName);
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headerEnd + 4;
        const qsizetype dataEnd = body.indexOf(separator, dataStart);
        // Data with no delimiter after it means the body was cut short, so the part is not kept.
        if (dataEnd < 0)
            break;
        part.data = body.mid(dataStart, dataEnd - dataStart);
        form.m_parts.append(std::move(part));
        // Skips only the line break: with the separator found at 50, at becomes 52, the start of
        // the delimiter the next round expects.
        at = dataEnd + 2;
    }
    *error = QStringLiteral("the multipart body is not well formed");
    return std::nullopt;
}

// The pointer leads into this form's own list, so it must not be used after the form is gone.
const MultipartForm::Part *MultipartForm::firstFile() const
{
    for (const Part &part : m_parts) {
        if (part.fileName)
            return &part;
    }
    return nullptr;
}

std::optional<QByteArray> MultipartForm::field(const QString &name) const
{
    for (const Part &part : m_parts) {
        // File parts are skipped even when their name matches. Among plain fields of the same name
        // the first wins.
        if (!part.fileName && part.name == name)
            return part.data;
    }
    return std::nullopt;
}

} // namespace kestrel::backend
