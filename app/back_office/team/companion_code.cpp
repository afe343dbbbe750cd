/*
 * Draws access codes and offers fresh ones to a caller's write until the backend accepts one.
 * storeWithFreshCode hands each code to the attempt and sorts a failure with isClash: a clash
 * leads to the next code, while another failure leaves through rethrowMasked. The test source is a
 * single process-wide value that make() looks at on each call.
 */
#include "app/back_office/team/companion_code.h"

#include "app/core/app_exception.h"
#include "app/core/error_helper.h"
#include "platform/supabase/supabase_exceptions.h"

#include <QRandomGenerator>

namespace kestrel {

namespace {

const QString kMask = QStringLiteral("********");

// The backend's refusal without the code it may quote ("Key (companion_ref)=(...)").
[[noreturn]] void rethrowMasked(const std::exception_ptr &failure, const QString &code)
{
    try {
        std::rethrow_exception(failure);
    } catch (const supabase::SupabaseException &error) {
        const auto masked = [&code](QString text) { return text.replace(code, kMask); };
        // When none of the three texts holds the code, the original exception goes on with its own
        // type. Otherwise a PostgrestException with the same status and code takes its place.
        if (!error.message().contains(code) && !error.details().contains(code) && !error.hint().contains(code))
            throw;
        throw supabase::PostgrestException(masked(error.message()), error.status(), error.code(),
                                           masked(error.details()), masked(error.hint()));
    }
}

} // namespace

const QString &CompanionCode::alphabet()
{
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    return letters;
}

static CompanionCode::Draw &testDraw()
{
    static CompanionCode::Draw draw;
    return draw;
}

void CompanionCode::setDrawForTesting(Draw draw)
{
    testDraw() = std::move(draw);
}

QString CompanionCode::make()
{
    if (testDraw())
        return make(testDraw());
    return make([](quint32 bound) { return QRandomGenerator::system()->bounded(bound); });
}

QString CompanionCode::make(const Draw &draw)
{
    QString code;
    code.reserve(kLength);
    // The source must return less than the bound, because at() does not wrap. With 32 letters, 0
    // gives A and 31 gives 9.
    for (int i = 0; i < kLength; ++i)
        code.append(alphabet().at(static_cast<qsizetype>(draw(static_cast<quint32>(alphabet().size())))));
    return code;
}

bool CompanionCode::isClash(const std::exception &error)
{
    const QString text = ErrorHelper::textOf(error);
    return text.contains(QLatin1String("unique")) || text.contains(QLatin1String("duplicate"));
}

QCoro::Task<QJsonObject> CompanionCode::storeWithFreshCode(Attempt attempt)
{
    for (int i = 0; i < kMaxAttempts; ++i) {
        const QString code = make();
        // Stays null on a clash, which is what sends the loop on to its next code.
        std::exception_ptr failure;
        try {
            co_return co_await attempt(code);
        } catch (const std::exception &error) {
            if (!isClash(error))
                failure = std::current_exception();
        }
        if (failure)
            rethrowMasked(failure, code);
    }
    throw AppException(QStringLiteral("Failed to generate unique companion ref"));
}

} // namespace kestrel
