/*
 * Runs a table of texts through an ElidedLabel that stands alone in a host of a given width, and
 * checks the number of lines shown, whether the last one ends in an ellipsis, and whether a
 * tooltip carries the whole text exactly when something was cut.
 */
#include "support/qt_printers.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace corvane;

TEST(ElidedLabel, WrapsOntoItsLinesAndCutsTheLastOne)
{
    const QString longText
        = QStringLiteral("Haemoglobin 11.2 g/dL 13.0 - 17.0 measured on the analyser in the "
                         "morning sample with the usual method");
    const struct
    {
        QString text;
        int maxLines;
        int width;
        int lines;
        bool cut;
    } cases[]
        = {
              { "TSH 2.5", 1, 300, 1, false },    { longText, 1, 120, 1, true },
              { longText, 2, 120, 2, true },      { longText, 2, 2000, 1, false },
              { "two\nlines", 2, 300, 1, false }, // line breaks of the text are blanks
              { "<b>Hb</b> 13.5 g/dL &amp; <i>flagged</i> on page 2 of the lab report", 1, 120, 1, true },
          };
    for (const auto &c : cases) {
        QWidget host;
        auto *row = new QHBoxLayout(&host);
        // With no margins the label is given the host's whole width, so the width in the table is
        // the one the text is fitted to.
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new ElidedLabel(c.text, TextRole::BodySmall, c.maxLines);
        row->addWidget(label);
        host.resize(c.width, 100);
        host.show();
        // The label writes its own line breaks into text(), so the pieces of this split are the
        // lines shown.
        const QStringList shown = label->text().split(QLatin1Char('\n'));
        EXPECT_EQ(shown.size(), c.lines) << c.text.toStdString() << " @" << c.width;
        EXPECT_EQ(shown.last().endsWith(QChar(0x2026)), c.cut) << c.text.toStdString() << " @" << c.width;
        EXPECT_EQ(label->toolTip().isEmpty(), !c.cut);
        if (c.cut) {
            // Shown as the text it is, even where it looks like markup.
            QTextDocument tip;
            // Parsing the tooltip as HTML gives literal tags and entities back unchanged only if
            // the label escaped them.
            tip.setHtml(label->toolTip());
            EXPECT_EQ(tip.toPlainText(), c.text);
        }
        EXPECT_EQ(label->accessibleName(), c.text);
        EXPECT_EQ(label->fullText(), c.text);
    }
}
