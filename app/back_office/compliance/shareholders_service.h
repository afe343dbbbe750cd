#pragma once

#include "app/back_office/compliance/shareholder.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kestrel {

// The beneficial-ownership register in `shareholders`; the entries' documents are kept by
// DocumentsService. No operation announces itself on the refresh bus. Backend failures reach the
// caller unchanged; the program's own are AppException.
class ShareholdersService {
public:
    // Largest share first, entries without one last. Empty without a company; never creates one.
    static QCoro::Task<QList<Shareholder>> getAll();
    // Stores a new beneficial owner (South African) with the texts trimmed, and returns it as stored.
    // Throws "Ownership % must be a number between 1 and 100" for a share not above 0 and at most
    // 100, and "Company not found. Please complete your company profile first." without a company.
    static QCoro::Task<Shareholder> add(QString fullName, QString idNumber, double percentage, QString address);
};

} // namespace kestrel
