/*
 * Keeps a data-aware control in step with its field link: link signals reload it through Cargar,
 * cargando_ holds reloads off while the control changes its own value, and TkvControlEntrada pairs
 * Entrar and Salir around each real focus stay to highlight the labels and write the field.
 */
#include "kvControlDatos.h"

#include "kvControles.h"

#include <QFocusEvent>
#include <QLabel>

TkvControlDatos::TkvControlDatos()
{
    // The link is the context object, so these connections end with the control's own member.
    QObject::connect(&enlace_, &db::FieldLink::dataChanged, &enlace_, [this] { Cargar(); });
    QObject::connect(&enlace_, &db::FieldLink::activeChanged, &enlace_, [this] { Cargar(); });
}

TkvControlDatos::~TkvControlDatos() = default;

void TkvControlDatos::Cargar()
{
    if (Enlazada() && !cargando_)
        MostrarCampo();
}

bool TkvControlDatos::PonerEnEdicion()
{
    if (enlace_.isEditing())
        return true;
    // Entering edit mode may signal a data change; with cargando_ set, Cargar ignores it and the
    // user's change stays on screen.
    cargando_ = true;
    const bool editando = enlace_.edit();
    cargando_ = false;
    return editando;
}

void TkvControlEntrada::setEtiqueta1(QLabel* etiqueta)
{
    etiquetas_.setEtiqueta1(etiqueta);
    vigilar(etiqueta);
}

void TkvControlEntrada::setEtiqueta2(QLabel* etiqueta)
{
    etiquetas_.setEtiqueta2(etiqueta);
    vigilar(etiqueta);
}

void TkvControlEntrada::vigilar(QLabel* etiqueta)
{
    if (!olvidaEtiquetas_ || !etiqueta)
        return;
    QObject::connect(etiqueta, &QObject::destroyed, &enlace_, [this](QObject* ida) {
        if (Etiqueta1() == ida)
            etiquetas_.setEtiqueta1(nullptr);
        if (Etiqueta2() == ida)
            etiquetas_.setEtiqueta2(nullptr);
        if (!etiquetas_.QuedaAlguna())
            etiquetas_.setEtiqueta(false);
    });
}

bool TkvControlEntrada::Entrar()
{
    // A second focus-in without a real exit, such as one coming back from the control's pop-up,
    // highlights nothing again.
    if (conFoco_)
        return false;
    conFoco_ = true;
    etiquetas_.Resaltar();
    return true;
}

TkvControlEntrada::Salida TkvControlEntrada::Salir(const QFocusEvent& evento,
                                                   const std::function<void()>& antes)
{
    if (!conFoco_ || !SalidaReal(evento))
        return Salida::Sigue;
    if (antes)
        antes();
    // Written while the control still counts as focused, so that a reload
    // meanwhile shows the text being edited.
    const bool escrita = !escribeAlSalir_ || !Enlazada() ||
                         EjecutarPaso(QStringLiteral("DoExit"), [this] { enlace_.updateRecord(); });
    // Cleared even when the field refused the value, so the next focus-in counts as a new entry.
    conFoco_ = false;
    etiquetas_.Restaurar();
    return escrita ? Salida::Escrita : Salida::Rechazada;
}
