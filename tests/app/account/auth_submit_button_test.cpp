// The account forms' submit button: Return in a field it watches submits like a press, and while
// the form is busy neither a press nor Return submits.
#include "app/account/auth_submit_button.h"
#include "app/account/auth_text_field.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(AuthSubmitButtonTest, ReturnSubmitsLikeAPressAndABusyFormTakesNeither)
{
    int submits = 0;
    QWidget form;
    auto *watched = new AuthTextField("Email", "email", AuthTextField::Kind::Email, &form);
    auto *unwatched = new AuthTextField("Password", "lock", AuthTextField::Kind::Password, &form);
    auto *button = new AuthSubmitButton("Send", [&submits] { ++submits; }, &form);
    button->submitOnReturn(watched);
    form.show();

    QTest::keyClick(watched->lineEdit(), Qt::Key_Return);
    QTest::keyClick(unwatched->lineEdit(), Qt::Key_Return);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(submits, 2);

    button->setBusy(true);
    EXPECT_TRUE(button->isBusy());
    EXPECT_FALSE(button->isEnabled());
    QTest::keyClick(watched->lineEdit(), Qt::Key_Return);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(submits, 2);

    button->setBusy(false);
    QTest::keyClick(watched->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submits, 3);
}

} // namespace
} // namespace kestrel
