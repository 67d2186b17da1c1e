#include "widgets/slim_scroll_bar.h"

#include "theme/lumenary_colors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace corvane {

namespace {

// Restyles the bar when the theme changes its palette.
class SlimBarStyler : public QObject
{
public:
    explicit SlimBarStyler(QScrollBar *bar)
        : QObject(bar)
        , _bar(bar)
    {
        _apply();
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _bar && event->type() == QEvent::PaletteChange)
            _apply();
        return false;
    }

private:
    void _apply()
    {
        const QString sheet
            = QStringLiteral(
                  "QScrollBar:vertical { width: 6px; height: 48px; background: transparent; margin: 0; }"
                  "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                  "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                  "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                  .arg(LumenaryColors::inkSubtle().name());
        // The app-wide sheet gives bars no size; a bar without a size hint
        // never shows. Setting the sheet may bring another palette change; only a new colour restyles.
        if (_bar->styleSheet() != sheet)
            _bar->setStyleSheet(sheet);
    }

    QScrollBar *_bar;
};

} // namespace

void showSlimScrollBar(QAbstractScrollArea *area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    new SlimBarStyler(area->verticalScrollBar());
}

} // namespace corvane
