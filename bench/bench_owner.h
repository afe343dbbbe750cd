#pragma once

// What the stack benches share: the owner's command line, a signed-in app session against the
// bench's private stack, the median of repeated steps and the best of them with the memory they took.

#include "platform/secrets/memory_credential_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrel::bench {

// Long enough for the biggest fixture on a busy machine.
constexpr std::chrono::minutes kLimit{5};

struct BenchOwner {
    QString url;
    QByteArray anonKey;
    QString email;
    QString password;
    int runs = 1;
};

// --url, --anon-key, --email, --password and [--runs N]; prints the usage and gives none when one is missing.
std::optional<BenchOwner> readBenchOwner(const QStringList &args, const char *program, int defaultRuns);

// The app's backend session signed in as the owner, with its local data in a folder of its own.
class BenchSession {
public:
    // The owner's company; none (and a line on stderr) when the owner has none.
    std::optional<QString> signIn(const BenchOwner &owner, const char *program);

private:
    QTemporaryDir m_dataFolder;
    secrets::MemoryCredentialStore m_sessions;
};

// The median time of `step` over `runs` runs; `prepare`, outside the timing, puts back the state
// the step starts from.
double medianMs(int runs, const std::function<void()> &step, const std::function<void()> &prepare = {});

// The best time of `step` over `runs` runs, and the most the process's peak resident size grew
// during one (freed heap is handed back before each run, so earlier runs do not hide growth).
struct Measure {
    double bestMs = 1e300;
    long peakGrowthKb = 0;
};
Measure measure(int runs, const std::function<void()> &step);
// The process's peak resident size so far, in KiB.
long peakRssKb();

} // namespace kestrel::bench
