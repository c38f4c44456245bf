#include "kvDBEdit.h"

#include "kvControles.h"
#include "kvDBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <db/DataSet.h>
#include <db/Field.h>

TkvDBEdit::TkvDBEdit(QWidget* parent) : QLineEdit(parent), validador_(new TkvValidadorNumero(this))
{
    enlace_.updateData = [this](db::Field& campo) { campo.setText(text()); };
    connect(&enlace_, &db::FieldLink::dataChanged, this, &TkvDBEdit::cargar);
    connect(&enlace_, &db::FieldLink::activeChanged, this, &TkvDBEdit::cargar);
    connect(this, &QLineEdit::textEdited, this, &TkvDBEdit::alEditarTexto);
}

void TkvDBEdit::setEtiqueta1(QLabel* etiqueta)
{
    etiquetas_.setEtiqueta1(etiqueta);
    vigilar(etiqueta);
}

void TkvDBEdit::setEtiqueta2(QLabel* etiqueta)
{
    etiquetas_.setEtiqueta2(etiqueta);
    vigilar(etiqueta);
}

void TkvDBEdit::vigilar(QLabel* etiqueta)
{
    if (!etiqueta)
        return;
    // With neither label left there is nothing to highlight.
    connect(etiqueta, &QObject::destroyed, this, [this](QObject* ida) {
        if (Etiqueta1() == ida)
            etiquetas_.setEtiqueta1(nullptr);
        if (Etiqueta2() == ida)
            etiquetas_.setEtiqueta2(nullptr);
        if (!etiquetas_.QuedaAlguna())
            etiquetas_.setEtiqueta(false);
    });
}

void TkvDBEdit::setTipoNumero(TipoNumero tipo)
{
    tipoFijo_ = true;
    aplicarTipo(tipo);
}

void TkvDBEdit::aplicarTipo(TipoNumero tipo)
{
    validador_->setTipo(tipo);
    setValidator(tipo == TipoNumero::Ninguno ? nullptr : validador_);
}

void TkvDBEdit::cargar()
{
    if (!enlazada() || cargando_)
        return;
    db::Field* campo = enlace_.field();
    if (!tipoFijo_)
        aplicarTipo(TipoNumeroDe(campo));
    QString texto;
    if (campo && enlace_.isActive())
        texto = conFoco_ ? TextoEdicion(*campo) : campo->displayText();
    const int longitud = campo && campo->dataType() == db::FieldType::String && campo->size() > 0
                             ? campo->size()
                             : 32767;
    if (maxLength() != longitud)
        setMaxLength(longitud);
    if (texto != QLineEdit::text())
        setText(texto);
}

void TkvDBEdit::alEditarTexto()
{
    if (!enlazada())
        return;
    // Text that came some other way than a key (the context menu's paste)
    // still needs the dataset in edit mode, and must survive its reload.
    const QString texto = QLineEdit::text();
    const int cursor = cursorPosition();
    bool editando = enlace_.isEditing();
    if (!editando) {
        cargando_ = true;
        editando = enlace_.edit();
        cargando_ = false;
    }
    if (!editando) {
        QApplication::beep();
        cargar();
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
    if (!validator() || evento.text().isEmpty() || !evento.text().at(0).isPrint())
        return false;
    QString prevista = QLineEdit::text();
    int desde = cursorPosition();
    if (hasSelectedText()) {
        desde = selectionStart();
        prevista.remove(desde, selectedText().size());
    }
    prevista.insert(desde, evento.text());
    int posicion = desde + 1;
    return validator()->validate(prevista, posicion) == QValidator::Invalid;
}

void TkvDBEdit::keyPressEvent(QKeyEvent* evento)
{
    const int tecla = evento->key();
    Q_EMIT OnKeyDown(tecla, evento->modifiers());
    if (enterToTab_ && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter ||
                        tecla == Qt::Key_Down || tecla == Qt::Key_Up)) {
        evento->accept();
        EnviarTabulador(*this, tecla != Qt::Key_Up);
        return;
    }
    if (tecla == Qt::Key_Escape && enlazada() && enlace_.isModified()) {
        // Back to what the field holds, dropping what was typed; the window
        // still sees the Escape.
        auto escribir = std::move(enlace_.updateData);
        enlace_.updateData = nullptr;
        enlace_.updateRecord();
        enlace_.updateData = std::move(escribir);
        cargar();
        selectAll();
        evento->ignore();
        return;
    }
    if (refusaCaracter(*evento)) {
        QApplication::beep();
        evento->accept();
        return;
    }
    if (enlazada() && TeclaModificaTexto(*evento) && !isReadOnly() && !enlace_.isEditing()) {
        cargando_ = true;
        const bool editando = enlace_.edit();
        cargando_ = false;
        if (!editando) {
            QApplication::beep();
            evento->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(evento);
}

bool TkvDBEdit::dentroDeRejilla() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<TkvDBGrid*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

void TkvDBEdit::focusInEvent(QFocusEvent* evento)
{
    if (!conFoco_) {
        etiquetas_.Resaltar();
        conFoco_ = true;
        cargar();
    }
    QLineEdit::focusInEvent(evento);
    if (dentroDeRejilla())
        selectAll();
}

void TkvDBEdit::focusOutEvent(QFocusEvent* evento)
{
    if (SalidaReal(*evento) && conFoco_) {
        const bool escrito = !enlazada() || EjecutarPaso(QStringLiteral("DoExit"),
                                                         [this] { enlace_.updateRecord(); });
        conFoco_ = false;
        etiquetas_.Restaurar();
        if (escrito) {
            cargar();
        } else {
            // The field refused the text: back into the edit to mend it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    setFocus(Qt::OtherFocusReason);
                    selectAll();
                },
                Qt::QueuedConnection);
        }
    }
    QLineEdit::focusOutEvent(evento);
}
