#pragma once

#include "app/back_office/compliance/shareholder.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kestrel {

class RowKeys;

// The beneficial-ownership register: the total ownership (green at 100 %), then one card per
// shareholder with its documents. Shareholders are added here; documents are uploaded, opened and
// deleted per shareholder.
class BORegisterScreen : public ScreenPage {
    Q_OBJECT
public:
    // A file the owner picked: its name and contents.
    struct PickedFile {
        QString name;
        QByteArray bytes;
    };
    using FilePicker = std::function<std::optional<PickedFile>(QWidget *parent)>;
    // Test seam over the system's open-file dialog; an empty picker restores it.
    static void setFilePickerForTesting(FilePicker picker);

    explicit BORegisterScreen(QWidget *parent = nullptr);

    QLabel *totalLabel() const { return m_total; }
    int shareholderCount() const { return int(m_rows.size()); }
    QList<QJsonObject> documentsOf(const QString &shareholderId) const { return m_documents.value(shareholderId); }
    const QList<Shareholder> &shareholders() const { return m_rows; }

    // Silent on failure: what was shown stays.
    QCoro::Task<> load();
    void addShareholder();
    void uploadDocument(const Shareholder &shareholder);
    void showDocuments(const Shareholder &shareholder);

private:
    void rebuild();
    QWidget *cardFor(const Shareholder &shareholder);
    void downloadDocument(const QJsonObject &document);
    void deleteDocument(const QJsonObject &document);

    QList<Shareholder> m_rows;
    QHash<QString, QList<QJsonObject>> m_documents;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QLabel *m_total = nullptr;
    RowKeys *m_keys;
};

} // namespace kestrel
