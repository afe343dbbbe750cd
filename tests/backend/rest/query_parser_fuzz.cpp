// libFuzzer target for the query-string parser: any input must either parse or raise QueryError.
#include "backend/server/rest/query_parser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kestrel::backend::rest;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The input as a decoded query: pairs split at '&', key and value at the first '='.
    QList<QPair<QString, QString>> items;
    for (const QString &pair : text.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        items.append(eq < 0 ? qMakePair(pair, QString()) : qMakePair(pair.left(eq), pair.mid(eq + 1)));
    }
    try {
        query_parser::parse(items, [](const QString &key) { return key == QLatin1String("arg"); });
    } catch (const QueryError &) {
    }
    // The whole input through each sub-grammar as well.
    try {
        query_parser::parseSelect(text);
    } catch (const QueryError &) {
    }
    try {
        query_parser::parseLogic(text, true, false);
    } catch (const QueryError &) {
    }
    try {
        query_parser::parseOrder(text);
    } catch (const QueryError &) {
    }
    return 0;
}
