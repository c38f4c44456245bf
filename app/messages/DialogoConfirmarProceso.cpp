/*
 * Draws the program's small button pictures, maps icon identifiers to the style's message-box
 * icons, and builds the confirmation window that uses them. The constructor creates the controls
 * and copies the caller's title, text, alignment, captions and pictures into them, keeping the
 * icon and extra text for later. showEvent then sets the icon, shows or hides the extra-text box
 * and fixes the window size to match. Mostrar runs one window modally on the stack.
 */
#include "DialogoConfirmarProceso.h"

#include "DialogoAviso.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int LadoBoton = 16;

// Every picture starts from a transparent 16×16 square, so only the painted pixels show on the
// button.
QPixmap Lienzo()
{
    QPixmap imagen(LadoBoton, LadoBoton);
    imagen.fill(Qt::transparent);
    return imagen;
}

// A sort arrow beside bars that grow in the sort's direction.
QPixmap Ordenacion(bool ascendente)
{
    QPixmap imagen = Lienzo();
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 200));
    // Four bars sit at y 1, 5, 9 and 13, each 2.5 high. Ascending lengths run 2, 4, 6, 8 from the
    // top; descending lengths run 8, 6, 4, 2.
    for (int i = 0; i < 4; ++i) {
        const int largo = ascendente ? 2 + 2 * i : 8 - 2 * i;
        p.drawRect(QRectF(7, 1 + 4 * i, largo, 2.5));
    }
    QPainterPath flecha;
    // Ascending puts the arrowhead's tip at the top (y 1, base at 6) with its shaft from y 6 to
    // 14. Descending mirrors it, with the tip at y 15 and the shaft from 2 to 10.
    if (ascendente) {
        flecha.moveTo(3, 1);
        flecha.lineTo(6, 6);
        flecha.lineTo(0, 6);
    } else {
        flecha.moveTo(3, 15);
        flecha.lineTo(6, 10);
        flecha.lineTo(0, 10);
    }
    flecha.closeSubpath();
    p.setBrush(QColor(30, 130, 50));
    p.drawPath(flecha);
    p.fillRect(QRectF(2.2, ascendente ? 6 : 2, 1.6, 8), QColor(30, 130, 50));
    return imagen;
}

QPixmap Marca(bool aceptar, const QColor& color)
{
    QPixmap imagen = Lienzo();
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Accept draws a tick as one polyline. Cancel draws a cross from two diagonals. Both use round
    // caps at pen width 2.4.
    if (aceptar) {
        p.drawPolyline(QPolygonF{QPointF(2, 8.5), QPointF(6.5, 13), QPointF(14, 3)});
    } else {
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
    }
    return imagen;
}

} // namespace

QPixmap IconoSistema(int identificador, int lado)
{
    QStyle::StandardPixmap estandar = QStyle::SP_DesktopIcon;
    // Four identifiers pick the error, question, warning and information icons; any other
    // identifier keeps SP_DesktopIcon.
    switch (identificador) {
    case 32513:
        estandar = QStyle::SP_MessageBoxCritical;
        break;
    case 32514:
        estandar = QStyle::SP_MessageBoxQuestion;
        break;
    case 32515:
        estandar = QStyle::SP_MessageBoxWarning;
        break;
    case 32516:
        estandar = QStyle::SP_MessageBoxInformation;
        break;
    default:
        break;
    }
    return QApplication::style()->standardIcon(estandar).pixmap(lado, lado);
}

QIcon ImagenBoton(const QString& nombre)
{
    // An unknown name returns an empty QIcon, so the button shows no picture.
    QIcon icono;
    if (nombre == QLatin1String("ICN_ASCENDENTE")) {
        icono.addPixmap(Ordenacion(true));
    } else if (nombre == QLatin1String("ICN_DESCENDENTE")) {
        icono.addPixmap(Ordenacion(false));
    } else if (nombre == QLatin1String("ACEPTAR") || nombre == QLatin1String("CANCELAR")) {
        const bool aceptar = nombre == QLatin1String("ACEPTAR");
        icono.addPixmap(Marca(aceptar, aceptar ? QColor(30, 140, 50) : QColor(200, 30, 30)));
        // Only accept and cancel get an explicit grey picture for the disabled state. The sort
        // pictures are left to QIcon's generated disabled look.
        icono.addPixmap(Marca(aceptar, QColor(150, 150, 150)), QIcon::Disabled);
    }
    return icono;
}

TFormConfirmarProceso::TFormConfirmarProceso(const TDatosConfirmacion& datos, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormConfirmarProceso"));
    CrearControles();
    AplicarDatos(datos);
    // This is only a starting size; showEvent sets the final size each time the window is shown.
    setFixedSize(443, 200);
}

void TFormConfirmarProceso::CrearControles()
{
    Memo = new QTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);

    PanelSuperior = new QWidget(this);
    PanelSuperior->setObjectName(QStringLiteral("PanelSuperior"));
    Imagen = new QLabel(PanelSuperior);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setFixedSize(32, 32);
    LabelMensaje = new QLabel(PanelSuperior);
    LabelMensaje->setObjectName(QStringLiteral("LabelMensaje"));
    LabelMensaje->setWordWrap(true);
    LabelMensaje->setTextFormat(Qt::PlainText);
    auto* superior = new QHBoxLayout(PanelSuperior);
    superior->addWidget(Imagen, 0, Qt::AlignTop);
    superior->addWidget(LabelMensaje, 1);

    BotonAceptar = new QPushButton(this);
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    // As the default button, OK is clicked by Enter anywhere in the window.
    BotonAceptar->setDefault(true);
    BotonCancelar = new QPushButton(this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);
    botones->addStretch();

    auto* principal = new QVBoxLayout(this);
    // There are no margins or spacing except 8 pixels under the buttons, so the memo and the top
    // panel touch the window edges and each other.
    principal->setContentsMargins(0, 0, 0, 8);
    principal->setSpacing(0);
    principal->addWidget(Memo);
    principal->addWidget(PanelSuperior, 1);
    principal->addLayout(botones);
}

void TFormConfirmarProceso::AplicarDatos(const TDatosConfirmacion& datos)
{
    setWindowTitle(datos.Titulo);
    LabelMensaje->setText(ConSaltosDeLinea(datos.Texto));
    // Any alignment other than Izquierda or Derecha centres the message.
    Qt::Alignment alineacion = Qt::AlignHCenter;
    if (datos.Alineacion == TAlineacion::Izquierda)
        alineacion = Qt::AlignLeft;
    else if (datos.Alineacion == TAlineacion::Derecha)
        alineacion = Qt::AlignRight;
    LabelMensaje->setAlignment(alineacion | Qt::AlignVCenter);

    BotonAceptar->setText(datos.TextoAceptar);
    // An empty caption hides its button. With both buttons hidden, the window closes only by Esc
    // or its close box, which gives false.
    BotonAceptar->setVisible(!datos.TextoAceptar.isEmpty());
    BotonCancelar->setText(datos.TextoCancelar);
    BotonCancelar->setVisible(!datos.TextoCancelar.isEmpty());
    const bool ordenacion = datos.ImagenesOrdenacion;
    // Pictures are set even on a hidden button. ImagenesOrdenacion swaps the tick and the cross
    // for the ascending and descending sort pictures.
    BotonAceptar->setIcon(
        ImagenBoton(ordenacion ? QStringLiteral("ICN_ASCENDENTE") : QStringLiteral("ACEPTAR")));
    BotonCancelar->setIcon(
        ImagenBoton(ordenacion ? QStringLiteral("ICN_DESCENDENTE") : QStringLiteral("CANCELAR")));

    // These are kept for showEvent, which turns them into the pixmap and the memo layout when the
    // window appears.
    icono_ = datos.Icono;
    mostrarTextoExtra_ = datos.MostrarTextoExtra;
    textoExtra_ = datos.TextoExtra;
}

void TFormConfirmarProceso::showEvent(QShowEvent* event)
{
    Imagen->setPixmap(IconoSistema(icono_, 32));
    // This relies on the panel's layout being the QHBoxLayout made in CrearControles.
    auto* superior = static_cast<QHBoxLayout*>(PanelSuperior->layout());
    if (mostrarTextoExtra_) {
        Memo->setPlainText(ConSaltosDeLinea(textoExtra_));
        Memo->setFixedHeight(75);
        Memo->setVisible(true);
        superior->setContentsMargins(8, 5, 8, 0); // the picture's top at 80
        // With the 75-pixel extra text above, the window grows to 455×246. Without it, the window
        // goes back to 443×200 with a deeper top margin.
        setFixedSize(455, 246);
    } else {
        Memo->setVisible(false);
        superior->setContentsMargins(8, 8, 8, 0);
        setFixedSize(443, 200);
    }
    QDialog::showEvent(event);
}

bool TFormConfirmarProceso::Mostrar(const TDatosConfirmacion& datos)
{
    TFormConfirmarProceso ventana(datos);
    return ventana.exec() == QDialog::Accepted;
}
