#pragma once

#include "kvEtiquetas.h"

#include <QString>
#include <db/DataSource.h>
#include <functional>

class QFocusEvent;
class QLabel;

// What every data-aware control of the library shares: the link to its field
// and EnterToTab. A control inherits it beside its Qt widget and shows the
// field's value in MostrarCampo, which runs whenever the field, its record or
// its data source changes.
class TkvControlDatos
{
public:
    TkvControlDatos(const TkvControlDatos&) = delete;
    TkvControlDatos& operator=(const TkvControlDatos&) = delete;

    void setDataSource(db::DataSource* fuente) { enlace_.setDataSource(fuente); }
    db::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataField(const QString& campo) { enlace_.setFieldName(campo); }
    QString DataField() const { return enlace_.fieldName(); }
    db::Field* Field() const { return enlace_.field(); }

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }

protected:
    TkvControlDatos();
    virtual ~TkvControlDatos();

    // Shows the field's value; only called while the control is bound and
    // not loading already.
    virtual void MostrarCampo() = 0;
    // Shows the field's value again, unless the control is loading it.
    void Cargar();

    bool Enlazada() const { return enlace_.dataSource() && !enlace_.fieldName().isEmpty(); }
    // Puts the dataset in edit mode for a change the user makes, without
    // reloading the control meanwhile; false when the field cannot change.
    bool PonerEnEdicion();

    db::FieldLink enlace_;
    // While set, the control is changing its own value: nothing is reloaded.
    bool cargando_ = false;

private:
    bool enterToTab_ = true;
};

// A data-aware control with caption labels: they are highlighted while the
// control has the focus, and what the user changed is written into the field
// when the control is left.
class TkvControlEntrada : public TkvControlDatos
{
public:
    QLabel* Etiqueta1() const { return etiquetas_.Etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.Etiqueta2(); }
    void setEtiqueta1(QLabel* etiqueta);
    void setEtiqueta2(QLabel* etiqueta);
    bool Etiqueta() const { return etiquetas_.Etiqueta(); }
    void setEtiqueta(bool resaltar) { etiquetas_.setEtiqueta(resaltar); }

protected:
    TkvControlEntrada() = default;

    // A label destroyed is forgotten, and with neither left there is nothing
    // to highlight: Etiqueta goes off.
    void setOlvidaEtiquetas(bool olvida) { olvidaEtiquetas_ = olvida; }
    // Whether leaving writes into the field (a control that writes each
    // change at once has nothing left to write).
    void setEscribeAlSalir(bool escribe) { escribeAlSalir_ = escribe; }
    TkvEtiquetas& Etiquetas() { return etiquetas_; }

    bool ConFoco() const { return conFoco_; }
    // The focus came in: true when the control is entered now, and not
    // getting the focus back from its own pop-up.
    bool Entrar();

    enum class Salida
    {
        Sigue,    // not really left: its pop-up or another window has the keys
        Escrita,  // left, and the field took what was there
        Rechazada // left, but the field refused it (the error has been shown)
    };
    // The focus went out. When the control is really left, `antes` runs,
    // what was changed is written into the field and the labels get back
    // their look.
    Salida Salir(const QFocusEvent& evento, const std::function<void()>& antes = {});

private:
    void vigilar(QLabel* etiqueta);

    TkvEtiquetas etiquetas_;
    bool olvidaEtiquetas_ = false;
    bool escribeAlSalir_ = true;
    bool conFoco_ = false;
};
