#pragma once

#include "data/organ_summary.h"
#include "theme/lumenary_colors.h"
#include "widgets/rounded_box.h"

#include <optional>

namespace corvane {

class IconButton;
class TextLabel;

// One body system in the home page's "Your body" card: a dot in the colour
// of its flag, its short label and its status; a click opens the system.
// An untested system's label is struck through and an information button
// says why there is nothing to open.
class OrganStatusRow : public PressableBox
{
    Q_OBJECT

public:
    explicit OrganStatusRow(const OrganSummary &summary, QWidget *parent = nullptr);

    const OrganSummary &summary() const { return _summary; }
    // The dot's colour by the flag: untested, teal, orange or blue.
    static LumenaryColors::Token dotToken(const std::optional<ObservationFlag> &flag);

    TextLabel *label() const { return _label; }
    TextLabel *status() const { return _status; } // null while untested
    IconButton *info() const { return _info; } // null once tested

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OrganSummary _summary;
    TextLabel *_label;
    TextLabel *_status = nullptr;
    IconButton *_info = nullptr;
};

} // namespace corvane
