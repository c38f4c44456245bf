/*
 * Finds or creates the folder lines for a fiscal year and builds the texts shown to the user about
 * them. The handlers of TFormConfiguracion's ">> Crear" buttons use these for the groups tied to a
 * button's Tag. CrearSubcarpetaEjercicio writes the line ids and the year name into the window's
 * open row through one Grabar call, then rereads the row and reports the groups it reused or
 * skipped.
 */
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

// Latin-1 conversion, enough for the plain ASCII literals passed to it here.
QString F(const char* texto)
{
    return QString::fromLatin1(texto);
}

} // namespace

THallado<int> LineaEjercicio(db::Database& base, int idTipo, const QString& contenedora,
                             const QString& ejercicio)
{
    // BuscarOCrear gets the lookup of an existing subfolder line and the insertion of a new one as
    // two callbacks, and returns the id together with whether it already existed.
    return BuscarOCrear<int>(
        base, [&] { return LineaDeSubcarpeta(base, idTipo, contenedora, ejercicio); },
        [&] { return InsertarLineaConClaves(base, idTipo, contenedora, ejercicio); });
}

QString AvisoSubcarpetasExistentes(const QString& ejercicio, const QStringList& grupos)
{
    return QStringLiteral("\t\n\t\nLa subcarpeta del ejercicio %1 ya existía para: %2.\t\n\t\n"
                          "No se ha creado otra: se ha usado la que había.")
        .arg(ejercicio, grupos.join(F(", ")));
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
    // The button's "Tag" property selects which preference groups get a subfolder.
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
    // Unlike the single-group buttons, this path asks for confirmation and checks the year before
    // going on.
    CrearSubcarpetaEjercicio(BitBtnCrearAnioTodos->property("Tag").toInt());
}

void TFormConfiguracion::CrearSubcarpetaEjercicio(int tag)
{
    // Without an open row there is nowhere to write the line ids, so nothing is created.
    if (!filaAbierta_)
        return;
    const QString ejercicio = LabelValorEjercicioEmpresa->text().trimmed();
    db::Database& base = DatosSesion().BaseDatos;
    QStringList sinCrear;
    QStringList existentes;
    // The lines and the row that points at them, all or none; the row's
    // commit ends the structure lock the lines were found or made under.
    const int id = Grabar([&] {
        QVariantMap cambios;
        for (const TGrupoPreferencia* g : GruposDeCreacion(Sesion().ProgramaOrigen, tag)) {
            const int idTipo =
                EditorContenedora(g->prefijo)->ParamByName(F("ParIdTipo")).valor.toInt();
            const QString contenedora = Texto(ColumnaContenedora(g->prefijo));
            // A group missing its type id, container or year is listed and skipped while the other
            // groups still go ahead. The year check matters here because BitBtn1Click reaches this
            // point without checking the year first.
            if (idTipo <= 0 || contenedora.isEmpty() || ejercicio.isEmpty()) {
                sinCrear << g->titulo;
                continue;
            }
            const THallado<int> linea = LineaEjercicio(base, idTipo, contenedora, ejercicio);
            if (linea.yaEstaba)
                existentes << g->titulo;
            // Two columns of the row are set for each group: the line id and the subfolder named
            // after the year. elegidos_ records the group's prefix.
            cambios.insert(ColumnaIdLinea(g->prefijo), linea.valor);
            cambios.insert(ColumnaSubcarpeta(g->prefijo), ejercicio);
            elegidos_.insert(g->prefijo);
        }
        return cambios;
    });
    // Only reached when Grabar returns normally, after which the reread row shows the new ids.
    creacionGrabada_ = true;
    ReleerFila(id, true);
    if (!existentes.isEmpty())
        MensajeAviso(AvisoSubcarpetasExistentes(ejercicio, existentes));
    if (!sinCrear.isEmpty())
        MensajeAviso(QStringLiteral("\t\n\t\nNo se ha creado la subcarpeta del ejercicio %1 para: "
                                    "%2.\t\n\t\nFalta el tipo de documento, la carpeta "
                                    "contenedora o el ejercicio.")
                         .arg(ejercicio, sinCrear.join(F(", "))));
}
