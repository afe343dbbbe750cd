#pragma once

#include "app/desktop/share_request.h"

#include <QCoroTask>
#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

namespace kestrel {

// Our share sheet: one produced file, already written to its private share folder, offered as
// Save as…, Open, Show in folder and E-mail. Whatever blocks or leaves the program goes through
// replaceable functions, so tests drive the dialog without windows of other programs.
class ShareDialog : public QDialog {
    Q_OBJECT

public:
    // Shows a new dialog; by default window-modal and deleted when closed.
    using Presenter = std::function<void(ShareDialog *)>;
    // The path to save a copy to, empty when the user cancels.
    using SavePicker = std::function<QString(QWidget *parent, const QString &suggestedPath)>;
    // Hands a URL to the desktop; false when nothing could open it.
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit ShareDialog(ShareRequest request, QWidget *parent = nullptr);

    // The share sheet of FileShareService: builds the dialog and presents it.
    static QCoro::Task<> share(ShareRequest request);
    // Makes this dialog the program's share sheet.
    static void install();

    static void setPresenter(Presenter presenter);
    static void setSavePicker(SavePicker picker);
    static void setUrlOpener(UrlOpener opener);
    // Back to the real dialog, file picker and desktop opener.
    static void restoreDefaults();

    // A mail with the subject (or the file name) and the file's location in its body: a mailto link
    // cannot carry an attachment.
    static QUrl mailtoUrl(const ShareRequest &request);

    const ShareRequest &request() const { return m_request; }
    QString statusText() const;

public Q_SLOTS:
    void saveAs();
    void openFile();
    void showInFolder();
    void email();

private:
    void setupHeader();
    void setupActions();
    void setupFooter();
    QPushButton *addAction(const QString &objectName, const QString &icon, const QString &title,
                           const QString &description);
    void showStatus(const QString &text, bool failed);

    ShareRequest m_request;
    QLabel *m_status = nullptr;
};

} // namespace kestrel
