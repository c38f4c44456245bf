/*
 * A plain-text editor bound to a database field through a field link. Text the user types puts the
 * record into edit mode and marks the field modified. The text is copied into the field when the
 * link asks for its data, such as on leaving the editor. Changes that come from the record reload
 * the text. A loading flag tells the editor's own reloads apart from the user's typing, so a
 * reload never starts an edit.
 */
#pragma once

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <db/DataSource.h>
#include <db/Field.h>
#include <kvControles.h>
#include <kvEtiquetas.h>
#include <messages/Guardia.h>

// The notes editor: a memo on its field, its caption red and bold while it
// has the focus; what was typed goes into the field when it is left or the
// record is posted. The text wraps at words and scrolls up and down; with
// EnterToTab, Enter moves on instead of breaking the line.
class TMemoPlantilla : public QPlainTextEdit
{
public:
    explicit TMemoPlantilla(QWidget* parent) : QPlainTextEdit(parent)
    {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // When the link asks for the data, for example on updateRecord or on posting, the field
        // takes the editor's current text.
        enlace_.updateData = [this](db::Field& campo) { campo.setValue(toPlainText()); };
        connect(&enlace_, &db::FieldLink::dataChanged, this, [this] { Mostrar(); });
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            // Set while the editor replaces its own text, so reloading from the field doesn't put
            // the record in edit mode.
            if (cargando_)
                return;
            Proteger([this] {
                // Only the first keystroke on a record that isn't being edited starts the edit.
                // Later keystrokes just mark the field modified.
                if (!enlace_.isEditing()) {
                    // The typed text is saved first because edit() can reload the editor from the
                    // field and would lose the keystroke.
                    const QString texto = toPlainText();
                    cargando_ = true;
                    auto fin = qScopeGuard([this] { cargando_ = false; });
                    // If the record cannot enter edit mode, the editor goes back to the field's
                    // value, and nothing is marked modified.
                    if (!enlace_.edit()) {
                        Mostrar();
                        return;
                    }
                    // Puts the typed text back and the cursor at the end, because the edit may
                    // have reloaded the field's value.
                    setPlainText(texto);
                    moveCursor(QTextCursor::End);
                }
                enlace_.setModified();
            });
        });
    }
    void Enlazar(db::DataSource* fuente, const QString& campo)
    {
        enlace_.setDataSource(fuente);
        enlace_.setFieldName(campo);
    }
    TkvEtiquetas& Etiquetas() { return etiquetas_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }

protected:
    void keyPressEvent(QKeyEvent* evento) override
    {
        const bool intro = evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter;
        // Shift+Enter still breaks the line when EnterToTab is on.
        if (enterToTab_ && intro && !(evento->modifiers() & Qt::ShiftModifier)) {
            evento->accept();
            EnviarTabulador(*this, true);
            return;
        }
        QPlainTextEdit::keyPressEvent(evento);
    }
    void focusInEvent(QFocusEvent* evento) override
    {
        etiquetas_.Resaltar();
        QPlainTextEdit::focusInEvent(evento);
    }
    void focusOutEvent(QFocusEvent* evento) override
    {
        // The text goes into the field before the caption loses its highlight and before focus
        // moves on.
        Proteger([this] { enlace_.updateRecord(); });
        etiquetas_.Restaurar();
        QPlainTextEdit::focusOutEvent(evento);
    }

private:
    void Mostrar()
    {
        cargando_ = true;
        auto fin = qScopeGuard([this] { cargando_ = false; });
        // With no active link, or no field, the editor shows empty text.
        const db::Field* campo = enlace_.isActive() ? enlace_.field() : nullptr;
        setPlainText(campo ? campo->asString() : QString());
    }

    db::FieldLink enlace_;
    TkvEtiquetas etiquetas_;
    bool cargando_ = false;
    bool enterToTab_ = false;
};
