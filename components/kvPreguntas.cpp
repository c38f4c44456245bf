/*
 * Provides the default presenter of questions and messages, which falls back to stderr or a
 * refusal when no widget application exists, the hooks to install another presenter, and the wait
 * cursor. Each TkvCursorEspera registers with one TEsperas object owned by the application.
 * TEsperas pushes an override cursor for each wait and, through an application-wide event filter,
 * pops the cursors of live waits while a modal dialog is shown and pushes them again when that
 * dialog hides. Each wait's cursor is popped once, either when it is put aside or when it ends, so
 * pushes and pops stay paired.
 */
#include "kvPreguntas.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <algorithm>
#include <cstdio>
#include <db/DatabaseError.h>
#include <vector>

namespace {

class PreguntasQt : public TkvPreguntas
{
public:
    bool PreguntarSiNo(const QString& texto) override
    {
        // Without a QApplication no box can be shown: the text goes to stderr and the answer is
        // No.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
            return false;
        }
        return QMessageBox::question(nullptr, QString(), texto,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }

    void MostrarMensaje(const QString& texto) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
            return;
        }
        QMessageBox::information(nullptr, QString(), texto);
    }

    std::optional<QString> PedirTexto(const QString& titulo, const QString& etiqueta,
                                      const QString& inicial) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return std::nullopt;
        bool aceptado = false;
        const QString texto =
            QInputDialog::getText(nullptr, titulo, etiqueta, QLineEdit::Normal, inicial, &aceptado);
        // A cancelled dialog gives nothing, just as a missing application does.
        if (!aceptado)
            return std::nullopt;
        return texto;
    }
};

// The installed presenter, not owned here; null means the default one.
TkvPreguntas* instalada = nullptr;

// The waits alive. A modal dialog waits for the user, not for the program:
// while it is up, the waits begun before it are put aside, and they come back
// as it goes. A progress window is the program at work and puts nothing aside.
class TEsperas : public QObject
{
public:
    static TEsperas& Una()
    {
        // A QPointer, so that once the application has deleted the object (it is its parent), the
        // next call creates a new one instead of using a dangling pointer.
        static QPointer<TEsperas> una;
        if (!una)
            una = new TEsperas(*QCoreApplication::instance());
        return *una;
    }

    void Empezar(const TkvCursorEspera* espera)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        esperas_.push_back({espera, nullptr});
    }

    void Terminar(const TkvCursorEspera* espera)
    {
        const auto it = std::find_if(esperas_.begin(), esperas_.end(),
                                     [espera](const TEspera& e) { return e.espera == espera; });
        if (it == esperas_.end())
            return;
        // A wait put aside already had its cursor popped in Apartar; popping it again would
        // unbalance the cursor stack.
        if (!it->apartadaPor)
            QGuiApplication::restoreOverrideCursor();
        esperas_.erase(it);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // Only Show and Hide events the program sends are considered; spontaneous ones come from
        // the window system, for example on minimizing.
        if (evento->spontaneous())
            return false;
        if (evento->type() == QEvent::Show && EsperaAlUsuario(*objeto))
            Apartar(objeto);
        else if (evento->type() == QEvent::Hide)
            Devolver(objeto);
        return false;
    }

private:
    struct TEspera
    {
        const TkvCursorEspera* espera;
        const QObject* apartadaPor; // the dialog that put it aside; none while shown
    };

    explicit TEsperas(QCoreApplication& aplicacion) : QObject(&aplicacion)
    {
        aplicacion.installEventFilter(this);
    }

    static bool EsperaAlUsuario(const QObject& objeto)
    {
        const auto* dialogo = qobject_cast<const QDialog*>(&objeto);
        return dialogo && dialogo->isWindow() && dialogo->isModal() &&
               !qobject_cast<const QProgressDialog*>(dialogo);
    }

    void Apartar(const QObject* dialogo)
    {
        for (TEspera& e : esperas_) {
            // A wait put aside stays tied to the dialog that put it aside, so it returns only when
            // that dialog hides, not when a dialog opened later does.
            if (e.apartadaPor)
                continue;
            e.apartadaPor = dialogo;
            QGuiApplication::restoreOverrideCursor();
        }
    }

    void Devolver(const QObject* dialogo)
    {
        for (TEspera& e : esperas_) {
            if (e.apartadaPor != dialogo)
                continue;
            e.apartadaPor = nullptr;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }

    std::vector<TEspera> esperas_;
};

} // namespace

int TkvPreguntas::EjecutarVentana(QDialog& ventana)
{
    // Without a widget application the window is not run and 0, the value of QDialog::Rejected, is
    // returned.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    return ventana.exec();
}

TkvPreguntas& PreguntasComponentes()
{
    static PreguntasQt porDefecto;
    return instalada ? *instalada : porDefecto;
}

void EstablecerPreguntasComponentes(TkvPreguntas* preguntas)
{
    instalada = preguntas;
}

TkvCursorEspera::TkvCursorEspera()
{
    // A cursor is pushed only under a GUI application; activo_ records it so that the destructor
    // pops only what was pushed.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        TEsperas::Una().Empezar(this);
        activo_ = true;
    }
}

TkvCursorEspera::~TkvCursorEspera()
{
    // Once the application is gone, nothing is restored.
    if (activo_ && QCoreApplication::instance())
        TEsperas::Una().Terminar(this);
}

QString TextoExcepcion(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const db::DatabaseError*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}
