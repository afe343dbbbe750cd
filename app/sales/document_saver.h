#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace kestrel {

// One document write: the row and its items, handed to the backend procedure that stores both
// in one transaction.
struct DocumentWrite {
    QString procedure;      // "save_quote"
    QString documentParam;  // "p_quote"
    QString table;          // "quotes"
    QString numberColumn;   // "quote_number"
    QString companyId;
    QJsonObject row;
    QJsonArray items;
    QJsonObject extraParams; // further arguments of the procedure, sent as they are
};

// Stores a document with its items. Answers the failures it knows by changing the write and trying
// again, each once: a taken number takes the next of its series (a few times, for racing saves),
// a status check without "partly_paid" stores "sent", and a missing `currency` or `image_path`
// column leaves that column out. Any other failure reaches the caller. Gives the number stored.
class DocumentSaver {
public:
    static constexpr int kNumberRetries = 5;

    static QCoro::Task<QString> save(DocumentWrite write);
};

} // namespace kestrel
