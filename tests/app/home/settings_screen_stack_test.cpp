// The settings screen against the shared stack: what the owner types is stored trimmed in both
// tables and read back elsewhere; a save sends only the changed columns (an edit made by another
// client survives, no change sends nothing); theme and template are stored at once; a backend that
// cannot be reached gives the sync text and the next load sends the edits.
#include "tests/app/home/settings_test_support.h"

#include "app/core/preferences_store.h"
#include "app/settings/settings_cache.h"
#include "app/settings/settings_provider.h"
#include "app/settings/theme_controller.h"
#include "app/settings/theme_preset_state.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kestrel {
namespace {

using test::AppBackendSession;
using test::runTask;
using test::SettingsWindow;
using test::StackEnv;
using test::superuserQuery;
using test::superuserRow;

// A TCP pass-through to the backend that can be shut: while shut, every connection is dropped at
// once, as when the server cannot be reached.
class BackendGate : public QObject {
public:
    explicit BackendGate(const QString &backendUrl)
        : m_target(backendUrl)
    {
        // No port is named, so the system picks a free one and url() reads it back. Parallel runs
        // do not collide over a fixed number.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *client = m_server.nextPendingConnection())
                pipe(client);
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The listener stays up while shut: a client can still connect but is dropped at once in
    // pipe(). The flag changes before the sockets are aborted, so a connection arriving meanwhile
    // is refused as well.
    void shut()
    {
        m_open = false;
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
    }
    void open() { m_open = true; }

private:
    void pipe(QTcpSocket *client)
    {
        // Sockets from nextPendingConnection() belong to the server. The gate takes this one over,
        // so both ends of a pipe have the same owner.
        client->setParent(this);
        if (!m_open) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto *upstream = new QTcpSocket(this);
        m_sockets << client << upstream;
        // Joins one direction, and is called twice for a full pipe. The receiving socket is the
        // context object, so the connection ends when that socket is destroyed.
        // disconnectFromHost() still sends what is waiting to be written, so the tail of a reply
        // is not cut off.
        const auto forward = [](QTcpSocket *from, QTcpSocket *to) {
            connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
            connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
        };
        forward(client, upstream);
        forward(upstream, client);
        // What the client sent before the upstream connection stood goes once it does.
        connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
        // The backend address has to name its port, because QUrl::port() gives -1 when there is
        // none.
        upstream->connectToHost(m_target.host(), quint16(m_target.port()));
    }

    QUrl m_target;
    QTcpServer m_server;
    // QPointer turns null when a socket is destroyed, which is why shut() checks each entry before
    // aborting it.
    QList<QPointer<QTcpSocket>> m_sockets;
    bool m_open = true;
};

class SettingsStackTest : public ::testing::Test {
protected:
    SettingsStackTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        // The scale is shared by the whole program, so the destructor sets it back to 1 for
        // whatever test runs next.
        UiTiming::setScale(0);
    }
    ~SettingsStackTest() override
    {
        // The window goes before the two holders it works with. All of this runs in the destructor
        // body, while the session member still exists.
        window.reset();
        disposeThemePresetProvider();
        disposeSettingsProvider();
        UiTiming::setScale(1);
    }

    // The owner signed up, the holder loaded (it makes the company), the screen open.
    SettingsWindow &openFor(const QString &tag, AppBackendSession &through)
    {
        // The order is fixed: the load needs a signed-up owner, the query needs the company which
        // that load makes, and the window comes last so that its form starts from stored values.
        // The session passed in decides whether traffic goes straight to the backend or through a
        // gate.
        owner = through.signUpOwner(tag);
        runTask(settingsProvider().reload());
        companyId = QString::fromUtf8(
            superuserQuery("select id from public.companies where user_id = $1", {owner.id.toUtf8()}));
        EXPECT_FALSE(companyId.isEmpty());
        window = std::make_unique<SettingsWindow>();
        return *window;
    }
    // Reads the row as the database holds it, past the program's own holder and cache. It does not
    // go through a gate either, so it also works while one is shut.
    QJsonObject company() const { return superuserRow("companies", "id", companyId); }
    QJsonObject appSettings() const { return superuserRow("app_settings", "company_id", companyId); }
    // Saves the way a user does, with Ctrl+S and the focus on the screen. The message and the end
    // of saving are awaited separately, so that callers read the tables and the form only after
    // the save is over.
    void saveWithKeys(SettingsWindow &w, const QString &expected)
    {
        w.screen()->setFocus();
        QTest::keyClick(w.screen(), Qt::Key_S, Qt::ControlModifier);
        w.waitForMessage(expected, 15000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form().isSaving(); }, 5000));
    }

    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner;
    QString companyId;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsStackTest, WhatIsTypedIsStoredTrimmedAndComesBackElsewhere)
{
    SettingsWindow &w = openFor("settings-roundtrip", session);
    SettingsForm &form = w.form();
    form.setText("company_name", "  Acme Plumbing  ");
    form.setText("city", " Durban ");
    form.setText("phone", "\t031 000 1111 ");
    form.setText("bank_name", " FNB");
    form.setText("quote_prefix", "AQ- ");
    // Not a number, so 30 is stored instead, and the form shows 30 afterwards.
    form.setText("payment_terms_days", "abc");
    form.setText("sars_reminder_days_before", " 45 ");
    form.setText("payment_notes", "  Pay by EFT\n");
    // The two halves of the year end are kept apart: the month goes to the companies table and the
    // day to app_settings, so one save has to reach both.
    form.setYearEndMonth(6);
    form.setYearEndDay(30);
    form.setRequiredRoles({"member", "admin"});
    saveWithKeys(w, "Settings saved");

    const QJsonObject stored = company();
    EXPECT_EQ(stored.value("name").toString(), "Acme Plumbing");
    EXPECT_EQ(stored.value("city").toString(), "Durban");
    EXPECT_EQ(stored.value("phone").toString(), "031 000 1111");
    EXPECT_EQ(stored.value("financial_year_end").toInt(), 6);
    const QJsonObject defaults = appSettings();
    EXPECT_EQ(defaults.value("bank_name").toString(), "FNB");
    EXPECT_EQ(defaults.value("quote_prefix").toString(), "AQ-");
    EXPECT_EQ(defaults.value("payment_terms_days").toInt(), 30);
    EXPECT_EQ(defaults.value("sars_reminder_days_before").toInt(), 45);
    EXPECT_EQ(defaults.value("payment_notes").toString(), "Pay by EFT");
    EXPECT_EQ(defaults.value("financial_year_end_day").toInt(), 30);
    EXPECT_EQ(defaults.value("companion_required_roles").toString(), "member,admin");
    EXPECT_EQ(form.text("company_name"), "Acme Plumbing") << "the form shows what was stored";
    EXPECT_EQ(form.text("payment_terms_days"), "30");
    EXPECT_FALSE(form.hasUnsavedChanges());

    // Another computer: no local copy, everything from the backend.
    const CompanySettings saved = settingsProvider().state();
    // With the local copy gone, a second notifier can get its values only from the backend.
    // Comparing whole rows then covers the columns not checked one by one above.
    SettingsCache::clear(owner.id);
    SettingsNotifier elsewhere;
    runTask(elsewhere.reload());
    EXPECT_EQ(elsewhere.state().toRow(), saved.toRow());
}

TEST_F(SettingsStackTest, ASaveSendsOnlyWhatChangedSoAnotherClientsEditSurvives)
{
    SettingsWindow &w = openFor("settings-columns", session);
    // Another client changes the phone after this screen was filled.
    superuserQuery("update public.companies set phone = '011 555 0000' where id = $1", {companyId.toUtf8()});
    const QString settingsStamp = appSettings().value("updated_at").toString();

    w.form().setText("city", "Knysna");
    saveWithKeys(w, "Settings saved");
    const QJsonObject stored = company();
    EXPECT_EQ(stored.value("city").toString(), "Knysna");
    EXPECT_EQ(stored.value("phone").toString(), "011 555 0000") << "our city save left their phone alone";
    EXPECT_EQ(appSettings().value("updated_at").toString(), settingsStamp) << "no app_settings column changed";

    // Nothing changed: nothing is written.
    const QString companyStamp = company().value("updated_at").toString();
    // The same save with an untouched form still reports success, but both stamps must stay as
    // they were and no edit may be left marked as unsent.
    saveWithKeys(w, "Settings saved");
    EXPECT_EQ(company().value("updated_at").toString(), companyStamp);
    EXPECT_EQ(appSettings().value("updated_at").toString(), settingsStamp);
    EXPECT_FALSE(PreferencesStore::open()->value(SettingsCache::dirtyKey(owner.id)).toBool());
}

TEST_F(SettingsStackTest, AThemeChipStoresAtOnceRecoloursAndRefillsTheForm)
{
    ThemeController controller(themePresetProvider());
    SettingsWindow &w = openFor("settings-theme", session);
    const QString storedCity = w.form().text("city");
    // Left unsaved on purpose. Choosing a theme must neither store this edit nor keep it in the
    // form.
    w.form().setText("city", "Unsaved Town");
    auto *chip = w.screen()->findChild<QWidget *>(QStringLiteral("themeChip_ocean_blue"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(28, 28));

    // The click returns before the value has reached the backend, so the row is polled for up to
    // ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return appSettings().value("theme_id").toString() == "ocean_blue"; }, 10000));
    EXPECT_EQ(AppColors::primary(), ThemePreset::fromId("ocean_blue").primary) << "the program takes the preset";
    EXPECT_EQ(w.form().text("city"), storedCity) << "unsaved edits give way to the stored values";
    EXPECT_NE(company().value("city").toString(), "Unsaved Town");
}

TEST_F(SettingsStackTest, ATemplateIsStoredAtOnceAndTheChosenCardSendsNothing)
{
    SettingsWindow &w = openFor("settings-template", session);
    w.showTab(SettingsScreen::Documents);
    auto *tab = w.tab<DocumentsTab>();
    ASSERT_NE(tab, nullptr);
    // The enum value serves as the index, so the tab's cards must stand in the order of
    // DocTemplate.
    TemplateCard *graphite = tab->cards().at(int(DocTemplate::GraphiteEdge));
    QTest::mouseClick(graphite, Qt::LeftButton, {}, QPoint(110, 20));
    w.waitForMessage("Graphite Edge is now the default quote template");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return appSettings().value("default_doc_template_id").toString() == "graphite_edge"; }, 10000));

    QTest::qWait(1100); // a later write would carry a later stamp
    const QString stamp = appSettings().value("updated_at").toString();
    QSignalSpy holderChanged(&settingsProvider(), &SettingsNotifier::changed);
    QTest::mouseClick(graphite, Qt::LeftButton, {}, QPoint(110, 20));
    // Proving that nothing is sent needs some time in which it could have been: half a second
    // here, before both the holder's signal and the stored stamp are checked.
    QTest::qWait(500);
    EXPECT_EQ(holderChanged.count(), 0);
    EXPECT_EQ(appSettings().value("updated_at").toString(), stamp);
}

TEST_F(SettingsStackTest, AnUnreachableBackendGivesTheSyncTextAndTheNextLoadSendsIt)
{
    // The gate is declared before the session that talks through it, so it is destroyed after that
    // session.
    BackendGate gate(StackEnv::get().backendUrl);
    AppBackendSession gated(gate.url(), StackEnv::get().anonKey);
    SettingsWindow &w = openFor("settings-offline", gated);

    // Shut only now, because signing up and the first load need the backend.
    gate.shut();
    w.form().setText("city", "Offline Town");
    saveWithKeys(w, "Saved on this computer; will sync when the server is reachable.");
    EXPECT_EQ(settingsProvider().state().city, "Offline Town");
    EXPECT_TRUE(PreferencesStore::open()->value(SettingsCache::dirtyKey(owner.id)).toBool());
    EXPECT_NE(company().value("city").toString(), "Offline Town");

    gate.open();
    // The load must send the waiting edit before it takes over the backend's values. Otherwise the
    // old city would replace the one typed while the server was away.
    runTask(settingsProvider().reload());
    EXPECT_EQ(company().value("city").toString(), "Offline Town");
    EXPECT_FALSE(PreferencesStore::open()->value(SettingsCache::dirtyKey(owner.id)).toBool());
    // Gone before the gated session goes.
    window.reset();
    // The gated session is a local and ends with this function, before the fixture's destructor
    // runs. Leaving the cleanup to the destructor would let the holder outlive the session it was
    // loaded through.
    disposeSettingsProvider();
}

} // namespace
} // namespace kestrel
