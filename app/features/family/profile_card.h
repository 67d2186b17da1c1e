#pragma once

#include "widgets/pressable.h"

#include <QDate>
#include <QTimer>

namespace corvane {

struct ProfileRecord;
struct ProfileSummary;

// One member of the household on the family page: who they are, their age
// and weight, counts of their records, and buttons to edit or delete them.
// A click switches to the profile; a long press edits it.
class ProfileCard : public Pressable
{
    Q_OBJECT

public:
    // Width over height.
    static constexpr double aspectRatio = 1.55;

    ProfileCard(const ProfileRecord &profile, bool active, const ProfileSummary &summary,
                int currentMedicines, const QDate &today, QWidget *parent = nullptr);

    QString profileId() const { return _profileId; }
    bool isActive() const { return _active; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A stable pick among the avatar colours for a name.
    static int avatarColorIndex(const QString &name);

Q_SIGNALS:
    void editRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _profileId;
    bool _active;
    QTimer _longPress;
    QWidget *_content;
};

} // namespace corvane
