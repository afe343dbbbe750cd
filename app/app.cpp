#include "app/app.h"

#include "app/core/build_settings.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrel {

QWidget *createRootWidget()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("placeholderPage"));
    auto *layout = new QVBoxLayout(root);
    layout->setAlignment(Qt::AlignCenter);

    auto *title = new QLabel(QStringLiteral("Kestrel SA"), root);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSize(28);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *status = new QLabel(BuildSettings::isBackendConfigured() ? QStringLiteral("Getting things ready…")
                                                                   : QStringLiteral("App is not configured."),
                              root);
    status->setObjectName(QStringLiteral("placeholderStatus"));
    status->setAlignment(Qt::AlignCenter);

    layout->addWidget(title);
    layout->addWidget(status);
    return root;
}

} // namespace kestrel
