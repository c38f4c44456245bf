#pragma once

#include <QPointer>
#include <QToolButton>

// The thin bar between a side panel and the work area: a click hides the
// panel, the next brings it back. The arrow points where the panel will go.
class TClickSplitter : public QToolButton
{
    Q_OBJECT

public:
    explicit TClickSplitter(QWidget* panel, QWidget* parent = nullptr);

    bool Plegado() const;
    void setPlegado(bool plegado);

private:
    void actualizarFlecha();

    QPointer<QWidget> panel_;
};
