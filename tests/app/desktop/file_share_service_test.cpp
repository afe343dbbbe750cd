/*
 * Checks how shared bytes become a file on disk and then a request to the share sheet. The fixture
 * points TMPDIR at its own folder and installs a sheet that only records requests, so a test can
 * compare what was offered with what was written. Failures must surface as AppException and leave
 * the recorded list empty.
 */
#include "app/core/app_exception.h"
#include "app/desktop/file_share_service.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrel {
namespace {

using test::runTask;

class FileShareServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        // Stands in for the dialog: it stores the request and finishes at once, so runTask()
        // returns without user input. It captures the fixture, which is why TearDown has to
        // replace it.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            offered.append(request);
            co_return;
        });
    }

    void TearDown() override
    {
        FileShareService::setShareSheet({});
        qputenv("TMPDIR", previousTemp);
    }

    static QByteArray contentsOf(const QString &path)
    {
        QFile file(path);
        // The marker keeps a file that can't be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static unsigned modeOf(const QString &path)
    {
        struct stat status {};
        // Masks off the file type and keeps the permission bits. A failed stat gives 0, which
        // matches neither 0700 nor 0600, so a missing path fails the check.
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
    }

    QTemporaryDir temp;
    QByteArray previousTemp;
    QList<ShareRequest> offered;
};

TEST_F(FileShareServiceTest, EachShareWritesANewPrivateFolderAndOffersTheFile)
{
    const QString name = QStringLiteral("Statement_March 2027.pdf");
    runTask(FileShareService::shareBytes("%PDF-1.7 first", name, QStringLiteral("Document Vault download")));
    runTask(FileShareService::shareBytes("%PDF-1.7 second", name));
    // Even an empty byte array must produce a real file of size 0, checked at the end of the test.
    runTask(FileShareService::shareBytes(QByteArray(), QStringLiteral("Empty.csv")));

    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0].displayName, name);
    EXPECT_EQ(offered[0].subject, QStringLiteral("Document Vault download"));
    EXPECT_FALSE(offered[1].subject.has_value());
    EXPECT_FALSE(offered[0].text.has_value());

    const QFileInfo first(offered[0].filePath);
    const QFileInfo second(offered[1].filePath);
    EXPECT_EQ(first.fileName(), name);
    // Both shares use the same file name, so only separate folders keep the second from
    // overwriting the first.
    EXPECT_NE(first.absolutePath(), second.absolutePath());
    for (const QFileInfo &file : {first, second}) {
        // The expected layout is TMPDIR/kestrel_share_…/name: one new folder directly below
        // TMPDIR, with the file inside it.
        EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QDir(temp.path()).absolutePath());
        EXPECT_TRUE(QFileInfo(file.absolutePath()).fileName().startsWith(QLatin1String("kestrel_share_")));
        EXPECT_EQ(modeOf(file.absolutePath()), 0700u) << qPrintable(file.absolutePath());
        EXPECT_EQ(modeOf(file.absoluteFilePath()), 0600u);
    }
    EXPECT_EQ(contentsOf(offered[0].filePath), QByteArray("%PDF-1.7 first"));
    EXPECT_EQ(contentsOf(offered[1].filePath), QByteArray("%PDF-1.7 second"));
    EXPECT_TRUE(QFileInfo::exists(offered[2].filePath));
    EXPECT_EQ(QFileInfo(offered[2].filePath).size(), 0);
}

TEST_F(FileShareServiceTest, AFileThatCannotBeWrittenIsReportedAndNotOffered)
{
    // 300 letters plus ".pdf" make 304 bytes, above the 255 that common Linux file systems allow
    // for one name.
    const QString tooLong = QString(300, QLatin1Char('n')) + QStringLiteral(".pdf");
    EXPECT_THROW(runTask(FileShareService::shareBytes("x", tooLong)), AppException);
    EXPECT_THROW(runTask(FileShareService::shareBytes("x", QStringLiteral("../escape.pdf"))), AppException);

    // With a plain file as TMPDIR no folder can be created below it, so this fails before any
    // document is written.
    const QString notAFolder = temp.filePath(QStringLiteral("plain-file"));
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TMPDIR", notAFolder.toUtf8());
    EXPECT_THROW(runTask(FileShareService::shareBytes("x", QStringLiteral("Quote.pdf"))), AppException);

    EXPECT_TRUE(offered.isEmpty());
    // From a share folder directly below TMPDIR, "../escape.pdf" would land exactly here.
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("escape.pdf"))));
}

TEST_F(FileShareServiceTest, WithoutAShareDialogTheCallerIsToldSoItCanPrint)
{
    FileShareService::setShareSheet({});
    EXPECT_THROW(runTask(FileShareService::shareBytes("x", QStringLiteral("Invoice.pdf"))), AppException);
}

TEST_F(FileShareServiceTest, AStreamedFileIsOfferedWholeOrNotAtAll)
{
    // The writer reports success through its result. Comparing the byte counts, 2 and then 1,
    // turns a short write into a failure.
    const QString path = FileShareService::writeShareFile(QStringLiteral("kestrel_backup_2027-01-01.json"), [](QIODevice &out) {
        return out.write("{\n") == 2 && out.write("}") == 1;
    });
    EXPECT_EQ(contentsOf(path), QByteArray("{\n}"));
    EXPECT_EQ(modeOf(path), 0600u);
    runTask(FileShareService::shareFile(path, QStringLiteral("kestrel_backup_2027-01-01.json")));
    ASSERT_EQ(offered.size(), 1);
    // shareFile() offers the path it was given, not another copy.
    EXPECT_EQ(offered[0].filePath, path);

    // A writer that fails halfway leaves no file behind under the name.
    QString halfWritten;
    EXPECT_THROW(FileShareService::writeShareFile(QStringLiteral("half.json"),
                                                  [&](QIODevice &out) {
                                                      // The exception carries no path to the test, so the
                                                      // writer notes the name itself. The cast relies on
                                                      // the device being a file device.
                                                      halfWritten = static_cast<QFileDevice &>(out).fileName();
                                                      out.write("{");
                                                      return false;
                                                  }),
                 AppException);
    EXPECT_FALSE(halfWritten.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(halfWritten));
    // The writer would succeed here, so the throw can only come from the name.
    EXPECT_THROW(FileShareService::writeShareFile(QStringLiteral("../x.json"), [](QIODevice &) { return true; }),
                 AppException);
}

} // namespace
} // namespace kestrel
