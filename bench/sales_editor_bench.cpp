// sales_editor_bench: the client-name field answering one keystroke over 10,000 saved clients
// (suggestions matched and the list under the field drawn again), and the quote editor putting 100
// lines on screen after they arrive, at the desktop size, offscreen.
//
//   sales_editor_bench [--benchmark_filter=...]

#include "app/customers/clients/client.h"
#include "app/sales/editors/document_editor_screen.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrel;

namespace {

constexpr int kClients = 10000;
constexpr int kLines = 100;

QList<Client> manyClients()
{
    QList<Client> clients;
    clients.reserve(kClients);
    const QStringList words{QStringLiteral("Acme"), QStringLiteral("Karoo"), QStringLiteral("Zulu"),
                            QStringLiteral("Blue Crane"), QStringLiteral("Protea")};
    for (int i = 0; i < kClients; ++i) {
        Client client;
        client.id = QString::number(i);
        client.name = QStringLiteral("%1 Traders %2").arg(words[i % words.size()]).arg(i);
        client.email = QStringLiteral("client%1@example.co.za").arg(i);
        client.phone = QStringLiteral("082555%1").arg(i, 4, 10, QChar(u'0'));
        if (i % 3 == 0)
            client.contactPerson = QStringLiteral("Contact %1").arg(i);
        clients.append(client);
    }
    return clients;
}

void press(QWidget *target, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// One keystroke: typed or erased, then the suggestions are matched and painted again.
void BM_AutocompleteKeystroke(benchmark::State &state)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    ClientAutocompleteField::Options options;
    options.label = QStringLiteral("Client Name *");
    auto *field = new ClientAutocompleteField(new QLineEdit, options);
    column->addWidget(field);
    column->addStretch(1);
    window.resize(1440, 920);
    window.show();
    field->setClients(manyClients());
    QApplication::setActiveWindow(&window);
    field->lineEdit()->setFocus();
    QApplication::processEvents();
    // "pro" matches a fifth of the list, "z" too, "9999" a handful: both the early and late stops.
    const QList<std::pair<int, QString>> keys{{Qt::Key_P, "p"}, {Qt::Key_R, "r"}, {Qt::Key_O, "o"},
                                              {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}},
                                              {Qt::Key_Backspace, {}}, {Qt::Key_9, "9"}, {Qt::Key_9, "9"},
                                              {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}};
    int next = 0;
    for (auto _ : state) {
        const auto &[key, text] = keys[next++ % keys.size()];
        press(field->lineEdit(), key, text);
        if (field->popup())
            field->popup()->viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["clients"] = kClients;
}
BENCHMARK(BM_AutocompleteKeystroke)->Unit(benchmark::kMicrosecond);

// The lines of a loaded quote put on screen at once, with the totals, and the window painted.
void BM_EditorHundredLines(benchmark::State &state)
{
    QList<LineItem> lines;
    for (int i = 0; i < kLines; ++i) {
        LineItem line;
        line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        line.description = QStringLiteral("Line item number %1").arg(i);
        line.quantity = 1 + i % 4;
        line.unitPrice = 100 + i;
        line.unit = QStringLiteral("each");
        lines.append(line);
    }
    for (auto _ : state) {
        // A freshly opened editor, as a load finds it; only the arrival of the rows is timed.
        state.PauseTiming();
        auto editor = std::make_unique<CreateQuoteScreen>(std::nullopt);
        editor->resize(1440, 920);
        editor->show();
        QApplication::processEvents();
        state.ResumeTiming();
        editor->setLines(lines);
        editor->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        editor.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_EditorHundredLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(ThemePreset::all().front());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
