#include "SubcarpetasEjercicio.h"

#include "Configuracion.h"
#include "ConfiguracionReglas.h"
#include "data/ClavesCarpeta.h"
#include "data/ModuloDatos.h"
#include "messages/Mensajes.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QLabel>
#include <QPushButton>
#include <db/StatementHelpers.h>
#include <kvDBEditLookupSrc.h>

namespace {

QString F(const char* texto)
{
    return QString::fromLatin1(texto);
}

} // namespace

int LineaEjercicio(db::Database& base, int idTipo, const QString& contenedora,
                   const QString& ejercicio)
{
    if (const std::optional<int> existente =
            LineaDeSubcarpeta(base, idTipo, contenedora, ejercicio))
        return *existente;
    return InsertarLineaConClaves(base, idTipo, contenedora, ejercicio);
}

QString TituloCrearEjercicio(const QString& ejercicio)
{
    return QStringLiteral("Crear Estructura Año ") + ejercicio;
}

QString PreguntaCrearEjercicio(const QString& ejercicio)
{
    return QStringLiteral("\n\n¿ Deseas Crear Estructura Año ") + ejercicio + QStringLiteral(" ?");
}

void TFormConfiguracion::BitBtn1Click(QPushButton* boton)
{
    CrearSubcarpetaEjercicio(boton->property("Tag").toInt());
}

void TFormConfiguracion::BitBtnCrearAnioTodosClick()
{
    // The question names the year the lines get: the window's fiscal year.
    const QString ejercicio = LabelValorEjercicioEmpresa->text().trimmed();
    if (ejercicio.isEmpty()) {
        MensajeAviso(QStringLiteral("\t\n\t\nNo se conoce el ejercicio: no se pueden crear las "
                                    "subcarpetas del año."));
        return;
    }
    if (!ConfirmarProceso(TituloCrearEjercicio(ejercicio), PreguntaCrearEjercicio(ejercicio)))
        return;
    CrearSubcarpetaEjercicio(BitBtnCrearAnioTodos->property("Tag").toInt());
}

void TFormConfiguracion::CrearSubcarpetaEjercicio(int tag)
{
    if (!filaAbierta_)
        return;
    const QString ejercicio = LabelValorEjercicioEmpresa->text().trimmed();
    db::Database& base = DatosSesion().BaseDatos;
    QStringList sinCrear;
    // The lines and the row that points at them, all or none.
    const int id = Grabar([&] {
        QVariantMap cambios;
        for (const TGrupoPreferencia* g : GruposDeCreacion(Sesion().ProgramaOrigen, tag)) {
            const int idTipo =
                EditorContenedora(g->prefijo)->ParamByName(F("ParIdTipo")).valor.toInt();
            const QString contenedora = Texto(ColumnaContenedora(g->prefijo));
            if (idTipo <= 0 || contenedora.isEmpty() || ejercicio.isEmpty()) {
                sinCrear << g->titulo;
                continue;
            }
            cambios.insert(ColumnaIdLinea(g->prefijo),
                           LineaEjercicio(base, idTipo, contenedora, ejercicio));
            cambios.insert(ColumnaSubcarpeta(g->prefijo), ejercicio);
            elegidos_.insert(g->prefijo);
        }
        return cambios;
    });
    creacionGrabada_ = true;
    ReleerFila(id, true);
    if (!sinCrear.isEmpty())
        MensajeAviso(QStringLiteral("\t\n\t\nNo se ha creado la subcarpeta del ejercicio %1 para: "
                                    "%2.\t\n\t\nFalta el tipo de documento, la carpeta "
                                    "contenedora o el ejercicio.")
                         .arg(ejercicio, sinCrear.join(F(", "))));
}
