#include "features/import/pdf_password_dialog.h"
#include "theme/lumenary_colors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

TEST(PdfPasswordDialog, WordingFollowsTheLastAttempt)
{
    const struct
    {
        bool wrong;
        QString message;
    } cases[] = {
        { false,
          "This report is password-protected. Enter the password from your lab portal or email — "
          "Corvane does not keep it." },
        { true, "That password did not unlock the report. Try again." },
    };
    for (const auto &c : cases) {
        PdfPasswordDialog dialog(c.wrong);
        EXPECT_EQ(dialog.windowTitle(), QString("PDF password"));
        EXPECT_EQ(dialog.findChild<QLabel *>("message")->text(), c.message);
    }
}

TEST(PdfPasswordDialog, EnterUnlocksWithTheObscuredText)
{
    PdfPasswordDialog dialog(false);
    dialog.show();
    auto *field = dialog.findChild<QLineEdit *>("password");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(dialog.focusWidget(), field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    QTest::keyClicks(field, "s3cret");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.password(), QString("s3cret"));
}

TEST(PdfPasswordDialog, AskReturnsTextOnUnlockEvenEmptyAndNothingOnCancel)
{
    const struct
    {
        const char *button;
        QString typed;
        std::optional<QString> answer;
    } cases[] = {
        { "unlock", "pw", QString("pw") },
        { "unlock", "", QString("") },
        { "cancel", "pw", std::nullopt },
    };
    for (const auto &c : cases) {
        QTimer::singleShot(0, [&c] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit *>("password")->setText(c.typed);
            dialog->findChild<QPushButton *>(c.button)->click();
        });
        EXPECT_EQ(askPdfPassword(nullptr, false), c.answer) << c.button;
    }
}

TEST(PdfPasswordDialog, UnlockButtonContrastsWithTheBrightness)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        LumenaryColors::setBrightness(brightness);
        PdfPasswordDialog dialog(false);
        const QPalette palette = dialog.findChild<QPushButton *>("unlock")->palette();
        const int fill = palette.color(QPalette::Button).lightness();
        const int text = palette.color(QPalette::ButtonText).lightness();
        if (brightness == Brightness::light)
            EXPECT_LT(fill, text);
        else
            EXPECT_GT(fill, text);
    }
    LumenaryColors::setBrightness(Brightness::light);
}
