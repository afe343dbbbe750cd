#pragma once

#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace kestrel {

class KtFloatingAddButton;
class RowKeys;

// The company's compliance documents (those of no shareholder): upload, rename or recategorise,
// replace, download and delete. A file dropped on the page starts an upload.
class DocumentVaultScreen : public ScreenPage {
    Q_OBJECT
public:
    // A file the owner picked or dropped: its name and contents.
    struct PickedFile {
        QString name;
        QByteArray bytes;
    };
    using FilePicker = std::function<std::optional<PickedFile>(QWidget *parent)>;
    // Test seam over the system's open-file dialog; an empty picker restores it.
    static void setFilePickerForTesting(FilePicker picker);

    explicit DocumentVaultScreen(QWidget *parent = nullptr);

    const QList<QJsonObject> &rows() const { return m_rows; }

    // A failure keeps the rows shown and says so.
    QCoro::Task<> load();
    void uploadDocument();
    // The upload dialog for a file already at hand.
    void uploadFile(const PickedFile &file);
    void editDocument(const QJsonObject &row);
    void deleteDocument(const QString &id);
    void downloadDocument(const QJsonObject &row);
    // The row's menu: the same three actions as its buttons.
    QMenu *menuFor(const QJsonObject &row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuild();
    QWidget *rowFor(const QJsonObject &row);

    QList<QJsonObject> m_rows;
    bool m_loaded = false;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    RowKeys *m_keys;
    KtFloatingAddButton *m_fab;
};

} // namespace kestrel
