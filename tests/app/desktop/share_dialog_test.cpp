/*
 * Takes a file through the real share service into the real dialog and presses its buttons.
 * install() connects the two, while presenter, URL opener and save picker are replaced, so no
 * other program or file chooser starts. The fixture's members steer those replacements and record
 * what they were asked, and a test sets them before the click that uses them.
 */
#include "app/desktop/file_share_service.h"
#include "app/desktop/share_dialog.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;

class ShareDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        ShareDialog::install();
        // The fixture takes ownership of the dialog, so a second share would delete the first one.
        ShareDialog::setPresenter([this](ShareDialog *shown) { dialog.reset(shown); });
        ShareDialog::setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return openerWorks;
        });
        ShareDialog::setSavePicker([this](QWidget *, const QString &suggested) {
            suggestedPaths.append(suggested);
            return pickedPath;
        });
    }

    void TearDown() override
    {
        // The dialog goes while the replacements still exist; they capture the fixture and are
        // removed right after.
        dialog.reset();
        ShareDialog::restoreDefaults();
        FileShareService::setShareSheet({});
        qputenv("TMPDIR", previousTemp);
    }

    void click(const char *button)
    {
        // Buttons are found by object name, so renaming one in the dialog breaks these tests. A
        // failed ASSERT leaves only click(), not the calling test.
        auto *target = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    void saveLook(const QString &name)
    {
        // The dialog gets its natural size first, because grab() draws it at whatever size it has.
        dialog->adjustSize();
        dialog->grab().save(QStringLiteral(KESTREL_TEST_ARTIFACTS "/") + name);
    }

    QTemporaryDir temp;
    QByteArray previousTemp;
    std::unique_ptr<ShareDialog> dialog;
    QList<QUrl> opened;
    bool openerWorks = true;
    QStringList suggestedPaths;
    // What the save picker returns; empty stands for a cancelled choice.
    QString pickedPath;
};

TEST_F(ShareDialogTest, OffersTheSharedFileThroughEachAction)
{
    runTask(FileShareService::shareBytes(QByteArray(24000, 'p'), QStringLiteral("Invoice INV-2027-0042.pdf"),
                                         QStringLiteral("Invoice INV-2027-0042")));
    ASSERT_TRUE(dialog) << "the share sheet presented the dialog";
    const QString path = dialog->request().filePath;
    saveLook(QStringLiteral("share_dialog.png"));

    click("shareOpen");
    click("shareShowInFolder");
    click("shareEmail");
    // All three buttons go through the URL opener, so the order of the clicks gives the indexes:
    // file, folder, mail.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(path));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    EXPECT_EQ(opened[2].scheme(), QStringLiteral("mailto"));
    const QUrlQuery mail(opened[2]);
    EXPECT_EQ(mail.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Invoice INV-2027-0042"));
    EXPECT_TRUE(mail.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(path));

    // Set before the click, since the picker answers immediately with this path.
    pickedPath = temp.filePath(QStringLiteral("copy.pdf"));
    click("shareSaveAs");
    EXPECT_TRUE(suggestedPaths.value(0).endsWith(QStringLiteral("/Invoice INV-2027-0042.pdf")));
    QFile copy(pickedPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The full 24000 bytes are compared, so a copy cut short would be noticed.
    EXPECT_EQ(copy.readAll(), QByteArray(24000, 'p'));
    EXPECT_TRUE(dialog->statusText().startsWith(QStringLiteral("Saved to ")));
}

TEST_F(ShareDialogTest, SaysSoWhenNothingCouldOpenTheFile)
{
    runTask(FileShareService::shareBytes("a,b\r\n", QStringLiteral("Clients.csv")));
    ASSERT_TRUE(dialog);
    openerWorks = false;
    click("shareOpen");
    EXPECT_EQ(dialog->statusText(), QStringLiteral("No program could open the file."));

    pickedPath.clear(); // cancelled: nothing saved, nothing said
    // With the opener working again, the old message can only remain because a cancelled save
    // leaves the status alone.
    openerWorks = true;
    click("shareSaveAs");
    EXPECT_EQ(dialog->statusText(), QStringLiteral("No program could open the file."));
    saveLook(QStringLiteral("share_dialog_failed.png"));
}

TEST(ShareDialogMail, KeepsSpecialCharactersOfSubjectAndBody)
{
    // "&" and "=" separate fields in a query and "+" is often read as a space, so each must be
    // encoded to come back intact. Without a subject the display name takes its place.
    const ShareRequest request{QStringLiteral("/tmp/kestrel_share_x/A & B=1.pdf"), QStringLiteral("A & B=1.pdf"),
                               std::nullopt, QStringLiteral("Hi+there")};
    const QUrlQuery mail(ShareDialog::mailtoUrl(request));
    EXPECT_EQ(mail.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("A & B=1.pdf"));
    // The caller's text comes first, then an empty line and the place of the file, with CRLF line
    // ends.
    EXPECT_TRUE(mail.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("Hi+there\r\n\r\nThe file \"A & B=1.pdf\" is saved at:\r\n/tmp/kestrel_share_x/A & B=1.pdf")));
}

} // namespace
} // namespace kestrel
