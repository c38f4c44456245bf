/*
 * Builds the scanner options dialog from the device's option descriptors and sends each edit
 * straight back to the device. The constructor lays out a scroll area above the Aceptar and
 * Cancelar buttons. Construir then walks options() in order, opening a group box at each heading
 * and making one editor per shown option through CrearEditor. Each editor's signal calls Aplicar
 * or Pulsar with the option's index. When the device reports reloaded options, an adjusted value
 * or an error, ReconstruirLuego schedules one Construir on the event loop, and the new editors
 * replace the old ones.
 */
#include "OpcionesEscaner.h"

#include "messages/Guardia.h"
#include "messages/Mensajes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>
#include <scan/Device.h>
#include <scan/Error.h>
#include <screen/ScreenFit.h>

namespace {

using Opcion = scan::OptionDescriptor;

// Groups are headings rather than editors, and inactive options are hidden. A button is shown only
// if it can be pressed. Any other option is shown only if it holds exactly one readable value, so
// array options get no editor.
bool Mostrable(const Opcion& opcion)
{
    if (!opcion.active || opcion.type == Opcion::Type::Group)
        return false;
    if (opcion.type == Opcion::Type::Button)
        return opcion.settable;
    return opcion.valueCount == 1 && opcion.readable;
}

// An empty unit suffix gives an empty string, with no stray space; otherwise a single space
// separates the number from the unit.
QString Sufijo(const Opcion& opcion)
{
    const QString unidad = scan::unitSuffix(opcion.unit);
    return unidad.isEmpty() ? QString() : QLatin1Char(' ') + unidad;
}

// Formats the number with up to ten significant digits in the default locale, followed by the unit
// suffix if there is one.
QString TextoNumero(const Opcion& opcion, double numero)
{
    return QLocale().toString(numero, 'g', 10) + Sufijo(opcion);
}

// Counts one decimal place for each multiplication by ten needed to bring the step up to at least
// 1, capped at 4. A step of 0.25 becomes 2.5 after one pass, which gives 1 decimal. A step of
// 0.001 gives 3, and a step of 1 or more gives 0. A step of zero or less means no step, and gets
// 2.
int Decimales(double paso)
{
    if (paso <= 0)
        return 2;
    int decimales = 0;
    while (decimales < 4 && paso < 1.0) {
        paso *= 10;
        ++decimales;
    }
    return decimales;
}

} // namespace

TFormOpcionesEscaner::TFormOpcionesEscaner(scan::Device& dispositivo, QWidget* parent)
    : QDialog(parent), dispositivo_(dispositivo)
{
    setObjectName(QStringLiteral("FormOpcionesEscaner"));
    setWindowTitle(QStringLiteral("  Configuración del Escáner"));
    screen::resizeToFit(*this, {500, 540});

    Opciones = new QScrollArea(this);
    Opciones->setWidgetResizable(true);
    auto* botones = new QDialogButtonBox(this);
    QPushButton* aceptar =
        botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("btnAceptar"));
    aceptar->setDefault(true);
    QPushButton* cancelar =
        botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* disposicion = new QVBoxLayout(this);
    disposicion->addWidget(Opciones);
    disposicion->addWidget(botones);
    // Runs last, once Opciones exists, because Construir installs its content there. It runs
    // through Proteger, as every later rebuild does.
    Proteger([this] { Construir(); });
}

void TFormOpcionesEscaner::Construir()
{
    // Cleared first, so that a change made after this build can schedule another rebuild.
    reconstruccionPendiente_ = false;
    auto* contenido = new QWidget;
    auto* columna = new QVBoxLayout(contenido);
    QGroupBox* grupo = nullptr;
    QFormLayout* filas = nullptr;
    QString tituloGrupo;
    for (const Opcion& opcion : dispositivo_.options()) {
        if (opcion.type == Opcion::Type::Group) {
            // A heading starts a new box, made once it holds an option.
            tituloGrupo = scan::translated(opcion.title);
            grupo = nullptr;
            continue;
        }
        if (!Mostrable(opcion))
            continue;
        // Options that come before any heading go into a box with an empty title, since
        // tituloGrupo starts empty.
        if (!grupo) {
            grupo = new QGroupBox(tituloGrupo, contenido);
            filas = new QFormLayout(grupo);
            columna->addWidget(grupo);
        }
        // Buttons hold no value, so the device is not read for them.
        const QVariant valor =
            opcion.type == Opcion::Type::Button ? QVariant() : dispositivo_.value(opcion.index);
        QWidget* editor = CrearEditor(opcion, valor);
        editor->setObjectName(opcion.name);
        editor->setToolTip(scan::translated(opcion.description));
        // Read-only options are still shown, with their current value, but disabled.
        editor->setEnabled(opcion.settable);
        // A button's row has no label, because the button already shows the option's title.
        if (opcion.type == Opcion::Type::Button)
            filas->addRow(editor);
        else
            filas->addRow(scan::translated(opcion.title), editor);
    }
    columna->addStretch();
    // As wide as the editors need, so that only the height scrolls.
    Opciones->setMinimumWidth(contenido->sizeHint().width() +
                              Opciones->verticalScrollBar()->sizeHint().width() +
                              2 * Opciones->frameWidth());
    Opciones->setWidget(contenido); // frees the previous editors
}

// Booleans become a check box that applies on each toggle. Strings and numbers become a combo box
// when their constraint is a list, and otherwise a line edit or a spin box. Buttons, and any type
// not handled above, fall through to a push button.
QWidget* TFormOpcionesEscaner::CrearEditor(const Opcion& opcion, const QVariant& valor)
{
    switch (opcion.type) {
    case Opcion::Type::Bool: {
        auto* casilla = new QCheckBox;
        casilla->setChecked(valor.toBool());
        const int indice = opcion.index;
        ConectarProtegido(casilla, &QCheckBox::toggled, this,
                          [this, indice](bool marcada) { Aplicar(indice, marcada); });
        return casilla;
    }
    case Opcion::Type::String:
        return opcion.constraint == Opcion::Constraint::StringList ? EditorLista(opcion, valor)
                                                                   : EditorTexto(opcion, valor);
    case Opcion::Type::Int:
    case Opcion::Type::Fixed:
        return opcion.constraint == Opcion::Constraint::NumberList ? EditorLista(opcion, valor)
                                                                   : EditorNumero(opcion, valor);
    case Opcion::Type::Button:
    case Opcion::Type::Group:
        break;
    }
    return EditorBoton(opcion);
}

QWidget* TFormOpcionesEscaner::EditorTexto(const Opcion& opcion, const QVariant& valor)
{
    // Applies on editingFinished, that is on Enter or on losing focus, rather than on every
    // keystroke.
    auto* texto = new QLineEdit(valor.toString());
    const int indice = opcion.index;
    ConectarProtegido(texto, &QLineEdit::editingFinished, this,
                      [this, indice, texto] { Aplicar(indice, texto->text()); });
    return texto;
}

// A list of texts or of numbers; each item carries the value itself.
QWidget* TFormOpcionesEscaner::EditorLista(const Opcion& opcion, const QVariant& valor)
{
    auto* lista = new QComboBox;
    if (opcion.constraint == Opcion::Constraint::StringList) {
        // The shown text is translated, but the item data keeps the backend's own string, which is
        // what Aplicar sends.
        for (const QString& texto : opcion.strings)
            lista->addItem(scan::translated(texto), texto);
        lista->setCurrentIndex(lista->findData(valor.toString()));
    } else {
        for (const double numero : opcion.numbers)
            lista->addItem(TextoNumero(opcion, numero), numero);
        // findData matches the stored double exactly. A current value missing from the list gives
        // index -1, which leaves no item selected.
        lista->setCurrentIndex(lista->findData(valor.toDouble()));
    }
    const int indice = opcion.index;
    // activated fires only on a user's choice and not on the setCurrentIndex above, so building
    // the editor never writes back to the device.
    ConectarProtegido(lista, &QComboBox::activated, this, [this, indice, lista](int posicion) {
        Aplicar(indice, lista->itemData(posicion));
    });
    return lista;
}

QWidget* TFormOpcionesEscaner::EditorNumero(const Opcion& opcion, const QVariant& valor)
{
    const bool conRango = opcion.constraint == Opcion::Constraint::Range;
    const int indice = opcion.index;
    if (opcion.type == Opcion::Type::Int) {
        auto* numero = new QSpinBox;
        // Without a range constraint the spin box spans the whole int range. Range bounds are
        // truncated to int.
        numero->setRange(conRango ? int(opcion.minimum) : std::numeric_limits<int>::min(),
                         conRango ? int(opcion.maximum) : std::numeric_limits<int>::max());
        // A step of zero or a fractional step becomes 1.
        numero->setSingleStep(qMax(1, int(opcion.step)));
        numero->setSuffix(Sufijo(opcion));
        numero->setValue(valor.toInt());
        ConectarProtegido(numero, &QSpinBox::editingFinished, this,
                          [this, indice, numero] { Aplicar(indice, numero->value()); });
        return numero;
    }
    auto* numero = new QDoubleSpinBox;
    numero->setDecimals(Decimales(opcion.step));
    // Without a range constraint the fixed-point editor is limited to -32768 to 32767.
    numero->setRange(conRango ? opcion.minimum : -32768.0, conRango ? opcion.maximum : 32767.0);
    numero->setSingleStep(opcion.step > 0 ? opcion.step : 1.0);
    numero->setSuffix(Sufijo(opcion));
    numero->setValue(valor.toDouble());
    ConectarProtegido(numero, &QDoubleSpinBox::editingFinished, this,
                      [this, indice, numero] { Aplicar(indice, numero->value()); });
    return numero;
}

QWidget* TFormOpcionesEscaner::EditorBoton(const Opcion& opcion)
{
    auto* boton = new QPushButton(scan::translated(opcion.title));
    const int indice = opcion.index;
    ConectarProtegido(boton, &QPushButton::clicked, this, [this, indice] { Pulsar(indice); });
    return boton;
}

// On success, a rebuild follows only when the backend says other options changed or that it
// adjusted the value. The rebuilt editors then show what the device actually holds.
void TFormOpcionesEscaner::Aplicar(int indice, const QVariant& valor)
{
    try {
        const scan::SetResult resultado = dispositivo_.setValue(indice, valor);
        if (resultado.reloadOptions || resultado.inexact)
            ReconstruirLuego();
    } catch (const scan::Error& e) {
        ReconstruirLuego(); // the editor shows the value the device kept
        MensajeAvisoError(QStringLiteral("\t\nNo se ha podido cambiar la opción del escáner"),
                          e.message(), 0);
    }
}

// A failed press shows the warning and leaves the editors as they are; only a press that reports
// reloaded options schedules a rebuild.
void TFormOpcionesEscaner::Pulsar(int indice)
{
    try {
        if (dispositivo_.press(indice).reloadOptions)
            ReconstruirLuego();
    } catch (const scan::Error& e) {
        MensajeAvisoError(QStringLiteral("\t\nNo se ha podido cambiar la opción del escáner"),
                          e.message(), 0);
    }
}

// Not at once: the editor whose signal is being handled would be freed under it.
void TFormOpcionesEscaner::ReconstruirLuego()
{
    // Several changes made before the event loop runs again produce a single rebuild.
    if (reconstruccionPendiente_)
        return;
    reconstruccionPendiente_ = true;
    // A zero-delay single shot runs after the current signal handler returns. Because it is tied
    // to this dialog, it is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { Proteger([this] { Construir(); }); });
}
