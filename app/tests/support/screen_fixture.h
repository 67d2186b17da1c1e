#pragma once

#include "support/store_fixture.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/text_area.h"
#include "widgets/text_field.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace corvane {

// A store with a fake clock, and a shown window whose whole area is one
// navigator; the screen under test becomes its home.
class ScreenFixture : public StoreFixture
{
public:
    void SetUp() override
    {
        StoreFixture::SetUp();
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
        clock.setNow(QDateTime(QDate(2026, 1, 5), QTime(9, 30)));
        window = std::make_unique<QWidget>();
        window->resize(1300, 860);
        navigator = new Navigator(window.get());
        navigator->setGeometry(window->rect());
    }

    void TearDown() override { window.reset(); }

    void show(QWidget *home)
    {
        navigator->setHome(home);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Runs the step once the event loop runs (inside a route's exec()).
    // The steps belong to the fixture: one still waiting when a test ends (its
    // dialog never opened) is dropped instead of running in the next test.
    void later(std::function<void()> step) { QTimer::singleShot(0, &_steps, std::move(step)); }

    Route *top() const { return navigator->top(); }

    // Runs the steps on the route that the call opens, then closes whatever
    // they left open, so a failed step cannot leave the test waiting.
    template<typename Call> auto onRoute(const std::function<void(Route *)> &steps, Call call)
    {
        later([this, steps] {
            const QPointer<Route> route = top();
            ASSERT_NE(route, nullptr);
            steps(route);
            if (route && !route->isFinished())
                route->dismiss();
        });
        return call();
    }

    // Runs the steps on the next route to open over the current top, however
    // late it opens (a long press opens its route from a timer), and closes
    // what they left open. Fails if none opens before the deadline.
    void onNextRoute(std::function<void(Route *)> steps, int deadlineMs = 5000)
    {
        const QPointer<Route> before = top();
        auto *poll = new QTimer(window.get());
        auto *waited = new QElapsedTimer;
        waited->start();
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, waited, before, steps, deadlineMs] {
            const QPointer<Route> route = top();
            const bool opened = route && route != before;
            if (!opened && !waited->hasExpired(deadlineMs))
                return;
            poll->stop();
            poll->deleteLater();
            delete waited;
            if (!opened) {
                ADD_FAILURE() << "no route opened within " << deadlineMs << " ms";
                return;
            }
            steps(route);
            if (route && !route->isFinished())
                route->dismiss();
        });
        poll->start();
    }

    // The message the snack bar shows; empty when none shows.
    QString snackText() const
    {
        for (SnackBar *snack : navigator->findChildren<SnackBar *>()) {
            if (snack->isShowing() && !snack->isHidden())
                return snack->text();
        }
        return {};
    }

    // What a screen reader calls the widget.
    static QString nameOf(QWidget *w)
    {
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(w);
        return a11y ? a11y->text(QAccessible::Name) : w->accessibleName();
    }

    template<typename W> static W *named(QWidget *root, const QString &name)
    {
        for (W *w : root->findChildren<W *>()) {
            if (nameOf(w) == name && w->isVisibleTo(root))
                return w;
        }
        ADD_FAILURE() << "no visible " << W::staticMetaObject.className() << " named " << name.toStdString();
        return nullptr;
    }

    static TextField *field(QWidget *root, const QString &label)
    {
        for (TextField *f : root->findChildren<TextField *>()) {
            if (f->label() == label)
                return f;
        }
        ADD_FAILURE() << "no field " << label.toStdString();
        return nullptr;
    }

    // A multi-line field by its label; null when there is none.
    static TextArea *area(QWidget *root, const QString &label)
    {
        for (TextArea *a : root->findChildren<TextArea *>()) {
            if (a->label() == label)
                return a;
        }
        return nullptr;
    }

    // Into a one-line or multi-line field.
    static void type(QWidget *root, const QString &label, const QString &text)
    {
        if (TextArea *multiLine = area(root, label)) {
            multiLine->edit()->clear();
            QTest::keyClicks(multiLine->edit(), text);
            return;
        }
        QLineEdit *edit = field(root, label)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void press(QWidget *root, const QString &name)
    {
        QTest::mouseClick(named<QAbstractButton>(root, name), Qt::LeftButton);
    }

    // Picks the option with the label on the select field; the sheet opens
    // over whatever is on top.
    void choose(QWidget *root, const QString &fieldLabel, const QString &option)
    {
        SelectFieldBase *select = named<SelectFieldBase>(root, fieldLabel);
        later([this, option] {
            auto *sheet = qobject_cast<OptionSheet *>(top());
            ASSERT_NE(sheet, nullptr);
            for (QAbstractButton *row : sheet->rows()) {
                if (row->text() == option) {
                    row->click();
                    return;
                }
            }
            ADD_FAILURE() << "no option " << option.toStdString();
            sheet->dismiss();
        });
        QTest::keyClick(select, Qt::Key_Return);
    }

    // The labels the select field offers, read from its sheet.
    QStringList optionsOf(QWidget *root, const QString &fieldLabel)
    {
        QStringList labels;
        later([this, &labels] {
            auto *sheet = qobject_cast<OptionSheet *>(top());
            ASSERT_NE(sheet, nullptr);
            for (QAbstractButton *row : sheet->rows())
                labels.append(row->text());
            sheet->dismiss();
        });
        QTest::keyClick(named<SelectFieldBase>(root, fieldLabel), Qt::Key_Return);
        return labels;
    }

    // Opens the date picker with the control and picks the day.
    void pickDate(QWidget *opener, const QDate &day)
    {
        later([this, day] {
            auto *picker = qobject_cast<DatePickerDialog *>(top());
            ASSERT_NE(picker, nullptr);
            picker->chooseYear(day.year());
            picker->showMonth(day);
            picker->chooseDay(day);
            named<QAbstractButton>(picker, QStringLiteral("OK"))->click();
        });
        QTest::keyClick(opener, Qt::Key_Space);
    }

    std::unique_ptr<QWidget> window;
    Navigator *navigator = nullptr;

private:
    QObject _steps;
};

} // namespace corvane
