/*
 * Builds the one-line input window: a caption, a masked edit box, and OK and Cancel buttons, with
 * the title, caption and starting text taken from TDatosEntrada. An event filter on the box turns
 * Enter and the down arrow into a move to the next control. Mostrar runs the window modally and
 * reads the text before the window is destroyed.
 */
#include "EntradaDatos.h"

#include "DialogoAviso.h"
#include "DialogoConfirmarProceso.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <kvControles.h>

TFormEntradaDatos::TFormEntradaDatos(const TDatosEntrada& datos, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEntradaDatos"));
    CrearControles();
    setWindowTitle(datos.Titulo);
    LabelCaption->setText(ConSaltosDeLinea(datos.Etiqueta));
    kvDBEditTexto->setText(datos.TextoInicial);
    setFixedSize(409, 139);
}

void TFormEntradaDatos::CrearControles()
{
    LabelCaption = new QLabel(this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    LabelCaption->setTextFormat(Qt::PlainText);
    LabelCaption->setWordWrap(true);

    kvDBEditTexto = new QLineEdit(this);
    kvDBEditTexto->setObjectName(QStringLiteral("kvDBEditTexto"));
    MostrarComoClave(*kvDBEditTexto);
    kvDBEditTexto->installEventFilter(this);

    BitBtnAceptar =
        new QPushButton(ImagenBoton(QStringLiteral("ACEPTAR")), QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnCancelar =
        new QPushButton(ImagenBoton(QStringLiteral("CANCELAR")), QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnCancelar);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(LabelCaption);
    principal->addWidget(kvDBEditTexto);
    principal->addStretch();
    principal->addLayout(botones);
    // The order is edit box, then OK, then Cancel. focusNextChild follows this order, so Enter in
    // the box lands on OK.
    setTabOrder(kvDBEditTexto, BitBtnAceptar);
    setTabOrder(BitBtnAceptar, BitBtnCancelar);
}

QString TFormEntradaDatos::Texto() const
{
    return kvDBEditTexto->text();
}

bool TFormEntradaDatos::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == kvDBEditTexto && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        // The key is consumed, so Enter in the box never reaches the dialog and never closes it.
        // Other keys, Up included, go on as usual.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

std::optional<QString> TFormEntradaDatos::Mostrar(const TDatosEntrada& datos)
{
    TFormEntradaDatos ventana(datos);
    if (ventana.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty box gives an empty string, not nullopt; only a rejected window gives
    // nothing.
    return ventana.Texto();
}
