/*
 * Ties the checked item of a radio group to a field's text. MostrarCampo checks the item whose
 * Valor equals the field's text, or none. Before a click, PuedeCambiar lets a bound group change
 * only if its record can be put in edit. AlCambiar then marks the link modified and updates the
 * record, which runs updateData with the newly checked item's value.
 */
#include "kvDBRadioGroup.h"

#include "kvControles.h"

#include <QKeyEvent>
#include <db/DataSet.h>
#include <db/Field.h>

TkvDBRadioGroup::TkvDBRadioGroup(QWidget* parent) : TkvRadioGroup(parent)
{
    // Unlike the plain group, the skin may draw this one.
    setTag(0);
    // With no item checked, Valor(-1) gives an empty string, so the field is set to empty text.
    enlace_.updateData = [this](db::Field& campo) { campo.setText(Valor(ItemIndex())); };
}

void TkvDBRadioGroup::setValues(const QStringList& valores)
{
    valores_ = valores;
    Cargar();
}

QString TkvDBRadioGroup::Valor(int indice) const
{
    if (indice < 0 || indice >= Items().size())
        return {};
    // Past the end of Values, value() gives an empty string. For example, Values {"S"} with items
    // {"Yes","No"} gives "S" for item 0 and "No" for item 1.
    const QString valor = valores_.value(indice);
    return valor.isEmpty() ? Items().at(indice) : valor;
}

void TkvDBRadioGroup::MostrarCampo()
{
    db::Field* campo = enlace_.field();
    const QString valor = campo && enlace_.isActive() ? campo->text() : QString();
    int indice = -1;
    // An empty field text checks no item and is never compared.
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
    return !Enlazada() || PonerEnEdicion();
}

void TkvDBRadioGroup::AlCambiar(int)
{
    if (!Enlazada())
        return;
    enlace_.setModified();
    EjecutarPaso(QStringLiteral("Click"), [this] { enlace_.updateRecord(); });
}

bool TkvDBRadioGroup::TeclaBoton(QKeyEvent& evento)
{
    const int tecla = evento.key();
    Q_EMIT OnKeyDown(tecla, evento.modifiers());
    // Returning false leaves every other key to the base group.
    if (!EnterToTab() || (tecla != Qt::Key_Return && tecla != Qt::Key_Enter))
        return false;
    EnviarTabulador(*this, true);
    return true;
}
