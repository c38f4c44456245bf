/*
 * Draws the notice pictures with QPainter and builds the notice dialog around them. ImagenAviso
 * picks a drawing helper by index and paints on a transparent square; each helper scales every
 * coordinate by the side length l, so one drawing serves any size. The dialog lays out picture,
 * read-only message and buttons. Mostrar sets up a dialog on the stack, and showEvent applies the
 * stored picture index and Cancel flag just before display. An event filter on the dialog and its
 * children turns each wheel event into a one-line scroll and keeps focus off the text.
 */
#include "DialogoAviso.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

void Chincheta(QPainter& p, qreal l)
{
    // The needle is drawn first so the head circles cover its upper end; for l 48 it runs from
    // (23.04, 24.96) to (6.72, 42.24).
    p.setPen(QPen(QColor(90, 90, 90), l * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(l * 0.48, l * 0.52), QPointF(l * 0.14, l * 0.88));
    p.setPen(QPen(QColor(20, 50, 130), l * 0.03));
    p.setBrush(QColor(40, 90, 200));
    p.drawEllipse(QPointF(l * 0.56, l * 0.45), l * 0.13, l * 0.13);
    p.setBrush(QColor(60, 120, 230));
    p.drawEllipse(QPointF(l * 0.66, l * 0.32), l * 0.22, l * 0.22);
    // The highlight comes last, with no pen and alpha 150, over the large head.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(l * 0.6, l * 0.25), l * 0.07, l * 0.05);
}

void Circulo(QPainter& p, qreal l, const QColor& color)
{
    // Inset 6% on each side with an 88% diameter; for l 48 that is (2.88, 2.88, 42.24, 42.24),
    // edged in a shade darker by a factor of 140.
    p.setPen(QPen(color.darker(140), l * 0.04));
    p.setBrush(color);
    p.drawEllipse(QRectF(l * 0.06, l * 0.06, l * 0.88, l * 0.88));
}

void Letra(QPainter& p, qreal l, const QString& letra, const QColor& color)
{
    QFont fuente(QStringLiteral("Sans"));
    fuente.setBold(true);
    // 62% of the side, but at least 6 px: l 48 gives qRound(29.76) = 30; l 8 gives 5, raised to 6.
    fuente.setPixelSize(qMax(6, qRound(l * 0.62)));
    p.setFont(fuente);
    p.setPen(color);
    p.drawText(QRectF(0, 0, l, l), Qt::AlignCenter, letra);
}

void Cruz(QPainter& p, qreal l)
{
    Circulo(p, l, QColor(205, 30, 30));
    // White strokes 12% of the side thick with round caps, forming the two diagonals between 32%
    // and 68%.
    p.setPen(QPen(Qt::white, l * 0.12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(l * 0.32, l * 0.32), QPointF(l * 0.68, l * 0.68));
    p.drawLine(QPointF(l * 0.68, l * 0.32), QPointF(l * 0.32, l * 0.68));
}

void Exclamacion(QPainter& p, qreal l)
{
    QPainterPath triangulo;
    triangulo.moveTo(l * 0.5, l * 0.06);
    triangulo.lineTo(l * 0.95, l * 0.9);
    triangulo.lineTo(l * 0.05, l * 0.9);
    triangulo.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 0), l * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 205, 30));
    p.drawPath(triangulo);
    // The mark is shifted down 10% and drawn in a 90% box, so it sits lower in the wider part of
    // the triangle; for l 48 that is a 4.8 px shift, a 43.2 px box and a 27 px font.
    p.translate(0, l * 0.1);
    Letra(p, l * 0.9, QStringLiteral("!"), Qt::black);
}

void Caja(QPainter& p, qreal l)
{
    p.setPen(QPen(QColor(110, 60, 10), l * 0.03));
    p.setBrush(QColor(215, 140, 50));
    p.drawRect(QRectF(l * 0.1, l * 0.3, l * 0.55, l * 0.6));
    QPolygonF lado{QPointF(l * 0.65, l * 0.3), QPointF(l * 0.85, l * 0.15),
                   QPointF(l * 0.85, l * 0.75), QPointF(l * 0.65, l * 0.9)};
    p.setBrush(QColor(170, 100, 30));
    p.drawPolygon(lado);
    QPolygonF tapa{QPointF(l * 0.1, l * 0.3), QPointF(l * 0.3, l * 0.15),
                   QPointF(l * 0.85, l * 0.15), QPointF(l * 0.65, l * 0.3)};
    p.setBrush(QColor(235, 170, 80));
    p.drawPolygon(tapa);
    p.setPen(QPen(QColor(120, 120, 130), l * 0.03));
    p.setBrush(QColor(215, 220, 230));
    // The disc is drawn last, over the front face.
    p.drawEllipse(QPointF(l * 0.42, l * 0.68), l * 0.27, l * 0.27);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(l * 0.42, l * 0.68), l * 0.07, l * 0.07);
}

} // namespace

QPixmap ImagenAviso(int indice, int lado)
{
    QPixmap imagen(lado, lado);
    // A transparent fill first, so everything outside the drawn shapes stays see-through.
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal l = lado;
    switch (indice) {
    case 1:
        Cruz(p, l);
        break;
    case 2:
        Exclamacion(p, l);
        break;
    case 3:
        Circulo(p, l, QColor(40, 90, 200));
        Letra(p, l, QStringLiteral("i"), Qt::white);
        break;
    case 4:
        Circulo(p, l, QColor(40, 160, 60));
        Letra(p, l, QStringLiteral("?"), Qt::white);
        break;
    case 5:
        Caja(p, l);
        break;
    // Covers 0 and any index outside 1 to 5.
    default:
        Chincheta(p, l);
        break;
    }
    return imagen;
}

QString ConSaltosDeLinea(const QString& texto)
{
    QString resultado = texto;
    // CR LF must go first; if lone CRs were replaced first, "a\r\nb" would become "a\n\nb" with a
    // blank line instead of "a\nb".
    resultado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    resultado.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return resultado;
}

TFormDialogoAviso::TFormDialogoAviso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDialogoAviso"));
    CrearControles();
    resize(640, 388);
    setMinimumSize(150, 29);
    setSizeGripEnabled(true);
    // Runs after CrearControles so findChildren reaches every widget built there; widgets added
    // later get no filter.
    FiltrarRueda(this);
}

void TFormDialogoAviso::CrearControles()
{
    Imagen = new QLabel(this);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    // The 48 px matches the pixmap that showEvent draws.
    Imagen->setFixedSize(48, 48);

    MemoMensaje = new QTextEdit(this);
    MemoMensaje->setObjectName(QStringLiteral("MemoMensaje"));
    MemoMensaje->setReadOnly(true);
    MemoMensaje->setFrameShape(QFrame::NoFrame);
    MemoMensaje->setFont(QFont(QStringLiteral("Verdana"), 8));
    MemoMensaje->setLineWrapMode(QTextEdit::WidgetWidth);
    MemoMensaje->installEventFilter(this);

    PanelBotones = new QWidget(this);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), PanelBotones);
    BotonAceptar->setObjectName(QStringLiteral("BotonAceptar"));
    // Default button, so Enter accepts the dialog.
    BotonAceptar->setDefault(true);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), PanelBotones);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    // Hidden until MostrarCancelar or showEvent shows it.
    BotonCancelar->setVisible(false);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // With Cancel hidden the layout leaves OK in Cancel's place, at the right.
    auto* botones = new QHBoxLayout(PanelBotones);
    botones->addStretch();
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->addWidget(Imagen, 0, Qt::AlignTop);
    cuerpo->addWidget(MemoMensaje, 1);
    auto* principal = new QVBoxLayout(this);
    // Stretch 1 on the body gives all extra height to the message; the button row keeps its
    // height.
    principal->addLayout(cuerpo, 1);
    principal->addWidget(PanelBotones);
}

void TFormDialogoAviso::PonerMensaje(const QString& texto)
{
    MemoMensaje->clear();
    MemoMensaje->setPlainText(ConSaltosDeLinea(texto));
}

void TFormDialogoAviso::MostrarCancelar(bool mostrar)
{
    // Stored because showEvent reapplies the flag on every show.
    conCancelar_ = mostrar;
    BotonCancelar->setVisible(mostrar);
}

void TFormDialogoAviso::showEvent(QShowEvent* event)
{
    // Both are reapplied on each show, so a picture index or Cancel flag set before showing takes
    // effect.
    BotonCancelar->setVisible(conCancelar_);
    Imagen->setPixmap(ImagenAviso(indiceImagen_, 48));
    QDialog::showEvent(event);
    // Focus is given after the base showEvent, once the dialog is visible.
    BotonAceptar->setFocus();
}

void TFormDialogoAviso::FiltrarRueda(QWidget* raiz)
{
    // Wheel events go to the widget under the cursor, so the filter is put on the dialog and every
    // descendant.
    raiz->installEventFilter(this);
    for (QWidget* hijo : raiz->findChildren<QWidget*>())
        hijo->installEventFilter(this);
}

void TFormDialogoAviso::DesplazarLinea(int sentido)
{
    QScrollBar* barra = MemoMensaje->verticalScrollBar();
    // The step is set to the font's line spacing on each call, so one triggered step moves exactly
    // one text line.
    barra->setSingleStep(MemoMensaje->fontMetrics().lineSpacing());
    barra->triggerAction(sentido > 0 ? QAbstractSlider::SliderSingleStepAdd
                                     : QAbstractSlider::SliderSingleStepSub);
}

bool TFormDialogoAviso::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Wheel) {
        // A negative delta means the wheel turned toward the user, which scrolls down (+1). Any
        // delta, 120 or 240, moves only one line.
        const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
        if (delta != 0)
            DesplazarLinea(delta < 0 ? 1 : -1);
        // Every wheel event is consumed, even one with zero vertical delta, so no child scrolls on
        // its own.
        return true;
    }
    // The message is for reading: the keys stay with the buttons.
    if (objeto == MemoMensaje && evento->type() == QEvent::FocusIn)
        BotonAceptar->setFocus();
    return QDialog::eventFilter(objeto, evento);
}

bool TFormDialogoAviso::Mostrar(const TDatosAviso& datos)
{
    // A dialog with no parent on the stack, destroyed when Mostrar returns. The result is false
    // for Cancel, Esc or closing the window.
    TFormDialogoAviso ventana;
    ventana.setWindowTitle(datos.Titulo);
    ventana.setIndiceImagen(datos.Imagen);
    ventana.PonerMensaje(datos.Texto);
    ventana.MostrarCancelar(datos.ConCancelar);
    return ventana.exec() == QDialog::Accepted;
}
