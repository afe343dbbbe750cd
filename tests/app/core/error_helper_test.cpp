/*
 * Checks the sentence a user sees for a failure, whether it arrives as text, as an exception or as
 * an exception pointer. The table feeds text forms straight to ErrorHelper::message, one case per
 * rule or order of rules. The last test starts from real exception objects and expects the same
 * sentences, which ties each type's text form to the rules in the table. Texts that match no rule
 * are shown nearly as they are, and those with nothing to show get a general sentence.
 */
#include "app/core/app_exception.h"
#include "app/core/error_helper.h"
#include "platform/identity/identity_exception.h"
#include "platform/supabase/supabase_exceptions.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The sentences held in these constants are each expected by more than one check, in the table and
// in the exception test, so a change of wording is made in one place.
const QString kIncorrect =
    QStringLiteral("Incorrect email or password. Please try again or reset your password if you need help.");
const QString kUnableToConnect =
    QStringLiteral("Unable to connect right now. Please check your internet connection and try again.");
const QString kDuplicate =
    QStringLiteral("A record with the same value already exists. Change the conflicting field and try again.");
const QString kSomethingWrong = QStringLiteral("Something went wrong. Please try again.");

struct MessageCase {
    const char *name;
    // The failure as text, often with the type in front, such as "AuthException: ". Some rules
    // must therefore find their words in the middle of it.
    QString textForm;
    QString expected;
};

// Names the case instead of dumping its bytes.
void PrintTo(const MessageCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class ErrorHelperMessage : public testing::TestWithParam<MessageCase> {};

// Where no rule matches, one leading "Exception:" is removed in any letter case, together with the
// spaces around it: "  EXCEPTION:   Not signed in " gives "Not signed in". A second one stays, as
// do other type names such as "StorageException:". If nothing is left, the general sentence is
// used.
TEST_P(ErrorHelperMessage, GivesTheSentence)
{
    EXPECT_EQ(ErrorHelper::message(GetParam().textForm), GetParam().expected);
}

// In LongIsCut the "Exception: " prefix goes first. The 200 characters left are then cut to 117
// plus three dots, 120 in all, which is also the longest text that passes unchanged.
const QString k200 = QString(200, QLatin1Char('x'));

// Several cases fix the order of the rules. The verification mail sentence wins over the JSON
// message around it, and a JSON message, trimmed, wins over the duplicate key text beside it. An
// empty JSON message does not count, so the text goes on to the duplicate rule. Words are found in
// any letter case and even inside others: "ADDNSX" contains "dns". Length is counted in UTF-16
// units: 61 + 2 + 60 makes 123, because the emoji takes two, and the cut at 117 keeps 54 of the
// z's.
INSTANTIATE_TEST_SUITE_P(
    Rules, ErrorHelperMessage,
    testing::Values(
        MessageCase{"VerificationMailBeforeJson",
                    QStringLiteral(R"(AuthException: {"message": "Error sending confirmation email"})"),
                    QStringLiteral("Verification email could not be sent. Please try again later or contact support.")},
        MessageCase{"JsonMessageBeatsDuplicateKey",
                    QStringLiteral(R"(PostgrestException: {"code":"23505","message": "  Quote number taken  ","details":"duplicate key value violates unique constraint"})"),
                    QStringLiteral("Quote number taken")},
        MessageCase{"JsonPairWithQuoteInsideIsNoPair",
                    QStringLiteral(R"({"message": ""})") + QStringLiteral(" already exists"), kDuplicate},
        MessageCase{"CredentialsAnyCase", QStringLiteral("AuthException: INVALID LOGIN CREDENTIALS"), kIncorrect},
        MessageCase{"DuplicateKey", QStringLiteral("duplicate key value violates unique constraint \"x\""), kDuplicate},
        MessageCase{"NullColumn", QStringLiteral("null value in column \"name\""),
                    QStringLiteral("A required field is missing. Please check your input and try again.")},
        MessageCase{"ForeignKey", QStringLiteral("insert violates foreign key constraint"),
                    QStringLiteral("Unable to save because a related record is missing or invalid. Check your "
                                   "linked client, project, or quote details.")},
        MessageCase{"WrongPassword", QStringLiteral("Firebase: wrong password (auth/wrong-password)."),
                    QStringLiteral("Wrong password. Try again or contact support for further help.")},
        MessageCase{"NoUser", QStringLiteral("User not found"),
                    QStringLiteral("No account was found with that email. Check your email or sign up for a new "
                                   "account.")},
        MessageCase{"NotVerified", QStringLiteral("Email not confirmed"),
                    QStringLiteral("Your email is not verified yet. Check your inbox for the verification link.")},
        MessageCase{"StartupTimeout",
                    QStringLiteral("TimeoutException(message: Supabase init timed out after 12s)"), kUnableToConnect},
        MessageCase{"DnsInsideAWord", QStringLiteral("Exception: bad ADDNSX"), kUnableToConnect},
        MessageCase{"NoProducts", QStringLiteral("Exception: Invoice must contain at least one product"),
                    QStringLiteral("Cannot save an invoice without products. Add at least one line item before "
                                   "saving.")},
        MessageCase{"OwnPrefixAnyCase", QStringLiteral("  EXCEPTION:   Not signed in "), QStringLiteral("Not signed in")},
        MessageCase{"OnlyTheLeadingPrefix", QStringLiteral("Exception: Exception: twice"),
                    QStringLiteral("Exception: twice")},
        MessageCase{"OtherPrefixesStay", QStringLiteral("StorageException: Bucket missing"),
                    QStringLiteral("StorageException: Bucket missing")},
        MessageCase{"PrefixAlone", QStringLiteral("Exception:"), kSomethingWrong},
        MessageCase{"Empty", QString(), kSomethingWrong},
        MessageCase{"Exactly120Unchanged", QString(120, QLatin1Char('y')), QString(120, QLatin1Char('y'))},
        MessageCase{"LongIsCut", QStringLiteral("Exception: ") + k200, k200.left(117) + QStringLiteral("...")},
        MessageCase{"CountsUtf16Units", QString(61, QChar(0x00E9)) + QStringLiteral("\U0001F600") + QString(60, QLatin1Char('z')),
                    (QString(61, QChar(0x00E9)) + QStringLiteral("\U0001F600") + QString(60, QLatin1Char('z'))).left(117)
                        + QStringLiteral("...")}),
    [](const testing::TestParamInfo<MessageCase> &testCase) { return std::string(testCase.param.name); });

TEST(ErrorHelperOfExceptions, UsesEachTypesTextForm)
{
    // textOf adds the "Exception: " that message then takes off again, so the user sees only the
    // words the code threw.
    EXPECT_EQ(ErrorHelper::textOf(AppException(QStringLiteral("Not signed in"))), QStringLiteral("Exception: Not signed in"));
    EXPECT_EQ(ErrorHelper::message(AppException(QStringLiteral("Not signed in"))), QStringLiteral("Not signed in"));

    const supabase::AuthException refused(QStringLiteral("Invalid login credentials"), 400);
    // The exception's own message matches the credentials rule, just as the plain text did in the
    // table.
    EXPECT_EQ(ErrorHelper::message(refused), kIncorrect);

    const supabase::PostgrestException duplicate(QStringLiteral("duplicate key value violates unique constraint"), 409,
                                                 QStringLiteral("23505"));
    // An exception held in a pointer must give the same sentence as the text form, so callers may
    // pass on what std::current_exception returned.
    EXPECT_EQ(ErrorHelper::message(std::make_exception_ptr(duplicate)), kDuplicate);

    // "Connection refused" is the technical detail. The user gets the connection sentence instead
    // of it.
    const auto offline = identity::IdentityException::networkFailure(QStringLiteral("Connection refused"));
    EXPECT_EQ(ErrorHelper::message(offline), kUnableToConnect);
    // A null pointer holds no exception to rethrow, so it has to end in the general sentence.
    EXPECT_EQ(ErrorHelper::message(std::exception_ptr()), kSomethingWrong);
    EXPECT_EQ(ErrorHelper::message(std::make_exception_ptr(42)), kSomethingWrong) << "nothing in it to show";
}

} // namespace
} // namespace kestrel
