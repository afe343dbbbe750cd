// The settings screen offscreen with the local holder (nobody signed in to a backend): the logo's
// preparation, the whole-number rule, the unsaved-change compare, the template cards, the logo box,
// the saves on minimise, hide and quit (and none on focus loss) and pictures of both tabs.
#include "tests/app/home/settings_test_support.h"

#include "app/core/app_data_folder.h"
#include "app/core/app_exception.h"
#include "app/core/supabase_service.h"
#include "app/home/settings/logo_image.h"
#include "app/rendering/document_preview_dialog.h"
#include "app/settings/settings_cache.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_theme.h"
#include "app/ui/image_file_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace kestrel {
namespace {

using test::SettingsWindow;

// Encodes into memory, so the tests can hand over the bytes as a picked file would give them. With
// "JPG" the colours come back only roughly, so the JPG case below compares just the size.
QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return bytes;
}

// Each row its own colour, so a crop shows which rows it kept.
QImage striped(int width, int height)
{
    // This format has no alpha channel, so pixel() reads back fully opaque and can be compared
    // with qRgb() directly.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // The row number is spread over two channels: row 599 gives red 87 and green 2, since 2 *
        // 256 + 87 = 599. Red alone would repeat after 256 rows and hide a crop that is off by
        // that much.
        const QRgb colour = qRgb(y % 256, y / 256, 77);
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colour);
    }
    return image;
}

// The expected side is the shorter edge, but at most 800: 500x700 gives 500, 801x900 gives 800 and
// 3000x2000 gives 800. A picture below the bound is not enlarged, so 1x1 stays 1x1.
TEST(LogoPreparation, CropsTheCentredSquareBoundsItAndWritesPng)
{
    struct Case {
        QSize source;
        int side;
        const char *format;
    };
    for (const Case &c : {Case{{3000, 2000}, 800, "JPG"}, Case{{500, 700}, 500, "PNG"}, Case{{700, 500}, 500, "PNG"},
                          Case{{800, 800}, 800, "PNG"}, Case{{801, 900}, 800, "PNG"}, Case{{1, 1}, 1, "PNG"}}) {
        // The source size is added to each failure message, as the checks below are the same for
        // every case.
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.source.width()).arg(c.source.height()).toStdString());
        const QByteArray prepared = prepareLogoBytes(encoded(striped(c.source.width(), c.source.height()), c.format));
        // The signature is looked at in the raw bytes, because the result has to be PNG even when
        // the source was a JPG.
        EXPECT_TRUE(prepared.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage result = QImage::fromData(prepared, "PNG");
        EXPECT_EQ(result.size(), QSize(c.side, c.side));
    }
}

// The source is 200 rows taller than wide and half of that goes at each end, so output row 0 is
// source row 100 and output row 499 is source row 599.
TEST(LogoPreparation, APortraitKeepsRowsOneHundredToFiveHundredNinetyNine)
{
    const QImage result = QImage::fromData(prepareLogoBytes(encoded(striped(500, 700))));
    ASSERT_EQ(result.size(), QSize(500, 500));
    // Output rows 155 and 256 are source rows 255 and 356, one on each side of the step where
    // green goes from 0 to 1. The first and last rows catch a crop that is off by one.
    for (int y : {0, 1, 155, 256, 499}) {
        const int row = y + 100;
        // Exact colours can be expected here: PNG loses nothing, and a side of 500 is under the
        // bound, so no row is blended with its neighbours by scaling.
        EXPECT_EQ(result.pixel(250, y), qRgb(row % 256, row / 256, 77)) << "output row " << y;
    }
}

TEST(LogoPreparation, AFileThatIsNoPictureIsRefused)
{
    // Plain text, no bytes at all, and a correct PNG signature with rubbish behind it. The last
    // one shows that a good signature is not enough and that the picture has to decode.
    for (const QByteArray &bytes : {QByteArray("not an image at all"), QByteArray(), QByteArray("\x89PNG\r\n\x1a\n broken")}) {
        try {
            prepareLogoBytes(bytes);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted " << bytes.toStdString();
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), "This file is not a readable image.");
        }
    }
}

// Blanks at the ends and a sign are accepted, and a negative number passes through unchanged, so
// this step sets no lower limit. Blanks inside, decimals, trailing letters and a number too large
// for an int all fall back to 30.
TEST(SettingsFormRules, DayCountsAreWholeNumbersOrThirty)
{
    const QList<std::pair<QString, int>> cases{{"45", 45}, {"  7 ", 7}, {"+14", 14}, {"-3", -3}, {"abc", 30},
                                               {"", 30},   {"1.5", 30}, {"1 500", 30}, {"12abc", 30},
                                               {"99999999999", 30}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(SettingsForm::wholeNumber(text), expected) << text.toStdString();
}

// Every test starts from the same stored company, kept by the local holder in a temporary data
// folder. The window is not made here, so a test can change the stored settings before it calls
// open().
class SettingsScreenTest : public ::testing::Test {
protected:
    // The data folder is set before the save, so the stored copy lands in the temporary folder.
    // Fields not named in the stored settings keep their defaults, which several tests rely on.
    SettingsScreenTest()
    {
        SupabaseService::resetForTesting();
        AppDataFolder::setPath(folder.path());
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        const CompanySettings stored{.companyName = "Karoo Plumbing", .city = "Beaufort West", .phone = "023 000 0000",
                                     .paymentTermsDays = 14, .paymentNotes = "EFT only"};
        test::runTask(settingsProvider().save(stored));
    }
    // The window goes first because its screen and form still use the holder that is disposed
    // next. The rest is process-wide state, put back so that the next test does not inherit a file
    // name, a timing scale or a folder that is about to be removed.
    ~SettingsScreenTest() override
    {
        window.reset();
        disposeSettingsProvider();
        ImageFileDialog::setNextFileName(QString());
        UiTiming::setScale(1);
        AppDataFolder::setPath({});
    }

    // A second call builds the new window before the old one is destroyed, and from then on a
    // reference returned by the earlier call is dangling.
    SettingsWindow &open(QSize size = {1440, 920})
    {
        window = std::make_unique<SettingsWindow>(size);
        return *window;
    }
    // Reads the stored copy kept for nobody signed in, not the holder's state in memory. Without a
    // record it gives default settings, so a missing copy shows up as a wrong field and not as a
    // crash.
    static CompanySettings cached()
    {
        return SettingsCache::read(SettingsCache::userKey(std::nullopt)).record.value_or(CompanySettings{});
    }

    QTemporaryDir folder;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsScreenTest, FillsFromTheHolderTrimsAndComparesTheWayItSaves)
{
    SettingsWindow &w = open();
    SettingsForm &form = w.form();
    EXPECT_EQ(form.text("company_name"), "Karoo Plumbing");
    EXPECT_EQ(form.text("payment_terms_days"), "14");
    // The fixture does not set this field, so the 30 is the default of CompanySettings.
    EXPECT_EQ(form.text("sars_reminder_days_before"), "30");
    EXPECT_FALSE(form.hasUnsavedChanges());

    form.setText("company_name", "  Karoo Plumbing  ");
    EXPECT_FALSE(form.hasUnsavedChanges()) << "white space at the ends is no change";
    form.setText("payment_terms_days", " 14 ");
    EXPECT_FALSE(form.hasUnsavedChanges());
    form.setText("payment_terms_days", "abc");
    EXPECT_TRUE(form.hasUnsavedChanges()) << "letters are 30, and 14 is stored";
    EXPECT_EQ(form.updated().paymentTermsDays, 30);
    // Back to the stored value, so that the month is the only difference in the next check. The
    // month is put back to 2 in the same way before the roles are changed.
    form.setText("payment_terms_days", "14");
    form.setYearEndMonth(6);
    EXPECT_TRUE(form.hasUnsavedChanges());
    form.setYearEndMonth(2);
    form.setRequiredRoles({"member"});
    EXPECT_TRUE(form.hasUnsavedChanges());

    // A save from elsewhere refills the form; its unsaved edits give way.
    test::runTask(settingsProvider().save(settingsProvider().state().copyWith({.city = "Oudtshoorn"})));
    EXPECT_EQ(form.text("city"), "Oudtshoorn");
    // The role was never saved, so the refill drops it together with the other edits.
    EXPECT_EQ(form.requiredRoles(), QStringList());
    EXPECT_FALSE(form.hasUnsavedChanges());

    // Saving text that differs only by white space still shows the stored, trimmed text.
    form.setText("city", "  Oudtshoorn ");
    test::runTask(form.save());
    EXPECT_EQ(form.text("city"), "Oudtshoorn");
}

TEST_F(SettingsScreenTest, PreviewShowsTheSampleQuoteInThatTemplateAndKeepsTheDefault)
{
    SettingsWindow &w = open();
    w.showTab(SettingsScreen::Documents);
    auto *tab = w.tab<DocumentsTab>();
    // Cards are looked up by the number of their template, so the order of the cards has to follow
    // the order of DocTemplate.
    TemplateCard *slate = tab->cards().at(int(DocTemplate::SlateMinimal));
    slate->previewButton()->click();
    DocumentPreviewDialog *preview = nullptr;
    // The dialog does not have to exist when click() returns, so it is searched for again on each
    // round until it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        preview = w.view->window()->findChild<DocumentPreviewDialog *>();
        return preview && preview->isVisible();
    }, 5000));
    EXPECT_EQ(preview->currentTemplate(), DocTemplate::SlateMinimal);
    // Having finished building is not enough by itself; the text can be read only once the
    // document has a page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->isBuilding() && preview->document()->pageCount() > 0; }, 15000));
    QString text;
    for (int page = 0; page < preview->document()->pageCount(); ++page)
        text += preview->document()->getAllText(page).text();
    // Text taken from a PDF breaks where the layout wraps. With line breaks and runs of blanks
    // reduced to one blank, a phrase is found even when it was set over two lines.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.simplified();
    EXPECT_TRUE(text.contains("North Ridge Client")) << text.toStdString();
    EXPECT_TRUE(text.contains("Primary service scope"));
    EXPECT_TRUE(text.contains("calm blue accents")) << "the template's own sample note";
    preview->closePreview();
    // Looking at a template is not choosing it: the stored default and the selected card are the
    // same as before the preview.
    EXPECT_EQ(settingsProvider().state().defaultDocTemplateId, "corporate");
    EXPECT_TRUE(tab->cards().front()->isSelected());
}

TEST_F(SettingsScreenTest, TemplateCardsStoreAtOnceAndTheChosenOneDoesNothing)
{
    SettingsWindow &w = open();
    w.showTab(SettingsScreen::Documents);
    auto *tab = w.tab<DocumentsTab>();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->cards().size(), 8);
    EXPECT_TRUE(tab->cards().front()->isSelected());
    for (TemplateCard *card : tab->cards())
        EXPECT_EQ(card->width(), 220);

    // The spy is made after the fixture's save and the opening of the screen, so it counts only
    // what the clicks cause.
    QSignalSpy holderChanged(&settingsProvider(), &SettingsNotifier::changed);
    // The cards are 220 wide, so x = 110 is the middle, and y = 20 is close to the top edge.
    QTest::mouseClick(tab->cards().front(), Qt::LeftButton, {}, QPoint(110, 20));
    // Gives a save that was started by mistake the time to reach the holder before the count is
    // read.
    QTest::qWait(50);
    EXPECT_EQ(holderChanged.count(), 0) << "the chosen card saves nothing";
    EXPECT_TRUE(w.message().isEmpty());

    // An edit left unsaved on purpose: choosing a card stores the template alone, and the refill
    // that follows drops this text.
    w.form().setText("payment_notes", "unsaved notes");
    TemplateCard *graphite = tab->cards().at(int(DocTemplate::GraphiteEdge));
    QTest::mouseClick(graphite, Qt::LeftButton, {}, QPoint(110, 20));
    w.waitForMessage("Graphite Edge is now the default quote template");
    EXPECT_EQ(settingsProvider().state().defaultDocTemplateId, "graphite_edge");
    EXPECT_EQ(cached().defaultDocTemplateId, "graphite_edge") << "stored without Save Settings";
    EXPECT_TRUE(graphite->isSelected());
    EXPECT_FALSE(tab->cards().front()->isSelected());
    EXPECT_EQ(w.form().text("payment_notes"), "EFT only") << "the form is filled again from the holder";
    EXPECT_FALSE(w.form().hasUnsavedChanges());
}

TEST_F(SettingsScreenTest, TheLogoBoxRefusesAnUnreadableFileAndStoresOnlyTheLogo)
{
    SettingsWindow &w = open();
    auto *tab = w.tab<CompanyTab>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->logoButton()->label(), "Upload Logo");
    EXPECT_FALSE(tab->removeLogoButton()->isEnabled());

    QTemporaryDir files;
    // The name ends in .png while the content is text, so the refusal has to come from reading the
    // content.
    const QString junk = files.filePath("logo.png");
    {
        // The inner block closes the file, so all of its text is on disk before the upload reads
        // it.
        QFile out(junk);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("this is a text file named like a picture");
    }
    ImageFileDialog::setNextFileName(junk);
    tab->logoButton()->click();
    w.waitForMessage("Logo upload failed: This file is not a readable image.");
    EXPECT_TRUE(w.form().pendingLogo().isEmpty()) << "the pending logo is unchanged";
    EXPECT_EQ(tab->logoButton()->label(), "Upload Logo");

    const QString picture = files.filePath("wide.jpg");
    // The shorter edge is 600 and below the bound of 800, so the stored logo checked further down
    // is 600x600 and is only cropped.
    ASSERT_TRUE(striped(900, 600).save(picture, "JPG"));
    ImageFileDialog::setNextFileName(picture);
    // One button does both steps. With nothing pending it picks a file, and with a logo pending it
    // stores it; the label tells which of the two comes next.
    tab->logoButton()->click();
    w.waitForMessage("Company logo selected and centered into a square. Tap Save Logo to store it.");
    EXPECT_EQ(tab->logoButton()->label(), "Save Logo");
    EXPECT_TRUE(tab->previewShowsLogo());
    EXPECT_TRUE(tab->removeLogoButton()->isEnabled());
    EXPECT_TRUE(w.form().hasUnsavedChanges()) << "a pending logo is an unsaved change";

    // A second edit is left open to show that saving the logo does not carry it along, and that
    // the form then goes back to the stored city.
    w.form().setText("city", "Not saved with the logo");
    tab->logoButton()->click();
    w.waitForMessage("Company logo saved and synced.");
    const CompanySettings stored = settingsProvider().state();
    EXPECT_EQ(QImage::fromData(stored.logoBytes(), "PNG").size(), QSize(600, 600));
    EXPECT_EQ(stored.city, "Beaufort West") << "only the logo is stored";
    EXPECT_EQ(w.form().text("city"), "Beaufort West");
    EXPECT_EQ(tab->logoButton()->label(), "Upload Logo");

    // Removing only marks the change as pending. The preview empties at once, while the holder
    // keeps the logo bytes until the button is pressed again.
    tab->removeLogoButton()->click();
    w.waitForMessage("Company logo removed. Tap Save Logo to store the change.");
    EXPECT_EQ(tab->logoButton()->label(), "Save Logo");
    EXPECT_FALSE(tab->previewShowsLogo());
    EXPECT_FALSE(settingsProvider().state().logoBytesBase64.isEmpty()) << "nothing stored until saved";
}

TEST_F(SettingsScreenTest, ALogoOnlyAsAnAddressShowsTheIconAndCanBeRemoved)
{
    // Saved before the window opens, so the form is filled with an address and no bytes. There is
    // nothing to draw from memory, yet there is a logo to take away.
    test::runTask(settingsProvider().save(settingsProvider().state().copyWith({.logoUrl = "https://x.example/l.png"})));
    SettingsWindow &w = open();
    auto *tab = w.tab<CompanyTab>();
    EXPECT_FALSE(tab->previewShowsLogo());
    EXPECT_TRUE(tab->removeLogoButton()->isEnabled());
}

TEST_F(SettingsScreenTest, MinimisingHidingAndQuittingSaveUnsavedEditsButFocusLossDoesNot)
{
    SettingsWindow &w = open();
    SettingsForm &form = w.form();

    // Focus moves to another window (a file dialog): nothing is saved.
    form.setText("city", "Graaff-Reinet");
    QWidget other;
    other.show();
    // The settings window stays visible and only loses the focus. The wait after it leaves time
    // for a wrong save to happen.
    other.activateWindow();
    QTest::qWait(100);
    EXPECT_EQ(settingsProvider().state().city, "Beaufort West");
    EXPECT_TRUE(form.hasUnsavedChanges());
    other.hide();

    w.view->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([] { return settingsProvider().state().city == "Graaff-Reinet"; }, 3000));
    EXPECT_EQ(cached().city, "Graaff-Reinet");
    // Waits for the message so that the first save has ended before the next edit is made.
    w.waitForMessage("Settings saved");
    w.view->showNormal();

    form.setText("city", "Nieu-Bethesda");
    // Hiding is a way to save of its own: this edit is made after the window was restored, so the
    // minimise before it cannot have stored it.
    w.view->hide();
    EXPECT_TRUE(QTest::qWaitFor([] { return settingsProvider().state().city == "Nieu-Bethesda"; }, 3000));
    w.view->show();

    // Quitting: the local copy is on disk before the call returns, with no event loop turn.
    form.setText("city", "Prince Albert");
    w.screen()->saveUnsavedEdits();
    EXPECT_EQ(cached().city, "Prince Albert");

    // Without edits nothing is saved.
    QSignalSpy holderChanged(&settingsProvider(), &SettingsNotifier::changed);
    // The spy is already listening during this pause, so a late change notice from the save above
    // would be counted too.
    QTest::qWait(50);
    w.view->showMinimized();
    QTest::qWait(100);
    EXPECT_EQ(holderChanged.count(), 0);
}

TEST_F(SettingsScreenTest, ShortcutsSwitchTabsAndSave)
{
    SettingsWindow &w = open();
    w.screen()->setFocus();
    // The keys run from Ctrl+2 to Ctrl+4 and then Ctrl+1, so each press has to move away from the
    // tab before it.
    for (int index : {1, 2, 3, 0}) {
        QTest::keyClick(w.screen(), Qt::Key(Qt::Key_1 + index), Qt::ControlModifier);
        EXPECT_EQ(w.screen()->tabs()->currentIndex(), index);
    }
    w.form().setText("phone", "  011 222 3333 ");
    QTest::keyClick(w.screen(), Qt::Key_S, Qt::ControlModifier);
    w.waitForMessage("Settings saved");
    EXPECT_EQ(settingsProvider().state().phone, "011 222 3333");
    EXPECT_EQ(w.form().text("phone"), "011 222 3333") << "the form shows the trimmed value";

    // F5 opens the screen anew.
    const QPointer<SettingsScreen> before = w.screen();
    QTest::keyClick(w.screen(), Qt::Key_F5);
    // The old screen is held by a QPointer, which turns null when it is destroyed. A new screen
    // that happens to get the same address is therefore not mistaken for the old one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.screen() && w.screen() != before.data(); }, 5000));
}

TEST_F(SettingsScreenTest, PicturesOfAllFourTabs)
{
    // Fills the fields that the fixture leaves empty, a logo and two-line texts among them, so
    // that the pictures show the pages with content.
    test::runTask(settingsProvider().save(settingsProvider().state().copyWith(
        {.tradingName = "Karoo", .regNumber = "2021/000001/07", .vatNumber = "4000000001",
         .address = "3 Main Rd\nBeaufort West", .email = "office@karoo.example", .bankName = "Capitec", .bankAccount = "1234567890",
         .bankBranch = "470010", .logoBytesBase64 = QString::fromLatin1(prepareLogoBytes(encoded(striped(300, 300))).toBase64()),
         .defaultTerms = "Deposit of 50% before work starts.\nBalance on completion."})));
    for (const QSize size : {QSize(1440, 920), QSize(860, 920)}) {
        SettingsWindow &w = open(size);
        // Works on the tab shown at the moment of the call, so it has to come after showTab(). A
        // failed assertion in here leaves only the lambda, and the test goes on to the next
        // picture.
        const auto toEnd = [&w] {
            auto *scroll = qobject_cast<QScrollArea *>(w.screen()->tabs()->currentWidget());
            ASSERT_NE(scroll, nullptr);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        };
        w.picture(QStringLiteral("settings_company_%1").arg(size.width()));
        toEnd();
        w.picture(QStringLiteral("settings_company_%1_end").arg(size.width()));
        w.showTab(SettingsScreen::Documents);
        w.picture(QStringLiteral("settings_documents_%1").arg(size.width()));
        toEnd();
        w.picture(QStringLiteral("settings_documents_%1_end").arg(size.width()));
        // Checked at both widths: in the 1440 window the page has to stop growing at 880 and not
        // fill the space.
        EXPECT_LE(w.tab<DocumentsTab>()->width(), 880);
        w.showTab(SettingsScreen::Sars);
        w.picture(QStringLiteral("settings_sars_%1").arg(size.width()));
        toEnd();
        w.picture(QStringLiteral("settings_sars_%1_end").arg(size.width()));
        w.showTab(SettingsScreen::Account);
        w.picture(QStringLiteral("settings_account_%1").arg(size.width()));
        toEnd();
        w.picture(QStringLiteral("settings_account_%1_end").arg(size.width()));
    }
}

} // namespace
} // namespace kestrel
