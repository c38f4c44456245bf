/*
 * Binds a combo box to a field through a list of items, each "display\tvalue" or plain text:
 * MostrarCampo selects the item whose value matches the field, a pick from the list is written at
 * once, and typed text is only marked modified until Salir writes it on leaving.
 */
#include "kvDBComboBox.h"

#include "kvControles.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <db/DataSet.h>
#include <db/Field.h>

TkvDBComboBox::TkvDBComboBox(QWidget* parent) : QComboBox(parent)
{
    // Without a placeholder a list combo would pick its first item by itself.
    setPlaceholderText(QStringLiteral(" "));
    // Writes the item's value when an item is current and, in an editable box, the text still
    // equals that item; otherwise it writes the typed text, or an empty text for a list-only box.
    enlace_.updateData = [this](db::Field& campo) {
        const int i = currentIndex();
        const bool elegido = i >= 0 && (!isEditable() || itemText(i) == currentText());
        campo.setText(elegido ? Valor(i) : isEditable() ? currentText() : QString());
    };
    connect(this, &QComboBox::activated, this, &TkvDBComboBox::alElegir);
}

void TkvDBComboBox::setItems(const QStringList& elementos)
{
    elementos_ = elementos;
    rellenar();
}

void TkvDBComboBox::setMapList(bool on)
{
    mapList_ = on;
    rellenar();
}

// With "Madrid\tMAD" the value is "MAD" when MapList is on and "Madrid" when it is off; an entry
// without a tab is its own value.
QString TkvDBComboBox::Valor(int indice) const
{
    if (indice < 0 || indice >= elementos_.size())
        return {};
    const QString& e = elementos_.at(indice);
    const qsizetype tab = e.indexOf(QLatin1Char('\t'));
    return mapList_ && tab >= 0 ? e.mid(tab + 1) : e.left(tab >= 0 ? tab : e.size());
}

void TkvDBComboBox::rellenar()
{
    // Set while the list is rebuilt so that alEditarTexto ignores the changes; the closing Cargar
    // selects the field's item again.
    cargando_ = true;
    clear();
    for (const QString& e : elementos_)
        addItem(e.section(QLatin1Char('\t'), 0, 0));
    setCurrentIndex(-1);
    cargando_ = false;
    Cargar();
}

void TkvDBComboBox::MostrarCampo()
{
    cargando_ = true;
    db::Field* campo = enlace_.field();
    const QString valor = campo && enlace_.isActive() ? campo->text() : QString();
    int indice = -1;
    // An empty field value matches no item and leaves nothing selected.
    for (int i = 0; i < elementos_.size() && !valor.isEmpty(); ++i) {
        if (Valor(i) == valor) {
            indice = i;
            break;
        }
    }
    setCurrentIndex(indice);
    if (indice < 0 && isEditable())
        setEditText(valor);
    cargando_ = false;
}

void TkvDBComboBox::alElegir(int)
{
    if (!Enlazada() || cargando_)
        return;
    if (!PonerEnEdicion()) {
        QApplication::beep();
        Cargar();
        return;
    }
    enlace_.setModified();
    // A choice from the list is written at once, so that the rest of the
    // window sees it.
    EjecutarPaso(QStringLiteral("Change"), [this] { enlace_.updateRecord(); });
}

void TkvDBComboBox::alEditarTexto()
{
    if (!Enlazada() || cargando_)
        return;
    // Kept so that the typed text survives if entering edit mode changes what the box shows.
    const QString texto = currentText();
    if (!PonerEnEdicion()) {
        QApplication::beep();
        Cargar();
        return;
    }
    if (currentText() != texto)
        setEditText(texto);
    enlace_.setModified();
}

void TkvDBComboBox::keyPressEvent(QKeyEvent* evento)
{
    const int tecla = evento->key();
    Q_EMIT OnKeyDown(tecla, evento->modifiers());
    if (EnterToTab() && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
        evento->accept();
        EnviarTabulador(*this, true);
        return;
    }
    // A text key on a field that cannot be edited is swallowed with a beep before the box changes.
    if (isEditable() && Enlazada() && TeclaModificaTexto(*evento) && !PonerEnEdicion()) {
        QApplication::beep();
        evento->accept();
        return;
    }
    QComboBox::keyPressEvent(evento);
    if (isEditable() && lineEdit() && TeclaModificaTexto(*evento))
        alEditarTexto();
}

void TkvDBComboBox::focusInEvent(QFocusEvent* evento)
{
    Entrar();
    QComboBox::focusInEvent(evento);
}

void TkvDBComboBox::focusOutEvent(QFocusEvent* evento)
{
    Salir(*evento);
    QComboBox::focusOutEvent(evento);
}
