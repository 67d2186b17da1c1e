#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace corvane {

// A list pane of fixed width beside a detail pane that takes the rest.
class MasterDetail : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultMasterWidth = 440;

    explicit MasterDetail(QWidget *parent = nullptr, int masterWidth = defaultMasterWidth);

    // Each takes ownership and deletes the widget it replaces.
    void setMaster(QWidget *master);
    void setDetail(QWidget *detail);
    QWidget *master() const { return _master; }
    QWidget *detail() const { return _detail; }

private:
    QHBoxLayout *_row;
    int _masterWidth;
    QPointer<QWidget> _master;
    QPointer<QWidget> _detail;
};

} // namespace corvane
