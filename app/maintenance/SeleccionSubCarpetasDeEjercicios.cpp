/*
 * Asks for the first fiscal year and the shared root folder for the per-year document subfolders,
 * and keeps the results for its caller. Each non-spontaneous show clears the previous state
 * through FormShow and sets the year from the structure date or today's date. The browse button
 * fills the folder box, and "&Aceptar" checks what the box holds with EsRaizValida before storing
 * a cleaned path and closing. An event filter on the year and folder boxes turns Enter into a move
 * to the next field, so the dialog never closes by Enter from a box.
 */
#include "SeleccionSubCarpetasDeEjercicios.h"

#include "ReglasTiposDocumentos.h"

#include "data/ModuloDatos.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "messages/Presentador.h"
#include "messages/TratamientoErrores.h"

#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <kvControles.h>

namespace {

// Bounds for the year spin box. QSpinBox::setValue clamps a year outside them, so a current year
// of 3005 would show as 2999.
constexpr int kEjercicioMinimo = 1990;
constexpr int kEjercicioMaximo = 2999;

// When the data module exists and has FechaEstructura set, that date is used as today. Otherwise
// the system date is used.
QDate hoy()
{
    if (ExisteDatos() && Datos().FechaEstructura)
        return Datos().FechaEstructura();
    return QDate::currentDate();
}

// A folder result of just "\" or "/" counts as no folder, and the box is cleared instead of
// showing it.
bool esSeparadorSolo(const QString& ruta)
{
    return ruta == QLatin1String("\\") || ruta == QLatin1String("/");
}

} // namespace

TFormSeleccionSubCarpetasDeEjercicios::TFormSeleccionSubCarpetasDeEjercicios(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSeleccionSubCarpetasDeEjercicios"));
    setWindowTitle(QStringLiteral("  Selección SubCarpetas de Ejercicios"));
    CrearControles();
}

TFormSeleccionSubCarpetasDeEjercicios::~TFormSeleccionSubCarpetasDeEjercicios() = default;

QStringList TFormSeleccionSubCarpetasDeEjercicios::TextoExplicacion()
{
    return {QString(),
            QStringLiteral("  Seleccionar a partir del ejercicio que se desea comenzar a guardar "
                           "documentos,"),
            QStringLiteral("  se creará por cada Ejercicio una SubCarpeta dentro de las Carpetas "
                           "Contenedoras"),
            QStringLiteral("  (Presupuestos, Pedidos, Albaranes, Facturas, Listados, Etc...).")};
}

void TFormSeleccionSubCarpetasDeEjercicios::CrearControles()
{
    auto* principal = new QVBoxLayout(this);

    LabelTitulo = new QLabel(QStringLiteral("Seleccionar SubCarpetas de Ejercicios"), this);
    QFont grande = LabelTitulo->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    LabelTitulo->setFont(grande);
    LabelTitulo->setAlignment(Qt::AlignCenter);
    principal->addWidget(LabelTitulo);

    MemoExplicacion = new QPlainTextEdit(this);
    MemoExplicacion->setReadOnly(true);
    // Not a stop for the focus: the page opens on the year, and Enter moves on
    // from there.
    MemoExplicacion->setFocusPolicy(Qt::NoFocus);
    MemoExplicacion->setPlainText(TextoExplicacion().join(QLatin1Char('\n')));
    MemoExplicacion->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoExplicacion->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoExplicacion->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width fits the widest explanation line plus four average characters. The height is fixed
    // at seven line spacings, room for the four lines of TextoExplicacion with the scroll bars
    // switched off.
    const QFontMetrics medidas = MemoExplicacion->fontMetrics();
    int ancho = 0;
    for (const QString& linea : TextoExplicacion())
        ancho = qMax(ancho, medidas.horizontalAdvance(linea));
    MemoExplicacion->setMinimumWidth(ancho + 4 * medidas.averageCharWidth());
    MemoExplicacion->setFixedHeight(medidas.lineSpacing() * 7);
    principal->addWidget(MemoExplicacion);

    auto* datos = new QGridLayout;
    datos->addWidget(
        new QLabel(QStringLiteral("Crear Carpetas de Ejercicios a partir del Ejercicio"), this), 0,
        0);
    SpinEditEjercicio = new QSpinBox(this);
    SpinEditEjercicio->setRange(kEjercicioMinimo, kEjercicioMaximo);
    datos->addWidget(SpinEditEjercicio, 0, 1);
    datos->addWidget(new QLabel(QStringLiteral("Hasta el Ejercicio Actual"), this), 0, 2);

    datos->addWidget(new QLabel(QStringLiteral("Ruta Carpeta Compartida"), this), 1, 0);
    auto* ruta = new QHBoxLayout;
    EditRutaCompartida = new QLineEdit(this);
    EditRutaCompartida->setMinimumWidth(360);
    BotonExaminar = new QToolButton(this);
    BotonExaminar->setText(QStringLiteral("..."));
    BotonExaminar->setToolTip(QStringLiteral("Seleccionar la carpeta compartida"));
    ruta->addWidget(EditRutaCompartida, 1);
    ruta->addWidget(BotonExaminar);
    datos->addLayout(ruta, 1, 1, 1, 2);
    principal->addLayout(datos);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    // Enter moves on from box to box and only a focused button takes it.
    SinBotonPorDefecto(*this);
    SpinEditEjercicio->installEventFilter(this);
    EditRutaCompartida->installEventFilter(this);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonCancelar);
    principal->addLayout(botones);

    ConectarProtegido(BotonExaminar, &QToolButton::clicked, this, [this] { BotonExaminarClick(); });
    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] { BotonAceptarClick(); });
    ConectarProtegido(BotonCancelar, &QPushButton::clicked, this, [this] { BotonCancelarClick(); });
}

// Enter in the year goes on to the folder box, and in the folder box on to
// "&Aceptar": the browse button between them takes no Enter.
bool TFormSeleccionSubCarpetasDeEjercicios::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        const bool intro = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        // Returning true consumes the key, so the spin box or the dialog never sees this Enter.
        if (intro && objeto == SpinEditEjercicio) {
            EditRutaCompartida->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (intro && objeto == EditRutaCompartida) {
            BotonAceptar->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Every other event and key, including Tab and Esc, goes on to QDialog as usual.
    return QDialog::eventFilter(objeto, evento);
}

void TFormSeleccionSubCarpetasDeEjercicios::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show caused by the program resets the form. A spontaneous show coming from the window
    // system, such as restoring a minimized window, keeps what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TFormSeleccionSubCarpetasDeEjercicios::FormShow()
{
    // The results are cleared on every program-driven show, so a reused dialog never reports an
    // earlier acceptance or path.
    aceptado_ = false;
    ruta_.clear();
    SpinEditEjercicio->setValue(hoy().year());
    EditRutaCompartida->clear();
}

int TFormSeleccionSubCarpetasDeEjercicios::PrimerEjercicio() const
{
    return SpinEditEjercicio->value();
}

void TFormSeleccionSubCarpetasDeEjercicios::BotonExaminarClick()
{
    TDatosDialogoFichero datos;
    datos.Titulo = QStringLiteral("Ruta Carpeta Compartida");
    datos.Carpeta = EditRutaCompartida->text();
    // An empty optional means the folder dialog was cancelled, and the box keeps its text.
    const std::optional<QString> carpeta = Presentador().Carpeta(datos);
    if (!carpeta)
        return;
    EditRutaCompartida->setText(esSeparadorSolo(*carpeta) ? QString()
                                                          : QDir::toNativeSeparators(*carpeta));
}

// What the box shows is what is used: a folder picked and then edited by hand
// is the edited one.
void TFormSeleccionSubCarpetasDeEjercicios::BotonAceptarClick()
{
    // An invalid root keeps the dialog open after the warning, with aceptado_ still false.
    const QString texto = EditRutaCompartida->text().trimmed();
    if (!EsRaizValida(texto)) {
        MensajeAviso(AvisoRaizNoValida());
        return;
    }
    // cleanPath drops doubled and trailing separators and resolves "." and "..", and on Windows
    // the separators become backslashes. For example, "C:/Archivo//Comun/" becomes
    // "C:\Archivo\Comun". The box is then rewritten so it shows exactly the stored value.
    ruta_ = QDir::toNativeSeparators(QDir::cleanPath(texto));
    EditRutaCompartida->setText(ruta_);
    aceptado_ = true;
    accept();
}

void TFormSeleccionSubCarpetasDeEjercicios::BotonCancelarClick()
{
    aceptado_ = false;
    reject();
}
