#include "Varios.h"

#include "Mensajes.h"
#include "Presentador.h"
#include "TratamientoErrores.h"
#include "VisorAyuda.h"

#include <QFileInfo>
#include <cerrno>
#include <db/Query.h>
#include <db/SqlScanner.h>
#include <files/ProgramFolder.h>
#include <files/Version.h>

// ---------------------------------------------------------------------------
// Shared utilities

QString LeerInfoVersion(const QString& ejecutable, const QString& nombre)
{
    // Only the program's own executable carries version strings on Linux; the
    // error numbers are errno's for what Windows reported.
    if (files::Version::fileVersion(ejecutable).isEmpty()) {
        const int error = QFileInfo::exists(ejecutable) ? ENODATA : ENOENT;
        Presentador().Mensaje(
            QStringLiteral("Lo siento, no hay VersionInfo disponible en este ejecutable. ") +
            QString::number(error));
        return QString();
    }
    const QString valor = InfoVersionPrograma(nombre);
    if (valor.isEmpty()) {
        Presentador().Mensaje(QStringLiteral("No existe esa información en este ejecutable ") +
                              QString::number(ENODATA));
    }
    return valor;
}

QString InfoVersionPrograma(const QString& nombre)
{
    const auto es = [&](QStringView clave) {
        return nombre.compare(clave, Qt::CaseInsensitive) == 0;
    };
    if (es(u"FileVersion") || es(u"ProductVersion"))
        return files::Version::current().text();
    if (es(u"FileDescription") || es(u"ProductName") || es(u"CompanyName"))
        return QStringLiteral("Legajario");
    if (es(u"Comments"))
        return QStringLiteral("Gestión documental");
    return {};
}

QString VersionFichero(const QString& ejecutable)
{
    return files::Version::fileVersion(ejecutable);
}

QString RutaManual()
{
    return files::ProgramFolder::filePath(QStringLiteral("Manuales\\M54_MANUAL_LEGAJARIO.pdf"));
}

void MostrarAyuda(const QString& pagina)
{
    bool numero = false;
    const int n = pagina.trimmed().toInt(&numero);
    try {
        TFormVisorAyuda::Mostrar(RutaManual(), numero && n > 0 ? n : 1);
    } catch (const std::exception&) {
        MensajeAvisoError(QStringLiteral("Error"),
                          QStringLiteral("No es posible visualizar el fichero de Ayuda ..."), 0);
    }
}

void LiberarMemoria()
{
    // The Windows build trimmed the working set after closing windows and
    // datasets; Linux gives pages back on its own, so there is nothing to do.
}

namespace {

// A clause that starts its line takes the whole line, as it was written.
qsizetype InicioDeLinea(const QString& t, qsizetype pos)
{
    const qsizetype linea = t.lastIndexOf(QLatin1Char('\n'), pos - 1) + 1;
    return t.mid(linea, pos - linea).trimmed().isEmpty() ? linea : pos;
}

} // namespace

QStringList SentenciaCuenta(const QStringList& lineas)
{
    QStringList resultado{QStringLiteral("SELECT COUNT(*) AS CUENTA")};
    const QString texto = lineas.join(QLatin1Char('\n'));
    // The statement's own FROM and ORDER BY, not a subselect's.
    const db::SqlClauses clausulas = db::findSqlClauses(texto);
    const db::SqlClauseSpan& from = clausulas[db::SqlClause::From];
    const db::SqlClauseSpan& orderBy = clausulas[db::SqlClause::OrderBy];
    if (!from.isFound())
        return resultado; // nothing to count from: the engine says why
    const qsizetype desde = InicioDeLinea(texto, from.start);
    qsizetype hasta = texto.size();
    if (orderBy.isFound()) {
        hasta = InicioDeLinea(texto, orderBy.start);
        if (hasta > desde && texto.at(hasta - 1) == QLatin1Char('\n'))
            --hasta;
    }
    QStringList clausula = texto.mid(desde, hasta - desde).split(QLatin1Char('\n'));
    // An ORDER BY in the middle of a line leaves the blanks before it.
    while (!clausula.last().isEmpty() && clausula.last().back().isSpace())
        clausula.last().chop(1);
    resultado += clausula;
    return resultado;
}

bool ComprobarConsulta(db::Query& consulta)
{
    try {
        // A plain query: the program's query would show a failed prepare in a
        // message box of its own before this report.
        db::Query cuenta;
        cuenta.setDatabase(consulta.database());
        cuenta.setSql(SentenciaCuenta(consulta.sql()));
        for (const QString& nombre : cuenta.paramNames()) {
            if (consulta.hasParamValue(nombre))
                cuenta.setParam(nombre, consulta.param(nombre));
        }
        cuenta.open();
        cuenta.close();
    } catch (const std::exception& e) {
        TratarExcepcion(e);
    }
    return true;
}

QString RutaFotocopiaTemporal()
{
    return files::ProgramFolder::filePath(QStringLiteral("FotocopiaTemporal.qrp"));
}
