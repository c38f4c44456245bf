#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

// The copier's progress window: the file name and a percentage bar. It has no
// buttons and no close box; closing it anyway counts as a cancel.
class TProgForm : public QWidget
{
    Q_OBJECT

public:
    explicit TProgForm(QWidget* parent = nullptr);

    QLabel* LFileName = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    bool Cancelado() const { return cancelado_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool cancelado_ = false;
};
