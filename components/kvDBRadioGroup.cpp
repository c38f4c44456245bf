#include "kvDBRadioGroup.h"

#include "kvControles.h"

#include <QKeyEvent>
#include <db/DataSet.h>
#include <db/Field.h>

TkvDBRadioGroup::TkvDBRadioGroup(QWidget* parent) : TkvRadioGroup(parent)
{
    // Unlike the plain group, the skin may draw this one.
    setTag(0);
    enlace_.updateData = [this](db::Field& campo) { campo.setText(Valor(ItemIndex())); };
    connect(&enlace_, &db::FieldLink::dataChanged, this, &TkvDBRadioGroup::cargar);
    connect(&enlace_, &db::FieldLink::activeChanged, this, &TkvDBRadioGroup::cargar);
}

void TkvDBRadioGroup::setValues(const QStringList& valores)
{
    valores_ = valores;
    cargar();
}

QString TkvDBRadioGroup::Valor(int indice) const
{
    if (indice < 0 || indice >= Items().size())
        return {};
    const QString valor = valores_.value(indice);
    return valor.isEmpty() ? Items().at(indice) : valor;
}

void TkvDBRadioGroup::cargar()
{
    if (!enlazada() || cargando_)
        return;
    db::Field* campo = enlace_.field();
    const QString valor = campo && enlace_.isActive() ? campo->text() : QString();
    int indice = -1;
    for (int i = 0; i < Items().size() && !valor.isEmpty(); ++i) {
        if (Valor(i) == valor) {
            indice = i;
            break;
        }
    }
    setItemIndex(indice);
}

bool TkvDBRadioGroup::PuedeCambiar(int)
{
    if (!enlazada() || enlace_.isEditing())
        return true;
    cargando_ = true;
    const bool editando = enlace_.edit();
    cargando_ = false;
    return editando;
}

void TkvDBRadioGroup::AlCambiar(int)
{
    if (!enlazada())
        return;
    enlace_.setModified();
    EjecutarPaso(QStringLiteral("Click"), [this] { enlace_.updateRecord(); });
}

bool TkvDBRadioGroup::TeclaBoton(QKeyEvent& evento)
{
    const int tecla = evento.key();
    Q_EMIT OnKeyDown(tecla, evento.modifiers());
    if (!enterToTab_ || (tecla != Qt::Key_Return && tecla != Qt::Key_Enter))
        return false;
    EnviarTabulador(*this, true);
    return true;
}
