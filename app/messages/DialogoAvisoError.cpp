/*
 * Builds and runs a modal error or question window from a TDatosAvisoError. The constructor copies
 * the short text, the detail text and the kind, then lays out the icon, the texts and the buttons.
 * Each showing resets the detail pane to open, fills both texts and sizes the window. The details
 * button then toggles the pane, and AplicarDetalles keeps the pane's visibility, the window
 * height, the button caption and the focus in step with detalles_.
 */
#include "DialogoAvisoError.h"

#include "DialogoAviso.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFormDialogoAvisoError::TFormDialogoAvisoError(const TDatosAvisoError& datos, QWidget* parent)
    : QDialog(parent), textoCorto_(datos.TextoCorto), textoLargo_(datos.TextoLargo),
      tipo_(datos.Tipo)
{
    setObjectName(QStringLiteral("FormDialogoAvisoError"));
    setWindowTitle(datos.Titulo);
    CrearControles();
    setFixedSize(Ancho, 281);
}

void TFormDialogoAvisoError::CrearControles()
{
    Imagen = new QLabel(this);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setFixedSize(32, 32);
    Imagen->setPixmap(ImagenAviso(0, 32));

    LabelMensajeCorto = new QLabel(this);
    LabelMensajeCorto->setObjectName(QStringLiteral("LabelMensajeCorto"));
    LabelMensajeCorto->setFont(QFont(QStringLiteral("Tahoma"), 10));
    LabelMensajeCorto->setWordWrap(true);
    LabelMensajeCorto->setTextFormat(Qt::PlainText);
    LabelMensajeCorto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    MemoMensajeLargo = new QTextEdit(this);
    MemoMensajeLargo->setObjectName(QStringLiteral("MemoMensajeLargo"));
    MemoMensajeLargo->setReadOnly(true);
    // Base and Text come from the tooltip roles, so the read-only detail box is painted like a
    // tooltip rather than like an input field.
    QPalette paleta = MemoMensajeLargo->palette();
    paleta.setColor(QPalette::Base, paleta.color(QPalette::ToolTipBase));
    paleta.setColor(QPalette::Text, paleta.color(QPalette::ToolTipText));
    MemoMensajeLargo->setPalette(paleta);

    BotonDetalles = new QPushButton(this);
    BotonDetalles->setObjectName(QStringLiteral("BotonDetalles"));
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotonDetalles, &QPushButton::clicked, this, &TFormDialogoAvisoError::AlternarDetalles);

    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(Imagen, 0, Qt::AlignTop);
    cabecera->addWidget(LabelMensajeCorto, 1);
    auto* botones = new QHBoxLayout;
    botones->addWidget(BotonDetalles);
    botones->addStretch();
    botones->addWidget(BotonAceptar);
    botones->addWidget(BitBtnCancelar);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(cabecera);
    principal->addWidget(MemoMensajeLargo, 1);
    principal->addStretch(0);
    principal->addLayout(botones);
}

void TFormDialogoAvisoError::showEvent(QShowEvent* event)
{
    // Every showing starts with the details open, whatever state the pane was in at the last
    // close.
    detalles_ = true;
    AplicarDetalles();
    LabelMensajeCorto->setText(ConSaltosDeLinea(textoCorto_));
    MemoMensajeLargo->clear();
    MemoMensajeLargo->setPlainText(ConSaltosDeLinea(textoLargo_));
    QDialog::showEvent(event);
    // This runs again after the base show handling, so the size, caption and focus it sets are the
    // last ones applied once the window is up.
    AplicarDetalles();
}

void TFormDialogoAvisoError::AplicarDetalles()
{
    MemoMensajeLargo->setVisible(detalles_);
    // With details, the window is 436×300 and the memo shows. Without them, it is 436×140 and the
    // memo is hidden. The arrows in the caption flip with it.
    setFixedSize(Ancho, detalles_ ? AltoConDetalles : AltoSinDetalles);
    BotonDetalles->setText(detalles_ ? QStringLiteral("<< D&etalles")
                                     : QStringLiteral(">> D&etalles"));
    // Focus is set again on every toggle, so opening or closing the details never leaves it on the
    // details button.
    if (tipo_ != 0)
        BitBtnCancelar->setFocus();
    else
        BotonAceptar->setFocus();
}

void TFormDialogoAvisoError::AlternarDetalles()
{
    detalles_ = !detalles_;
    AplicarDetalles();
}

bool TFormDialogoAvisoError::Mostrar(const TDatosAvisoError& datos)
{
    TFormDialogoAvisoError ventana(datos);
    // Only the OK button calls accept. Cancel, Esc and closing the window all give Rejected, and
    // so false.
    return ventana.exec() == QDialog::Accepted;
}
