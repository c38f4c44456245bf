/*
 * Binds a check box to a field: MostrarCampo reads the field into the check mark, and a user
 * toggle through nextCheckState enters edit mode and writes the new value at once through
 * updateData.
 */
#include "kvDBCheckBox.h"

#include "kvControles.h"

#include <QApplication>
#include <QKeyEvent>
#include <db/DataSet.h>
#include <db/Field.h>

namespace {

// Each ';'-separated entry is compared whole, ignoring case: with "Yes;Y" the text "y" matches but
// "Ye" does not.
bool estaEnLista(const QString& valor, const QString& lista)
{
    const QStringList valores = lista.split(QLatin1Char(';'));
    for (const QString& v : valores) {
        if (v.compare(valor, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TkvDBCheckBox::TkvDBCheckBox(QWidget* parent) : TkvDBCheckBox(QString(), parent) {}

TkvDBCheckBox::TkvDBCheckBox(const QString& texto, QWidget* parent) : QCheckBox(texto, parent)
{
    enlace_.updateData = [this](db::Field& campo) {
        // A Boolean field takes the check state; any other field takes only the first entry of the
        // list, so a box checked with ValueChecked "Yes;Y" writes "Yes".
        if (campo.dataType() == db::FieldType::Boolean)
            campo.setValue(isChecked());
        else
            campo.setText((isChecked() ? marcado_ : desmarcado_).section(QLatin1Char(';'), 0, 0));
    };
}

void TkvDBCheckBox::setValueChecked(const QString& valor)
{
    marcado_ = valor;
    // Shows the field again, since a new list may change whether its current value counts as
    // checked.
    Cargar();
}

void TkvDBCheckBox::setValueUnchecked(const QString& valor)
{
    desmarcado_ = valor;
    Cargar();
}

void TkvDBCheckBox::MostrarCampo()
{
    db::Field* campo = enlace_.field();
    bool marcada = false;
    // A missing, inactive or null field shows unchecked.
    if (campo && enlace_.isActive() && !campo->isNull()) {
        marcada = campo->dataType() == db::FieldType::Boolean
                      ? campo->asBoolean()
                      : estaEnLista(campo->text(), marcado_);
    }
    setChecked(marcada);
}

void TkvDBCheckBox::nextCheckState()
{
    if (!Enlazada()) {
        QCheckBox::nextCheckState();
        return;
    }
    // A field that cannot be put in edit mode gets a beep, and the box keeps its state.
    if (!PonerEnEdicion()) {
        QApplication::beep();
        return;
    }
    QCheckBox::nextCheckState();
    enlace_.setModified();
    // Written at once: the window may react to the new value right away.
    EjecutarPaso(QStringLiteral("Toggle"), [this] { enlace_.updateRecord(); });
}

void TkvDBCheckBox::keyPressEvent(QKeyEvent* evento)
{
    const int tecla = evento->key();
    Q_EMIT OnKeyDown(tecla, evento->modifiers());
    if (EnterToTab() && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter ||
                         tecla == Qt::Key_Down || tecla == Qt::Key_Up)) {
        evento->accept();
        // Up is swallowed without moving the focus, while Enter, Return and Down move it forward.
        if (tecla != Qt::Key_Up)
            EnviarTabulador(*this, true);
        return;
    }
    QCheckBox::keyPressEvent(evento);
}
