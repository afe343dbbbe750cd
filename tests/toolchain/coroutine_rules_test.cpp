// Coroutine shapes that g++ 12 (Debian 12.2) or QCoro 0.8 get wrong, each beside the shape the code
// writes instead, and shapes that look risky but are safe. This target runs under AddressSanitizer
// and UBSan, so destroying anything that holds heap memory (a Probe, a QString) twice fails the run;
// the Probe counts catch what the sanitizers cannot see. The DISABLED_ cases keep the wrong shapes:
// run them with --gtest_also_run_disabled_tests to see whether a new compiler or QCoro still fails.

#include "tests/support/run_task.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrel {
namespace {

using test::runTask;

// Counts its lives and owns a heap block, so a second destruction is a double free.
class Probe {
public:
    Probe()
        : Probe(0)
    {
    }
    explicit Probe(int value)
        : m_value(new int(value))
    {
        ++s_created;
    }
    Probe(const Probe &other)
        : m_value(other.m_value ? new int(*other.m_value) : nullptr)
    {
        ++s_created;
    }
    Probe(Probe &&other) noexcept
        : m_value(std::exchange(other.m_value, nullptr))
    {
        ++s_created;
    }
    Probe &operator=(Probe other) noexcept
    {
        std::swap(m_value, other.m_value);
        return *this;
    }
    ~Probe()
    {
        if (m_state != kAlive)
            ++s_destroyedTwice;
        m_state = kDestroyed;
        delete m_value;
        ++s_destroyed;
    }

    // -1 once moved from.
    int value() const { return m_value ? *m_value : -1; }

    static void resetCounts() { s_created = s_destroyed = s_destroyedTwice = 0; }
    static int alive() { return s_created - s_destroyed; }
    static int destroyedTwice() { return s_destroyedTwice; }

private:
    static constexpr unsigned kAlive = 0x600dU;
    static constexpr unsigned kDestroyed = 0xdeadU;
    static inline int s_created = 0;
    static inline int s_destroyed = 0;
    static inline int s_destroyedTwice = 0;

    unsigned m_state = kAlive;
    int *m_value;
};

// Text with its own heap block (a literal's data is static and never freed).
QString heapText()
{
    return QString::fromLatin1("north gate");
}
const int kTextSize = 10;

int weightOf(const Probe &probe, const QString &label)
{
    return probe.value() + int(label.size());
}

// Resumes from the event loop, so the awaiting frame really suspends with its temporaries in it.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

template<typename T>
QCoro::Task<T> later(T value)
{
    co_await NextTurn{};
    co_return value;
}

// One coroutine per shape; each should give `expected` and leave no Probe behind.
struct ShapeCase {
    const char *name;
    QCoro::Task<int> (*run)();
    int expected;
};

void PrintTo(const ShapeCase &shape, std::ostream *out)
{
    *out << shape.name;
}

std::string shapeName(const testing::TestParamInfo<ShapeCase> &info)
{
    return info.param.name;
}

class ProbeCountsTest : public testing::Test {
protected:
    void SetUp() override { Probe::resetCounts(); }
    void TearDown() override
    {
        EXPECT_EQ(Probe::alive(), 0) << "a Probe leaked, or one was destroyed twice";
        EXPECT_EQ(Probe::destroyedTwice(), 0);
    }
};

class ShapeTest : public ProbeCountsTest, public testing::WithParamInterface<ShapeCase> {
protected:
    void runShape()
    {
        EXPECT_EQ(runTask(GetParam().run()), GetParam().expected);
    }
};

// --- Aggregates built in a statement that awaits ------------------------------------------------
// An aggregate (no constructor: plain and designated braces, `{}`, a defaulted `= {}` parameter, a
// lambda's captures) built anywhere in a statement holding co_await has its members destroyed twice
// by g++ 12. Built in a statement of its own, or behind a constructor, it is fine.

struct Parcel {
    Probe probe;
    QString label;
};

class Ticket {
public:
    Ticket(Probe probe, QString label)
        : m_probe(std::move(probe))
        , m_label(std::move(label))
    {
    }
    int weight() const { return weightOf(m_probe, m_label); }

private:
    Probe m_probe;
    QString m_label;
};

int weightOf(const Parcel &parcel)
{
    return weightOf(parcel.probe, parcel.label);
}

Parcel makeParcel(int value)
{
    return Parcel{Probe(value), heapText()};
}

QCoro::Task<int> weigh(Parcel parcel)
{
    co_await NextTurn{};
    co_return weightOf(parcel);
}

QCoro::Task<int> weighWithDefault(int extra, Parcel parcel = {})
{
    co_await NextTurn{};
    co_return extra + weightOf(parcel);
}

QCoro::Task<int> weighTicket(Ticket ticket)
{
    co_await NextTurn{};
    co_return ticket.weight();
}

using Shape = std::function<void(int &)>;

QCoro::Task<int> shaped(Shape shape)
{
    co_await NextTurn{};
    int total = 0;
    shape(total);
    co_return total;
}

QCoro::Task<int> parcelInALocal()
{
    const Parcel parcel{.probe = Probe(3), .label = heapText()};
    co_return co_await weigh(parcel);
}

QCoro::Task<int> capturingLambdaInALocal()
{
    const Probe probe(3);
    const QString label = heapText();
    const Shape shape = [probe, label](int &total) { total = weightOf(probe, label); };
    co_return co_await shaped(shape);
}

QCoro::Task<int> awaitedValueThenParcel()
{
    Probe probe = co_await later(Probe(3));
    const Parcel parcel{std::move(probe), heapText()};
    co_return weightOf(parcel);
}

QCoro::Task<int> parcelFromAFunction()
{
    co_return co_await weigh(makeParcel(3));
}

QCoro::Task<int> classWithConstructorInTheStatement()
{
    co_return co_await weighTicket(Ticket{Probe{3}, QString{heapText()}});
}

QCoro::Task<int> classesBracedFromAwaits()
{
    const Probe probe{co_await later(Probe(3))};
    const QString label{co_await later(heapText())};
    co_return weightOf(probe, label);
}

QCoro::Task<int> awaitInACallArgument()
{
    co_return weightOf(Probe(3), co_await later(QString{heapText()}));
}

QCoro::Task<int> captureFreeLambdaInTheStatement()
{
    co_return co_await shaped([](int &total) { total = 3 + kTextSize; });
}

// Each one fails with g++ 12 at -O0 and -O2, with or without a real suspension in the callee.
QCoro::Task<int> parcelInTheStatement()
{
    // heap-use-after-free: the Parcel's QString is released twice
    co_return co_await weigh(Parcel{Probe(3), heapText()});
}

QCoro::Task<int> designatedParcelInTheStatement()
{
    // heap-use-after-free: the QString is released twice (the shape of `save(copyWith({.themeId = id}))`)
    co_return co_await weigh({.probe = Probe(3), .label = heapText()});
}

QCoro::Task<int> defaultedParcelInTheStatement()
{
    // double-free of the Probe made for the `= {}` default
    co_return co_await weighWithDefault(13);
}

QCoro::Task<int> awaitedValueIntoParcel()
{
    // heap-use-after-free reading parcel.probe: destroyed at the end of its own declaration
    const Parcel parcel{co_await later(Probe(3)), heapText()};
    co_return weightOf(parcel);
}

QCoro::Task<int> capturingLambdaInTheStatement()
{
    const Probe probe(3);
    const QString label = heapText();
    // double-free of the captured Probe: once by the closure, once more by the frame
    co_return co_await shaped([probe, label](int &total) { total = weightOf(probe, label); });
}

QCoro::Task<int> parcelBesideTheAwait()
{
    // heap-use-after-free: the QString is released twice, though the Parcel is no operand of co_await
    co_return weightOf(Parcel{Probe(3), heapText()}) + co_await later(0);
}

class AggregateInAwaitStatement : public ShapeTest {};

TEST_P(AggregateInAwaitStatement, DestroysEachMemberOnce)
{
    runShape();
}

INSTANTIATE_TEST_SUITE_P(
    OwnStatement, AggregateInAwaitStatement,
    testing::Values(ShapeCase{"ParcelInALocal", parcelInALocal, 13},
                    ShapeCase{"CapturingLambdaInALocal", capturingLambdaInALocal, 13},
                    ShapeCase{"AwaitedValueThenParcel", awaitedValueThenParcel, 13},
                    ShapeCase{"ParcelFromAFunction", parcelFromAFunction, 13},
                    ShapeCase{"ClassWithConstructorInTheStatement", classWithConstructorInTheStatement, 13},
                    ShapeCase{"ClassesBracedFromAwaits", classesBracedFromAwaits, 13},
                    ShapeCase{"AwaitInACallArgument", awaitInACallArgument, 13},
                    ShapeCase{"CaptureFreeLambdaInTheStatement", captureFreeLambdaInTheStatement, 13}),
    shapeName);

INSTANTIATE_TEST_SUITE_P(
    DISABLED_SameStatement, AggregateInAwaitStatement,
    testing::Values(ShapeCase{"ParcelInTheStatement", parcelInTheStatement, 13},
                    ShapeCase{"DesignatedParcelInTheStatement", designatedParcelInTheStatement, 13},
                    ShapeCase{"DefaultedParcelInTheStatement", defaultedParcelInTheStatement, 13},
                    ShapeCase{"AwaitedValueIntoParcel", awaitedValueIntoParcel, 13},
                    ShapeCase{"CapturingLambdaInTheStatement", capturingLambdaInTheStatement, 13},
                    ShapeCase{"ParcelBesideTheAwait", parcelBesideTheAwait, 13}),
    shapeName);

// --- co_return inside a handler ---------------------------------------------------------------
// Safe with g++ 12: every shape below destroys the exception once.

struct ProbeError : std::runtime_error {
    ProbeError()
        : std::runtime_error("the store refused the request; a message long enough for the heap")
    {
    }
    Probe probe{5};
    QString detail = heapText();
};

int weightOf(const ProbeError &error)
{
    return weightOf(error.probe, error.detail);
}

QCoro::Task<int> refuse()
{
    co_await NextTurn{};
    throw ProbeError();
}

QCoro::Task<int> refuseAgain()
{
    try {
        co_return co_await refuse();
    } catch (const ProbeError &) {
        throw;
    }
}

QCoro::Task<> noteRefusal(int &seen)
{
    try {
        co_await refuse();
    } catch (const ProbeError &error) {
        seen = weightOf(error);
        co_return;
    }
    seen = 0;
}

QCoro::Task<int> returnFromHandler()
{
    try {
        co_return co_await refuse();
    } catch (const ProbeError &error) {
        co_return weightOf(error);
    }
}

QCoro::Task<int> returnFromCatchAll()
{
    try {
        co_await refuse();
    } catch (...) {
        co_return 15;
    }
    co_return 0;
}

QCoro::Task<int> returnFromHandlerOfOwnThrow()
{
    co_await NextTurn{};
    try {
        throw ProbeError();
    } catch (const ProbeError &error) {
        co_return weightOf(error);
    }
}

QCoro::Task<int> returnFromHandlerAfterRethrow()
{
    try {
        try {
            co_await refuse();
        } catch (...) {
            throw;
        }
    } catch (const ProbeError &error) {
        co_return weightOf(error);
    }
    co_return 0;
}

QCoro::Task<int> returnFromHandlerOfRethrowingTask()
{
    try {
        co_await refuseAgain();
    } catch (const ProbeError &error) {
        co_return weightOf(error);
    }
    co_return 0;
}

QCoro::Task<int> returnNothingFromHandler()
{
    int seen = -1;
    co_await noteRefusal(seen);
    co_return seen;
}

class CoReturnInHandler : public ShapeTest {};

TEST_P(CoReturnInHandler, DestroysTheExceptionOnce)
{
    runShape();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CoReturnInHandler,
    testing::Values(ShapeCase{"ReturnFromHandler", returnFromHandler, 15},
                    ShapeCase{"ReturnFromCatchAll", returnFromCatchAll, 15},
                    ShapeCase{"ReturnFromHandlerOfOwnThrow", returnFromHandlerOfOwnThrow, 15},
                    ShapeCase{"ReturnFromHandlerAfterRethrow", returnFromHandlerAfterRethrow, 15},
                    ShapeCase{"ReturnFromHandlerOfRethrowingTask", returnFromHandlerOfRethrowingTask, 15},
                    ShapeCase{"ReturnNothingFromHandler", returnNothingFromHandler, 15}),
    shapeName);

class RethrowFromHandler : public ProbeCountsTest {};

TEST_F(RethrowFromHandler, ReachesTheCallerOnce)
{
    EXPECT_THROW(runTask(refuseAgain()), ProbeError);
}

// --- co_return of a value that outlives the coroutine -------------------------------------------
// QCoro 0.8's Task<T>::return_value(U &&) moves from whatever it is given, so `co_return m_member;`
// in a non-const member function empties the member (any compiler). A const source is copied.

class Keeper {
public:
    Probe probe{4};
    QVariant answer = QVariant(heapText());
    QJsonObject row = QJsonObject{{QStringLiteral("id"), heapText()}};

    QCoro::Task<Probe> probeFromConstFunction() const { co_return probe; }
    QCoro::Task<QVariant> answerAsConst() { co_return std::as_const(answer); }
    QCoro::Task<std::optional<QJsonObject>> rowCopied() { co_return std::optional<QJsonObject>(row); }

    QCoro::Task<Probe> probeByName() { co_return probe; }
    QCoro::Task<QVariant> answerByName() { co_return answer; }
    QCoro::Task<std::optional<QJsonObject>> rowByName() { co_return row; }
};

QCoro::Task<Probe> handBackAsConst(Probe &kept)
{
    co_return std::as_const(kept);
}

QCoro::Task<Probe> handBackByName(Probe &kept)
{
    co_return kept;
}

class CoReturnOfALastingValue : public ProbeCountsTest {};

TEST_F(CoReturnOfALastingValue, KeepsAConstSource)
{
    Keeper keeper;
    Probe kept(6);

    EXPECT_EQ(runTask(keeper.probeFromConstFunction()).value(), 4);
    EXPECT_EQ(runTask(keeper.answerAsConst()).toString(), heapText());
    EXPECT_EQ(runTask(keeper.rowCopied()).value_or(QJsonObject()).value(QStringLiteral("id")), heapText());
    EXPECT_EQ(runTask(handBackAsConst(kept)).value(), 6);

    EXPECT_EQ(keeper.probe.value(), 4);
    EXPECT_EQ(keeper.answer.toString(), heapText());
    EXPECT_EQ(keeper.row.value(QStringLiteral("id")), heapText());
    EXPECT_EQ(kept.value(), 6);
}

// Fails: each source is left moved-from (probe -1, answer invalid, row empty).
TEST_F(CoReturnOfALastingValue, DISABLED_KeepsANonConstSource)
{
    Keeper keeper;
    Probe kept(6);

    EXPECT_EQ(runTask(keeper.probeByName()).value(), 4);
    EXPECT_EQ(runTask(keeper.answerByName()).toString(), heapText());
    EXPECT_EQ(runTask(keeper.rowByName()).value_or(QJsonObject()).value(QStringLiteral("id")), heapText());
    EXPECT_EQ(runTask(handBackByName(kept)).value(), 6);

    EXPECT_EQ(keeper.probe.value(), 4);
    EXPECT_EQ(keeper.answer.toString(), heapText());
    EXPECT_EQ(keeper.row.value(QStringLiteral("id")), heapText());
    EXPECT_EQ(kept.value(), 6);
}

} // namespace
} // namespace kestrel
