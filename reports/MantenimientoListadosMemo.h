#pragma once

#include <QPlainTextEdit>
#include <QScopeGuard>
#include <db/DataSource.h>
#include <db/Field.h>
#include <kvEtiquetas.h>
#include <messages/Guardia.h>

// The notes editor: a memo on its field, its caption red and bold while it
// has the focus; what was typed goes into the field when it is left or the
// record is posted.
class TMemoPlantilla : public QPlainTextEdit
{
public:
    explicit TMemoPlantilla(QWidget* parent) : QPlainTextEdit(parent)
    {
        enlace_.updateData = [this](db::Field& campo) { campo.setValue(toPlainText()); };
        connect(&enlace_, &db::FieldLink::dataChanged, this, [this] { Mostrar(); });
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (cargando_)
                return;
            Proteger([this] {
                if (!enlace_.isEditing()) {
                    const QString texto = toPlainText();
                    cargando_ = true;
                    auto fin = qScopeGuard([this] { cargando_ = false; });
                    if (!enlace_.edit()) {
                        Mostrar();
                        return;
                    }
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

protected:
    void focusInEvent(QFocusEvent* evento) override
    {
        etiquetas_.Resaltar();
        QPlainTextEdit::focusInEvent(evento);
    }
    void focusOutEvent(QFocusEvent* evento) override
    {
        Proteger([this] { enlace_.updateRecord(); });
        etiquetas_.Restaurar();
        QPlainTextEdit::focusOutEvent(evento);
    }

private:
    void Mostrar()
    {
        cargando_ = true;
        auto fin = qScopeGuard([this] { cargando_ = false; });
        const db::Field* campo = enlace_.isActive() ? enlace_.field() : nullptr;
        setPlainText(campo ? campo->asString() : QString());
    }

    db::FieldLink enlace_;
    TkvEtiquetas etiquetas_;
    bool cargando_ = false;
};
