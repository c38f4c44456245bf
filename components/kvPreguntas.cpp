#include "kvPreguntas.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <cstdio>
#include <db/DatabaseError.h>

namespace {

class PreguntasQt : public TkvPreguntas
{
public:
    bool PreguntarSiNo(const QString& texto) override
    {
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
        if (!aceptado)
            return std::nullopt;
        return texto;
    }
};

TkvPreguntas* instalada = nullptr;

} // namespace

int TkvPreguntas::EjecutarVentana(QDialog& ventana)
{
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
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        activo_ = true;
    }
}

TkvCursorEspera::~TkvCursorEspera()
{
    if (activo_)
        QGuiApplication::restoreOverrideCursor();
}

QString TextoExcepcion(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const db::DatabaseError*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}
