/*
 * Drives the PDF password dialog and its prompt with key strokes and clicks, and checks wording,
 * answers, withdrawal, dismissal and button colour. The prompt opens the dialog on a navigator and
 * reports through a callback, so the tests fetch the dialog as the navigator's top entry, act on
 * it and then look at what the callback stored. No event loop runs between these steps, so
 * deferred deletes are sent by hand before a test expects the navigator to be empty.
 */
#include "features/import/pdf_password_dialog.h"
#include "theme/lumenary_theme.h"
#include "widgets/navigator.h"
#include "widgets/text_label.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// A window with the navigator the dialog opens on.
struct Window
{
    Window()
    {
        window.resize(900, 700);
        navigator = new Navigator(&window);
        // Copies the window's size, so the resize has to come first; nothing here adjusts the
        // navigator afterwards.
        navigator->setGeometry(window.rect());
        navigator->setHome(new QWidget);
        window.show();
    }

    // Null when nothing is on top or the top entry is some other widget, so callers assert on it
    // before use.
    PdfPasswordDialog *dialog() const { return qobject_cast<PdfPasswordDialog *>(navigator->top()); }

    QWidget window;
    // A child of window, which deletes it; the pointer is good for as long as this struct lives.
    Navigator *navigator;
};

} // namespace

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
        EXPECT_EQ(dialog.titleLabel()->text(), QString("PDF password"));
        EXPECT_EQ(dialog.findChild<QLabel *>("message")->text(), c.message);
        EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.field()->accessibleName(), QString("Password"));
    }
}

TEST(PdfPasswordDialog, AnswersWithTheTypedTextOnUnlockOrEnterAndNothingOnCancel)
{
    const struct
    {
        const char *how; // a button's name, or "enter"
        QString typed;
        // Unlocking with nothing typed answers with an empty string, cancelling with no string,
        // and the two must stay distinct.
        std::optional<QString> answer;
    } cases[] = {
        { "unlock", "pw", QString("pw") },
        { "unlock", "", QString("") },
        { "enter", "s3cret", QString("s3cret") },
        { "cancel", "pw", std::nullopt },
    };
    Window w;
    DialogPdfPasswordPrompt prompt(w.navigator);
    for (const auto &c : cases) {
        // The prompt does not wait: the answer comes from the dialog later.
        std::optional<std::optional<QString>> answered;
        // The outer optional tells whether the callback ran, the inner one whether it brought a
        // password.
        prompt.ask(false, [&answered](const std::optional<QString> &password) { answered = password; });
        EXPECT_FALSE(answered.has_value()) << c.how;
        PdfPasswordDialog *dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(w.window.focusWidget(), dialog->field()) << c.how;
        QTest::keyClicks(dialog->field(), c.typed);
        if (QString(c.how) == "enter")
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        else
            dialog->findChild<QPushButton *>(c.how)->click();
        EXPECT_EQ(answered, std::optional<std::optional<QString>>(c.answer)) << c.how;
        // Lets the closed dialog go now, so that the next round finds its own dialog on top and
        // not this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w.navigator->top(), nullptr);
    }
}

TEST(PdfPasswordDialog, AQuestionTakenBackClosesItsDialogUnanswered)
{
    Window w;
    int answers = 0;
    // Withdrawing the question and destroying the prompt must both close the dialog without
    // calling back; the counter runs across both rounds.
    for (const bool destroy : { false, true }) {
        auto prompt = std::make_unique<DialogPdfPasswordPrompt>(w.navigator);
        prompt->ask(true, [&answers](const std::optional<QString> &) { ++answers; });
        ASSERT_NE(w.dialog(), nullptr);
        if (destroy)
            prompt.reset();
        else
            prompt->withdraw();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w.navigator->top(), nullptr) << destroy;
    }
    EXPECT_EQ(answers, 0);
}

TEST(PdfPasswordDialog, StaysOpenOnAClickBesideItOrEscape)
{
    Window w;
    DialogPdfPasswordPrompt prompt(w.navigator);
    std::optional<std::optional<QString>> answered;
    prompt.ask(true, [&answered](const std::optional<QString> &password) { answered = password; });
    PdfPasswordDialog *dialog = w.dialog();
    ASSERT_NE(dialog, nullptr);
    // Aimed at the dialog widget itself near its top left corner, which stands for a click beside
    // the panel.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(w.dialog(), dialog);
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_FALSE(answered.has_value());
    dialog->findChild<QPushButton *>("cancel")->click();
    // Set outside, empty inside: the callback ran and reported a cancel. A plain nullopt would
    // mean that it had not run.
    EXPECT_EQ(answered, std::optional<std::optional<QString>>(std::optional<QString>()));
}

TEST(PdfPasswordDialog, UnlockButtonContrastsWithTheBrightness)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(brightness);
        Window w;
        auto *dialog = new PdfPasswordDialog(false);
        dialog->open(w.navigator);
        const QImage image = dialog->findChild<QPushButton *>("unlock")->grab().toImage();
        // Just inside the top edge, clear of the label.
        const int fill = image.pixelColor(image.width() / 2, image.height() / 8).lightness();
        // Lightness goes from 0 to 255, so the two limits leave a middle band, 100 to 155, that
        // fails under either brightness.
        if (brightness == Brightness::light)
            EXPECT_LT(fill, 100);
        else
            EXPECT_GT(fill, 155);
    }
    // The theme is set without naming a window, so the dark one would otherwise stay in force for
    // the tests that follow.
    applyLumenaryTheme(Brightness::light);
}
