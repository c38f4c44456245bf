/*
 * Builds a fixed-size progress window: a label over a 0–100 bar with no text, centred on the
 * primary screen's free area. A close request only sets the flag that Cancelado() reports.
 */
#include "prgform.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

TProgForm::TProgForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ProgForm"));
    setFixedSize(416, 46);
    LFileName = new QLabel(this);
    LFileName->setObjectName(QStringLiteral("LFileName"));
    LFileName->setGeometry(8, 8, 401, 13);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 24, 401, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    if (const QScreen* pantalla = QGuiApplication::primaryScreen())
        move(pantalla->availableGeometry().center() - rect().center());
}

void TProgForm::closeEvent(QCloseEvent* event)
{
    cancelado_ = true;
    // The close is ignored, so the window stays up until its owner reads the flag and acts.
    event->ignore();
}
