/*
 * Binds a line edit to one field through enlace_: MostrarCampo fills the text from the field, its
 * edit text while focused and its display text otherwise, and the updateData callback writes the
 * text back with setText. Keys pass through keyPressEvent, which refuses characters the number
 * validator would reject and puts the dataset in edit mode before a key changes the text;
 * textEdited does the same for text that arrives without a key. Focus in reloads the field, and
 * focus out acts on what Salir reports.
 */
#include "kvDBEdit.h"

#include "kvControles.h"
#include "kvDBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <db/DataSet.h>
#include <db/Field.h>
#include <db/ZeroDate.h>

TkvDBEdit::TkvDBEdit(QWidget* parent) : QLineEdit(parent), validador_(new TkvValidadorNumero(this))
{
    setOlvidaEtiquetas(true);
    enlace_.updateData = [this](db::Field& campo) { campo.setText(text()); };
    connect(this, &QLineEdit::textEdited, this, &TkvDBEdit::alEditarTexto);
}

void TkvDBEdit::setTipoNumero(TipoNumero tipo)
{
    // Once a type is fixed, MostrarCampo no longer replaces it with the bound field's type on each
    // load.
    tipoFijo_ = true;
    aplicarTipo(tipo);
}

void TkvDBEdit::aplicarTipo(TipoNumero tipo)
{
    validador_->setTipo(tipo);
    // The one owned validator is reused for every type; Ninguno removes it, so any text is
    // accepted.
    setValidator(tipo == TipoNumero::Ninguno ? nullptr : validador_);
}

void TkvDBEdit::MostrarCampo()
{
    db::Field* campo = enlace_.field();
    if (!tipoFijo_)
        aplicarTipo(TipoNumeroDe(campo));
    QString texto;
    if (campo && enlace_.isActive() && !SinFechaQueMostrar(*campo))
        texto = ConFoco() ? TextoEdicion(*campo) : campo->displayText();
    // Only a string field with a positive size limits the length: a String field of size 10 caps
    // the text at 10 characters, while any other field, or none, gets 32767, the line edit's
    // default.
    const int longitud = campo && campo->dataType() == db::FieldType::String && campo->size() > 0
                             ? campo->size()
                             : 32767;
    if (maxLength() != longitud)
        setMaxLength(longitud);
    // Comparing first keeps the cursor and selection where they are when a reload brings the same
    // text.
    if (texto != QLineEdit::text())
        setText(texto);
}

// The zero date stands for no date: a view shows it blank, while an edit that
// can write it back keeps it as it is.
bool TkvDBEdit::SinFechaQueMostrar(const db::Field& campo) const
{
    // Only a read-only edit blanks the zero date, because an editable one writes its text back.
    return isReadOnly() && campo.dataType() == db::FieldType::DateTime &&
           db::isZeroDate(campo.value());
}

void TkvDBEdit::alEditarTexto()
{
    if (!Enlazada())
        return;
    // Text that came some other way than a key (the context menu's paste)
    // still needs the dataset in edit mode, and must survive its reload.
    const QString texto = QLineEdit::text();
    const int cursor = cursorPosition();
    // The typed text and cursor are saved before PonerEnEdicion, and are put back if entering edit
    // mode reloaded the text from the field.
    if (!PonerEnEdicion()) {
        QApplication::beep();
        Cargar();
        return;
    }
    if (QLineEdit::text() != texto) {
        setText(texto);
        setCursorPosition(cursor);
    }
    enlace_.setModified();
}

bool TkvDBEdit::refusaCaracter(const QKeyEvent& evento) const
{
    // Navigation and control keys, and any key when no validator is set, are never refused here.
    if (!validator() || evento.text().isEmpty() || !evento.text().at(0).isPrint())
        return false;
    QString prevista = QLineEdit::text();
    int desde = cursorPosition();
    if (hasSelectedText()) {
        desde = selectionStart();
        prevista.remove(desde, selectedText().size());
    }
    // Builds the text as it would be after the key. With text "12", cursor at 1 and key "a", this
    // gives "1a2" with position 2.
    prevista.insert(desde, evento.text());
    int posicion = desde + 1;
    // Only Invalid refuses; an Intermediate text passes, as a number goes through incomplete forms
    // while it is typed.
    return validator()->validate(prevista, posicion) == QValidator::Invalid;
}

void TkvDBEdit::keyPressEvent(QKeyEvent* evento)
{
    const int tecla = evento->key();
    Q_EMIT OnKeyDown(tecla, evento->modifiers());
    if (EnterToTab() && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter ||
                         tecla == Qt::Key_Down || tecla == Qt::Key_Up)) {
        evento->accept();
        EnviarTabulador(*this, tecla != Qt::Key_Up);
        return;
    }
    if (tecla == Qt::Key_Escape && Enlazada() && enlace_.isModified()) {
        // Back to what the field holds, dropping what was typed; the window
        // still sees the Escape.
        auto escribir = std::move(enlace_.updateData);
        enlace_.updateData = nullptr;
        enlace_.updateRecord();
        enlace_.updateData = std::move(escribir);
        Cargar();
        selectAll();
        evento->ignore();
        return;
    }
    if (refusaCaracter(*evento)) {
        QApplication::beep();
        evento->accept();
        return;
    }
    // A key that would change the text of a bound edit is refused when the dataset cannot enter
    // edit mode.
    if (Enlazada() && TeclaModificaTexto(*evento) && !isReadOnly() && !PonerEnEdicion()) {
        QApplication::beep();
        evento->accept();
        return;
    }
    QLineEdit::keyPressEvent(evento);
}

bool TkvDBEdit::dentroDeRejilla() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<TkvDBGrid*>(w))
            return true;
        // The walk stops at the first window, so a grid outside this edit's own window is not
        // counted.
        if (w->isWindow())
            break;
    }
    return false;
}

void TkvDBEdit::focusInEvent(QFocusEvent* evento)
{
    // Reloading after a real entry lets MostrarCampo show the field's edit text rather than its
    // display text.
    if (Entrar())
        Cargar();
    QLineEdit::focusInEvent(evento);
    if (dentroDeRejilla())
        selectAll();
}

void TkvDBEdit::focusOutEvent(QFocusEvent* evento)
{
    switch (Salir(*evento)) {
    case Salida::Sigue:
        break;
    case Salida::Escrita:
        // Once written, the text is reloaded so that it shows the field's display form now that
        // the edit no longer has the focus.
        Cargar();
        break;
    case Salida::Rechazada:
        // The field refused the text: back into the edit to mend it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setFocus(Qt::OtherFocusReason);
                selectAll();
            },
            Qt::QueuedConnection);
        break;
    }
    QLineEdit::focusOutEvent(evento);
}
