#pragma once

#include <QCoroTask>
#include <QString>

class QLabel;
class QWidget;

namespace kestrel {

// Shows a member's new companion access code once, with "Copy" (to the clipboard; the dialog
// stays) and "Done". Completes when the dialog closes.
QCoro::Task<> showCompanionCodeDialog(QWidget *parent, QString code);

// The code in large, widely spaced letters, as the dialog and the editor show it.
QLabel *companionCodeLabel(const QString &code, QWidget *parent);

// Puts the code on the clipboard and says so, without writing it anywhere else.
void copyCompanionCode(QWidget *anchor, const QString &code);

} // namespace kestrel
