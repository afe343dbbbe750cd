#pragma once

#include "app/settings/company_settings.h"

#include <QJsonDocument>

#include <ostream>

namespace kestrel {

// Failed comparisons of records print their JSON form.
inline void PrintTo(const CompanySettings &settings, std::ostream *out)
{
    *out << QJsonDocument(settings.toRow()).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace kestrel
