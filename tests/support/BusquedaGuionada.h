#pragma once

// The components' search window as a user meets it, for the program's
// suites: it notes what the window lists, then accepts the row named
// `elegir`, or cancels when there is none. Messages and questions go to the
// program's presenter.

#include <LecturaScan.h>
#include <QDialog>
#include <kvPreguntas.h>
#include <kvScan.h>
#include <messages/Presentador.h>

namespace prueba {

class BusquedaGuionada : public TkvPreguntas
{
public:
    BusquedaGuionada() { EstablecerPreguntasComponentes(this); }
    ~BusquedaGuionada() override { EstablecerPreguntasComponentes(nullptr); }
    BusquedaGuionada(const BusquedaGuionada&) = delete;
    BusquedaGuionada& operator=(const BusquedaGuionada&) = delete;

    QString elegir;
    LecturaScan vista;
    int ventanas = 0;

    bool PreguntarSiNo(const QString& texto) override { return Presentador().PreguntaSiNo(texto); }
    void MostrarMensaje(const QString& texto) override { Presentador().Mensaje(texto); }
    int EjecutarVentana(QDialog& ventana) override
    {
        ++ventanas;
        auto* scan = qobject_cast<TkvScan*>(&ventana);
        if (!scan)
            return QDialog::Rejected;
        ventana.show();
        db::DataSet& lista = scan->Consulta();
        vista = LeerScan(*scan);
        const bool hallada =
            lista.isActive() && lista.locate(lista.field(0).fieldName(), QVariantList{elegir});
        const int resultado = hallada ? QDialog::Accepted : QDialog::Rejected;
        ventana.done(resultado);
        return resultado;
    }
};

} // namespace prueba
