#include "Varios.h"

#include "Mensajes.h"
#include "Presentador.h"
#include "TratamientoErrores.h"
#include "VisorAyuda.h"

#include <QFileInfo>
#include <cerrno>
#include <db/Query.h>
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

bool EsLetraDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The word at `pos` (upper case), when it stands alone.
bool PalabraEn(const QString& texto, qsizetype pos, QLatin1String palabra)
{
    if (pos > 0 && EsLetraDeNombre(texto.at(pos - 1)))
        return false;
    if (texto.mid(pos, palabra.size()).compare(palabra, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype fin = pos + palabra.size();
    return fin >= texto.size() || !EsLetraDeNombre(texto.at(fin));
}

bool EsOrderBy(const QString& texto, qsizetype pos)
{
    if (!PalabraEn(texto, pos, QLatin1String("ORDER")))
        return false;
    qsizetype i = pos + 5;
    const qsizetype blancos = i;
    while (i < texto.size() && texto.at(i).isSpace())
        ++i;
    return i > blancos && PalabraEn(texto, i, QLatin1String("BY"));
}

// Where the statement's own FROM and ORDER BY start: outside literals,
// comments and parentheses, so a subselect's FROM does not count.
struct TClausulas
{
    qsizetype From = -1;
    qsizetype OrderBy = -1;
};

qsizetype SaltarLiteral(const QString& t, qsizetype i)
{
    const QChar comilla = t.at(i);
    for (++i; i < t.size(); ++i) {
        if (t.at(i) == comilla) {
            if (i + 1 < t.size() && t.at(i + 1) == comilla)
                ++i; // a doubled quote stays inside
            else
                return i;
        }
    }
    return i;
}

qsizetype SaltarComentario(const QString& t, qsizetype i)
{
    if (t.at(i) == QLatin1Char('-')) {
        const qsizetype fin = t.indexOf(QLatin1Char('\n'), i);
        return fin < 0 ? t.size() : fin;
    }
    const qsizetype fin = t.indexOf(QStringLiteral("*/"), i + 2);
    return fin < 0 ? t.size() : fin + 1;
}

TClausulas BuscarClausulas(const QString& t)
{
    TClausulas c;
    int nivel = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        const QChar sig = i + 1 < t.size() ? t.at(i + 1) : QChar();
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
            i = SaltarLiteral(t, i);
        else if ((ch == QLatin1Char('-') && sig == QLatin1Char('-')) ||
                 (ch == QLatin1Char('/') && sig == QLatin1Char('*')))
            i = SaltarComentario(t, i);
        else if (ch == QLatin1Char('('))
            ++nivel;
        else if (ch == QLatin1Char(')'))
            --nivel;
        else if (nivel == 0 && c.From < 0 && PalabraEn(t, i, QLatin1String("FROM")))
            c.From = i;
        else if (nivel == 0 && c.From >= 0 && EsOrderBy(t, i)) {
            c.OrderBy = i;
            break;
        }
    }
    return c;
}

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
    const TClausulas clausulas = BuscarClausulas(texto);
    if (clausulas.From < 0)
        return resultado; // nothing to count from: the engine says why
    const qsizetype desde = InicioDeLinea(texto, clausulas.From);
    qsizetype hasta = texto.size();
    if (clausulas.OrderBy >= 0) {
        hasta = InicioDeLinea(texto, clausulas.OrderBy);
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
